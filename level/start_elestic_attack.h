#pragma once
// The player's attack controller, on the animal's root beside its AnimalController and ElesticAttackInput:
// the pounce on a marked target (approach, leap, slow motion, kill, carry or ragdoll), the try-animal zones,
// the sound and effect hooks of the animation events, and the five abilities (abilities.cpp).
//
// What the scene provides (every reference is a field; those marked * are looked up when left unset):
//   position          hold point at the mouth; carried prey is put there, under the hold point's parent
//   lookCamera *      the follow camera rig (first in the scene); aimstate is the view it takes in a pounce
//   slowMotion        the slow-motion component of the pounce (must be set: see EndSlowMo)
//   input *, animal *, audioSource *   on this object (or below it)
//   bloodEffect, VideoButton, CheckPointEffect, effect and sound pools: optional
//   abilities         FireEffect, VenomEffect, AirFireEffect (children of the animal, hidden; each carries an
//                     AutoAttackTrigger), snowEffect and FireBall (templates made at use), positionFireBall
// Prey: the target's transform is its root; it carries an AIShowForAttack (its attackingDistance), an NPC
// AI, a Rigidbody (kinematic while alive) and capsule colliders for the ragdoll (disabled while alive); the
// navigation marker of its button sits under its first child.
//
// Timing: every delay is a call by name on the scaled clock, so the pounce stretches in slow motion.
// Guarded steps report their failure as a warning event and play goes on.
#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/engine.h"
#include "level/prefab.h"
#include "platform/camera/follow_camera.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {
class Operations;
}
namespace platform::camera {
class SlowMotion;
}
namespace platform::locomotion {
class AnimalController;
}

namespace level {

class ElesticAttackInput;
class UIManagerObject;

class StartElesticAttack : public engine::Component {
public:
    // Pounce timings (scaled seconds).
    static constexpr float kEndSlowMoDelay = 1.1f;     // leap -> kill
    static constexpr float kResetDelay = 0.5f;         // kill -> free control
    static constexpr float kDeathDelay = 0.5f;         // kill -> ordinary prey falls
    static constexpr float kCarryTime = 1.0f;          // kill -> carried prey dropped
    static constexpr float kRestTime = 2.0f;           // dropped -> frozen where it lies
    static constexpr float kMarkerRemoveDelay = 1.0f;  // tap -> target's navigation marker removed
    static constexpr float kPounceDamage = 200.0f;

    // Attack.
    engine::Ref<engine::Transform> Target;
    engine::Ref<engine::Transform> position;
    platform::camera::CameraState aimstate{"Aim", {0.0f, 1.8f, -3.5f}, 45.0f, true};
    engine::Ref<platform::camera::FollowCamera> lookCamera;
    engine::Ref<engine::GameObject> bloodEffect;
    engine::Ref<engine::GameObject> VideoButton;
    engine::Ref<engine::GameObject> CheckPointEffect;
    engine::ClipRef dieSound;
    engine::ClipRef Injured;
    std::vector<engine::ClipRef> attacksound;
    std::vector<engine::ClipRef> jumpSound;
    std::vector<engine::Ref<engine::ParticleSystem>> AllEffectArray;
    float distance = 0.0f;
    float MinDistanceAttack = 12.0f;
    bool isAlreadyAttack = true;
    engine::Ref<platform::camera::SlowMotion> slowMotion;
    engine::Ref<engine::Transform> transformNew;
    engine::Ref<ElesticAttackInput> input;
    engine::Ref<platform::locomotion::AnimalController> animal;
    engine::Ref<engine::AudioSource> audioSource;

    // Abilities (slots 0-4: fire ring, snow ring, fireball, venom, tornado).
    engine::Ref<engine::GameObject> FireEffect;
    Prefab snowEffect;
    engine::Ref<engine::GameObject> NewSnowEffect;
    Prefab FireBall;
    engine::Ref<engine::GameObject> NewFireBall;
    engine::Ref<engine::GameObject> VenomEffect;
    engine::Ref<engine::GameObject> AirFireEffect;
    engine::Vec3 SnowEffectOffSet{0.0f, 0.0f, 0.0f};
    engine::Ref<engine::Transform> positionFireBall;
    engine::Ref<engine::GameObject> SnowCollider; // kept for the scene; nothing reads it
    // Meters: active flag, refilling flag, value (1 = ready).
    bool isFireEffect = false, increaseInFire = false;
    float timeValue = 1.0f;
    bool isSnowEffect = false, IncreaseSnow = false;
    float SnowtimeValue = 1.0f;
    bool isFireBallEffect = false, IncreaseFireBall = false;
    float timeFireBallValue = 1.0f;
    bool isVenomEffect = false, increaseInvenom = false;
    float venomTimeValue = 1.0f;
    bool isAirFireEffect = false, increaseInAirFire = false;
    float AirFiretimeValue = 1.0f;

    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDisable() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    // The marker button set Target: the approach starts. Throws (and starts nothing) when the target has no
    // AIShowForAttack to say where the pounce fires.
    void StartAttack();
    // Between the leap and ResetInPuts(): the prey is being killed, so a new target must wait.
    bool pounceRunning() const;
    // 1.1 s after the leap: the kill, then carry or ragdoll; free control 0.5 s later.
    void EndSlowMo();
    // Back to free control: input, camera, time scale, attack controls.
    void ResetInPuts();
    void MakeItDeath();
    void ThrowOnGround();
    void StartKinematic();
    // A bite (or an ability) touched `NewTarget`: blood, and "EatAble" prey is carried for a moment.
    void EatAbleObjects(engine::Transform& NewTarget);
    void ThrowOnGroundNewTarget();
    void StartKinematicNewTarget();
    // The try-animal zone's button: asks for the video and hides the button.
    void WatchVideo();

    // Animation-event hooks.
    void PlayAttackSound();
    void PlayJumpSound();
    void PlayDieSound();
    void PlayInjuredSound();
    void PlayEffectNow(int playEffect);
    void FixedDeltaTime();
    void MakeItDisable();

    // Abilities: each uses a charge, or asks for a video when none is left (abilities.cpp).
    void PlayFireEffect();
    void PlaySnowEffect();
    void FireBallEffect();
    void PlayVenomEffect();
    void PlayAirFireEffect();
    // Shows the charges of slot `value` on the HUD (0 when negative).
    void UpdateAbilityCount(int value);

private:
    friend void bindAttackOperations(engine::Operations& ops);
    struct AbilitySlot;
    static const AbilitySlot kSlots[5];

    void approach();
    void leap();
    void endApproachWithoutTarget();
    void restartBlood();
    void holdAtMouth(engine::Transform& prey);
    void letGo(engine::Transform& prey);
    engine::Ref<engine::Transform> held_; // the prey in the mouth
    // The last meal EatAbleObjects took: its drop and rest act on it, not on transformNew, which the next
    // victim (a live enemy a ring touches in the same breath) overwrites.
    engine::Ref<engine::Transform> eaten_;
    // Try-animal zones by how many of the animal's colliders (body, the mouth while it bites) are inside:
    // the mouth closing inside a zone is not the animal leaving it.
    std::vector<std::pair<engine::Ref<engine::GameObject>, int>> tryZones_;
    int& tryZoneCount(engine::GameObject& zone);
    void playClip(const engine::ClipRef& clip);
    void playFrom(const std::vector<engine::ClipRef>& pool);
    engine::Routine removeMarkerLater(engine::Ref<engine::Component> marker);

    // Abilities.
    void abilitiesUpdate(float dt);
    void useAbility(int slot);
    void meterStep(const AbilitySlot& slot, float dt);
    void setCooldown(int slot, bool locked, bool showOverlay);
    engine::Routine FireBallRoutine();

    // The prey of the last kill, whose fall and rest run on after the player may have marked the next one.
    engine::Transform* pouncedPrey() const;
    void releaseInput();
    engine::Ref<engine::Transform> pounced_;

    ElesticAttackInput* inputComponent();
    platform::camera::FollowCamera* followCamera();
    platform::locomotion::AnimalController* animalController();
};

} // namespace level
