/*
 * Enabling the screen object does the closing work of a won level: it swaps the buttons on the
 * last level, shows the time, raises the unlock counter of the set being played and hides the
 * player's animal. The buttons then leave the scene through loadBehindOverlay, next with the
 * following level stored and replay with the same one. What passes between scenes is kept in
 * PrefsManager. The binding function at the end also registers the intro, money and achievement
 * classes.
 */
#include "level/level_complete_script.h"

#include "level/achivements.h"
#include "level/by_name_calls.h"
#include "level/counter_up.h"
#include "level/level_intro.h"
#include "level/level_manager.h"
#include "level/money_counter_add.h"

#include "engine/engine.h"
#include "platform/loading/scene_loader.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"

namespace level {

using profile::PrefsManager;
using profile::rules::addClamped;
namespace rules = profile::rules;

namespace {
constexpr float kCompleteJingleVolume = 0.3f;

void playClick() {
    if (auto sounds = profile::SoundManager::Instance()) sounds->PlayOneShotSounds(sounds->click);
}

void hideBanner(engine::Engine& engine) { callIfPresent(engine, "AdsManager_IS", "HideBanner"); }
} // namespace

void LevelCompleteScript::onEnable() {
    const int level = rules::levelPlayed(PrefsManager::GetCurrentLevel());
    // Nothing follows the last level, so home takes the place of next.
    if (level >= rules::kLastLevel) {
        if (nextbutton) nextbutton->setActive(false);
        if (homeButton) homeButton->setActive(true);
    }

    auto manager = LevelManger::Instance();
    reward = manager->Levelreward;
    const auto& player = manager->selectPlayer;
    if (auto* stopwatch = player ? player->getComponent<CounterUp>() : nullptr) {
        if (timetocompleteLevel) timetocompleteLevel->text = stopwatch->GetTimeForEvent();
    } else {
        // The unlock below must not depend on a decoration.
        engine().log().warning("LevelCompleteScript: the player's animal has no stopwatch");
    }

    // Only a level at or beyond the frontier opens a new one; a replay of an older level unlocks nothing.
    const int levelMode = PrefsManager::GetLevelMode();
    // The two sets keep separate counters, and a win raises one by a single step. With 5 unlocked,
    // finishing level 5 stores 6, while replaying level 3 leaves 5.
    if (levelMode == rules::kFirstSetMode) {
        const int unlocked = PrefsManager::GetLevelLocking();
        if (level >= unlocked) PrefsManager::SetLevelLocking(addClamped(unlocked, 1));
    } else if (levelMode == rules::kSnowSetMode) {
        // Snow levels are numbered on from the first set but their counter starts over, so the
        // set's length comes off first: level 23 counts as 3. The subtraction is done in long long
        // so that it cannot overflow an int.
        const int unlocked = PrefsManager::GetSnowLevelLocking();
        if (static_cast<long long>(level) - rules::kLevelsPerSet >= unlocked)
            PrefsManager::SetSnowLevelLocking(addClamped(unlocked, 1));
    }

    if (auto sounds = profile::SoundManager::Instance())
        sounds->PlayOneShotSounds(sounds->LevelComplete, kCompleteJingleVolume);
    if (player) player->setActive(false);
}

void LevelCompleteScript::NextButtonEvent() {
    LOADING->setActive(true);
    PrefsManager::SetComeForSelection(1);
    loadBehindOverlay("MenuScene");
    LoadLevelOnClick();
    playClick();
    PrefsManager::SetFirstTimeGame(1);
    // The time scale belongs to the engine, so a slowed or stopped clock is put back before
    // leaving.
    engine().time().setTimeScale(1.0f);
    hideBanner(engine());
    if (starObject) starObject->setActive(false);
}

// Each call moves the stored level on by one, and NextButtonEvent already makes one; calling both
// would skip a level. The set is chosen from the level just finished, read before the overwrite: 7
// becomes 8 in the same set, 20 becomes 21 and switches to the snow set.
void LevelCompleteScript::LoadLevelOnClick() {
    const int level = rules::levelPlayed(PrefsManager::GetCurrentLevel());
    PrefsManager::SetCurrentLevel(addClamped(level, 1));
    // Level 20 is followed by the snow set's first level.
    if (PrefsManager::GetLevelMode() == rules::kFirstSetMode && level >= rules::kLevelsPerSet)
        PrefsManager::SetLevelMode(rules::kSnowSetMode);
}

void LevelCompleteScript::ReplayButtonEvent() {
    PrefsManager::SetCurrentLevel(PrefsManager::GetCurrentLevel());
    loadBehindOverlay("GamePlay");
    playClick();
    hideBanner(engine());
    engine().time().setTimeScale(1.0f);
    if (starObject) starObject->setActive(false);
}

void LevelCompleteScript::loadBehindOverlay(const char* scene) {
    LOADING->setActive(true);
    // The search includes inactive children. Without a loader the error is logged and the scene
    // stays as it is.
    auto* loader = LOADING->getComponentInChildren<platform::loading::SceneLoader>(true);
    if (!loader) {
        engine().log().error(std::string("LevelCompleteScript: LOADING has no scene loader for ") + scene);
        return;
    }
    loader->load(scene);
}

void bindLevelEndOperations(engine::Operations& ops) {
    ops.type<LevelIntro>("LevelIntro")
        .op("EndIt", &LevelIntro::EndIt)
        .op("DisableThingsDelay", &LevelIntro::DisableThingsDelay)
        .op("EndItAgain", &LevelIntro::EndItAgain);
    ops.type<LevelCompleteScript>("LevelCompleteScript")
        .op("NextButtonEvent", &LevelCompleteScript::NextButtonEvent)
        .op("LoadLevelOnClick", &LevelCompleteScript::LoadLevelOnClick)
        .op("ReplayButtonEvent", &LevelCompleteScript::ReplayButtonEvent);
    ops.type<MoneyCounterAdd>("MoneyCounterAdd")
        .op("DoubleReward", &MoneyCounterAdd::DoubleReward)
        .op("AddCoins", &MoneyCounterAdd::AddCoins)
        .op("StartOn", &MoneyCounterAdd::StartOn)
        .op("ScoreCounter", &MoneyCounterAdd::ScoreCounter);
    ops.type<Achivements>("Achivements")
        .op("L1_Claim", &Achivements::L1_Claim)
        .op("L2_Claim", &Achivements::L2_Claim)
        .op("L3_Claim", &Achivements::L3_Claim)
        .op("L4_Claim", &Achivements::L4_Claim)
        .op("L5_Claim", &Achivements::L5_Claim)
        .op("L6_Claim", &Achivements::L6_Claim)
        .op("L7_Claim", &Achivements::L7_Claim)
        .op("CongratulationClaim", &Achivements::CongratulationClaim);
}

} // namespace level
