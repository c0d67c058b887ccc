#pragma once
// The volumes and small components around the attack: the animal's bite, the damage volumes carried by the
// ability effects, the one-second lock of a HUD attack button, and the data of try-animal zones.
//
// Prey, for the bite and the damage volumes: a collider that is not a trigger, on an object with an NPC AI,
// neither it nor its root tagged "Pet". Damage is dealt as the player, so the prey turns on the animal.
#include "engine/engine.h"
#include "platform/locomotion/attack_volume.h"

#include <string>

namespace engine {
class Operations;
}

namespace level {

class StartElesticAttack;

// The bite: on the animal's mouth (a child of the root that carries the StartElesticAttack). Prey takes 15-24
// and goes to the attack controller as a bite victim; a prop tagged Explodetag breaks for 40 points; a
// tower tagged ExplodeTowertag (with a TowerOption) counts a hit, or breaks and counts as a kill once its
// hits are used up. The package's own bite on other animals follows unchanged.
class AttackHitVolume : public platform::locomotion::AttackVolume {
public:
    static constexpr int kMinBite = 15, kMaxBite = 25; // the upper bound is excluded
    static constexpr int kPropPoints = 40;

    std::string Explodetag = "Props";
    std::string ExplodeTowertag = "Tower";

protected:
    void onHit(engine::Collider& other) override;
};

// A damage volume on an ability effect (a trigger collider on the same object). Its kind decides the hit:
// snow (150-151, the snow look, then its collider goes: one enemy per volume), fire rock (minDamage up to
// maxDamage, excluded), venom (150-151, the venom look) or else fire (minDamage-maxDamage, the fire look).
// An enemy staying inside takes a stay hit at most once a second, the lock shared by all enemies in it.
// attackController is the player's; unset, the one above this object, else the first in the scene.
class AutoAttackTrigger : public engine::Component {
public:
    static constexpr float kStayLock = 1.0f;

    int minDamage = 20;
    int maxDamage = 40;
    bool isSnowAttack = false;
    bool isFireRockAttack = false;
    bool isVenomAttack = false;
    bool IsFireAttack = false;
    std::string Explodetag = "Props";
    bool setTrigger = false;
    engine::Ref<StartElesticAttack> attackController;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void SetTriggerFalse();
    // Animation events: a random praise effect of the HUD, all hidden again 1.5 s later.
    void OnItNow();
    void OFFItNow();

private:
    StartElesticAttack* controller();
    bool spent_ = false; // a snow volume that has hit, until its collider is gone at the frame's end
};

// A one-second lock on a HUD attack button (the Button on the same object).
class AttackDelay : public engine::Component {
public:
    static constexpr float kLockTime = 1.0f;
    bool isAttacking = false;

    void ButtonClick();
    void OnPointerDown();
    void OnPointerUp();
    void MakeActive();

private:
    void setInteractable(bool on);
};

// A tap target that only names itself in the log.
class TargetElesticAttack : public engine::Component {
public:
    void OnPointerClick();
};

// On a trigger tagged "TryAnimal": the animal that zone lets the player try for a video.
class TryAnimalForVideo : public engine::Component {
public:
    int Id = 0;
};

} // namespace level
