/*
 * Runs the gameplay scene in one of two modes taken from the profile. For a numbered level,
 * awake() activates the level root, whose LevelIntro writes the reward, spawn point and HUD
 * settings back, and start() then places the animal by them; StartLevel() later ends that intro.
 * Free mode has no intro, so awake() and start() make the equivalent settings themselves.
 * Alongside, FieldOfView keeps refilling the manager's visibleTargets, which CheckTarget() reads.
 * The binding function at the end publishes the methods under fixed names.
 */
#include "level/level_manager.h"

#include "engine/audio.h"
#include "engine/operations.h"
#include "engine/physics.h"
#include "level/level_intro.h"
#include "level/objective_handler.h"
#include "level/time_controller.h"
#include "level/trigger_object.h"
#include "level/ui_manager_object.h"
#include "platform/camera/follow_camera.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"
#include "rewards/analytics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace level {

using profile::PrefsManager;
namespace rules = profile::rules;

namespace {

bool freeMode() { return PrefsManager::GetGameMode() == rules::kFreeMode; }

// Element `index` of a list of scene objects; a clear error for a gap in the list or an index past it.
engine::GameObject& elementAt(const std::vector<engine::Ref<engine::GameObject>>& list, int index,
                              const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range(std::string("Index ") + std::to_string(index) + " is outside " + what + " (" +
                                std::to_string(list.size()) + " elements)");
    return *list[static_cast<std::size_t>(index)];
}

} // namespace

void LevelManger::awake() {
    if (!freeMode()) {
        const int stored = PrefsManager::GetCurrentLevel();
        // Set before the root is activated, because the activation, StartLevel() and
        // MakeCameraAnimate() index Levels with it.
        currentLevel = rules::levelIndex(stored);
        if (stored > rules::kLastLevel)
            engine().log().warning("LevelManger: stored LEVEL " + std::to_string(stored) + " is beyond level " +
                                   std::to_string(rules::kLastLevel) + "; level 1 is played");
        // Activating the root runs its level intro at once: reward, spawn point and HUD settings are in
        // place before start().
        rewards::guardedStep("Exception at Awake of LevelManager currentLevel" + std::to_string(currentLevel) + " ",
                             [&] { elementAt(Levels, currentLevel, "Levels").setActive(true); });
    } else if (FreeLookCam) {
        // In a level LevelIntro::awake switches the camera on; free mode activates no intro, so it
        // happens here.
        FreeLookCam->setActive(true);
    }
}

void LevelManger::start() {
    coinsCounter = 0;
    // Must come before placeAt() and AlignCamera(), which both work on selectPlayer without
    // testing it.
    selectPlayer = elementAt(Players, 0, "Players");
    selectPlayer->setActive(true);

    if (freeMode()) {
        // With an empty spawn list no index is valid, so the elementAt() call below throws instead
        // of placing the animal.
        const int spot = engine().random().range(0, static_cast<int>(carPositionFreeMode.size()));
        AllCoins->setActive(true);
        placeAt(elementAt(carPositionFreeMode, spot, "carPositionFreeMode"));
        // The player's own kind does not roam as an enemy. The index comes from the profile, so a bad one
        // is reported and the run goes on with every animal roaming.
        const int own = PrefsManager::GetSelectedPlayerValue();
        // A negative index turns into a huge value in this cast, which is why the sign of `own` is
        // tested first in the condition.
        const auto at = static_cast<std::size_t>(own);
        if (own >= 0 && at < FreeModeAnimals.size() && FreeModeAnimals[at]) FreeModeAnimals[at]->setActive(false);
        else
            engine().log().warning("SELECTEDPlayer " + std::to_string(own) + " names no free-mode animal");
        invoke("OnScore", 1.0f);
        auto hud = UIManagerObject::Instance();
        // These two HUD values come from LevelIntro in a level; free mode has to supply its own.
        hud->isAutoAttack = false;
        hud->CutSceneDelay = 2.0f;
    } else if (playerposition) {
        // Filled in by LevelIntro::awake during the root's activation, so it is already known
        // here.
        placeAt(*playerposition);
    } else {
        // The level root could not be switched on (already reported): the animal stays where it stands.
        engine().log().warning("LevelManger: level " + std::to_string(static_cast<long long>(currentLevel) + 1) +
                               " set no spawn point");
    }

    // Started after the placement, so that the heading it reads is the one at the spawn point.
    startRoutine(AlignCamera());

    if (auto sound = profile::SoundManager::Instance()) sound->PlayAudio(sound->BgSound);
}

// Gives the animal and the follow camera the same pose, so the camera starts at the animal and not
// where the scene left it.
void LevelManger::placeAt(const engine::GameObject& spot) {
    const auto position = spot.transform().position();
    const auto rotation = spot.transform().rotation();
    selectPlayer->transform().setPosition(position);
    selectPlayer->transform().setRotation(rotation);
    if (FreeLookCam) {
        FreeLookCam->transform().setPosition(position);
        FreeLookCam->transform().setRotation(rotation);
    }
}

void LevelManger::StartLevel() {
    // Free mode switches no level on, so there is no intro to end (and no objectives to start).
    if (freeMode()) return;
    rewards::guardedStep("Exception at StartLevel of LevelManager ", [&] {
        // Tested here rather than through elementAt(): a bad index or an empty slot simply means
        // there is no intro to end, not an error.
        if (currentLevel < 0 || static_cast<std::size_t>(currentLevel) >= Levels.size()) return;
        const auto& root = Levels[static_cast<std::size_t>(currentLevel)];
        if (!root) return;
        if (auto* intro = root->getComponent<LevelIntro>()) intro->EndIt();
    });
}

void LevelManger::AddCoins(int coinstoAdd) {
    coinsCounter = rules::addClamped(coinsCounter, coinstoAdd);
    // Only free mode stores at once. In a level the counter waits for MoneyCounterAdd, which pays
    // it together with Levelreward (reward 100 and counter 30 add 130), so storing here as well
    // would pay those coins twice.
    if (freeMode()) PrefsManager::SetCoinsValue(rules::addClamped(PrefsManager::GetCoinsValue(), coinstoAdd));
    coinAdd->text = std::to_string(coinsCounter);
}

void LevelManger::CallLevelComplete() {
    UIManagerObject::Instance()->ShowLevelCompleteAfter(4.0f, TargetAnimal::SimpleKill);
}

bool LevelManger::CheckTarget(const engine::GameObject& Target) const {
    // Targets are matched by the address of their transform, so the argument must be the very
    // object that carries the detected collider, not its parent or child.
    const engine::Transform* t = &Target.transform();
    return std::any_of(visibleTargets.begin(), visibleTargets.end(),
                       [&](const engine::Ref<engine::Transform>& v) { return v.get() == t; });
}

void LevelManger::EnableFreeModeEnemy(int value) {
    for (const auto& animal : FreeModeAnimals)
        if (animal) animal->setActive(true);
    // A value outside the list throws only after the loop, so by then the animals are already
    // switched on.
    elementAt(FreeModeAnimals, value, "FreeModeAnimals").setActive(false);
}

void LevelManger::OnScore() {
    auto hud = UIManagerObject::Instance();
    hud->pointcounter->setActive(true);
    hud->PointsCounter(0);
}

void LevelManger::ResetPlayer() {
    auto& t = selectPlayer->transform();
    // Only the yaw survives: angles of {20, 90, 180} become {0, 90, 0}. The lift gives a toppled
    // animal room to turn upright.
    const float yaw = t.eulerAngles().y;
    t.setPosition(t.position() + engine::Vec3(0.0f, 5.0f, 0.0f));
    t.setEulerAngles({0.0f, yaw, 0.0f});
}

void LevelManger::MakeCameraAnimate() {
    Level1Camera->setActive(false);
    // The intro's props on the animal; an animal without them (a level that does not use them) skips this.
    if (auto* trigger = selectPlayer ? selectPlayer->getComponent<TriggerObject>() : nullptr) {
        if (trigger->scalerObject) trigger->scalerObject->setActive(true);
        if (trigger->ObjectAnimate) trigger->ObjectAnimate->setActive(false);
    }
    // The first objective's first object: from the tracker once it holds the list, else from the intro.
    const std::vector<Objective>* objectives = nullptr;
    // LevelIntro::EndIt hands the objectives over and removes the intro, so which of the two holds
    // the list depends on whether play has started.
    auto tracker = ObjectiveHandler::Instance();
    if (tracker && tracker->Started) {
        objectives = &tracker->CurrentObjectives;
    } else if (currentLevel >= 0 && static_cast<std::size_t>(currentLevel) < Levels.size()) {
        if (const auto& root = Levels[static_cast<std::size_t>(currentLevel)])
            if (auto* intro = root->getComponent<LevelIntro>()) objectives = &intro->All;
    }
    // Guards both [0] accesses below. The camera and the props have already been switched when
    // this throws.
    if (!objectives || objectives->empty() || (*objectives)[0].AsociatedObjects.empty())
        throw std::out_of_range("the level has no first objective object to show");
    (*objectives)[0].AsociatedObjects[0].AObject->setActive(true);
}

void LevelManger::SetEnvironment(bool isJungle) {
    if (isJungle) EnvJungle->setActive(true);
    else EnvCity->setActive(true);
}

engine::Routine LevelManger::ActiveCoin() {
    while (true) {
        // The wait belongs to the loop, not to a coin: one collected 7 s into a round is back
        // after 1 s.
        co_await engine::seconds(8.0);
        const auto coins = AllCoins->transform().children(); // activation may reshape the hierarchy
        for (auto* coin : coins) coin->gameObject().setActive(true);
    }
}

// ActiveCoin() returns a routine that has to be started, so the operation table gets this plain
// void call instead.
void LevelManger::startActiveCoin() { startRoutine(ActiveCoin()); }

void LevelManger::RemoveAudioSource() {
    // Disables the source and keeps the component, so it can be enabled again.
    if (auto* source = getComponent<engine::AudioSource>()) source->setEnabled(false);
}

engine::Routine LevelManger::AlignCamera() {
    // The animal's first child carries its model, whose heading is the one the player sees.
    const auto& animal = selectPlayer->transform();
    if (animal.childCount() == 0) co_return;
    // Read before the wait, so turns the player makes during that second do not change the angle
    // the camera gets.
    const float yaw = animal.child(0).eulerAngles().y;
    co_await engine::seconds(1.0);
    // Tested after the wait, since the camera may have gone in the meantime.
    if (!FreeLookCam) co_return;
    if (auto* rig = FreeLookCam->getComponent<platform::camera::FollowCamera>()) rig->setLookAngle(yaw);
}

void FieldOfView::start() { startRoutine(FindTargetsWithDelay(0.2f)); }

engine::Routine FieldOfView::FindTargetsWithDelay(float delay) {
    while (true) {
        // Waiting first means that the list stays empty until one delay after the start.
        co_await engine::seconds(delay);
        FindVisibleTargets();
    }
}

void FieldOfView::FindVisibleTargets() {
    auto manager = LevelManger::Instance();
    if (!manager) return;
    auto& targets = manager->visibleTargets;
    // Each check starts from nothing, so a target that has left the cone or gone behind an
    // obstacle drops out.
    targets.clear();

    auto& physics = engine().service<engine::Physics>();
    const engine::Vec3 own = transform().position();
    const engine::Vec3 forward = transform().forward();
    physics.overlap(own, viewRadius, found_, targetMask);
    for (engine::Collider* collider : found_) {
        engine::Transform& target = collider->transform();
        const engine::Vec3 offset = target.position() - own;
        const float distance = glm::length(offset);
        // A target standing exactly where the animal stands is seen straight ahead.
        const engine::Vec3 dir = distance > 0.0f ? offset / distance : forward;
        // Rounding can push the dot product just past 1, where acos yields NaN; the clamp prevents
        // that.
        const float angle = glm::degrees(std::acos(std::clamp(glm::dot(forward, dir), -1.0f, 1.0f)));
        // The angle is measured to either side of forward, so a viewAngle of 120 accepts less than
        // 60 degrees each way. The cast ends at the target's distance, so an obstacle behind the
        // target does not hide it.
        if (angle < viewAngle / 2.0f && !physics.cast(own, dir, distance, obstacleMask)) targets.emplace_back(target);
    }
}

engine::Vec3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
    // Angle 0 points along +z and 90 along +x. With a yaw of 30, a relative angle of 60 becomes 90
    // and gives (1, 0, 0).
    if (!angleIsGlobal) angleInDegrees += transform().eulerAngles().y;
    const float a = glm::radians(angleInDegrees);
    return {std::sin(a), 0.0f, std::cos(a)};
}

void LevelSpawningManager::start() {
    // The limit itself already wraps: a stored level equal to kLevelsPerSet goes back to 1, one
    // below it stays.
    if (PrefsManager::GetCurrentLevel() >= rules::kLevelsPerSet) PrefsManager::SetCurrentLevel(1);
}

// The strings are what callers by name use, such as the delayed "OnScore" of start(), so they must
// stay the same when a method is renamed. The header makes this function a friend because
// startActiveCoin() is private.
void bindLevelManagerOperations(engine::Operations& ops) {
    ops.type<LevelManger>("LevelManger")
        .op("StartLevel", &LevelManger::StartLevel)
        .op("AddCoins", &LevelManger::AddCoins)
        .op("CallLevelComplete", &LevelManger::CallLevelComplete)
        .op("EnableFreeModeEnemy", &LevelManger::EnableFreeModeEnemy)
        .op("OnScore", &LevelManger::OnScore)
        .op("ResetPlayer", &LevelManger::ResetPlayer)
        .op("MakeCameraAnimate", &LevelManger::MakeCameraAnimate)
        .op("SetEnvironment", &LevelManger::SetEnvironment)
        .op("ActiveCoin", &LevelManger::startActiveCoin)
        .op("RemoveAudioSource", &LevelManger::RemoveAudioSource);
    ops.type<FieldOfView>("FieldOfView").op("FindVisibleTargets", &FieldOfView::FindVisibleTargets);
}

} // namespace level
