#pragma once
// Position, rotation and scale of a GameObject, local to its parent, with the world values derived on
// demand and cached until something up the chain changes.
//
// A system that mirrors world poses (the physics) learns what changed without looking at every transform:
// each transform counts the changes of its world pose (version()), and a watched one appends its key to the
// watcher's list when its pose may have changed, through its own move or any ancestor's, once until the
// watcher acknowledges it. One watcher a transform.
#include "engine/component.h"
#include "engine/math.h"

#include <cstdint>
#include <vector>

namespace engine {

class Transform final : public Component {
public:
    Transform();

    Transform* parent() const { return parent_; }
    // Reparents; keeps the world pose when `worldPositionStays`, else keeps the local values.
    void setParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform& child(std::size_t index) const { return *children_.at(index); }
    const std::vector<Transform*>& children() const { return children_; }
    // First direct child of that name, or nullptr.
    Transform* find(std::string_view name) const;
    Transform& root();
    bool isChildOf(const Transform& other) const;

    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    // Turns so that forward points at `target` (world position).
    void lookAt(const Vec3& target, const Vec3& worldUp = kUp);
    void lookAt(const Transform& target, const Vec3& worldUp = kUp) { lookAt(target.position(), worldUp); }
    void translate(const Vec3& delta, bool relativeToSelf = true);
    void rotate(const Vec3& eulerDegrees, bool relativeToSelf = true);

    const Mat4& localToWorld() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;

    // Bumped whenever the world pose may have changed: a local change here or anywhere above, a reparenting.
    std::uint64_t version() const { return version_; }
    // Appends `key` to `changes` at the next change of world pose (or reportChange()), then waits for
    // acknowledgeChange() before appending again. `changes` must outlive the watch.
    void watch(std::vector<std::uint32_t>* changes, std::uint32_t key);
    void unwatch() { watch(nullptr, 0); }
    bool watched() const { return changes_ != nullptr; }
    std::uint32_t watchKey() const { return watchKey_; }
    // The watcher took the change: the next one is appended again. It must then read the pose (localToWorld),
    // or a later move of an ancestor would stop at this still-dirty transform unlisted.
    void acknowledgeChange() { listed_ = false; }
    // Something the watcher mirrors besides the pose changed (the object's layer): lists the key as a move does.
    void reportChange() {
        if (changes_ && !listed_) {
            listed_ = true;
            changes_->push_back(watchKey_);
        }
    }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    void markDirty();
    void detachChild(Transform* child);

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    mutable Mat4 world_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    std::uint64_t version_ = 0;
    std::vector<std::uint32_t>* changes_ = nullptr;
    std::uint32_t watchKey_ = 0;
    bool listed_ = false;
    mutable bool dirty_ = true;
};

} // namespace engine
