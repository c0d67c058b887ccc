/*
 * Moves an animal and keeps its combat and action state. Each update ends the timed states that
 * ran out, spends the action flag on the newest zone, moves the transform and copies the state to
 * the Animator. Calls such as setAttack, setAction, jump and receiveDamage change the state
 * between updates and mirror it at once. An attack and an action exclude each other, and death
 * clears both. Zones add and remove themselves through enterZone and leaveZone, while attack
 * volumes open and close with the attack.
 */
#include "platform/locomotion/animal_controller.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/render_model.h"
#include "engine/transform.h"
#include "platform/locomotion/action_zone.h"
#include "platform/locomotion/attack_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace platform::locomotion {

using engine::Vec3;

namespace {

constexpr float kTiny = 1e-6f;

// Heading of a direction about +y in degrees (0 along +z, 90 along +x).
float yawOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

// Brings an angle into -180 to 180 so that turns take the short way: 350 becomes 170 after the
// fmod, then -10. fmod keeps the sign of its input, so -190 gives -10, is lifted to 350 and ends
// as 170.
float wrap180(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees - 180.0f;
}

// A vertical or zero vector yields zero instead of a division by almost nothing; callers test the
// length before taking a heading.
Vec3 flat(Vec3 v) {
    v.y = 0.0f;
    const float len = glm::length(v);
    return len > kTiny ? v / len : Vec3{0.0f};
}

float approach(float value, float target, float maxStep) {
    if (value < target) return std::min(value + maxStep, target);
    return std::max(value - maxStep, target);
}

// Yaw of the camera tagged "MainCamera", 0 when there is none or it looks straight down.
float mainCameraYaw(engine::Engine& e) {
    for (engine::Camera* c : engine::Camera::allCameras(e)) {
        if (!c->gameObject().compareTag("MainCamera")) continue;
        const Vec3 f = flat(c->transform().forward());
        return glm::length(f) > kTiny ? yawOf(f) : 0.0f;
    }
    return 0.0f;
}

} // namespace

void AnimalController::setInput(float horizontal, float vertical) {
    engine::Vec2 v{std::isfinite(horizontal) ? horizontal : 0.0f, std::isfinite(vertical) ? vertical : 0.0f};
    const float len = glm::length(v);
    // Keeps diagonals from being faster: (1, 1) becomes about (0.71, 0.71), while (0.3, 0) stays a
    // slow walk.
    input_ = len > 1.0f ? v / len : v;
}

void AnimalController::setGait(Gait gait) {
    gait_ = gait;
    mirror();
}

float AnimalController::gaitSpeed() const {
    switch (gait_) {
    case Gait::Walk: return walkSpeed;
    case Gait::Trot: return trotSpeed;
    case Gait::Run: return runSpeed;
    }
    return trotSpeed;
}

bool AnimalController::jump() {
    if (dead_ || !grounded_ || action_ != 0 || !(jumpSpeed > 0.0f)) return false;
    verticalSpeed_ = jumpSpeed;
    grounded_ = false;
    mirror();
    return true;
}

bool AnimalController::setAttack(int n) {
    if (n == 0 || dead_ || attack_ != 0 || action_ != 0) return false;
    if (n < -1) {
        engine().log().warning("AnimalController.setAttack: no attack " + std::to_string(n) +
                               " (attacks are 1 and up, -1 for a random one)");
        return false;
    }
    if (n == -1) n = engine().random().range(1, std::max(1, attackCount) + 1);
    attack_ = n;
    attackUntil_ = engine().time().time() + std::max(0.0f, attackDuration);
    // Needs attack_ already set, since openVolumes compares each volume's index with it.
    openVolumes(true);
    mirror();
    return true;
}

bool AnimalController::setAction(int n) {
    if (n < 0) return false;
    if (n == 0) {
        // Cancelling reports no progress to the zones; only endTimedStates does that.
        const bool was = action_ != 0;
        action_ = 0;
        mirror();
        return was;
    }
    if (dead_ || !grounded_ || attack_ != 0) return false;
    action_ = n;
    actionUntil_ = engine().time().time() + std::max(0.0f, actionDuration);
    // Stops at once; otherwise the animal would slide on while slowing down at its acceleration.
    speed_ = 0.0f;
    mirror();
    return true;
}

void AnimalController::setActionFlag(bool on) {
    actionFlag_ = on;
    mirror();
}

void AnimalController::setIntParam(int value) {
    intParam_ = value;
    mirror();
}

bool AnimalController::inDamageDelay() const { return hitOnce_ && engine().time().time() < damageUntil_; }

void AnimalController::receiveDamage(float amount, const Vec3& from) {
    if (dead_ || immune || inDamageDelay() || !std::isfinite(amount) || amount <= 0.0f) return;
    // The game's hooks run guarded: a failing extension must not leave a hit half applied.
    bool accepted = true;
    engine().guarded(*this, "AnimalController.onBeforeDamage", [&] { accepted = onBeforeDamage(amount, from); });
    if (!accepted) return;
    hitOnce_ = true;
    // The delay begins before the remaining hooks and listeners, so with a positive delay a hit
    // they cause in turn is refused.
    damageUntil_ = engine().time().time() + std::max(0.0f, damageDelay);
    engine().guarded(*this, "AnimalController.playBloodEffect", [&] { playBloodEffect(from); });
    // A hit of 10 against defense 4 takes 6. Against defense 15 it takes 0, yet still starts the
    // delay and raises `damaged`.
    const float taken = std::max(0.0f, amount - defense); // armour never heals
    life -= taken;
    engine().guarded(*this, "AnimalController.onDamaged", [&] { onDamaged(taken, from); });
    damaged.raise(*this, taken);
    // Life is read after the hooks and listeners have run, so one that restores it can avert the
    // death.
    if (life <= 0.0f) die();
    else hurt_ = damageDelay > 0.0f;
    mirror();
}

void AnimalController::die() {
    if (dead_) return;
    // Set ahead of the hook and the signal, so damage dealt from inside them is refused and death
    // runs once.
    dead_ = true;
    hurt_ = false;
    actionFlag_ = false;
    action_ = 0;
    input_ = engine::Vec2{0.0f};
    if (attack_ != 0) {
        attack_ = 0;
        openVolumes(false);
    }
    mirror();
    engine().guarded(*this, "AnimalController.onDeath", [&] { onDeath(); });
    died.raise(*this);
}

std::vector<ActionZone*> AnimalController::zones() const {
    std::vector<ActionZone*> out;
    for (const auto& z : zones_)
        if (ActionZone* zone = z.get()) out.push_back(zone);
    return out;
}

void AnimalController::enterZone(ActionZone& zone) {
    // Removing an old entry before appending makes a zone entered again the newest, the one the
    // action flag uses.
    std::erase_if(zones_, [&](const auto& z) { return !z || z.get() == &zone; });
    zones_.emplace_back(&zone);
}

void AnimalController::leaveZone(ActionZone& zone) {
    std::erase_if(zones_, [&](const auto& z) { return !z || z.get() == &zone; });
}

void AnimalController::update() {
    const auto& clock = engine().time();
    // Expired states end first: a finished attack would still refuse the zone's action this frame,
    // and a finished action could be replaced before its zones heard of it.
    endTimedStates(clock.time());
    if (actionFlag_) {
        // Cleared before the action runs, so a flag raised by a listener lasts until the next
        // update.
        actionFlag_ = false;
        const auto here = zones();
        if (!dead_ && !here.empty()) here.back()->performAction(*this);
    }
    locomote(clock.deltaTime());
    mirror();
}

void AnimalController::onDisable() {
    // The attack is timed out by update, so without this its volumes could stay open while the
    // controller is disabled.
    if (attack_ != 0) {
        attack_ = 0;
        openVolumes(false);
    }
}

void AnimalController::endTimedStates(double now) {
    if (attack_ != 0 && now >= attackUntil_) {
        attack_ = 0;
        openVolumes(false);
    }
    if (action_ != 0 && now >= actionUntil_) {
        const int done = action_;
        // Cleared before the zones hear, so a handler can start the next action. The loop walks a
        // copy of the list, which handlers may change.
        action_ = 0;
        for (ActionZone* zone : zones())
            if (zone->id == done && zone->isActiveAndEnabled())
                engine().guarded(*zone, "ActionZone.onProgress", [&] { zone->actionCompleted(*this); });
    }
    if (hurt_ && now >= damageUntil_) hurt_ = false;
}

void AnimalController::locomote(float dt) {
    if (!(dt > 0.0f)) return;
    engine::Transform& t = transform();
    const bool free = !dead_ && !hurt_ && action_ == 0;
    const float strength = free ? glm::length(input_) : 0.0f;
    // In the air the animal keeps the speed it left the ground with.
    if (grounded_) {
        const float wanted = gaitSpeed() * strength;
        // At 24 units per second squared and 0.02 s a frame, speed changes by at most 0.48, so
        // reaching a 4.5 trot from rest takes ten frames.
        speed_ = acceleration > 0.0f ? approach(speed_, wanted, acceleration * dt) : wanted;
    }
    // Strength is 0 while dead, hurt or acting, so the heading stays too. Turning does work in the
    // air, and since movement follows the heading, a jump can be steered.
    if (strength > kTiny) {
        Vec3 direction;
        if (cameraRelative) {
            direction = engine::angleAxis(mainCameraYaw(engine()), engine::kUp) * Vec3{input_.x, 0.0f, input_.y};
        } else {
            const Vec3 forward = flat(t.forward());
            // With forward along +z the cross product points along +x, the animal's right.
            direction = forward * input_.y + glm::cross(engine::kUp, forward) * input_.x;
        }
        turnToward(direction, dt);
    }
    Vec3 p = t.position();
    Vec3 forward = flat(t.forward());
    if (glm::length(forward) < kTiny) forward = engine::kForward;
    p += forward * speed_ * dt;

    const float ground = groundHeight(p);
    if (grounded_) {
        // Drops of up to 0.05 in a frame are snapped to the ground, so a gentle slope does not
        // start a fall.
        if (p.y > ground + 0.05f) { // walked off an edge
            grounded_ = false;
            verticalSpeed_ = 0.0f;
        } else {
            p.y = ground;
        }
    }
    if (!grounded_) {
        verticalSpeed_ -= gravity * dt;
        p.y += verticalSpeed_ * dt;
        // A rising animal is not landed, even when the ground found lies above its feet; it
        // settles once it stops rising.
        if (p.y <= ground && verticalSpeed_ <= 0.0f) {
            p.y = ground;
            verticalSpeed_ = 0.0f;
            grounded_ = true;
        }
    }
    t.setPosition(p);
}

void AnimalController::turnToward(const Vec3& direction, float dt) {
    const Vec3 d = flat(direction);
    if (glm::length(d) < kTiny) return;
    engine::Transform& t = transform();
    const Vec3 forward = flat(t.forward());
    const float current = glm::length(forward) > kTiny ? yawOf(forward) : 0.0f;
    const float delta = wrap180(yawOf(d) - current);
    // Without a turn rate the limit equals the whole difference, so the clamp lets the full turn
    // through.
    const float step = turnRate > 0.0f ? turnRate * dt : std::fabs(delta);
    t.setRotation(engine::angleAxis(current + std::clamp(delta, -step, step), engine::kUp));
}

float AnimalController::groundHeight(const Vec3& at) {
    if (groundMask == 0) return 0.0f;
    auto& physics = engine().service<engine::Physics>();
    // With no ground plane and no hit the ground is infinitely far down, so the animal falls.
    const float floor = physics.groundPlane() ? 0.0f : -std::numeric_limits<float>::infinity();
    // Starting above the feet lets the animal step up: with 0.5, a ledge 0.4 high is found and
    // climbed.
    const Vec3 origin = at + engine::kUp * std::max(0.0f, stepHeight);
    const auto hit = physics.cast(origin, -engine::kUp, std::numeric_limits<float>::infinity(), groundMask,
                                  engine::QueryTriggers::Ignore);
    // Hitting the animal's own body counts as no hit and no second ray looks past it, which is why
    // the mask must leave out its layer.
    if (!hit || hit->collider->transform().isChildOf(transform())) return floor;
    return std::max(floor, hit->point.y);
}

void AnimalController::openVolumes(bool open) {
    for (AttackVolume* v : gameObject().getComponentsInChildren<AttackVolume>(true)) {
        if (v->owner() != this) continue; // a carried animal's own volumes are not ours
        // Index 0 opens with every attack. Volumes of other attacks are closed in the same pass.
        if (open && (v->index == 0 || v->index == attack_)) v->open();
        else v->close();
    }
}

engine::Animator* AnimalController::anim() {
    if (!animator)
        if (auto* a = gameObject().getComponentInChildren<engine::Animator>(true)) animator.reset(a);
    return animator.get();
}

void AnimalController::mirror() {
    engine::Animator* a = anim();
    if (!a) return;
    a->setFloat(kSpeedParam, speed_);
    a->setInteger(kGaitParam, static_cast<int>(gait_));
    a->setBool(kJumpParam, !grounded_);
    a->setInteger(kAttackParam, attack_);
    a->setInteger(kActionParam, action_);
    a->setBool(kActionFlagParam, actionFlag_);
    a->setInteger(kIntParam, intParam_);
    a->setBool(kDamagedParam, hurt_);
    a->setBool(kDeathParam, dead_);
}

} // namespace platform::locomotion
