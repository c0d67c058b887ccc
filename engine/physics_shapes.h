#pragma once
// World-space collision shapes and the exact tests between them (internal to physics; game code uses the
// colliders and Physics queries in physics.h).
//
// Boxes are oriented (three unit axes and half extents); capsules are a segment swept by a radius. Overlap
// counts touching shapes. A contact's normal points from the second shape towards the first: moving the
// first shape by normal * depth separates them.
#include "engine/math.h"

#include <cstdint>
#include <optional>

namespace engine {

namespace shapes {

// An axis-aligned box in world space, as its corners.
struct Aabb {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool intersects(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
               o.min.z <= max.z;
    }
};

enum class Kind : std::uint8_t { Sphere, Box, Capsule };

struct Shape {
    Kind kind = Kind::Sphere;
    Vec3 center{0.0f};            // sphere and box
    Vec3 axis[3] = {kRight, kUp, kForward}; // box: unit axes
    Vec3 half{0.0f};              // box: half extents along the axes
    Vec3 a{0.0f}, b{0.0f};        // capsule: segment ends
    float radius = 0.0f;          // sphere and capsule

    static Shape sphere(const Vec3& c, float r);
    static Shape box(const Vec3& c, const Vec3 (&axes)[3], const Vec3& halfExtents);
    static Shape capsule(const Vec3& a, const Vec3& b, float r);
};

struct Contact {
    Vec3 normal{0, 1, 0}; // unit, from the second shape towards the first
    float depth = 0.0f;   // >= 0
    Vec3 point{0.0f};     // a point of the overlap, for reporting
};

struct RayHit {
    float distance = 0.0f;
    Vec3 normal{0, 1, 0};
};

Aabb boundsOf(const Shape& s);

// Whether the spheres meet (touching counts): the test of every sphere contact, for callers that need no more.
inline bool spheresMeet(const Vec3& ca, float ra, const Vec3& cb, float rb) {
    const Vec3 d = ca - cb;
    const float reach = ra + rb;
    return !(glm::dot(d, d) > reach * reach);
}

// Contact between two shapes, or nothing when they are apart.
std::optional<Contact> contact(const Shape& first, const Shape& second);
bool overlaps(const Shape& first, const Shape& second);

// First entry of the ray (unit `dir`) into the shape within `maxDistance`. A ray that starts inside a shape
// does not hit it, so a body's own collider never blocks rays cast from within it.
std::optional<RayHit> raycast(const Shape& s, const Vec3& origin, const Vec3& dir, float maxDistance);

// Closest point to `p` on the segment [a, b].
Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b);

} // namespace shapes
} // namespace engine
