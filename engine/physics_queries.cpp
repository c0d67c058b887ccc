// Physics queries: sphere overlap and raycast through the grid.
#include "engine/physics_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using physics_detail::finite;

namespace {
// Whether the ray enters the box within `reach` (slab test); a cheap reject before the exact shape.
bool rayMeetsBox(const shapes::Aabb& b, const Vec3& o, const Vec3& inverse, float reach) {
    float t0 = 0.0f, t1 = reach;
    for (int i = 0; i < 3; ++i) {
        float a = (b.min[i] - o[i]) * inverse[i];
        float c = (b.max[i] - o[i]) * inverse[i];
        if (std::isnan(a) || std::isnan(c)) { // parallel to the slab and on its boundary plane
            if (o[i] < b.min[i] || o[i] > b.max[i]) return false;
            continue;
        }
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return false;
    }
    return true;
}
} // namespace

template <class F>
void Physics::forEachCandidate(const shapes::Aabb& b, F&& f) {
    const auto range = grid_.rangeOf(b);
    const bool sane = finite(b.min) && finite(b.max);
    // A query wider than the grid is occupied is cheaper as a plain scan.
    if (!sane || range.count() > static_cast<long long>(std::min(live_, grid_.occupiedCells() + 1))) {
        for (std::uint32_t id = 0; id < slots_.size(); ++id)
            if (slots_[id].collider) f(id);
        return;
    }
    grid_.forEachNear(b, range, f);
    for (std::uint32_t id : big_) f(id);
}

// --- queries ---------------------------------------------------------------------------------------------

std::size_t Physics::overlap(const Vec3& center, float radius, std::vector<Collider*>& out, std::uint32_t mask,
                             QueryTriggers triggers) {
    out.clear();
    if (!(radius >= 0.0f) || !std::isfinite(radius) || !finite(center) || shutDown_) return 0;
    syncTransforms();
    const auto probe = shapes::Shape::sphere(center, radius);
    const shapes::Aabb b{center - Vec3(radius), center + Vec3(radius)};
    const std::uint32_t stamp = nextStamp();
    forEachCandidate(b, [&](std::uint32_t id) {
        Hot& h = hot_[id];
        if (h.stamp == stamp) return;
        h.stamp = stamp;
        if (!(mask & h.layerMask)) return;
        const Vec3 nearest = glm::clamp(center, h.box.min, h.box.max);
        if (glm::dot(nearest - center, nearest - center) > radius * radius) return;
        if (triggers == QueryTriggers::Ignore && h.trigger) return;
        // A sphere is tested from its record; other shapes need their slot.
        if (h.sphere ? shapes::spheresMeet(center, radius, h.center, h.radius)
                     : shapes::overlaps(probe, slots_[id].shape))
            found_.push_back({std::uint64_t{h.seq}, h.collider});
    });
    // By the order kept in the records: reading it from each collider would cost a cache miss per hit.
    std::sort(found_.begin(), found_.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& f : found_) out.push_back(f.second);
    found_.clear();
    return out.size();
}

std::optional<RaycastHit> Physics::cast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                        std::uint32_t mask, QueryTriggers triggers) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !finite(direction) || !finite(origin) || !(maxDistance >= 0.0f) || shutDown_)
        return std::nullopt;
    syncTransforms();
    const Vec3 d = direction / len;
    const Vec3 inverse(1.0f / d.x, 1.0f / d.y, 1.0f / d.z); // infinite along an axis the ray does not move on
    std::optional<RaycastHit> best;
    std::uint64_t bestSeq = 0;
    float reach = maxDistance;
    const std::uint32_t stamp = nextStamp();
    auto test = [&](std::uint32_t id) {
        Hot& h = hot_[id];
        if (h.stamp == stamp) return;
        h.stamp = stamp;
        if (!(mask & h.layerMask) || !rayMeetsBox(h.box, origin, inverse, reach)) return;
        if (triggers == QueryTriggers::Ignore && h.trigger) return;
        const auto hit = shapes::raycast(slots_[id].shape, origin, d, reach);
        if (!hit) return;
        // Equal distances go to the older collider, whatever order the cells were walked in.
        if (best && (hit->distance > reach || (hit->distance == reach && h.seq > bestSeq))) return;
        reach = hit->distance;
        bestSeq = h.seq;
        best = RaycastHit{h.collider, origin + d * hit->distance, hit->normal, hit->distance};
    };
    for (std::uint32_t id : big_) test(id);
    if (!anyBinned_) return best;

    // Clip the ray to the bounds of everything binned, then walk the cells it crosses, nearest first.
    float t0 = 0.0f, t1 = reach;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (origin[i] < binned_.min[i] || origin[i] > binned_.max[i]) return best;
            continue;
        }
        float a = (binned_.min[i] - origin[i]) / d[i], b = (binned_.max[i] - origin[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (t0 > t1) return best;
    const float cell = grid_.cellSize();
    const double crossings = (static_cast<double>(t1) - t0) / cell * 3.0 + 3.0;
    if (crossings > static_cast<double>(live_)) { // a long walk through a small world: test everything
        for (std::uint32_t id = 0; id < slots_.size(); ++id) test(id);
        return best;
    }
    const Vec3 start = origin + d * t0;
    const auto lo = grid_.rangeOf(binned_);
    int c[3] = {grid_.coord(start.x), grid_.coord(start.y), grid_.coord(start.z)};
    const int lower[3] = {lo.x0, lo.y0, lo.z0}, upper[3] = {lo.x1, lo.y1, lo.z1};
    int step[3];
    float next[3], delta[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = std::clamp(c[i], lower[i], upper[i]);
        if (std::fabs(d[i]) < 1e-12f) {
            step[i] = 0;
            next[i] = delta[i] = std::numeric_limits<float>::infinity();
            continue;
        }
        step[i] = d[i] > 0.0f ? 1 : -1;
        const float edge = (static_cast<float>(c[i]) + (d[i] > 0.0f ? 1.0f : 0.0f)) * cell;
        next[i] = (edge - origin[i]) / d[i];
        delta[i] = cell / std::fabs(d[i]);
    }
    while (true) {
        grid_.forEachIn(c[0], c[1], c[2], test);
        const int axis = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
        const float exit = next[axis];
        if (exit > std::min(t1, reach)) break; // later cells only hold farther hits
        c[axis] += step[axis];
        if (c[axis] < lower[axis] || c[axis] > upper[axis]) break;
        next[axis] += delta[axis];
    }
    return best;
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, std::uint32_t mask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> out;
    Engine::current().service<Physics>().overlap(center, radius, out, mask, triggers);
    return out;
}

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           std::uint32_t mask, QueryTriggers triggers) {
    return Engine::current().service<Physics>().cast(origin, direction, maxDistance, mask, triggers);
}

} // namespace engine
