/*
 * Overlap tests compare centre distances with half-sizes, while growing goes through the corners
 * and back.
 */
#include "engine/bounds.h"

#include <cmath>

namespace engine {

bool Bounds::contains(const Vec3& p) const {
    const Vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::intersects(const Bounds& other) const {
    const Vec3 d = glm::abs(other.center - center);
    const Vec3 reach = extents + other.extents;
    return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
}

// A default box is the origin point, which stays inside as it grows.
void Bounds::encapsulate(const Vec3& p) {
    const Vec3 lo = glm::min(min(), p);
    const Vec3 hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

Bounds Bounds::transformed(const Mat4& m) const {
    // Each world half-size is the sum of the local half-sizes projected onto that axis.
    Bounds out;
    out.center = Vec3(m * glm::vec4(center, 1.0f));
    for (int row = 0; row < 3; ++row) {
        float e = 0.0f;
        // glm indexes by column first. A quarter turn about z takes (2, 1, 0) to (1, 2, 0);
        // without fabs its -1 entry would make one half-size negative.
        for (int col = 0; col < 3; ++col) e += std::fabs(m[col][row]) * extents[col];
        out.extents[row] = e;
    }
    return out;
}

} // namespace engine
