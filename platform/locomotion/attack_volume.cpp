/*
 * Enables a trigger sphere between open() and close() and turns what enters it into a push and
 * damage. awake() finds or adds the sphere, open() clears the list of animals already hurt, and
 * onTriggerEnter() checks that list before it hurts another.
 */
#include "platform/locomotion/attack_volume.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "platform/locomotion/animal_controller.h"

#include <algorithm>

namespace platform::locomotion {

AnimalController* AttackVolume::owner() const {
    // Looked up late: the volume may be built before the controller above it.
    if (!owner_)
        if (auto* c = gameObject().getComponentInParent<AnimalController>()) owner_.reset(c);
    return owner_.get();
}

void AttackVolume::awake() {
    auto* sphere = gameObject().getComponent<engine::SphereCollider>();
    if (!sphere) {
        sphere = &gameObject().addComponent<engine::SphereCollider>();
        ownSphere_ = true;
    }
    if (ownSphere_) sphere->setRadius(radius);
    sphere->setTrigger(true);
    // open() may run before the sphere is known, so the sphere takes its state from open_ here.
    sphere->setEnabled(open_);
    collider_.reset(sphere);
}

void AttackVolume::open() {
    open_ = true;
    struck_.clear();
    if (auto* c = collider_.get()) {
        if (ownSphere_) c->setRadius(radius); // builders set the radius after the volume woke
        c->setEnabled(true);
    }
}

void AttackVolume::close() {
    open_ = false;
    if (auto* c = collider_.get()) c->setEnabled(false);
}

void AttackVolume::onTriggerEnter(engine::Collider& other) {
    if (!open_ || other.isTrigger()) return;
    AnimalController* self = owner();
    if (self && other.transform().isChildOf(self->transform())) return;
    lastHit_.reset(&other.gameObject());
    onHit(other);
    if (engine::Rigidbody* body = other.attachedRigidbody(); body && body->isDynamic() && pushForce != 0.0f) {
        engine::Vec3 away = other.transform().position() - transform().position();
        away.y = 0.0f;
        // A body straight above or below has no flat direction to normalise and gets no push.
        if (glm::length(away) > 1e-6f) body->velocity += glm::normalize(away) * pushForce;
    }
    // The package's own bite, after the game's: other controller animals lose a little life.
    AnimalController* victim = other.gameObject().getComponentInParent<AnimalController>();
    // open_ is tested again because onHit() may have closed the volume.
    if (!victim || victim == self || !open_) return;
    std::erase_if(struck_, [](const auto& r) { return !r; });
    // An animal with several colliders can enter once for each; comparing controllers keeps that
    // to one hit.
    if (std::any_of(struck_.begin(), struck_.end(), [&](const auto& r) { return r.get() == victim; })) return;
    struck_.emplace_back(victim);
    victim->receiveDamage(damage * damageMultiplier, transform().position());
}

} // namespace platform::locomotion
