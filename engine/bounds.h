#pragma once
// Axis-aligned boxes, shared by the render model (renderer bounds, visibility) and physics (collider bounds).
#include "engine/math.h"

namespace engine {

// Axis-aligned box as centre and half-size.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool contains(const Vec3& p) const;
    // True when the boxes overlap or touch.
    bool intersects(const Bounds& other) const;
    // Grows to take in `p`.
    void encapsulate(const Vec3& p);
    // The world box that holds this local box transformed by `localToWorld` (tight for the rotated box).
    Bounds transformed(const Mat4& localToWorld) const;
};

} // namespace engine
