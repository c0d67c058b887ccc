#pragma once
// The level-selection screen: free mode or one of the level sets (0 normal 1-20, 1 snow 21-40, 2 desert),
// and within a set a grid of numbered level buttons whose looks come from the profile.
//
// A level button is named by its level number and has five children by position: 0 the passed marker
// (hidden on the current level), 1 the current-level marker, 2 decoration, 3 the watch-to-unlock button,
// 4 the watch-to-play button. Its own Button starts the level; the scene leaves it disabled and not
// interactable; LevelLockingCheck sets the whole look from the profile each time the button is shown.
//
// Videos: the unlock (reward 11), play-once (12) and free-mode (19) requests store their code in Data_GF and
// ask RewardedAdsController; the grants arrive by name (UnlockonVideo, PlayonVideo, unlockFreeModeOnVideo).
//
// The desert set keeps its own progress under "UNLOCKLEVELDESERT" and advances like the other two: an unlock
// video raises it by one. No level end raises it, since the game has no desert levels to finish yet.
//
// Animal selection (PlayerSelectionManager) is reached by its registered name, as the screen is optional.
#include "engine/engine.h"
#include "engine/ui.h"

#include <optional>
#include <string>
#include <vector>

namespace menus {

// Child positions of a level button.
inline constexpr int kPassedMarker = 0;
inline constexpr int kCurrentMarker = 1;
inline constexpr int kUnlockVideoButton = 3;
inline constexpr int kPlayVideoButton = 4;
inline constexpr int kLevelButtonChildren = 5;


// The look of a level button for the progress of its set: the lowest level number still locked minus one
// (the current level), or nothing for a set this build does not know.
struct LevelProgress {
    bool known = false;
    long long current = 0;
};
// Progress of `levelMode` from the profile. A stored value below 1 counts as 1 (the first level is always
// playable, as a fresh profile has it) and is logged, as is one beyond the last level.
LevelProgress storedProgress(int levelMode);

class LevelLockingCheck : public engine::Component {
public:
    int ID = 0;           // the button's level number, scene data
    int LockingValue = 0; // the current level of the button's set, computed when the button is shown

    // The grid was shown: set the button's look from the profile.
    void onEnable() override { Refresh(); }
    void Refresh();

private:
    std::optional<bool> sceneMarker_; // the passed marker as the scene shows it on a locked level
};

class LevelSelecionHandler : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> Levels;       // the grid of each level set
    std::vector<engine::Ref<engine::GameObject>> LevelContent; // entry k: the button of level k + 1
    engine::Ref<engine::GameObject> Modes;                      // the mode-choice panel
    engine::Ref<engine::GameObject> errorOnMode;                // free mode still locked, with its video offer
    engine::Ref<engine::Text> coinsValue;
    std::string str;      // name of the level button whose video button was pressed last
    int CurrentLevel = 0; // level number of str: the level the next video grant applies to

    void start() override;
    void update() override;

    // The video buttons (children 3 and 4 of a level button): request reward 11 or 12 and record the level.
    void WatchVideoToUnlock();
    void watchVideoToPlay();
    // Grants of rewards 11, 12 and 19.
    void UnlockonVideo();
    void PlayonVideo();
    void unlockFreeModeOnVideo();

    void FreeMode();
    void offError();
    void ChallangeMode(int modselect);
    void ModeSelected(int modselect);
    void SetLockedValue(int value);

private:
    void requestVideo(int code);
    void recordSelectedLevel();
    void openLevelButton(engine::GameObject& button);
};

class LevelSelectionManager : public engine::Component {
public:
    void SetLevelValue(int lValue);
    void LoadGamePlay();
};

void bindLevelSelectionOperations(engine::Operations& ops);

} // namespace menus
