// The HUD's flow: scene start, the typed statement, the end-of-play screens, pause and leaving the scene.
// The bars, counters and buttons are in hud_elements.cpp.
//
// Scene references are optional here: a screen change that meets an unset overlay skips it and goes on, so
// one missing decoration cannot keep a level from ending or the game from leaving a frozen screen.
#include "level/ui_manager_object.h"

#include "level/by_name_calls.h"
#include "level/counter_up.h"
#include "level/hud_support.h"
#include "level/level_manager.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/loading/scene_loader.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"

#include <fmt/format.h>

namespace level {

using profile::PrefsManager;
using platform::GAProgressionStatus;
namespace rules = profile::rules;

namespace {
constexpr double kTypingStep = 0.035;     // real seconds per typed character
constexpr double kFadeSeconds = 1.5;      // real seconds the fade image stays up
constexpr float kStatmentDelay = 0.1f;    // scaled seconds from scene start to the typing
constexpr float kTableauDelay = 1.45f;    // scaled seconds from a completion to its tableau
constexpr float kPauseFreezeDelay = 0.1f; // the pause menu freezes time this much later

bool freeMode() { return PrefsManager::GetGameMode() == rules::kFreeMode; }
// The level being played, as analytics and the screens name it.
int levelPlayed() { return rules::levelPlayed(PrefsManager::GetCurrentLevel()); }

// The length of the UTF-8 sequence that starts with `lead`, so the typing never shows half a letter.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}
} // namespace

void UIManagerObject::start() {
    if (!freeMode()) {
        engine().time().setTimeScale(1.0f);
        invoke("ShowStatment", kStatmentDelay);
        HideGamePlay();
        if (rewards::firebasecall::Instance()) {
            const int mode = PrefsManager::GetLevelMode();
            const int level = levelPlayed();
            rewards::sendProgression(GAProgressionStatus::Start, mode, level);
            rewards::sendEvent(rewards::startLevelEventName(mode, level));
        }
    } else {
        ShowStatment();
        rewards::sendEvent("Start_FreeMode");
    }
    for (std::size_t i = 0; i < AllAbilityCount.size(); ++i) {
        const int slot = static_cast<int>(i);
        UpdateAbilityCount(PrefsManager::GetAbilityStatus(slot), slot);
    }
    if (auto* t = timerText.get()) t->text = fmt::format("{}", timer);
    const float sound = PrefsManager::GetSound();
    if (auto sounds = profile::SoundManager::Instance()) sounds->SetVolume(sound * 0.1f);
    engine::AudioListener::setVolume(sound);
    PrefsManager::SetTryAnimal(0);
    callIfPresent(engine(), "AdsManager_IS", "ShowBanner");
}

void UIManagerObject::ShowStatment() {
    startRoutine(TextSteps(freeMode() ? std::string(kFreeModeStatment) : CurrentObjectiveStatment));
    hud::setActive(ObjectivePanel, true);
    HideGamePlay();
}

engine::Routine UIManagerObject::TextSteps(std::string ObjectiveStatments) {
    if (auto* t = objectiveText.get()) t->text.clear();
    for (std::size_t at = 0; at < ObjectiveStatments.size();) {
        const std::size_t n = sequenceLength(static_cast<unsigned char>(ObjectiveStatments[at]));
        if (auto* t = objectiveText.get()) t->text.append(ObjectiveStatments, at, n);
        at += n;
        co_await engine::realSeconds(kTypingStep);
        if (auto* source = getComponent<engine::AudioSource>(); source && ticksound) {
            source->setClip(ticksound);
            source->play();
        }
    }
    if (auto* t = objectiveTextMainStatment.get()) t->text = ObjectiveStatments;
    co_await engine::seconds(CutSceneDelay);
    startRoutine(FadeImage());
    co_await engine::seconds(1.0);
    hud::setActive(ObjectivePanel, false);
    hud::setActive(ObjectivePanelMain, true);
    engine().time().setTimeScale(0.0f);
}

engine::Routine UIManagerObject::FadeImage() {
    hud::setActive(fadeImage, true);
    co_await WaitForRealSeconds(static_cast<float>(kFadeSeconds));
    hud::setActive(fadeImage, false);
}

void UIManagerObject::FadeImageNow() { startRoutine(FadeImage()); }

engine::Routine UIManagerObject::WaitForRealSeconds(float time) { co_await engine::realSeconds(time); }

void UIManagerObject::DisableObjectivePanel() {
    stopAllRoutines();
    // A fade stopped half way would leave the full-screen image over the game for the rest of the level.
    hud::setActive(fadeImage, false);
    engine().time().setTimeScale(1.0f);
    hud::setActive(ObjectivePanel, false);
    hud::setActive(ObjectivePanelMain, false);
    LevelManger::Instance()->StartLevel();
    ShowGamePlay();
}

void UIManagerObject::ShowDialog(const std::string& objectiveStatment) {
    if (auto* t = objectiveText.get()) t->text = objectiveStatment;
    if (auto* t = objectiveTextMainStatment.get()) t->text = objectiveStatment;
    engine().time().setTimeScale(0.0f);
    hud::setActive(ObjectivePanel, true);
    HideGamePlay();
}

void UIManagerObject::ShowLevelCompleteAfter(float time, level::TargetAnimal targetAnimal) {
    TargetAnimal = static_cast<int>(targetAnimal);
    arrangeTableau(targetAnimal);
    HideGamePlay();
    invoke("ShowLevelComplete", time);
    startRoutine(FadeImage());
    invoke("ShowCompleteEffect", kTableauDelay);
}

void UIManagerObject::ShowLevelCompleteAfter(float time, int targetAnimal) {
    ShowLevelCompleteAfter(time, static_cast<level::TargetAnimal>(targetAnimal));
}

void UIManagerObject::arrangeTableau(level::TargetAnimal targetAnimal) {
    auto* effect = CompleteEffect.get();
    auto* tableau = effect ? effect->getComponent<FinalPointAnimal>() : nullptr;
    if (!tableau) {
        engine().log().warning("level complete: CompleteEffect has no FinalPointAnimal; no tableau");
        return;
    }
    const int target = static_cast<int>(targetAnimal);
    auto figure = [&](int index, bool on) {
        if (index >= 0 && static_cast<std::size_t>(index) < tableau->AllAnimals.size() && tableau->AllAnimals[index])
            tableau->AllAnimals[index]->setActive(on);
        else
            engine().log().warning("level complete: tableau figure " + std::to_string(index) + " is missing");
    };
    constexpr int kCompanion = 15;     // shown with ordinary targets
    constexpr int kBigCompanion = 16;  // with wolf and lion, and in the snow set
    if (targetAnimal == level::TargetAnimal::SimpleKill) {
        hud::setActive(tableau->SimpleTiger, true);
        figure(kCompanion, false);
        return;
    }
    const int mode = PrefsManager::GetLevelMode();
    if (mode == 0) {
        figure(target, true);
        const bool big = targetAnimal == level::TargetAnimal::Wolf || targetAnimal == level::TargetAnimal::Lion;
        figure(kBigCompanion, big);
        figure(kCompanion, !big);
    } else if (mode == 1) {
        figure(target, true);
        figure(kBigCompanion, true);
        figure(kCompanion, false);
    }
}

void UIManagerObject::ShowCompleteEffect() { hud::setActive(CompleteEffect, true); }

void UIManagerObject::ShowLevelComplete() {
    hud::setActive(CompleteEffect, false);
    hud::setActive(levelCompleteMenu, true);
    const int mode = PrefsManager::GetLevelMode();
    const int level = levelPlayed();
    rewards::sendProgression(GAProgressionStatus::Complete, mode, level);
    if (freeMode()) return;
    // The complete event counts levels within their set; the event name keeps the level's own number.
    rewards::Data_GF::SendCompleteEvent(rules::levelInSet(level, mode), PrefsManager::GetSelectedPlayerValue(), mode,
                                        counterUp->GetTimeForEvent());
    rewards::sendEvent(rewards::completeLevelEventName(mode, level));
}

void UIManagerObject::ShowLevelFailAfter(float time, const std::string& LevelFailStatment) {
    if (completeShowing()) return;
    HideGamePlay();
    statment = LevelFailStatment;
    rewards::Data_GF::SendFailEvent(levelPlayed(), LevelFailStatment);
    invoke("LevelFail", time);
}

// Once the complete screen is up the level is won: a failure reported late (a death during the tableau)
// would freeze its pay-out under the failed screen.
bool UIManagerObject::completeShowing() {
    if (!levelCompleteMenu || !levelCompleteMenu->activeSelf()) return false;
    engine().log().debug("level failed after its complete screen showed; the completion stands");
    return true;
}

void UIManagerObject::LevelFail() {
    if (completeShowing()) return;
    HideGamePlay();
    hud::setActive(levelFailMenu, true);
    const int mode = PrefsManager::GetLevelMode();
    const int level = levelPlayed();
    rewards::sendProgression(GAProgressionStatus::Fail, mode, level);
    if (auto* t = LevelfailSetment.get()) t->text = statment;
    engine().time().setTimeScale(0.0f);
    hud::setActive(ObjectivePanel, false);
    rewards::sendEvent(rewards::failedLevelEventName(mode, level));
}

void UIManagerObject::ShowTimeUpAfter(float time) {
    invoke("ShowTimeUps", time);
    HideGamePlay();
}

void UIManagerObject::ShowTimeUps() {
    hud::setActive(timeupsDialog, true);
    engine().time().setTimeScale(0.0f);
    HideGamePlay();
}

void UIManagerObject::ShowContinue() { hud::setActive(ContinuePannel, true); }
void UIManagerObject::HideContinue() { hud::setActive(ContinuePannel, false); }
void UIManagerObject::HideLevelComplete() { hud::setActive(levelCompleteMenu, false); }

void UIManagerObject::Reset() {
    // Play goes on: a failure reported before this screen showed would otherwise bring it back, and the
    // controls the failure hid must be there to play with.
    cancelInvoke("LevelFail");
    hud::setActive(levelFailMenu, false);
    engine().time().setTimeScale(1.0f);
    ShowGamePlay();
}

void UIManagerObject::ShowPauseMenu() {
    hud::setActive(pauseMenu, true);
    playClick();
    engine::AudioListener::setVolume(0.0f);
    HideGamePlay();
    invoke("ChangeTimeScale", kPauseFreezeDelay);
}

void UIManagerObject::ChangeTimeScale() { engine().time().setTimeScale(0.0f); }

void UIManagerObject::HidePauseMenu() {
    // A resume within the pause's 0.1 s must not be followed by its freeze: the game would stand still
    // with no menu to leave it.
    cancelInvoke("ChangeTimeScale");
    engine().time().setTimeScale(1.0f);
    hud::setActive(pauseMenu, false);
    engine::AudioListener::setVolume(PrefsManager::GetSound());
    playClick();
    ShowGamePlay();
}

void UIManagerObject::RedirectToHome() {
    leaveScene("MenuScene");
    PrefsManager::SetFirstTimeGame(1);
}

void UIManagerObject::RedirectHome() { leaveScene("MenuScene"); }

void UIManagerObject::ReplayButtonEvent() { leaveScene("GamePlay"); }

void UIManagerObject::leaveScene(const std::string& sceneName) {
    engine().time().setTimeScale(1.0f);
    playClick();
    callIfPresent(engine(), "AdsManager_IS", "HideBanner");
    auto* overlay = loading.get();
    if (!overlay) {
        engine().log().error("HUD: no loading overlay to load '" + sceneName + "' behind");
        return;
    }
    auto* loader = overlay->getComponentInChildren<platform::loading::SceneLoader>(true);
    if (loader) loader->sceneName = sceneName;
    overlay->setActive(true);
    if (loader) loader->load();
    else engine().log().error("HUD: the loading overlay has no scene loader for '" + sceneName + "'");
}

void UIManagerObject::playClick() {
    if (auto sounds = profile::SoundManager::Instance()) sounds->PlayOneShotSounds(sounds->click);
}

} // namespace level
