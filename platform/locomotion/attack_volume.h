#pragma once
// AttackVolume: the hit volume of an animal's attacks, a trigger sphere on a child of the animal (the mouth,
// a paw). It is open only while its animal plays an attack, so a touch outside an attack hurts nobody.
//
// For each collider that enters while open, that is not a trigger and not part of its own animal, the game's
// onHit(other) runs first; then the package's own damage applies: another controller animal is hurt by
// `damage` x `damageMultiplier`, at most once per opening, and a dynamic body it hits is pushed away.
#include "engine/component.h"
#include "engine/object.h"
#include "engine/physics.h"

#include <vector>

namespace platform::locomotion {

class AnimalController;

class AttackVolume : public engine::Component {
public:
    int index = 0;                 // the attack that opens it; 0: every attack
    float damage = 10.0f;          // to another controller animal
    float damageMultiplier = 1.0f;
    float pushForce = 0.0f;        // speed given to a dynamic body it hits, away from the volume
    float radius = 0.6f;           // of the sphere added when the object has no SphereCollider

    // The controller on this object or above, or null.
    AnimalController* owner() const;
    bool isOpen() const { return open_; }
    engine::SphereCollider* collider() const { return collider_.get(); }
    // The object of the last collider it hit, or null.
    engine::GameObject* lastHit() const { return lastHit_.get(); }

    // Called by the controller as an attack starts and ends.
    void open();
    void close();

    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;

protected:
    // A collider that is not a trigger entered the open volume (the game's bite).
    virtual void onHit(engine::Collider& /*other*/) {}

private:
    engine::Ref<engine::SphereCollider> collider_;
    mutable engine::Ref<AnimalController> owner_;
    engine::Ref<engine::GameObject> lastHit_;
    std::vector<engine::Ref<AnimalController>> struck_; // hurt during this opening
    bool open_ = false;
    bool ownSphere_ = false; // added by the volume, so `radius` is ours to keep
};

} // namespace platform::locomotion
