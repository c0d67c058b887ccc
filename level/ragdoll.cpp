/*
 * Turns an animated body into a limp one on the first matching strike. start() puts a relay on
 * each rigid body and makes it kinematic; a relay passes a matching hit to CollisionEnter(), which
 * removes the relays and calls Death(). The dead_ flag makes the collapse happen once, whichever
 * of the two is called.
 */
#include "level/ragdoll.h"

#include "engine/animator.h"
#include "engine/physics.h"

namespace level {

void AE_RagdollCollisionEnter::onCollisionEnter(engine::Collision& collision) {
    if (!collision.gameObject || collision.gameObject->name().find(AE_RagdollPhysx::kStrikeName) == std::string::npos)
        return;
    if (auto* owner = ragdoll.get()) owner->CollisionEnter();
}

void AE_RagdollPhysx::start() {
    if (!animator.assigned())
        if (auto* a = gameObject().getComponentInChildren<engine::Animator>(true)) animator = a;
    for (auto* body : gameObject().getComponentsInChildren<engine::Rigidbody>(true)) {
        body->interpolation = engine::RigidbodyInterpolation::Interpolate;
        body->mass = 1.0f;
        auto& relay = body->gameObject().addComponent<AE_RagdollCollisionEnter>();
        relay.ragdoll = *this;
        body->setKinematic(true);
    }
}

void AE_RagdollPhysx::CollisionEnter() {
    if (dead_) return;
    for (auto* relay : gameObject().getComponentsInChildren<AE_RagdollCollisionEnter>(true)) engine().destroy(*relay);
    Death();
}

void AE_RagdollPhysx::Death() {
    if (dead_) return;
    dead_ = true;
    for (auto* body : gameObject().getComponentsInChildren<engine::Rigidbody>(true)) body->setKinematic(false);
    // An animator left running would keep posing the bones against the physics that now moves
    // them.
    if (auto* a = animator.get()) a->setEnabled(false);
    engine().destroy(gameObject(), kGoneAfter);
}

} // namespace level
