#pragma once
// AnimalController: the animal on the root of its object. It walks, trots or runs over the ground toward its
// movement input, turns at a limited rate, jumps in an arc, plays numbered attacks and actions, keeps its
// life and takes damage; every state is mirrored into its Animator for the animation assets.
//
// Movement is kinematic: the controller moves its transform on the scaled clock (a Rigidbody on the animal,
// if any, should be kinematic, or gravity would fight the jump). The ground is the plane y = 0, or the top of
// colliders on `groundMask` found by a downward ray; the mask must leave out the animal's own layer.
//
// Timed states (attack, action, hurt reaction, damage delay) run on scaled game time, so slow motion
// stretches them as it stretches the animations they stand for.
//
// Damage pipeline, each step a place the game extends:
//   receiveDamage -> refused while dead, immune or inside the damage delay -> onBeforeDamage (may refuse)
//   -> playBloodEffect -> life -= amount - defense -> onDamaged, `damaged` -> hurt reaction, or death:
//   onDeath, then `died` (once).
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "platform/damageable.h"
#include "platform/locomotion/signal.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::locomotion {

class ActionZone;

enum class Gait { Walk = 0, Trot = 1, Run = 2 };

class AnimalController : public engine::Component, public Damageable {
public:
    // Animator parameters the controller drives.
    static constexpr std::string_view kSpeedParam = "Speed";           // float: ground speed
    static constexpr std::string_view kGaitParam = "Gait";             // int: 0 walk, 1 trot, 2 run
    static constexpr std::string_view kJumpParam = "Jump";             // bool: in the air
    static constexpr std::string_view kAttackParam = "Attack";         // int: attack playing, 0 none
    static constexpr std::string_view kActionParam = "Action";         // int: action playing, 0 none
    static constexpr std::string_view kActionFlagParam = "ActionFlag"; // bool: the generic action flag
    static constexpr std::string_view kIntParam = "IntParam";          // int: the integer parameter
    static constexpr std::string_view kDamagedParam = "Damaged";       // bool: hurt reaction playing
    static constexpr std::string_view kDeathParam = "Death";           // bool: dead

    // Ground speeds of the gaits, units per second at full input.
    float walkSpeed = 1.6f;
    float trotSpeed = 4.5f;
    float runSpeed = 9.0f;
    float acceleration = 24.0f; // units per second squared toward the wanted speed
    float turnRate = 300.0f;    // degrees per second; 0 or less faces the way at once
    // Input is turned by the main camera's yaw when set; otherwise it is relative to the animal's heading
    // (vertical along its forward, horizontal along its right).
    bool cameraRelative = true;

    float jumpSpeed = 7.0f; // upward speed at take-off
    float gravity = 20.0f;  // downward acceleration in the air

    std::uint32_t groundMask = 0; // colliders the animal stands on; 0: the plane y = 0 only
    float stepHeight = 0.5f;      // how far above its feet the ground ray starts

    int attackCount = 3;        // attacks 1..attackCount; setAttack(-1) picks one of them
    float attackDuration = 0.6f;
    float actionDuration = 2.0f;

    float life = 100.0f;
    float defense = 0.0f;
    float damageDelay = 0.5f; // after an accepted hit, further hits are ignored and the hurt reaction plays
    bool immune = false;

    engine::Ref<engine::Animator> animator; // the one on this object or below when unset

    // Events for scene wiring; the virtual hooks below are for subclasses.
    Signal<AnimalController&, float> damaged{"AnimalController.damaged"}; // the damage taken
    Signal<AnimalController&> died{"AnimalController.died"};

    // Movement input: horizontal, vertical; longer than 1 is cut to 1, non-finite values read as 0.
    void setInput(float horizontal, float vertical);
    engine::Vec2 input() const { return input_; }
    void setGait(Gait gait);
    Gait gait() const { return gait_; }
    // Full-input speed of the present gait.
    float gaitSpeed() const;
    // Ground speed now.
    float speed() const { return speed_; }
    bool grounded() const { return grounded_; }

    // Leaps upward; false (and nothing happens) in the air, while acting or once dead.
    bool jump();

    // Plays attack `n` (1 and up) for attackDuration with the attack volumes open; -1 picks one at random
    // from 1..attackCount. False while an attack plays, while acting, once dead, and for 0 (no request: a
    // playing attack runs to its end).
    bool setAttack(int n);
    int attack() const { return attack_; }
    bool isAttacking() const { return attack_ != 0; }

    // Plays action `n` (1 and up) for actionDuration, standing still; when it ends in full, the action zones
    // holding the animal with that id hear it as progress. 0 cancels the playing action. False in the air,
    // while attacking, once dead, or for a negative number.
    bool setAction(int n);
    int action() const { return action_; }
    bool isActing() const { return action_ != 0; }

    // The generic action flag: on the next update the animal performs the action of the zone it stands in
    // (the newest one entered), then the flag clears.
    void setActionFlag(bool on);
    bool actionFlag() const { return actionFlag_; }

    // The integer parameter, a free number the animation assets read.
    void setIntParam(int value);
    int intParam() const { return intParam_; }

    // Damageable.
    void receiveDamage(float amount, const engine::Vec3& from) override;
    bool isDead() const override { return dead_; }
    // The hurt reaction: the animal stands still for the damage delay after a hit it survived.
    bool isHurt() const { return hurt_; }
    // Inside the damage delay of the last accepted hit.
    bool inDamageDelay() const;

    // The action zones the animal stands in, oldest first.
    std::vector<ActionZone*> zones() const;

    void update() override;
    void onDisable() override;

protected:
    // Last chance to refuse a hit that passed the checks; refusing starts no damage delay.
    virtual bool onBeforeDamage(float /*amount*/, const engine::Vec3& /*from*/) { return true; }
    // A hit was accepted, before life is lowered; `from` is where it landed.
    virtual void playBloodEffect(const engine::Vec3& /*from*/) {}
    // Life was lowered by `damage` (the hit less defense).
    virtual void onDamaged(float /*damage*/, const engine::Vec3& /*from*/) {}
    // The animal just died; runs once, before `died` is raised.
    virtual void onDeath() {}

private:
    friend class ActionZone;
    void enterZone(ActionZone& zone);
    void leaveZone(ActionZone& zone);

    void endTimedStates(double now);
    void locomote(float dt);
    void turnToward(const engine::Vec3& direction, float dt);
    float groundHeight(const engine::Vec3& at);
    void openVolumes(bool open);
    void die();
    void mirror();
    engine::Animator* anim();

    engine::Vec2 input_{0.0f};
    Gait gait_ = Gait::Trot;
    float speed_ = 0.0f;
    float verticalSpeed_ = 0.0f;
    bool grounded_ = true;
    int attack_ = 0;
    double attackUntil_ = 0.0;
    int action_ = 0;
    double actionUntil_ = 0.0;
    bool actionFlag_ = false;
    int intParam_ = 0;
    bool dead_ = false;
    bool hurt_ = false;
    bool hitOnce_ = false;
    double damageUntil_ = 0.0;
    std::vector<engine::Ref<ActionZone>> zones_;
};

} // namespace platform::locomotion
