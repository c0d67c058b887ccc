/*
 * Computes contacts between pairs of spheres, boxes and capsules, and the first hit of a ray on
 * one of them. contact() and raycast() pick a routine by shape kind. Capsules are reduced to a
 * sphere at the right point of their core segment, so most pairs end in spheres() or sphereBox().
 * Box tests move points into the box's own axes, where it becomes a range per coordinate. A
 * contact's normal points from the second shape towards the first, and its depth is how far to
 * move along it to separate them.
 */
#include "engine/physics_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::shapes {

namespace {

// Compared with lengths and with squared lengths alike; for a squared length it stands for a
// length of 0.001.
constexpr float kEps = 1e-6f;

// Swapping the two shapes reverses only the normal; depth and point hold for either order.
std::optional<Contact> flipped(std::optional<Contact> c) {
    if (c) c->normal = -c->normal;
    return c;
}

std::optional<Contact> spheres(const Vec3& ca, float ra, const Vec3& cb, float rb) {
    if (!spheresMeet(ca, ra, cb, rb)) return std::nullopt;
    const Vec3 d = ca - cb;
    const float reach = ra + rb;
    const float dist = std::sqrt(glm::dot(d, d));
    Contact c;
    c.normal = dist > kEps ? d / dist : kUp; // concentric: any direction separates, up is the useful one
    c.depth = reach - dist;
    // The middle of the overlap. With unit spheres at x = 0 (b) and x = 1.5 (a), the depth is 0.5
    // and the point is at x = 0.75, halfway between the surfaces at 0.5 and 1.
    c.point = cb + c.normal * (rb - c.depth * 0.5f);
    return c;
}

// Closest points of segments [p1, q1] and [p2, q2].
void segmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2) {
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= kEps && e <= kEps) {
        // both degenerate: points
    } else if (a <= kEps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Best s for the two infinite lines, clamped to the first segment. Parallel lines have
            // no single answer and a denom near zero, so s starts at 0 and t follows from it.
            s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t leaves its segment it is pinned to that end, and s must be solved again for
            // the pinned point, or the pair would no longer be the closest.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Dot products undo the rotation only because the axes are of unit length and perpendicular.
// Distances are then the same in both spaces.
Vec3 toLocal(const Shape& box, const Vec3& p) {
    const Vec3 d = p - box.center;
    return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}

Vec3 toWorld(const Shape& box, const Vec3& l) {
    return box.center + box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z;
}

// Nearest point of the solid box; a point already inside comes back as itself, up to rounding.
Vec3 clampToBox(const Shape& box, const Vec3& p) {
    return toWorld(box, glm::clamp(toLocal(box, p), -box.half, box.half));
}

// Smallest distance from a point inside the box (local coordinates) to a face, and that face's axis.
float faceGap(const Shape& box, const Vec3& local, int& axis) {
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        // Negative if the point lies beyond that face. On a tie the lower axis stays.
        const float gap = box.half[i] - std::fabs(local[i]);
        if (gap < best) {
            best = gap;
            axis = i;
        }
    }
    return best;
}

std::optional<Contact> sphereBox(const Vec3& c, float r, const Shape& box) {
    const Vec3 local = toLocal(box, c);
    const Vec3 clamped = glm::clamp(local, -box.half, box.half);
    Contact k;
    // The exact comparison works because clamp returns a coordinate unchanged when it is within
    // range; any difference means the centre is outside.
    if (clamped != local) {
        const Vec3 q = toWorld(box, clamped);
        const Vec3 diff = c - q;
        const float d2 = glm::dot(diff, diff);
        // Exact touching still counts, as a contact of depth 0.
        if (d2 > r * r) return std::nullopt;
        const float dist = std::sqrt(d2);
        k.normal = diff / dist; // dist > 0: the centre is outside
        k.depth = r - dist;
        k.point = q;
        return k;
    }
    // With the centre inside there is no direction from a nearest surface point, so the sphere
    // leaves through the nearest face.
    int axis = 0;
    const float gap = faceGap(box, local, axis);
    k.normal = box.axis[axis] * (local[axis] >= 0.0f ? 1.0f : -1.0f);
    // The centre must reach the face and then go a full radius further: 0.2 below the face with
    // radius 0.5 makes 0.7.
    k.depth = gap + r;
    k.point = c + k.normal * gap;
    return k;
}

// Squared distance from the box to the point `a + t * d` (box-local), and the t that minimises it on [0, 1].
// The distance is convex and piecewise quadratic in t, with breaks where the point crosses a face plane, so
// minimising each piece exactly gives the exact minimum.
float segmentBoxDistance2(const Vec3& a, const Vec3& d, const Vec3& half, float& bestT) {
    // Room for both ends and at most two face crossings on each of three axes.
    float ts[8] = {0.0f, 1.0f};
    int n = 2;
    for (int i = 0; i < 3; ++i) {
        // A segment that hardly moves along this axis has no useful crossing, and dividing by d[i]
        // could blow up.
        if (std::fabs(d[i]) < kEps) continue;
        for (float bound : {-half[i], half[i]}) {
            const float t = (bound - a[i]) / d[i];
            if (t > 0.0f && t < 1.0f) ts[n++] = t;
        }
    }
    std::sort(ts, ts + n);
    auto dist2 = [&](float t) {
        const Vec3 p = a + d * t;
        const Vec3 out = glm::max(glm::abs(p) - half, Vec3(0.0f));
        return glm::dot(out, out);
    };
    float best = dist2(0.0f);
    bestT = 0.0f;
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = ts[k], t1 = ts[k + 1];
        // No face plane is crossed within a piece, so its midpoint tells which side of each slab
        // the whole piece is on.
        const Vec3 mid = a + d * ((t0 + t1) * 0.5f);
        float alpha = 0.0f, beta = 0.0f;
        for (int i = 0; i < 3; ++i) {
            if (mid[i] > half[i]) {
                alpha += d[i] * d[i];
                beta += d[i] * (a[i] - half[i]);
            } else if (mid[i] < -half[i]) {
                alpha += d[i] * d[i];
                beta += d[i] * (a[i] + half[i]);
            }
        }
        // The squared distance on this piece is alpha * t^2 + 2 * beta * t plus a constant, lowest
        // at -beta / alpha. For half = 1, a = 3 and d = -1 on one axis, alpha = 1 and beta = -2
        // give 2, which is clamped to 1. With alpha near zero the distance is almost flat, and t0
        // serves.
        const float t = alpha > kEps ? std::clamp(-beta / alpha, t0, t1) : t0;
        for (float cand : {t, t1}) {
            const float v = dist2(cand);
            if (v < best) {
                best = v;
                bestT = cand;
            }
        }
    }
    return best;
}

// Exact when the capsule's core segment stays outside the box. When the segment enters the box, the push-out
// is taken at the deepest of the segment's sample points (its ends, face crossings and their midpoints): a
// close approximation of the true separation, which would need a full separating-axis search.
std::optional<Contact> capsuleBox(const Shape& cap, const Shape& box) {
    const Vec3 a = toLocal(box, cap.a);
    // Subtracting two local points cancels the box's centre and leaves a pure direction. The same
    // t then works in local and world space.
    const Vec3 d = toLocal(box, cap.b) - a;
    float t = 0.0f;
    const float d2 = segmentBoxDistance2(a, d, box.half, t);
    if (d2 > cap.radius * cap.radius) return std::nullopt;
    // The core stays outside, so the sphere at its nearest point decides the contact.
    if (d2 > kEps * kEps) return sphereBox(cap.a + (cap.b - cap.a) * t, cap.radius, box);
    // At most 3 fixed samples, 6 crossings and 8 midpoints, 17 in all.
    float samples[24] = {0.0f, 1.0f, 0.5f};
    int n = 3;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < kEps) continue;
        for (float bound : {-box.half[i], box.half[i]}) {
            const float s = (bound - a[i]) / d[i];
            if (s > 0.0f && s < 1.0f) samples[n++] = s;
        }
    }
    std::sort(samples, samples + n);
    // m keeps the count from before the loop, so the appended midpoints are not themselves halved.
    // Sorting has to come first, to make neighbours in the array neighbours on the segment.
    for (int k = 0, m = n; k + 1 < m; ++k) samples[n++] = (samples[k] + samples[k + 1]) * 0.5f;
    float deepest = -std::numeric_limits<float>::max();
    float bestT = t;
    for (int k = 0; k < n; ++k) {
        const Vec3 p = a + d * samples[k];
        // faceGap() measures depth only for points inside; the small slack keeps the crossings,
        // which sit on a face give or take rounding.
        if (glm::any(glm::greaterThan(glm::abs(p), box.half + kEps))) continue;
        int axis = 0;
        const float gap = faceGap(box, p, axis);
        if (gap > deepest) {
            deepest = gap;
            bestT = samples[k];
        }
    }
    // A core running from y = -2 to 2 through the middle of a box with half = 1 is deepest at t =
    // 0.5, and the sphere there sets the push-out.
    return sphereBox(cap.a + (cap.b - cap.a) * bestT, cap.radius, box);
}

// Separating-axis test over the 15 axes. The reported point (midpoint of each box's point nearest the other's
// centre) is an approximation used only for reporting.
std::optional<Contact> boxBox(const Shape& A, const Shape& B) {
    const Vec3 t = B.center - A.center;
    float bestOverlap = std::numeric_limits<float>::max();
    Vec3 bestAxis = kUp;
    // Returns false once the axis separates the boxes, which settles the whole test. Otherwise it
    // remembers the axis with the least overlap, the shortest way out.
    auto test = [&](Vec3 axis) {
        const float len = glm::length(axis);
        if (len < 1e-4f) return true; // parallel edges: covered by the face axes
        axis /= len;
        float ra = 0.0f, rb = 0.0f;
        for (int k = 0; k < 3; ++k) {
            // Half the length of the box's shadow on the axis: each half extent counts by how far
            // its own axis leans that way.
            ra += A.half[k] * std::fabs(glm::dot(A.axis[k], axis));
            rb += B.half[k] * std::fabs(glm::dot(B.axis[k], axis));
        }
        const float sep = glm::dot(t, axis);
        // Boxes with half = 0.5 whose centres are 0.9 apart along x overlap by 0.1 on that axis.
        // Zero overlap still passes as touching.
        const float overlap = ra + rb - std::fabs(sep);
        if (overlap < 0.0f) return false;
        if (overlap < bestOverlap) {
            bestOverlap = overlap;
            bestAxis = sep > 0.0f ? -axis : axis; // from B towards A
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(A.axis[i]) || !test(B.axis[i])) return std::nullopt;
    // Edge against edge can separate boxes that no face axis does. Coming after the faces, these
    // axes win only with a strictly smaller overlap.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!test(glm::cross(A.axis[i], B.axis[j]))) return std::nullopt;
    Contact c;
    c.normal = bestAxis;
    c.depth = bestOverlap;
    c.point = (clampToBox(B, A.center) + clampToBox(A, B.center)) * 0.5f;
    return c;
}

// Solves t^2 + 2bt + q = 0 for the distance, which holds only for a unit d. From x = -3 towards a
// unit sphere at the origin, b = -3 and q = 8 give disc = 1 and t = 2.
std::optional<RayHit> raySphere(const Vec3& c, float r, const Vec3& o, const Vec3& d, float maxDistance) {
    const Vec3 m = o - c;
    const float b = glm::dot(m, d);
    const float q = glm::dot(m, m) - r * r;
    if (q < 0.0f) return std::nullopt; // starts inside
    if (b > 0.0f) return std::nullopt; // points away
    const float disc = b * b - q;
    if (disc < 0.0f) return std::nullopt;
    const float t = std::max(0.0f, -b - std::sqrt(disc));
    if (t > maxDistance) return std::nullopt;
    const Vec3 n = o + d * t - c;
    const float len = glm::length(n);
    // With a radius near zero the hit point falls on the centre and gives no direction, so the
    // normal faces back along the ray.
    return RayHit{t, len > kEps ? n / len : -d};
}

std::optional<RayHit> rayBox(const Shape& box, const Vec3& o, const Vec3& d, float maxDistance) {
    const Vec3 lo = toLocal(box, o);
    // toLocal() would subtract the centre, which is wrong for a direction, so only the rotation is
    // applied.
    const Vec3 ld{glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    Vec3 normal = -d;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: the ray is either between them for its whole length or
        // misses the box.
        if (std::fabs(ld[i]) < 1e-9f) {
            if (std::fabs(lo[i]) > box.half[i]) return std::nullopt;
            continue;
        }
        float t1 = (-box.half[i] - lo[i]) / ld[i];
        float t2 = (box.half[i] - lo[i]) / ld[i];
        if (t1 > t2) std::swap(t1, t2);
        // The ray is inside the box only after entering every slab, so the last entry gives the
        // distance and the face. With half = 1, a start at -3 and direction 1, it enters at 2,
        // leaves at 4, and the normal points back towards the start.
        if (t1 > tmin) {
            tmin = t1;
            normal = box.axis[i] * (ld[i] > 0.0f ? -1.0f : 1.0f);
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    if (tmin < 0.0f || tmin > maxDistance) return std::nullopt; // inside, behind, or beyond reach
    return RayHit{tmin, normal};
}

std::optional<RayHit> rayCapsule(const Shape& cap, const Vec3& o, const Vec3& d, float maxDistance) {
    const Vec3 nearest = closestOnSegment(o, cap.a, cap.b);
    // Needed up front: a start inside the middle part can lie outside both end spheres, and would
    // then hit one of them from within.
    if (glm::dot(o - nearest, o - nearest) < cap.radius * cap.radius) return std::nullopt;
    std::optional<RayHit> best;
    auto keep = [&](std::optional<RayHit> h) {
        if (h && (!best || h->distance < best->distance)) best = h;
    };
    // The whole end spheres are tested, not just their outer halves. A ray that reaches an inner
    // half has crossed the side earlier, and keep() prefers that nearer hit.
    keep(raySphere(cap.a, cap.radius, o, d, maxDistance));
    keep(raySphere(cap.b, cap.radius, o, d, maxDistance));
    const Vec3 axis = cap.b - cap.a;
    const float len = glm::length(axis);
    if (len > kEps) {
        const Vec3 u = axis / len;
        const Vec3 m = o - cap.a;
        // Dropping the part along the core turns the side into a circle seen end on. dp is no
        // longer of unit length, so A stays in the quadratic.
        const Vec3 dp = d - u * glm::dot(d, u);
        const Vec3 mp = m - u * glm::dot(m, u);
        const float A = glm::dot(dp, dp), B = glm::dot(mp, dp), C = glm::dot(mp, mp) - cap.radius * cap.radius;
        const float disc = B * B - A * C;
        // A near zero means the ray runs along the core and can only meet the ends.
        if (A > kEps && disc >= 0.0f) {
            const float t = (-B - std::sqrt(disc)) / A;
            const float s = glm::dot(m + d * t, u);
            // Past either end of the core the infinite cylinder is not part of the capsule; the
            // spheres cover those places.
            if (t >= 0.0f && t <= maxDistance && s >= 0.0f && s <= len)
                keep(RayHit{t, glm::normalize(mp + dp * t)});
        }
    }
    return best;
}

} // namespace

Shape Shape::sphere(const Vec3& c, float r) {
    Shape s;
    s.kind = Kind::Sphere;
    s.center = c;
    s.radius = r;
    return s;
}

// The axes have to be of unit length and perpendicular for toLocal() to work; they are stored as
// given.
Shape Shape::box(const Vec3& c, const Vec3 (&axes)[3], const Vec3& halfExtents) {
    Shape s;
    s.kind = Kind::Box;
    s.center = c;
    for (int i = 0; i < 3; ++i) s.axis[i] = axes[i];
    s.half = halfExtents;
    return s;
}

// a and b are the centres of the end spheres, so the capsule reaches r beyond each. Equal points
// make a sphere.
Shape Shape::capsule(const Vec3& a, const Vec3& b, float r) {
    Shape s;
    s.kind = Kind::Capsule;
    s.a = a;
    s.b = b;
    s.center = (a + b) * 0.5f;
    s.radius = r;
    return s;
}

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Avoids dividing by almost nothing: so short a segment counts as the point a.
    if (len2 <= kEps) return a;
    return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

Aabb boundsOf(const Shape& s) {
    switch (s.kind) {
    case Kind::Sphere: return {s.center - Vec3(s.radius), s.center + Vec3(s.radius)};
    case Kind::Capsule: return {glm::min(s.a, s.b) - Vec3(s.radius), glm::max(s.a, s.b) + Vec3(s.radius)};
    case Kind::Box: {
        // Each axis adds its reach in every world direction. A box with half = 1 turned by 45
        // degrees about z reaches 0.707 + 0.707 = 1.414 along x.
        const Vec3 e = glm::abs(s.axis[0]) * s.half.x + glm::abs(s.axis[1]) * s.half.y + glm::abs(s.axis[2]) * s.half.z;
        return {s.center - e, s.center + e};
    }
    }
    return {};
}

// Each mixed pair is worked out in one order only; the other order swaps the arguments and flips
// the normal, so the recursion goes one level deep.
std::optional<Contact> contact(const Shape& x, const Shape& y) {
    switch (x.kind) {
    case Kind::Sphere:
        switch (y.kind) {
        case Kind::Sphere: return spheres(x.center, x.radius, y.center, y.radius);
        // The capsule acts as a sphere placed at the point of its core nearest the other centre.
        case Kind::Capsule: return spheres(x.center, x.radius, closestOnSegment(x.center, y.a, y.b), y.radius);
        case Kind::Box: return sphereBox(x.center, x.radius, y);
        }
        break;
    case Kind::Capsule:
        switch (y.kind) {
        case Kind::Sphere: return flipped(contact(y, x));
        case Kind::Capsule: {
            Vec3 p, q;
            segmentSegment(x.a, x.b, y.a, y.b, p, q);
            return spheres(p, x.radius, q, y.radius);
        }
        case Kind::Box: return capsuleBox(x, y);
        }
        break;
    case Kind::Box:
        switch (y.kind) {
        case Kind::Sphere:
        case Kind::Capsule: return flipped(contact(y, x));
        case Kind::Box: return boxBox(x, y);
        }
        break;
    }
    return std::nullopt;
}

bool overlaps(const Shape& x, const Shape& y) { return contact(x, y).has_value(); }

// dir must be of unit length, or the distances come out wrong. A ray that starts inside the shape
// reports no hit.
std::optional<RayHit> raycast(const Shape& s, const Vec3& origin, const Vec3& dir, float maxDistance) {
    switch (s.kind) {
    case Kind::Sphere: return raySphere(s.center, s.radius, origin, dir, maxDistance);
    case Kind::Box: return rayBox(s, origin, dir, maxDistance);
    case Kind::Capsule: return rayCapsule(s, origin, dir, maxDistance);
    }
    return std::nullopt;
}

} // namespace engine::shapes
