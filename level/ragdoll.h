#pragma once
// A body that collapses when struck: its bones' rigid bodies ride the animation (kinematic) until one of them
// is hit by the striking motion (an object whose name holds "TransformMotion"), then all go limp, the
// animator stops and the object is gone 5 s later.
//
// What the scene provides: AE_RagdollPhysx on the body's root, with the bones' Rigidbody components (and
// their colliders) below it and an Animator on the root or below.
#include "engine/animator.h"
#include "engine/engine.h"

#include <string_view>

namespace engine {
class Operations;
}

namespace level {

class AE_RagdollPhysx;

// Put on each bone by AE_RagdollPhysx; tells it when the bone is struck.
class AE_RagdollCollisionEnter : public engine::Component {
public:
    engine::Ref<AE_RagdollPhysx> ragdoll;

    void onCollisionEnter(engine::Collision& collision) override;
};

class AE_RagdollPhysx : public engine::Component {
public:
    static constexpr std::string_view kStrikeName = "TransformMotion";
    static constexpr float kGoneAfter = 5.0f;

    engine::Ref<engine::Animator> animator; // the one on this object or below when unset

    void start() override;
    // A relay's bone was struck: the relays go, then Death().
    void CollisionEnter();
    // Every body dynamic, the animator off, the object destroyed kGoneAfter seconds later.
    void Death();
    bool dead() const { return dead_; }

private:
    bool dead_ = false;
};

} // namespace level
