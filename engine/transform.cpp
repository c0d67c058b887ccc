/*
 * Treats the local position, rotation and scale as the truth and the world pose as a cache over
 * them. The world setters convert into the parent's space and end in the local setters, which mark
 * the subtree dirty and report to a watcher; localToWorld() rebuilds on the next read, asking the
 * parent first. setParent() relinks the tree, then either works out new local values or marks the
 * pose dirty.
 */
#include "engine/transform.h"

#include "engine/game_object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Transform::Transform() { passes_ = 0; }

// Stops at a transform already dirty: its subtree is dirty too (a world pose is only computed with its
// ancestors'), and each of them was counted and listed when it became so and has not been read since.
void Transform::markDirty() {
    if (dirty_) return;
    dirty_ = true;
    ++version_;
    reportChange();
    for (auto* c : children_) c->markDirty();
}

void Transform::watch(std::vector<std::uint32_t>* changes, std::uint32_t key) {
    changes_ = changes;
    watchKey_ = key;
    // A new watch starts unlisted, so the next change is appended; starting the watch appends
    // nothing by itself.
    listed_ = false;
}

const Mat4& Transform::localToWorld() const {
    if (dirty_) {
        // Applied right to left: scale, rotate, move. With scale 2, no rotation and position (5,
        // 0, 0), the local point (1, 0, 0) lands at (7, 0, 0).
        Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1.0f), localScale_);
        if (parent_) {
            world_ = parent_->localToWorld() * local;
            // Kept as a quaternion beside the matrix, because uneven scale above a rotated child
            // skews the matrix and a rotation could not be read back from it cleanly.
            worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
        } else {
            world_ = local;
            worldRotation_ = localRotation_;
        }
        dirty_ = false;
    }
    return world_;
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    dirty_ = false; // force the walk below even if we were clean
    markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    // markDirty() returns at once on a dirty transform; clearing the flag first makes version_
    // rise on each set, even with no read in between.
    dirty_ = false;
    markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    dirty_ = false;
    markDirty();
}

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }

void Transform::setPosition(const Vec3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
    localToWorld();
    return worldRotation_;
}

void Transform::setRotation(const Quat& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

// Multiplies axis by axis up the chain and ignores rotations, so it is only approximate under a
// rotated child of an unevenly scaled parent.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * glm::vec4(local, 1.0f)); }

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    return Vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 dir = target - position();
    // A target within a millionth of a unit (the limit is squared) gives no usable direction, so
    // the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(lookRotation(dir, worldUp));
}

void Transform::translate(const Vec3& delta, bool relativeToSelf) {
    setPosition(position() + (relativeToSelf ? rotation() * delta : delta));
}

void Transform::rotate(const Vec3& eulerDegrees, bool relativeToSelf) {
    const Quat r = quatFromEuler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeToSelf) setLocalRotation(localRotation_ * r);
    else setRotation(r * rotation());
}

Transform* Transform::find(std::string_view name) const {
    for (auto* c : children_)
        if (c->gameObject().name() == name) return c;
    return nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& other) const {
    // Starts at this transform, so each counts as a child of itself; setParent() relies on that to
    // refuse an object as its own parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::detachChild(Transform* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(*this)) return; // would make a cycle
    if (parent && &parent->gameObject().scene() != &gameObject().scene())
        gameObject().moveToScene(parent->gameObject().scene());
    // The world pose has to be read before relinking, while the old parent still defines it.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    const bool wasActive = gameObject().activeInHierarchy();
    if (parent_) parent_->detachChild(this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        // World scale 6 under a parent of scale 2 gives local 3. An axis where the parent's scale
        // is 0 cannot be divided, so it takes the world value as it is.
        setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z));
    } else {
        // The local values stay, but the new parent changes the world pose, so the cache is
        // dropped and the watcher told.
        dirty_ = false;
        markDirty();
    }
    gameObject().refreshActivation(wasActive);
}

} // namespace engine
