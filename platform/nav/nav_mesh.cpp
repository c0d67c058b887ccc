/*
 * Plans routes over flat convex regions laid out in x and z, each at one height. Adding or
 * removing a region only marks the links between regions as stale; calculatePath() rebuilds them,
 * snaps both ends to the ground, finds a chain of regions with corridor() and pulls the line tight
 * through the portals between them. NavRegion feeds the mesh from scene objects, taking its old
 * region out before it puts a changed one in.
 */
#include "platform/nav/nav_mesh.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>
#include <utility>

namespace platform::nav {

using engine::Vec2;
using engine::Vec3;

namespace {

// Slack for comparing floats: a distance where lengths are compared, an area where cross products
// are.
constexpr float kEps = 1e-4f;

// Positive when b is turned counter-clockwise from a: (1, 0) and (0, 1) give 1. The side and
// winding tests below rest on this sign.
float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// Planning ignores height; z is held in the y of the Vec2.
Vec2 flat(const Vec3& p) { return {p.x, p.z}; }

Vec2 closestOnSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 <= 0.0f) return a;
    // For a = (0, 0), b = (4, 0) and p = (6, 1), t is 24 / 16 = 1.5, clamped to 1, so the answer
    // is b.
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Needs a convex counter-clockwise outline. The point must be left of each edge or within the
// slack, so the border counts as inside.
bool inside(const std::vector<Vec2>& poly, Vec2 p) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        if (cross(b - a, p - a) < -kEps) return false;
    }
    return true;
}

Vec2 closestOnPolygon(const std::vector<Vec2>& poly, Vec2 p) {
    if (inside(poly, p)) return p;
    Vec2 best = poly[0];
    float bestD = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 c = closestOnSegment(p, poly[i], poly[(i + 1) % poly.size()]);
        const float d = glm::dot(c - p, c - p);
        if (d < bestD) bestD = d, best = c;
    }
    return best;
}

// Half the sum of the cross products of neighbouring corners, negative for a clockwise outline.
// The square (0, 0), (1, 0), (1, 1), (0, 1) sums 0 + 1 + 1 + 0 and gives 1.
float signedArea(const std::vector<Vec2>& poly) {
    float a = 0.0f;
    for (std::size_t i = 0; i < poly.size(); ++i) a += cross(poly[i], poly[(i + 1) % poly.size()]);
    return a * 0.5f;
}

// The part of convex `subject` inside convex counter-clockwise `clip` (Sutherland-Hodgman).
std::vector<Vec2> clipConvex(std::vector<Vec2> subject, const std::vector<Vec2>& clip) {
    // Each clip edge cuts away what lies to its right and passes the rest on to the next edge.
    for (std::size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
        const Vec2 a = clip[i], b = clip[(i + 1) % clip.size()];
        std::vector<Vec2> out;
        for (std::size_t j = 0; j < subject.size(); ++j) {
            const Vec2 p = subject[j], q = subject[(j + 1) % subject.size()];
            const float dp = cross(b - a, p - a), dq = cross(b - a, q - a);
            if (dp >= 0) out.push_back(p);
            // The cut lies where the signed value reaches zero: dp = 3 and dq = -1 put it three
            // quarters of the way from p to q. The signs differ here, so the divisor is not zero.
            if ((dp >= 0) != (dq >= 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
        }
        subject = std::move(out);
    }
    return subject;
}

// The mean of the corners, not the centre of area. For a convex outline it still lies inside.
Vec2 centroid(const std::vector<Vec2>& poly) {
    Vec2 sum{0.0f};
    for (const Vec2& p : poly) sum += p;
    return sum / static_cast<float>(poly.size());
}

// Counter-clockwise, without repeated or collinear corners; throws for anything that is not a convex area.
std::vector<Vec2> normalised(std::vector<Vec2> pts) {
    for (const Vec2& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            throw std::invalid_argument("region outline has a non-finite corner");
    // Repeats must go first: a corner given twice would show no turn at either copy and be dropped
    // as collinear.
    std::vector<Vec2> unique;
    for (const Vec2& p : pts)
        if (unique.empty() || glm::distance(unique.back(), p) > kEps) unique.push_back(p);
    while (unique.size() > 1 && glm::distance(unique.front(), unique.back()) <= kEps) unique.pop_back();
    // The test below takes a right turn for a dent, which holds only in counter-clockwise order.
    if (signedArea(unique) < 0) std::reverse(unique.begin(), unique.end());
    std::vector<Vec2> out;
    for (std::size_t i = 0; i < unique.size(); ++i) {
        const Vec2 prev = unique[(i + unique.size() - 1) % unique.size()], next = unique[(i + 1) % unique.size()];
        const float turn = cross(unique[i] - prev, next - unique[i]);
        // The turn divided by the distance from prev to next is how far the corner stands off the
        // line between them, so one within kEps of that line is dropped.
        if (std::fabs(turn) <= kEps * glm::distance(prev, next)) continue; // collinear: not a corner
        if (turn < 0) throw std::invalid_argument("region outline is not convex");
        out.push_back(unique[i]);
    }
    if (out.size() < 3 || signedArea(out) <= kEps)
        throw std::invalid_argument("region outline needs at least three corners around an area");
    return out;
}

// The stretch that edge (a, b) of one region shares with edge (c, d) of another, if any.
std::optional<std::pair<Vec2, Vec2>> sharedStretch(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const Vec2 ab = b - a;
    const float len = glm::length(ab);
    if (len <= kEps) return std::nullopt;
    const Vec2 dir = ab / len;
    // dir has unit length, so each cross product is a distance from the first edge's line.
    if (std::fabs(cross(dir, c - a)) > 1e-3f || std::fabs(cross(dir, d - a)) > 1e-3f) return std::nullopt;
    // Both edges become ranges along dir. With len = 4, tc = 6 and td = 1, the shared stretch runs
    // from 1 to 4.
    const float tc = glm::dot(c - a, dir), td = glm::dot(d - a, dir);
    const float lo = std::max(0.0f, std::min(tc, td)), hi = std::min(len, std::max(tc, td));
    // Edges that meet only at a point leave no width to walk through.
    if (hi - lo <= 1e-3f) return std::nullopt;
    return std::make_pair(a + dir * lo, a + dir * hi);
}

} // namespace

float NavPath::length() const {
    float total = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
    return total;
}

NavMesh::NavMesh(engine::Engine& /*engine*/) { areas_.emplace_back("Walkable"); }

int NavMesh::defineArea(std::string_view name) {
    if (const int index = areaIndex(name); index >= 0) return index;
    // An area's index is its bit in a 32-bit mask, so 31 is the last that fits.
    if (areas_.size() >= 32) throw std::length_error("no room for navigation area '" + std::string(name) + "'");
    areas_.emplace_back(name);
    return static_cast<int>(areas_.size()) - 1;
}

int NavMesh::areaIndex(std::string_view name) const {
    const auto it = std::find(areas_.begin(), areas_.end(), name);
    return it == areas_.end() ? -1 : static_cast<int>(it - areas_.begin());
}

AreaMask NavMesh::areaMask(std::string_view name) const {
    const int index = areaIndex(name);
    // An unknown name gives an empty mask, which matches no region; index 3 gives 8.
    return index < 0 ? 0u : 1u << index;
}

RegionId NavMesh::addRegion(std::vector<Vec2> outline, float height, std::string_view area) {
    if (area.empty()) throw std::invalid_argument("region has no area name");
    if (!std::isfinite(height)) throw std::invalid_argument("region height is not finite");
    Region r;
    // This may throw, and it runs before defineArea(), so a bad outline leaves no new area behind.
    r.points = normalised(std::move(outline));
    r.area = defineArea(area);
    r.height = height;
    r.min = r.max = r.points[0];
    for (const Vec2& p : r.points) r.min = glm::min(r.min, p), r.max = glm::max(r.max, p);
    r.centre = centroid(r.points);
    r.id = nextId_++;
    regions_.push_back(std::move(r));
    // Linking waits until a path is asked for, so adding many regions in a row costs one rebuild.
    dirty_ = true;
    return regions_.back().id;
}

RegionId NavMesh::addBox(Vec2 min, Vec2 max, float height, std::string_view area) {
    return addRegion({min, {max.x, min.y}, max, {min.x, max.y}}, height, area);
}

void NavMesh::removeRegion(RegionId id) {
    // Erasing shifts the later regions down, and links hold indices, so they must be rebuilt
    // before they are followed again.
    if (std::erase_if(regions_, [&](const Region& r) { return r.id == id; }) > 0) dirty_ = true;
}

void NavMesh::relink() const {
    if (!dirty_) return;
    dirty_ = false;
    for (Region& r : regions_) r.links.clear();
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        for (std::size_t j = i + 1; j < regions_.size(); ++j) {
            Region& a = regions_[i];
            Region& b = regions_[j];
            // This comes before the outlines are compared, so floors stacked above one another
            // stay apart even where they overlap in x and z.
            if (std::fabs(a.height - b.height) > kMaxClimb) continue;
            // Boxes that do not touch are skipped before the costlier clipping; kEps lets through
            // those that share just an edge.
            if (a.min.x > b.max.x + kEps || b.min.x > a.max.x + kEps || a.min.y > b.max.y + kEps ||
                b.min.y > a.max.y + kEps)
                continue;
            std::optional<std::pair<Vec2, Vec2>> portal;
            const auto overlap = clipConvex(a.points, b.points);
            if (overlap.size() >= 3 && signedArea(overlap) > 1e-3f) {
                // Any chord of the overlap lies in both regions; the widest across the way from one centre
                // to the other lets the route cut the corner.
                const Vec2 c = centroid(overlap);
                // A single point serves as the portal when the centres coincide or no chord is
                // wide enough.
                portal = std::make_pair(c, c);
                const Vec2 way = b.centre - a.centre;
                if (glm::length(way) > kEps) {
                    const Vec2 dir = glm::normalize(way);
                    // The cross product with dir is a chord's width across the way: chord (1, 2)
                    // with dir (1, 0) counts as 2.
                    float widest = 1e-3f;
                    for (std::size_t p = 0; p < overlap.size(); ++p)
                        for (std::size_t q = p + 1; q < overlap.size(); ++q)
                            if (const float w = std::fabs(cross(overlap[q] - overlap[p], dir)); w > widest)
                                widest = w, portal = std::make_pair(overlap[p], overlap[q]);
                }
            } else {
                // Regions without a real overlap are joined at the longest stretch of border they
                // share.
                float best = 0.0f;
                for (std::size_t p = 0; p < a.points.size(); ++p)
                    for (std::size_t q = 0; q < b.points.size(); ++q) {
                        auto s = sharedStretch(a.points[p], a.points[(p + 1) % a.points.size()], b.points[q],
                                               b.points[(q + 1) % b.points.size()]);
                        if (s && glm::distance(s->first, s->second) > best)
                            best = glm::distance(s->first, s->second), portal = s;
                    }
            }
            if (!portal) continue;
            a.links.push_back(Link{j, portal->first, portal->second});
            b.links.push_back(Link{i, portal->first, portal->second});
        }
    }
}

std::optional<NavMesh::Nearest> NavMesh::nearest(const Vec3& p, float maxDistance, AreaMask mask,
                                                 const std::vector<char>* only) const {
    // The negated comparison also refuses a distance that is not a number.
    if (!(maxDistance >= 0.0f) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return std::nullopt;
    std::optional<Nearest> best;
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const Region& r = regions_[i];
        if (!(mask & (1u << r.area)) || (only && !(*only)[i])) continue;
        const Vec2 c = closestOnPolygon(r.points, flat(p));
        const Vec3 point{c.x, r.height, c.y};
        // Height counts in the distance, so between stacked floors the one nearer to the point
        // wins.
        const float d = glm::distance(point, p);
        if (d <= maxDistance && (!best || d < best->distance)) best = Nearest{i, point, d};
    }
    return best;
}

std::optional<NavHit> NavMesh::samplePosition(const Vec3& point, float maxDistance, AreaMask mask) const {
    // No relink() is needed, as this reads outlines and not links.
    const auto n = nearest(point, maxDistance, mask);
    if (!n) return std::nullopt;
    return NavHit{n->point, n->distance, regions_[n->region].area};
}

std::vector<std::size_t> NavMesh::corridor(std::size_t from, std::size_t to, Vec2 start, Vec2 goal,
                                           AreaMask mask) const {
    // A* over regions; a region is entered at the middle of the portal it was reached through.
    const std::size_t n = regions_.size();
    std::vector<float> g(n, std::numeric_limits<float>::infinity());
    std::vector<Vec2> entry(n);
    // The value n, one past the last index, means that a region has no parent.
    std::vector<std::size_t> parent(n, n);
    std::vector<char> closed(n, 0);
    using Item = std::pair<float, std::size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    g[from] = 0.0f;
    entry[from] = start;
    open.push({glm::distance(start, goal), from});
    while (!open.empty()) {
        const std::size_t r = open.top().second;
        open.pop();
        // A region is queued again when a cheaper way to it is found; its older entries surface
        // later and are skipped here.
        if (closed[r]) continue;
        closed[r] = 1;
        if (r == to) break;
        for (const Link& l : regions_[r].links) {
            if (closed[l.to] || !(mask & (1u << regions_[l.to].area))) continue;
            const Vec2 m = (l.a + l.b) * 0.5f;
            const float cost = g[r] + glm::distance(entry[r], m);
            if (cost < g[l.to]) {
                g[l.to] = cost;
                entry[l.to] = m;
                parent[l.to] = r;
                // The straight distance to the goal estimates what is left: 8 walked and 4 to go
                // are queued as 12.
                open.push({cost + glm::distance(m, goal), l.to});
            }
        }
    }
    std::vector<std::size_t> chain;
    // Walks back from the end until the start, whose parent is n. The caller has checked that the
    // end is reachable; otherwise the chain would hold the end alone.
    for (std::size_t r = to; r != n; r = parent[r]) chain.push_back(r);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

NavPath NavMesh::calculatePath(const Vec3& from, const Vec3& to, AreaMask mask) const {
    // Must come first, as both the reachability search and corridor() follow links.
    relink();
    NavPath path;
    const auto start = nearest(from, kEndpointSnap, mask);
    if (!start) return path;

    // Only regions reachable from the start can hold the end; the nearest such point stands in for a
    // destination that is off the ground or cut off.
    std::vector<char> reachable(regions_.size(), 0);
    std::vector<std::size_t> stack{start->region};
    reachable[start->region] = 1;
    while (!stack.empty()) {
        const std::size_t r = stack.back();
        stack.pop_back();
        for (const Link& l : regions_[r].links)
            if (!reachable[l.to] && (mask & (1u << regions_[l.to].area))) reachable[l.to] = 1, stack.push_back(l.to);
    }
    // The path is complete only if the nearest ground within snap range is reachable. Otherwise
    // the search is repeated over the reachable regions with no distance limit.
    auto end = nearest(to, kEndpointSnap, mask);
    if (end && reachable[end->region]) {
        path.status = PathStatus::Complete;
    } else {
        end = nearest(to, std::numeric_limits<float>::infinity(), mask, &reachable);
        if (!end) return path; // a destination that is not a number
        path.status = PathStatus::Partial;
    }

    const Vec2 s = flat(start->point), e = flat(end->point);
    const auto chain = corridor(start->region, end->region, s, e, mask);

    // Portals as (left, right) seen walking from one region into the next, then the funnel pulls the line
    // tight around their ends.
    struct Portal {
        Vec2 left, right;
        float height;
    };
    // Start and end are portals of zero width, so the loop below treats them like the others.
    std::vector<Portal> portals{{s, s, start->point.y}};
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const Region& a = regions_[chain[i]];
        const Region& b = regions_[chain[i + 1]];
        // corridor() moves only along links, so a link to the next region exists and the result
        // can be dereferenced.
        const auto link = std::find_if(a.links.begin(), a.links.end(), [&](const Link& l) { return l.to == chain[i + 1]; });
        const Vec2 mid = (link->a + link->b) * 0.5f;
        // Each region lies wholly on its own side of a shared edge, and an overlap's portal was chosen
        // across the line between the centres, so that line tells the portal's sides apart.
        const bool aIsLeft = cross(b.centre - a.centre, link->a - mid) > 0;
        portals.push_back({aIsLeft ? link->a : link->b, aIsLeft ? link->b : link->a, (a.height + b.height) * 0.5f});
    }
    portals.push_back({e, e, end->point.y});

    auto put = [&](Vec2 p, float h) {
        const Vec3 c{p.x, h, p.y};
        if (path.corners.empty() || glm::distance(path.corners.back(), c) > kEps) path.corners.push_back(c);
    };
    put(s, start->point.y);
    // The funnel is the wedge seen from apex between left and right. The three indices record
    // which portal each point came from, so the scan can return there.
    Vec2 apex = s, left = s, right = s;
    std::size_t apexAt = 0, leftAt = 0, rightAt = 0;
    for (std::size_t i = 1; i < portals.size(); ++i) {
        const Vec2 l = portals[i].left, r = portals[i].right;
        // A right end that would widen the wedge fails this test and is ignored.
        if (cross(right - apex, r - apex) >= 0) {
            // From apex (0, 0) with left (-1, 2) and right (1, 2), an r of (0.5, 3) lies between
            // them and becomes the new right. An r of (-3, 3) lies beyond left, so left becomes a
            // corner. When apex equals right there is no right side yet, and r is taken.
            if (apex == right || cross(left - apex, r - apex) < 0) {
                right = r, rightAt = i;
            } else { // the right side crossed the left: the left end is a corner
                put(left, portals[leftAt].height);
                apex = right = left, apexAt = rightAt = leftAt;
                // The scan resumes after the new corner's portal, because the later ones were
                // judged from the old apex.
                i = apexAt;
                continue;
            }
        }
        // The same test for the left side, with the signs turned round.
        if (cross(left - apex, l - apex) <= 0) {
            if (apex == left || cross(right - apex, l - apex) > 0) {
                left = l, leftAt = i;
            } else {
                put(right, portals[rightAt].height);
                apex = left = right, apexAt = leftAt = rightAt;
                i = apexAt;
                continue;
            }
        }
    }
    put(e, end->point.y);
    if (path.corners.size() == 1) path.corners.push_back(path.corners.front()); // start and end coincide
    return path;
}

void NavRegion::setOutline(std::vector<Vec2> outline) {
    outline_ = std::move(outline);
    rebake();
}

// The size shapes the region only while outline_ is empty, since bake() prefers an outline.
void NavRegion::setSize(Vec2 size) {
    size_ = size;
    rebake();
}

void NavRegion::setArea(std::string area) {
    area_ = std::move(area);
    rebake();
}

void NavRegion::rebake() {
    // A disabled region only stores the change; onEnable() bakes it later.
    if (!isActiveAndEnabled()) return;
    // The old region must go first, or bake() would overwrite the id needed to remove it.
    unbake();
    bake();
}

void NavRegion::bake() {
    std::vector<Vec2> local = outline_;
    if (local.empty()) {
        // A size of (4, 2) gives corners from (-2, -1) to (2, 1) around the object.
        const Vec2 h = size_ * 0.5f;
        local = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    }
    std::vector<Vec2> world;
    world.reserve(local.size());
    // Only x and z of each transformed corner are kept; the region's single height is that of the
    // object's position.
    for (const Vec2& p : local) world.push_back(flat(transform().transformPoint(Vec3{p.x, 0.0f, p.y})));
    try {
        id_ = engine().service<NavMesh>().addRegion(std::move(world), transform().position().y, area_);
    } catch (const std::exception& e) {
        engine().log().error("navigation region '" + gameObject().name() + "' left out: " + e.what());
    }
}

void NavRegion::unbake() {
    // An id of 0 means nothing is baked. The exchange clears id_ as it is handed over, so a second
    // call does nothing.
    if (id_ != 0) engine().service<NavMesh>().removeRegion(std::exchange(id_, 0));
}

void NavRegion::onEnable() { bake(); }

void NavRegion::onDisable() { unbake(); }

} // namespace platform::nav
