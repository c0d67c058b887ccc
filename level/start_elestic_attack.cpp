// The pounce. StartAttack() arms the approach; each frame the animal turns to its target and the input step
// drives it straight ahead at run speed; below MinDistanceAttack it leaps, time slows and the camera takes
// its aim view; EndSlowMo() 1.1 s later kills, then carries ("EatAble") or drops the prey; ResetInPuts() 0.5 s
// after that hands control back.
//
// Whatever happens to the prey on the way (destroyed by an ability, a scene reference missing), the pounce
// always ends in ResetInPuts(): an animal left in the pounce would run straight ahead in slow motion with its
// controls hidden for the rest of the level.
#include "level/start_elestic_attack.h"

#include "level/ai_show_for_attack.h"
#include "level/attack_triggers.h"
#include "level/elestic_attack_input.h"
#include "level/hud_support.h"
#include "level/ui_manager_object.h"

#include "engine/operations.h"
#include "engine/physics.h"
#include "platform/camera/slow_motion.h"
#include "platform/locomotion/animal_controller.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/markers.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/reward_codes.h"
#include "rewards/rewarded_ads_controller.h"

#include <algorithm>
#include <stdexcept>

namespace level {

namespace {
constexpr float kFeedLife = 10.0f;  // life an eaten prey gives back
constexpr float kAnimationStep = 0.03f;

// Null when the target carries no EnemyAi; callers test for it and skip the AI part.
platform::npc::EnemyAi* npcOf(engine::Transform& t) { return t.gameObject().getComponent<platform::npc::EnemyAi>(); }

std::vector<engine::CapsuleCollider*> capsulesUnder(engine::Transform& t) {
    return t.gameObject().getComponentsInChildren<engine::CapsuleCollider>(true);
}

// Goes together with the body's kinematic flag: capsules on and kinematic off to let a prey fall,
// the reverse to freeze it.
void setCapsules(engine::Transform& t, bool enabled) {
    for (auto* c : capsulesUnder(t)) c->setEnabled(enabled);
}

engine::Rigidbody& bodyOf(engine::Transform& t) {
    auto* body = t.gameObject().getComponent<engine::Rigidbody>();
    if (!body) throw std::logic_error("'" + t.gameObject().name() + "' has no rigid body");
    return *body;
}

const char* boolText(bool b) { return b ? "True" : "False"; }
} // namespace

// A reference set in the scene wins. Otherwise the first successful lookup is kept in the field,
// and a failed one is tried again on the next call, so callers must accept null.
ElesticAttackInput* StartElesticAttack::inputComponent() {
    if (!input)
        if (auto* found = gameObject().getComponentInChildren<ElesticAttackInput>(true)) input.reset(found);
    return input.get();
}

platform::locomotion::AnimalController* StartElesticAttack::animalController() {
    if (!animal)
        if (auto* found = gameObject().getComponentInParent<platform::locomotion::AnimalController>()) animal.reset(found);
    return animal.get();
}

void StartElesticAttack::awake() {
    if (!audioSource)
        if (auto* s = gameObject().getComponent<engine::AudioSource>()) audioSource.reset(s);
}

platform::camera::FollowCamera* StartElesticAttack::followCamera() {
    // The rig may still be switched off when the animal starts (a level intro shows it later).
    if (!lookCamera)
        if (auto* rig = engine().findObjectOfType<platform::camera::FollowCamera>()) lookCamera.reset(rig);
    return lookCamera.get();
}

void StartElesticAttack::start() {
    followCamera();
    inputComponent();
    animalController();
}

// isAlreadyAttack is false only while an approach is armed. It starts true, StartAttack() clears
// it, and leap() or endApproachWithoutTarget() sets it again. The abilities advance on every
// update, pounce or not.
void StartElesticAttack::update() {
    if (!isAlreadyAttack) {
        if (Target) approach();
        else endApproachWithoutTarget();
    }
    abilitiesUpdate(engine().time().deltaTime());
}

// Read from the pending calls, so there is no separate flag to keep in step. The later fall and
// rest of the prey are left out: they work on pounced_ and may overlap the next approach.
bool StartElesticAttack::pounceRunning() const { return isInvoking("EndSlowMo") || isInvoking("ResetInPuts"); }

engine::Transform* StartElesticAttack::pouncedPrey() const {
    // Tests whether a kill was ever recorded, not whether the prey still exists. Falling back to
    // Target for a prey that is gone could drop or freeze the next one instead.
    return pounced_.assigned() ? pounced_.get() : Target.get();
}

// With the default delays the carried prey drops 1.0 s after the kill, while control returned at
// 0.5 s, so a new approach can already be armed when this is called.
void StartElesticAttack::releaseInput() {
    // A carried prey is let go after control is back; the player may be closing in on the next one by then.
    if (!isAlreadyAttack || pounceRunning()) return;
    if (auto* in = inputComponent()) in->InputForElesticAttack(false, false);
}

// Target must be set before the call. The component check comes ahead of every change, so a throw
// leaves the approach unarmed and the attack controls as they were.
void StartElesticAttack::StartAttack() {
    engine::Transform& target = *Target;
    auto* show = target.gameObject().getComponent<AIShowForAttack>();
    if (!show)
        throw std::logic_error("StartAttack: target '" + target.gameObject().name() + "' has no AIShowForAttack");
    isAlreadyAttack = false;
    if (target.childCount() > 0)
        if (auto* marker = target.child(0).gameObject().getComponentInChildren<platform::props::NavigationMarker>(true))
            startRoutine(removeMarkerLater(engine::Ref<engine::Component>(marker)));
    // The leap distance belongs to the prey, so each approach overwrites the value left by the
    // previous one.
    MinDistanceAttack = show->attackingDistance;
    if (auto hud = UIManagerObject::Instance()) hud->HideAttackCanvas();
}

// Holds its own copy of the reference, because the routine outlives the call that started it, and
// looks again after the wait in case the marker has gone in the meantime.
engine::Routine StartElesticAttack::removeMarkerLater(engine::Ref<engine::Component> marker) {
    co_await engine::seconds(kMarkerRemoveDelay);
    if (auto* m = marker.get()) engine().destroy(*m);
}

void StartElesticAttack::approach() {
    engine::Transform& target = *Target;
    const engine::Vec3 here = transform().position();
    engine::Vec3 there = target.position();
    // The leap is judged on the full distance, height included, while the facing below ignores
    // height. A prey 5 ahead and 12 above is 13 away, so a limit of 12 does not fire yet.
    distance = glm::length(there - here);
    there.y = here.y;
    // Directly above or below the prey there is no horizontal direction to face, so the last
    // heading is kept.
    if (glm::length(there - here) > 1e-4f) transform().lookAt(there);
    auto* in = inputComponent();
    if (distance < MinDistanceAttack) {
        leap();
    } else if (in) {
        in->InputForElesticAttack(true, false);
    }
}

// Runs once per StartAttack(): setting isAlreadyAttack stops update() from calling approach()
// again. The pause given to the prey's AI is undone in ResetInPuts() if the prey survives.
void StartElesticAttack::leap() {
    if (auto* in = inputComponent()) in->InputForElesticAttack(true, true);
    if (auto* slow = slowMotion.get()) slow->startRequested = true;
    if (auto* ai = npcOf(*Target)) ai->pause();
    isAlreadyAttack = true;
    if (auto* cam = followCamera()) cam->setState(aimstate);
    // pounceRunning() asks for this call by the same string, so the two must be renamed together.
    invoke("EndSlowMo", kEndSlowMoDelay);
}

void StartElesticAttack::endApproachWithoutTarget() {
    // The prey went before the leap (another attack killed it, the level moved on): stand down.
    isAlreadyAttack = true;
    ResetInPuts();
}

void StartElesticAttack::EndSlowMo() {
    // With the prey gone there is nothing to kill or carry, but the reset must still be scheduled.
    if (!Target) {
        invoke("ResetInPuts", kResetDelay);
        return;
    }
    // A failure in here skips the remaining steps of the block and is reported as a warning; the
    // code after the block still runs.
    rewards::guardedStep("StartElasticAttack_EndSlomo_", [&] {
        slowMotion->startRequested = false;
        engine::Transform& target = *Target;
        // Recorded before the delayed calls are set up, so the fall and rest keep acting on this
        // prey after Target has moved on.
        pounced_ = target;
        if (auto* ai = npcOf(target)) ai->damage(kPounceDamage, true);
        restartBlood();
        // Edible prey goes to the mouth and drops after 1.0 s; other prey falls where it is after
        // 0.5 s. Only one of the two calls is scheduled.
        if (target.gameObject().compareTag("EatAble")) {
            holdAtMouth(target);
            invoke("ThrowOnGround", kCarryTime);
        } else {
            invoke("MakeItDeath", kDeathDelay);
        }
        // Just the second child's capsule is enabled at once. The rest wait for MakeItDeath() or
        // ThrowOnGround().
        if (target.childCount() > 1)
            if (auto* capsule = target.child(1).gameObject().getComponent<engine::CapsuleCollider>())
                capsule->setEnabled(true);
    });
    // Stays outside the guarded block, so a failed kill cannot keep the player from getting
    // control back.
    invoke("ResetInPuts", kResetDelay);
}

// Reached by timer after a leap, or directly when the prey vanished during the approach. Input,
// camera and HUD are each tested on their own, so one that is absent does not hold up the others.
void StartElesticAttack::ResetInPuts() {
    if (auto* in = inputComponent()) in->InputForElesticAttack(false, false);
    if (auto* cam = followCamera()) cam->returnToStart();
    auto& clock = engine().time();
    // 0 is a screen's pause (a failure shown in this frame), not slow motion: that stays.
    if (clock.timeScale() < 1.0f && clock.timeScale() > 0.0f) clock.setTimeScale(1.0f);
    if (Target)
        if (auto* ai = npcOf(*Target); ai && !ai->isDead()) ai->resume(); // a prey that survived fights on
    if (auto hud = UIManagerObject::Instance()) hud->ShowAttackCanvas();
}

// Turns ordinary prey into a ragdoll. Unlike ThrowOnGround(), it schedules no freeze afterwards.
void StartElesticAttack::MakeItDeath() {
    rewards::guardedStep("StartElasticAttack_MakeitDeath_", [&] {
        engine::Transform* prey = pouncedPrey();
        if (!prey) return;
        engine::Transform& target = *prey;
        bodyOf(target).setKinematic(false);
        setCapsules(target, true);
    });
}

void StartElesticAttack::ThrowOnGround() {
    // Comes before the prey test so that the input is released even if the prey has been destroyed
    // while carried.
    releaseInput();
    engine::Transform* prey = pouncedPrey();
    if (!prey) return;
    engine::Transform& target = *prey;
    setCapsules(target, true);
    engine::Rigidbody& body = bodyOf(target);
    body.setKinematic(false);
    // Clearing held_ matters here: lateUpdate() would otherwise find a held body that is no longer
    // kinematic and snap it back to the mouth.
    letGo(target);
    engine().log().debug(std::string("ThrowOnGround ") + boolText(body.isKinematic()));
    // The freeze comes 2 s after the drop, which is 3 s after the kill.
    invoke("StartKinematic", kRestTime);
}

void StartElesticAttack::StartKinematic() {
    engine::Transform* prey = pouncedPrey();
    if (!prey) return;
    engine::Transform& target = *prey;
    // A prey without capsules is left as it is, and the input is not touched either.
    if (capsulesUnder(target).empty()) return;
    releaseInput();
    // Both changes are needed: a body still under physics with its capsules off could sink through
    // the ground.
    setCapsules(target, false);
    bodyOf(target).setKinematic(true);
}

// Any victim is stored in transformNew and bleeds, but only "EatAble" prey goes on to be carried,
// stored in eaten_ and turned into life and stamina.
void StartElesticAttack::EatAbleObjects(engine::Transform& NewTarget) {
    transformNew = NewTarget;
    restartBlood();
    if (!NewTarget.gameObject().compareTag("EatAble")) return;
    holdAtMouth(NewTarget);
    eaten_ = NewTarget;
    if (auto* a = animalController(); a && a->life < 100.0f) a->life += kFeedLife;
    if (auto* in = inputComponent()) {
        in->staminaAmount = ElesticAttackInput::kStaminaFull;
        if (auto hud = UIManagerObject::Instance()) hud->UpdateStaminAmount(1.0f);
    }
    // The bite has its own pair of delayed calls, so its drop can be pending beside that of a
    // pounce, each acting on its own prey.
    invoke("ThrowOnGroundNewTarget", kCarryTime);
}

// Mirrors ThrowOnGround() for a bite, without releasing the input, since EatAbleObjects() never
// took it over.
void StartElesticAttack::ThrowOnGroundNewTarget() {
    if (!eaten_) return;
    engine::Transform& prey = *eaten_;
    setCapsules(prey, true);
    bodyOf(prey).setKinematic(false);
    letGo(prey);
    invoke("StartKinematicNewTarget", kRestTime);
}

void StartElesticAttack::StartKinematicNewTarget() {
    // bodyOf() throws for a prey without a rigid body; the guard turns that into a warning.
    rewards::guardedStep("StartElasticAttack_StartKinamaticNewTarget_", [&] {
        engine::Transform& prey = *eaten_;
        setCapsules(prey, false);
        bodyOf(prey).setKinematic(true);
    });
}

void StartElesticAttack::holdAtMouth(engine::Transform& prey) {
    engine::Transform& hold = *position;
    // One prey at a time: one still in the mouth drops as a ragdoll.
    if (auto* previous = held_.get(); previous && previous != &prey) {
        setCapsules(*previous, true);
        // Tested directly instead of through bodyOf(), so an old prey without a body does not stop
        // the new one from being taken.
        if (auto* body = previous->gameObject().getComponent<engine::Rigidbody>()) body->setKinematic(false);
        previous->setParent(nullptr);
    }
    prey.setPosition(hold.position());
    prey.setRotation(hold.rotation());
    // The prey becomes a sibling of the hold point and moves with the same parent. It is placed
    // first, then attached, and held_ finally hands it to lateUpdate().
    prey.setParent(hold.parent(), true);
    held_ = prey;
}

void StartElesticAttack::letGo(engine::Transform& prey) {
    // Only the prey now in the mouth clears held_; letting go of an earlier one must not make
    // lateUpdate() forget its successor.
    if (held_.get() == &prey) held_.reset();
    prey.setParent(nullptr);
}

void StartElesticAttack::lateUpdate() {
    // The prey's own death turns it into a ragdoll half a second in; in the mouth it stays put until let go.
    auto* prey = held_.get();
    if (!prey) return;
    auto* body = prey->gameObject().getComponent<engine::Rigidbody>();
    // A body that is still kinematic has not been released to physics, so there is nothing to
    // correct.
    if (!body || body->isKinematic()) return;
    body->setKinematic(true);
    if (auto* hold = position.get()) {
        prey->setPosition(hold->position());
        prey->setRotation(hold->rotation());
    }
}

void StartElesticAttack::restartBlood() {
    auto* blood = bloodEffect.get();
    if (!blood) return;
    // Switching off and on restarts the effect even when it is still showing from the previous
    // hit.
    blood->setActive(false);
    blood->setActive(true);
    for (auto* p : blood->getComponentsInChildren<engine::ParticleSystem>()) p->play();
}

// Drops zones that no longer exist, then finds this one or adds it with a count of 0. The returned
// reference points into the vector, so use it before anything is added or erased.
int& StartElesticAttack::tryZoneCount(engine::GameObject& zone) {
    std::erase_if(tryZones_, [](const auto& z) { return !z.first; });
    for (auto& [o, inside] : tryZones_)
        if (o.get() == &zone) return inside;
    return tryZones_.emplace_back(engine::Ref<engine::GameObject>(zone), 0).second;
}

// Switched off, the animal hears no exits: whatever it stood in, it is out of it when it comes back.
void StartElesticAttack::onDisable() { tryZones_.clear(); }

void StartElesticAttack::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("TryAnimal")) return;
    // Counts colliders, not visits: the body and the biting mouth in one zone make 2.
    ++tryZoneCount(other.gameObject());
    rewards::Data_GF::AdType() = rewards::codes::kTryFreeModeAnimal;
    if (auto* zone = other.gameObject().getComponent<TryAnimalForVideo>()) rewards::Data_GF::ID() = zone->Id;
    else engine().log().warning("StartElesticAttack: try-animal zone '" + other.gameObject().name() + "' has no TryAnimalForVideo");
    hud::setActive(VideoButton, true);
}

void StartElesticAttack::onTriggerExit(engine::Collider& other) {
    if (!other.gameObject().compareTag("TryAnimal")) return;
    // From 2, the mouth closing leaves 1 and the button stays; the body leaving gives 0 and hides
    // it. An exit with no recorded entry, as after onDisable(), gives -1 and is treated as having
    // left.
    if (int& inside = tryZoneCount(other.gameObject()); --inside > 0) return;
    std::erase_if(tryZones_, [&](const auto& z) { return z.first.get() == &other.gameObject(); });
    hud::setActive(VideoButton, false);
}

void StartElesticAttack::WatchVideo() {
    if (auto ads = rewards::RewardedAdsController::Instance()) ads->ShowRewardedAd();
    else engine().log().warning("StartElesticAttack.WatchVideo: no rewarded-video entry point");
    hud::setActive(VideoButton, false);
}

// All the sounds here share one source, so a new clip takes the place of the last. A missing
// source or clip means silence, not an error.
void StartElesticAttack::playClip(const engine::ClipRef& clip) {
    auto* source = audioSource.get();
    if (!source || !clip) return;
    source->setClip(clip);
    source->play();
}

void StartElesticAttack::playFrom(const std::vector<engine::ClipRef>& pool) {
    if (pool.empty()) return;
    // Relies on the upper bound being excluded: a pool of 3 must give an index from 0 to 2.
    playClip(pool[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(pool.size())))]);
}

void StartElesticAttack::PlayAttackSound() { playFrom(attacksound); }
void StartElesticAttack::PlayJumpSound() { playFrom(jumpSound); }
void StartElesticAttack::PlayDieSound() { playClip(dieSound); }
void StartElesticAttack::PlayInjuredSound() { playClip(Injured); }

void StartElesticAttack::PlayEffectNow(int playEffect) {
    engine().log().debug("Play Effect Now");
    // The order matters: the index is checked against both ends before the array is read. An unset
    // slot is handled like an index out of range.
    if (playEffect < 0 || static_cast<std::size_t>(playEffect) >= AllEffectArray.size() || !AllEffectArray[playEffect]) {
        engine().log().warning("StartElesticAttack.PlayEffectNow: no effect " + std::to_string(playEffect));
        return;
    }
    engine::ParticleSystem& effect = *AllEffectArray[static_cast<std::size_t>(playEffect)];
    // The effect's object may be inactive, so it is switched on before playing.
    effect.gameObject().setActive(true);
    effect.play();
}

// Changes the physics step of the whole engine, not just of this animal, to 0.03 s, about 33 steps
// per second.
void StartElesticAttack::FixedDeltaTime() { engine().time().setFixedDeltaTime(kAnimationStep); }

void StartElesticAttack::MakeItDisable() {
    if (auto hud = UIManagerObject::Instance()) hud->MakeAllEffectDisable();
}

void bindAttackTriggerOperations(engine::Operations& ops);     // attack_triggers.cpp
void bindTowerOperations(engine::Operations& ops);             // tower_option.cpp
void bindChangeCanvasGroupOperations(engine::Operations& ops); // change_canvas_group.cpp

// The delayed calls of this class use the same strings as these entries. The compiler does not
// compare a string with the method beside it, so a rename must cover the entry, the invoke() calls
// and pounceRunning().
void bindAttackOperations(engine::Operations& ops) {
    using S = StartElesticAttack;
    ops.type<S>("StartElesticAttack")
        .op("StartAttack", &S::StartAttack)
        .op("EndSlowMo", &S::EndSlowMo)
        .op("ResetInPuts", &S::ResetInPuts)
        .op("MakeItDeath", &S::MakeItDeath)
        .op("ThrowOnGround", &S::ThrowOnGround)
        .op("StartKinematic", &S::StartKinematic)
        .op("ThrowOnGroundNewTarget", &S::ThrowOnGroundNewTarget)
        .op("StartKinematicNewTarget", &S::StartKinematicNewTarget)
        .op("WatchVideo", &S::WatchVideo)
        .op("PlayAttackSound", &S::PlayAttackSound)
        .op("PlayJumpSound", &S::PlayJumpSound)
        .op("PlayDieSound", &S::PlayDieSound)
        .op("PlayInjuredSound", &S::PlayInjuredSound)
        .op("PlayEffectNow", &S::PlayEffectNow)
        .op("FixedDeltaTime", &S::FixedDeltaTime)
        .op("MakeItDisable", &S::MakeItDisable)
        .op("PlayFireEffect", &S::PlayFireEffect)
        .op("PlaySnowEffect", &S::PlaySnowEffect)
        .op("FireBallEffect", &S::FireBallEffect)
        .op("PlayVenomEffect", &S::PlayVenomEffect)
        .op("PlayAirFireEffect", &S::PlayAirFireEffect)
        .op("UpdateAbilityCount", &S::UpdateAbilityCount);
    ops.type<ElesticAttackInput>("ElesticAttackInput")
        .op("InputForElesticAttack", &ElesticAttackInput::InputForElesticAttack);
    // Chained here so that one call registers the whole attack group.
    bindAttackTriggerOperations(ops);
    bindTowerOperations(ops);
    bindChangeCanvasGroupOperations(ops);
}

} // namespace level
