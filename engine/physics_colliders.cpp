// Collider and Rigidbody components: their shapes in world space and their registration with the physics.
#include "engine/physics.h"

#include "engine/game_object.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Unit axis and length of each column of the world matrix: rotation and scale of the object.
struct Frame {
    Vec3 origin;
    Vec3 axis[3];
    Vec3 scale;
};

// The column lengths are never negative, so a mirrored object shows in the axes instead: a scale
// of (-2, 1, 1) gives scale.x = 2 and an axis[0] that points the other way. place() multiplies the
// two back together and still lands where the matrix would put the point.
Frame frameOf(const Transform& t) {
    const Mat4& m = t.localToWorld();
    Frame f;
    f.origin = Vec3(m[3]);
    const Vec3 basis[3] = {kRight, kUp, kForward};
    for (int i = 0; i < 3; ++i) {
        const Vec3 col(m[i]);
        const float len = glm::length(col);
        f.scale[i] = len;
        f.axis[i] = len > 1e-12f ? col / len : basis[i]; // a zero scale flattens the shape, it keeps its axes
    }
    return f;
}

Vec3 place(const Frame& f, const Vec3& local) {
    return f.origin + f.axis[0] * (local.x * f.scale.x) + f.axis[1] * (local.y * f.scale.y) +
           f.axis[2] * (local.z * f.scale.z);
}

} // namespace

// --- Collider -------------------------------------------------------------------------------------------

void Collider::setTrigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    changed();
}

int Collider::layer() const { return gameObject().layer(); }

// Worked out afresh from the current transform on each call, without reading anything the physics
// has recorded.
Bounds Collider::bounds() const {
    const shapes::Aabb box = shapes::boundsOf(worldShape());
    return Bounds{box.center(), box.size() * 0.5f};
}

// With physics_ null there is nobody to tell, and nothing is lost: worldShape() reads the fields
// anew whenever it is called.
void Collider::changed() {
    if (physics_) physics_->markChanged(*this);
}

void Collider::onEnable() { engine().service<Physics>().add(*this); }

void Collider::onDisable() {
    if (physics_) physics_->remove(*this);
}

// Repeats the removal of onDisable() for a collider whose physics_ is still set when it is
// destroyed.
void Collider::onDestroy() {
    if (physics_) physics_->remove(*this);
}

void SphereCollider::setCenter(const Vec3& c) {
    center_ = c;
    changed();
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    changed();
}

shapes::Shape SphereCollider::worldShape() const {
    const Frame f = frameOf(transform());
    // A sphere cannot become an ellipsoid, so the largest scale wins: radius 0.5 under scale (1,
    // 3, 2) becomes 1.5. The centre still follows each axis's own scale.
    const float s = std::max({f.scale.x, f.scale.y, f.scale.z});
    return shapes::Shape::sphere(place(f, center_), std::fabs(radius_) * s);
}

void BoxCollider::setCenter(const Vec3& c) {
    center_ = c;
    changed();
}

void BoxCollider::setSize(const Vec3& s) {
    size_ = s;
    changed();
}

shapes::Shape BoxCollider::worldShape() const {
    const Frame f = frameOf(transform());
    return shapes::Shape::box(place(f, center_), f.axis, glm::abs(size_) * 0.5f * f.scale);
}

void CapsuleCollider::setCenter(const Vec3& c) {
    center_ = c;
    changed();
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    changed();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    changed();
}

void CapsuleCollider::setDirection(int axis) {
    // worldShape() indexes the frame's axes and scale with this value unchecked, so anything
    // outside 0..2 becomes 1.
    direction_ = axis >= 0 && axis <= 2 ? axis : 1;
    changed();
}

shapes::Shape CapsuleCollider::worldShape() const {
    const Frame f = frameOf(transform());
    const int d = direction_;
    const float across = std::max(f.scale[(d + 1) % 3], f.scale[(d + 2) % 3]);
    const float r = std::fabs(radius_) * across;
    // The height includes both caps, so the radius comes off each half. Height 2 and radius 0.5
    // along y under scale (1, 2, 1) give r = 0.5 and half = 1.5. A height below the diameter gives
    // half = 0, which leaves a sphere.
    const float half = std::max(0.0f, std::fabs(height_) * f.scale[d] * 0.5f - r);
    const Vec3 c = place(f, center_);
    return shapes::Shape::capsule(c - f.axis[d] * half, c + f.axis[d] * half, r);
}

// --- Rigidbody ------------------------------------------------------------------------------------------

void Rigidbody::setKinematic(bool kinematic) {
    if (kinematic_ == kinematic) return;
    kinematic_ = kinematic;
    if (physics_) physics_->markChanged(*this);
}

void Rigidbody::onEnable() { engine().service<Physics>().add(*this); }

void Rigidbody::onDisable() {
    if (physics_) physics_->remove(*this);
}

void Rigidbody::onDestroy() {
    if (physics_) physics_->remove(*this);
}

} // namespace engine
