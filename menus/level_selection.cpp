/*
 * Draws the level grids from stored progress, opens levels in return for rewarded videos and
 * stores the chosen mode and level. storedProgress turns the level mode into a current level
 * number, and each LevelLockingCheck compares its ID with that number to pick its look. Pressing a
 * video button requests an ad under a reward code and records the level in CurrentLevel;
 * UnlockonVideo and PlayonVideo then act on that number, so they depend on an earlier press. The
 * animal selection screen is reached by name, and the operations bound at the end make these
 * methods reachable the same way.
 */
#include "menus/level_selection.h"

#include "level/by_name_calls.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/reward_codes.h"
#include "rewards/rewarded_ads_controller.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace menus {

using profile::PrefsManager;
namespace rules = profile::rules;

namespace {

// Target of the by-name calls SetLevelValue and RedirectToDogSelection. A renamed type would not
// break the build; callIfPresent would just return false.
constexpr std::string_view kAnimalSelection = "PlayerSelectionManager";

void playClick() {
    if (auto sounds = profile::SoundManager::Instance()) sounds->PlayOneShotSounds(sounds->click);
}

// An unset field is skipped, so a scene may leave out a panel.
void setShown(engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

engine::GameObject& childAt(engine::GameObject& button, int index) {
    // A negative index becomes a huge size_t in the cast, so this one comparison rejects both ends
    // of the range.
    if (static_cast<std::size_t>(index) >= button.transform().childCount())
        throw std::out_of_range("level button " + button.name() + " has no child " + std::to_string(index));
    return button.transform().child(static_cast<std::size_t>(index)).gameObject();
}

void showChild(engine::GameObject& button, int index, bool shown) { childAt(button, index).setActive(shown); }

// The level button's own button starts the level.
void openButton(engine::GameObject& button) {
    auto* start = button.getComponent<engine::Button>();
    if (!start) throw std::runtime_error("level button " + button.name() + " has no button");
    // Refresh turns off both switches on a locked level, so both have to be turned on again here.
    start->interactable = true;
    start->setEnabled(true);
}

// Odd stored values are logged once per value, not once per button of the grid.
struct ReportedProgress {
    int mode = -1;
    int value = 0;
};

// Only the latest pair is remembered, and all the buttons share it through the engine's statics.
// Two odd values that alternate are therefore logged at each change.
void reportOdd(int mode, int value, const std::string& what) {
    auto& reported = engine::Engine::current().statics<ReportedProgress>();
    if (reported.mode == mode && reported.value == value) return;
    reported = {mode, value};
    engine::Engine::current().log().warning("LevelSelecionHandler: " + what);
}

} // namespace

// Returns known = false for a mode without a level set, which tells the caller to keep the number
// it has. Otherwise current is at least 1.
LevelProgress storedProgress(int levelMode) {
    int stored = 0;
    const char* key = "";
    switch (levelMode) {
    case rules::kFirstSetMode: stored = PrefsManager::GetLevelLocking(), key = "UNLOCKLEVEL"; break;
    case rules::kSnowSetMode: stored = PrefsManager::GetSnowLevelLocking(), key = "UNLOCKLEVELSNOW"; break;
    case rules::kDesertSetMode: stored = PrefsManager::GetDesertLevelLocking(), key = "UNLOCKLEVELDESERT"; break;
    default:
        reportOdd(levelMode, 0, "selectMode " + std::to_string(levelMode) + " names no level set; the buttons keep their look");
        return {};
    }
    // Built before the correction below, so the log shows the value as it was stored.
    const std::string shown = std::string(key) + " " + std::to_string(stored);
    if (stored < 1) {
        reportOdd(levelMode, stored, shown + " is below the first level; the grid shows level 1 as current");
        stored = 1;
    } else if (stored > rules::kLevelCount) {
        // The value is logged but not lowered: a current level above every ID in the grid is what
        // makes each button show as passed.
        reportOdd(levelMode, stored, shown + " is beyond the last level; the grid shows every level passed");
    }
    // Snow progress is stored from 1 but compared with IDs that continue after the first set. A
    // stored 1 gives 1 + kLevelsPerSet, so the button with that ID is the current one.
    const int current = levelMode == rules::kSnowSetMode ? rules::addClamped(stored, rules::kLevelsPerSet) : stored;
    return {true, current};
}

// --- LevelLockingCheck ---------------------------------------------------------------------------------------

void LevelLockingCheck::Refresh() {
    rewards::guardedStep("LevelLockingCheck_OnEnable_", [&] {
        const LevelProgress progress = storedProgress(PrefsManager::GetLevelMode());
        // An unknown mode leaves LockingValue alone, so a button drawn before is drawn again for
        // the last known set.
        if (progress.known) LockingValue = progress.current;
        if (LockingValue < 1) return; // no set computed yet: the scene's locked look stands

        auto& button = gameObject();
        // Every look sets all the children it uses, so a button shows the profile as it is now, whatever
        // it showed before; the passed marker of a locked level is the scene's own.
        if (!sceneMarker_) sceneMarker_ = childAt(button, kPassedMarker).activeSelf();
        // Widened to 64 bits so that current + 1 below cannot overflow, even at the largest int.
        const long long id = ID;
        const long long current = LockingValue;
        const bool open = id <= current;
        // With current 5, buttons 1 to 4 show the passed marker, 5 the current marker, 6 the
        // unlock video and 7 upwards the play-once video. The level itself can be started from 1
        // to 5.
        showChild(button, kPassedMarker, id == current ? false : (open ? true : *sceneMarker_));
        showChild(button, kCurrentMarker, id == current);
        showChild(button, kUnlockVideoButton, id == current + 1);
        showChild(button, kPlayVideoButton, id > current + 1);
        auto* start = button.getComponent<engine::Button>();
        if (!start) throw std::runtime_error("level button " + button.name() + " has no button");
        start->interactable = open;
        start->setEnabled(open);
    });
}

// --- LevelSelecionHandler ------------------------------------------------------------------------------------

void LevelSelecionHandler::start() {
    engine().time().setTimeScale(1.0f);
    const int level = PrefsManager::GetCurrentLevel();
    // Only logged; the stored value stays until SetCurrentLevel writes a new one.
    if (level < 1 || level > rules::kLastLevel)
        engine().log().warning("LevelSelecionHandler: stored LEVEL " + std::to_string(level) +
                               " names no level; the next choice replaces it");
    for (std::size_t k = 0; k < LevelContent.size(); ++k) {
        rewards::guardedStep("LevelSelectionHandler_Start_", [&] {
            if (!LevelContent[k]) throw std::runtime_error("no button for level " + std::to_string(k + 1));
            auto& button = *LevelContent[k];
            const std::pair<int, const char*> videos[] = {{kUnlockVideoButton, "WatchVideoToUnlock"}, {kPlayVideoButton, "watchVideoToPlay"}};
            for (const auto& [child, op] : videos) {
                auto* video = childAt(button, child).getComponent<engine::Button>();
                if (!video) throw std::runtime_error("child " + std::to_string(child) + " of level button " + button.name() + " has no button");
                // The listener is attached by operation name, so both strings must match the names
                // in bindLevelSelectionOperations exactly, including the small w of
                // watchVideoToPlay.
                video->addListener(*this, op);
            }
        });
    }
}

void LevelSelecionHandler::update() {
    // Read from the store each frame, so coins gained while the menu is open show without any
    // notification.
    if (coinsValue) coinsValue->text = std::to_string(PrefsManager::GetCoinsValue());
}

void LevelSelecionHandler::requestVideo(int code) {
    // Set before the ad is requested, so the code is in place by the time ShowRewardedAd runs. It
    // is written even when there is no controller to show an ad.
    rewards::Data_GF::AdType() = code;
    if (auto ads = rewards::RewardedAdsController::Instance()) ads->ShowRewardedAd();
    else engine().log().info("LevelSelecionHandler: no rewarded-video entry point; reward " + std::to_string(code) + " not requested");
}

// Works out the level from the UI: the selected object is the video button, and its parent level
// button is named with the level number. It must therefore run while the pressed button is still
// selected. On a failure CurrentLevel keeps its former value.
void LevelSelecionHandler::recordSelectedLevel() {
    engine::GameObject* selected = engine::EventSystem::currentSelectedGameObject();
    if (!selected) throw std::runtime_error("no video button is selected");
    engine::Transform* parent = selected->transform().parent();
    if (!parent) throw std::runtime_error(selected->name() + " is not on a level button");
    str = parent->gameObject().name();
    int level = 0;
    // The whole name has to be a number: "12" gives 12, while "12a", " 12" and an empty name are
    // refused. "-3" does parse, and is turned away later by the level < 1 checks.
    const auto [end, error] = std::from_chars(str.data(), str.data() + str.size(), level);
    if (str.empty() || error != std::errc{} || end != str.data() + str.size())
        throw std::invalid_argument("level button name \"" + str + "\" is not a level number");
    CurrentLevel = level;
    engine().log().debug(str + " " + std::to_string(CurrentLevel));
}

void LevelSelecionHandler::WatchVideoToUnlock() {
    // Nothing is unlocked at this point; UnlockonVideo does that from CurrentLevel.
    rewards::guardedStep("LevelSelectionHandler_WatchVideoToUnlock_", [&] {
        requestVideo(rewards::codes::kUnlockLevel);
        recordSelectedLevel();
    });
}

void LevelSelecionHandler::watchVideoToPlay() {
    rewards::guardedStep("LevelSelectionHandler_WatchVideoToPlay_", [&] {
        requestVideo(rewards::codes::kPlayLevel);
        recordSelectedLevel();
        // Comes last, so a button whose name is not a level number throws before the event is
        // sent.
        rewards::sendEvent("Rewarded_Level_Try");
    });
}

// The play-once child needs no change: on the level that offers the unlock, Refresh has already
// hidden it.
void LevelSelecionHandler::openLevelButton(engine::GameObject& button) {
    showChild(button, kCurrentMarker, true);
    showChild(button, kPassedMarker, false);
    showChild(button, kUnlockVideoButton, false);
    openButton(button);
}

// Grants the unlock for CurrentLevel. With 4 stored in the first set and level 5 recorded, button
// 4 becomes passed, button 5 opens, the store moves to 5 and the refreshed grid offers the unlock
// video on 6. The checks and button lookups come before the store is written, so a missing button
// or an unknown mode leaves the progress as it was.
void LevelSelecionHandler::UnlockonVideo() {
    engine().log().debug("Called on unlock");
    const int level = CurrentLevel;
    // A number past the grid is dropped silently, while one below 1 goes through the exception and
    // is logged. Neither changes the store.
    if (level > static_cast<int>(LevelContent.size())) return;
    try {
        if (level < 1) throw std::out_of_range("level " + std::to_string(level) + " is not in the grid");
        const int mode = PrefsManager::GetLevelMode();
        if (mode != rules::kFirstSetMode && mode != rules::kSnowSetMode && mode != rules::kDesertSetMode)
            throw std::out_of_range("selectMode " + std::to_string(mode) + " names no level set");
        auto buttonOf = [&](int number) -> engine::GameObject& {
            auto& entry = LevelContent[static_cast<std::size_t>(number - 1)];
            if (!entry) throw std::runtime_error("no button for level " + std::to_string(number));
            return *entry;
        };
        // The first level has no former current level to mark passed.
        if (level > 1) {
            auto& former = buttonOf(level - 1);
            showChild(former, kPassedMarker, true);
            showChild(former, kCurrentMarker, false);
        }
        openLevelButton(buttonOf(level));
        // The stored frontier moves on by one whatever was pressed: it is the level that offered the video.
        switch (mode) {
        // The mode was checked above, so default can only mean the desert set.
        case rules::kFirstSetMode: PrefsManager::SetLevelLocking(rules::addClamped(PrefsManager::GetLevelLocking(), 1)); break;
        case rules::kSnowSetMode: PrefsManager::SetSnowLevelLocking(rules::addClamped(PrefsManager::GetSnowLevelLocking(), 1)); break;
        default: PrefsManager::SetDesertLevelLocking(rules::addClamped(PrefsManager::GetDesertLevelLocking(), 1)); break;
        }
        // The grid on screen may not be the one LevelContent holds (the desert grid is not); its looks follow
        // the store at once rather than on the next show.
        if (static_cast<std::size_t>(mode) < Levels.size() && Levels[static_cast<std::size_t>(mode)])
            for (auto* check : Levels[static_cast<std::size_t>(mode)]->getComponentsInChildren<LevelLockingCheck>()) check->Refresh();
        rewards::sendEvent("Rewarded_Level_Unlocked");
    } catch (const std::exception& e) {
        engine().log().debug(std::string("LevelSelecionHandler: unlock not granted: ") + e.what());
    }
}

// Hands CurrentLevel to the animal selection screen for a single play. Unlike UnlockonVideo it
// leaves the stored progress alone, so the level is still locked when the grid is next drawn.
void LevelSelecionHandler::PlayonVideo() {
    const int level = CurrentLevel;
    if (level > static_cast<int>(LevelContent.size())) return;
    try {
        if (level < 1) throw std::out_of_range("level " + std::to_string(level) + " is not in the grid");
        if (!level::callIfPresent(engine(), kAnimalSelection, "SetLevelValue", {engine::Value{level}}))
            throw std::runtime_error("no animal selection screen is loaded");
    } catch (const std::exception& e) {
        engine().log().debug(std::string("LevelSelecionHandler: play-once not granted: ") + e.what());
    }
}

void LevelSelecionHandler::unlockFreeModeOnVideo() {
    PrefsManager::SetFreeModeStatus(1);
    setShown(errorOnMode, false);
}

void LevelSelecionHandler::FreeMode() {
    playClick();
    // Free mode opens once level 4 is passed ("UNLOCKLEVEL" 5) or a video has opened it.
    if (PrefsManager::GetLevelLocking() <= 4 && PrefsManager::GetFreeModeStatus() != 1) {
        setShown(errorOnMode, true);
        return;
    }
    setShown(Modes, false);
    // Stored before the selection screen is called, so that screen finds free mode already set.
    PrefsManager::SetGameMode(std::string(rules::kFreeMode));
    if (!level::callIfPresent(engine(), kAnimalSelection, "RedirectToDogSelection"))
        engine().log().warning("LevelSelecionHandler: no animal selection screen to open for free mode");
    // From here on the status alone passes the test above, even if the level progress is later
    // lowered.
    PrefsManager::SetFreeModeStatus(1);
}

void LevelSelecionHandler::offError() { setShown(errorOnMode, false); }

void LevelSelecionHandler::ChallangeMode(int modselect) {
    playClick();
    ModeSelected(modselect);
}

// modselect is both the index into Levels and the stored level mode, so the order of Levels has to
// follow the set constants in the rules.
void LevelSelecionHandler::ModeSelected(int modselect) {
    playClick();
    // Checked before anything is hidden or stored, so a bad index leaves the mode panel on screen
    // and the former mode in place.
    if (modselect < 0 || static_cast<std::size_t>(modselect) >= Levels.size() || !Levels[static_cast<std::size_t>(modselect)]) {
        engine().log().warning("LevelSelecionHandler: level set " + std::to_string(modselect) + " has no grid; nothing chosen");
        return;
    }
    setShown(Modes, false);
    PrefsManager::SetGameMode(std::string(rules::kLevelsMode));
    // Has to precede showing the grid, because Refresh reads the mode from the store and would
    // otherwise draw the former set's progress.
    PrefsManager::SetLevelMode(modselect);
    // Every other grid goes, the desert one too, so one grid shows; showing it recomputes its looks.
    for (auto& grid : Levels) setShown(grid, false);
    setShown(Levels[static_cast<std::size_t>(PrefsManager::GetLevelMode())], true);
}

void LevelSelecionHandler::SetLockedValue(int) {}

// --- LevelSelectionManager -----------------------------------------------------------------------------------

void LevelSelectionManager::SetLevelValue(int lValue) {
    // An out-of-range number is logged and still stored.
    if (lValue < 1 || lValue > rules::kLastLevel)
        engine().log().warning("LevelSelectionManager: level " + std::to_string(lValue) + " is not a level of the game");
    PrefsManager::SetCurrentLevel(lValue);
}

void LevelSelectionManager::LoadGamePlay() { engine().scenes().loadScene(2); }

void bindLevelSelectionOperations(engine::Operations& ops) {
    ops.type<LevelSelecionHandler>("LevelSelecionHandler")
        .op("WatchVideoToUnlock", &LevelSelecionHandler::WatchVideoToUnlock)
        .op("watchVideoToPlay", &LevelSelecionHandler::watchVideoToPlay)
        .op("UnlockonVideo", &LevelSelecionHandler::UnlockonVideo)
        .op("PlayonVideo", &LevelSelecionHandler::PlayonVideo)
        .op("unlockFreeModeOnVideo", &LevelSelecionHandler::unlockFreeModeOnVideo)
        .op("FreeMode", &LevelSelecionHandler::FreeMode)
        .op("offError", &LevelSelecionHandler::offError)
        .op("ChallangeMode", &LevelSelecionHandler::ChallangeMode)
        .op("ModeSelected", &LevelSelecionHandler::ModeSelected)
        .op("SetLockedValue", &LevelSelecionHandler::SetLockedValue);
    // Bound without operations: Refresh is called directly on the component and cannot be reached
    // by name.
    ops.type<LevelLockingCheck>("LevelLockingCheck");
    ops.type<LevelSelectionManager>("LevelSelectionManager")
        .op("SetLevelValue", &LevelSelectionManager::SetLevelValue)
        .op("LoadGamePlay", &LevelSelectionManager::LoadGamePlay);
}

} // namespace menus
