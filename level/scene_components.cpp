/*
 * Gives scene objects small behaviours that run on a contact, at start, on enable or on a named
 * call. The fail volumes pass a delay and a message to the shared HUD object, once per component.
 * Hiding an object or stopping an animator after a time runs in a routine that waits first and
 * acts afterwards. The binding at the end registers the types by name.
 */
#include "level/scene_components.h"

#include "engine/operations.h"
#include "engine/physics.h"
#include "level/ui_manager_object.h"
#include "platform/nav/nav_agent.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/mesh_fragmenter.h"
#include "platform/props/post_effect.h"
#include "profile/prefs_manager.h"

#include <stdexcept>

namespace level {

namespace {
constexpr float kFallFailDelay = 2.0f;
constexpr float kDropFailDelay = 0.5f;

// The routines call this after their wait, so a missing Animator throws when the time is up and
// not when the scene starts.
engine::Animator& ownAnimator(const engine::Component& c) {
    auto* animator = c.getComponent<engine::Animator>();
    if (!animator) throw std::logic_error("'" + c.gameObject().name() + "' has no Animator");
    return *animator;
}
} // namespace

// A body can touch a volume more than once as it tumbles; the level fails once.
void Failed::onTriggerEnter(engine::Collider& other) {
    if (reported_ || !other.gameObject().compareTag("Player")) return;
    reported_ = true;
    UIManagerObject::Instance()->ShowLevelFailAfter(kFallFailDelay, kFallStatment);
}

void PropsTrigger::onCollisionEnter(engine::Collision& collision) {
    // The layer is compared as a plain number, not as a bit mask: 9 matches objects on layer 9 and
    // no others.
    if (reported_ || !collision.gameObject || collision.gameObject->layer() != layermask) return;
    reported_ = true;
    engine().log().debug("Collision with " + collision.gameObject->name());
    engine().log().debug("LevelFail Here");
    UIManagerObject::Instance()->ShowLevelFailAfter(kDropFailDelay, kDropStatment);
}

void GangThief::start() { startRoutine(StopAnimator()); }

engine::Routine GangThief::StopAnimator() {
    co_await engine::seconds(time);
    ownAnimator(*this).setEnabled(false);
}

void CamWayPointController::start() { cinematicCam = engine().findWithTag("CinematicCam"); }

void CamWayPointController::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("CinematicCam")) return;
    // The last waypoint returns before nextDestinationPoint is read, so that reference may stay
    // unset there.
    if (isLastDestination) {
        cinematicCam->setActive(false);
        return;
    }
    auto* agent = cinematicCam->getComponent<platform::nav::NavAgent>();
    if (!agent) throw std::logic_error("CamWayPointController: '" + cinematicCam->name() + "' has no NavAgent");
    agent->setDestination(nextDestinationPoint->position());
}

void SecondaryCamera::start() {
    engine().time().setTimeScale(1.0f);
    engine::GameObject* canvas = engine().findWithTag("MainCanvas");
    if (!canvas || canvas->transform().childCount() == 0)
        throw std::logic_error("SecondaryCamera: no \"MainCanvas\" with a child to hide");
    canvas->transform().child(0).gameObject().setActive(false);
    startRoutine(Shot(*canvas));
}

engine::Routine SecondaryCamera::Shot(engine::Ref<engine::GameObject> canvas) {
    co_await engine::seconds(kShotSeconds);
    // The canvas comes back before the shot's own object goes off, so no step is left to run on an
    // inactive object.
    canvas->transform().child(0).gameObject().setActive(true);
    gameObject().setActive(false);
}

void DisableAfter::onEnable() { timer_ = startRoutine(Hide()); }

// With a time of 2 s, an object enabled at 0, disabled at 1 and enabled again at 1.5 is due to
// hide at 3.5; an old timer left running would hide it at 2.
void DisableAfter::onDisable() { stopRoutine(timer_); }

engine::Routine DisableAfter::Hide() {
    co_await engine::seconds(time);
    gameObject().setActive(false);
}

void DestroyAfter::onEnable() { engine().destroy(gameObject(), DestroyTime); }

void DisableAnimator::onEnable() { timer_ = startRoutine(StopAnimator()); }

void DisableAnimator::onDisable() { stopRoutine(timer_); }

engine::Routine DisableAnimator::StopAnimator() {
    co_await engine::seconds(time);
    ownAnimator(*this).setEnabled(false);
}

void DisableCustomObject::onEnable() {
    for (const auto& o : Allonjects) o->setActive(false);
}

void OffAfterComplete::UpdateOff() { gameObject().setActive(false); }

void OffAfterLevel::onEnable() {
    // An unlocked level of 3 keeps the object visible, 4 hides it; the check is repeated on each
    // enable.
    if (profile::PrefsManager::GetLevelLocking() >= kLevel) gameObject().setActive(false);
}

void ChangeEnviroment::start() {
    if (TerrainTextures.empty()) throw std::logic_error("ChangeEnviroment: no TerrainTextures to pick from");
    chosen = engine().random().range(0, static_cast<int>(TerrainTextures.size()));
    // The draw is sized by TerrainTextures but the lookup is in skyboxes, so both need one entry
    // per look; at() throws when the index lies beyond skyboxes.
    camera->skybox = skyboxes.at(static_cast<std::size_t>(chosen));
}

void PostEffectActivater::start() {
    auto* camera = getComponent<engine::Camera>();
    // An effect that is already present keeps its own settings, and an object without a camera is
    // left alone without an error.
    if (!camera || getComponent<platform::props::PostEffect>()) return;
    auto& effect = gameObject().addComponent<platform::props::PostEffect>();
    effect.quality = platform::props::PostQuality::Basic;
    effect.profile = effectProfile;
    camera->depthTextureMode = engine::DepthTextureMode::None;
}

void SetFollower::onEnable() {
    // A target left below the follower would move along with it and could not be reached.
    Target->setParent(nullptr);
    UpdateTarget(*Target);
}

// A later target keeps its parent: it may be a point riding on something that moves.
void SetFollower::UpdateTarget(engine::Transform& targetTransform) {
    auto* ai = getComponent<platform::npc::EnemyAi>();
    if (!ai) throw std::logic_error("SetFollower: '" + gameObject().name() + "' has no NPC AI");
    // Storing the target means the next enable starts from it, and onEnable() then takes it off
    // its parent.
    Target = targetTransform;
    ai->setFollowTarget(&targetTransform);
}

void RestartButton::RestartGame() {
    auto& scenes = engine().scenes();
    scenes.loadScene(scenes.activeScene().name());
}

void ExplodeObject::start() { engine().service<platform::props::MeshFragmenter>().explode(gameObject()); }

// Only UpdateOff and RestartGame are registered as operations here; the other types are registered
// without any.
void bindSceneComponentOperations(engine::Operations& ops) {
    ops.type<Failed>("Failed");
    ops.type<PropsTrigger>("PropsTrigger");
    ops.type<GangThief>("GangThief");
    ops.type<CamWayPointController>("CamWayPointController");
    ops.type<SecondaryCamera>("SecondaryCamera");
    ops.type<DisableAfter>("DisableAfter");
    ops.type<DestroyAfter>("DestroyAfter");
    ops.type<DisableAnimator>("DisableAnimator");
    ops.type<DisableCustomObject>("DisableCustomObject");
    ops.type<OffAfterComplete>("OffAfterComplete").op("UpdateOff", &OffAfterComplete::UpdateOff);
    ops.type<OffAfterLevel>("OffAfterLevel");
    ops.type<ChangeEnviroment>("ChangeEnviroment");
    ops.type<PostEffectActivater>("PostEffectActivater");
    ops.type<SetFollower>("SetFollower");
    ops.type<RestartButton>("RestartButton").op("RestartGame", &RestartButton::RestartGame);
    ops.type<ExplodeObject>("ExplodeObject");
}

} // namespace level
