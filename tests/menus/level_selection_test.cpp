// The level-selection screen: the looks of the level buttons for each set and stored progress, the free-mode
// gate, the unlock, play-once and free-mode videos granted as the ad side reports them, and stored values or
// scene data that are out of range.
#include "engine_fixture.h"

#include "engine/ui.h"
#include "menus/level_selection.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "profile/prefs_manager.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/operations.h"
#include "rewards/reward_codes.h"
#include "rewards/rewarded_ads_controller.h"

#include <gmock/gmock.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using profile::PrefsManager;

// Animal selection as the screen calls it by name.
struct AnimalSelection : engine::Component {
    // Every level handed over, in call order, so a test can tell a grant that came once from one
    // that came twice or not at all.
    std::vector<int> levels;
    int redirects = 0;
    void SetLevelValue(int lValue) {
        // The level is stored as well as recorded, so GetCurrentLevel reads it back after a
        // play-once grant.
        PrefsManager::SetCurrentLevel(lValue);
        levels.push_back(lValue);
    }
    void RedirectToDogSelection() { ++redirects; }
};

// Builds the level screen by hand and reads its state back from the objects. Tests that call
// restart() register the operations again and open a new screen before using the pointers below,
// because those refer to objects made earlier.
class LevelSelectionTest : public testing_support::EngineTest {
protected:
    LevelSelectionTest() {
        auto& ops = engine().operations();
        rewards::registerOperations(ops);
        menus::bindLevelSelectionOperations(ops);
        ops.type<AnimalSelection>("PlayerSelectionManager")
            .op("SetLevelValue", &AnimalSelection::SetLevelValue)
            .op("RedirectToDogSelection", &AnimalSelection::RedirectToDogSelection);
        engine().service<platform::GameAnalytics>().initialize();
        engine().createObject("firebasecall").addComponent<rewards::firebasecall>();
        ads = &engine().createObject("RewardedAdsController").addComponent<rewards::RewardedAdsController>();
        selection = &engine().createObject("PlayerSelection").addComponent<AnimalSelection>();
    }

    // Grids of the three sets (normal 1-20, snow 21-40, desert 1-3), every level button with its five children
    // in the scene's locked look, and the mode panel. The screen starts on the next frame.
    void openScreen() {
        // The desert buttons are held by the fixture and not by the screen, so a second
        // openScreen() in one test would otherwise keep pointers from the previous one.
        desert.clear();
        auto& root = engine().createObject("LevelSelection");
        // The root stays inactive while the panels, grids and buttons are filled in. It is
        // switched on only at the end, so the screen component does not start with empty fields.
        root.setActive(false);
        screen = &root.addComponent<menus::LevelSelecionHandler>();
        screen->Modes = engine().createObject("Modes");
        errorPanel = &engine().createObject("errorOnMode");
        errorPanel->setActive(false);
        screen->errorOnMode = *errorPanel;
        coins = &engine().createObject("coins").addComponent<engine::Text>();
        screen->coinsValue = *coins;
        for (const char* name : {"NormalLevels", "SnowLevels", "DesertLevels"}) {
            auto& grid = engine().createObject(name);
            // Grids begin hidden, so a grid seen active later was shown by the screen itself.
            grid.setActive(false);
            screen->Levels.emplace_back(grid);
        }
        // Levels 1 to 20 go under grid 0 and 21 to 40 under grid 1, but all share LevelContent in
        // level order: level 21 sits at index 20. button() depends on this order.
        for (int level = 1; level <= 40; ++level)
            screen->LevelContent.emplace_back(levelButton(*screen->Levels[level <= 20 ? 0 : 1], std::to_string(level), level));
        // Desert levels reuse the numbers 1 to 3, so they stay out of LevelContent, where those
        // places belong to the normal set, and are reached through the desert list.
        for (int level = 1; level <= 3; ++level) desert.push_back(&levelButton(*screen->Levels[2], std::to_string(level), level));
        root.setActive(true);
        stepFrames(1);
    }

    // The name and the ID are passed separately because they serve different readers: a video
    // press takes its level from the name, while LevelLockingCheck holds the ID. Passing fewer
    // than five children builds a deliberately incomplete button.
    static GameObject& levelButton(GameObject& grid, const std::string& name, int id, int children = 5) {
        auto& e = grid.engine();
        auto& button = e.createObject(name, &grid.transform());
        // Kept inactive until the ID and the children are in place. This matters most when the
        // grid is already showing, since the button would otherwise become live half built.
        button.setActive(false);
        auto& start = button.addComponent<engine::Button>();
        start.interactable = false;
        start.setEnabled(false);
        button.addComponent<menus::LevelLockingCheck>().ID = id;
        const char* parts[] = {"Passed", "Current", "Frame", "Unlock", "Play"};
        // Passed, Frame and Play are on at first. With the start button disabled, look() reads
        // this untouched state as '.', so that result alone does not show that the locking check
        // ran.
        const bool shown[] = {true, false, true, false, true};
        for (int i = 0; i < children; ++i) {
            auto& child = e.createObject(parts[i], &button.transform());
            // Only the children at 3 and 4 can be clicked, so pressVideo must be given one of
            // these; the others have no Button to return.
            if (i >= 3) child.addComponent<engine::Button>();
            child.setActive(shown[i]);
        }
        button.setActive(true);
        return button;
    }

    // Children are found by position, so the creation order in levelButton is part of the
    // contract.
    static GameObject& child(GameObject& button, int i) { return button.transform().child(static_cast<std::size_t>(i)).gameObject(); }
    // Takes a level from 1 to 40 as numbered across the normal and snow grids: the first snow
    // level is 21, not 1.
    GameObject& button(int level) { return *screen->LevelContent[static_cast<std::size_t>(level - 1)]; }

    // '+' passed, 'C' current, 'U' offers the unlock video, '.' offers the play-once video, '?' anything else.
    static char look(GameObject& b) {
        auto* start = b.getComponent<engine::Button>();
        // Being open takes both flags, since levelButton switches both off. A button with just one
        // of them on counts as closed.
        const bool open = start->enabled() && start->interactable;
        // Reads each child's own flag, not its visibility in the hierarchy, so the looks can be
        // read while the grid is hidden. Child 2, the frame, is not part of any look.
        auto on = [&](int i) { return child(b, i).activeSelf(); };
        if (open && on(0) && !on(1) && !on(4)) return '+';
        if (open && !on(0) && on(1) && !on(4)) return 'C';
        if (!open && on(3) && !on(4)) return 'U';
        if (!open && !on(3) && on(4)) return '.';
        return '?';
    }
    // Both ends are included: looks(38, 40) gives three characters, one for each of the last three
    // snow levels.
    std::string looks(int first, int last) {
        std::string out;
        for (int level = first; level <= last; ++level) out += look(button(level));
        return out;
    }
    std::string desertLooks() {
        std::string out;
        for (auto* b : desert) out += look(*b);
        return out;
    }

    // The player presses a video button: the click selects it, as the event system does.
    void pressVideo(GameObject& levelButton, int childIndex) { ASSERT_TRUE(child(levelButton, childIndex).getComponent<engine::Button>()->click()); }

    std::vector<std::string> firebaseEvents() { return engine().service<platform::FirebaseAnalytics>().eventNames(); }
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        // Warnings reach the recorder as "error" events and differ from other errors only by the
        // severity field, hence the filter.
        for (const auto& e : engine().service<platform::AnalyticsRecorder>().of("gameanalytics", "error"))
            if (e.fields["severity"] == "Warning") out.push_back(e.name);
        return out;
    }
    // Searches all lines the log holds, so a match proves that the message was written but not at
    // which step.
    bool logged(const std::string& part) const {
        for (const auto& l : engine_->log().lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
    bool onlyGridShown(int mode) const {
        for (std::size_t i = 0; i < screen->Levels.size(); ++i)
            if (screen->Levels[i]->activeSelf() != (static_cast<int>(i) == mode)) return false;
        return true;
    }

    // Set only in the constructor; the tests that read it do not call restart().
    rewards::RewardedAdsController* ads = nullptr;
    AnimalSelection* selection = nullptr;
    menus::LevelSelecionHandler* screen = nullptr;
    GameObject* errorPanel = nullptr;
    engine::Text* coins = nullptr;
    std::vector<GameObject*> desert;
};

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// The stored number is the current level within its set, not the count of passed ones. With 5
// stored, levels 1 to 4 are passed, 5 is current, 6 offers the unlock video and the other 14 offer
// play-once. With 20 there is no next level to unlock, and 21 means all are passed. Snow counts
// from its own first level, so 3 makes level 23 current. INT_MAX must also read as all passed,
// which rules out arithmetic that would overflow.
TEST_F(LevelSelectionTest, ButtonLooksFollowTheSetAndItsStoredProgress) {
    struct Case {
        const char* what;
        int mode;
        const char* key; // nullptr: a fresh profile
        int stored;
        std::string expected; // levels of the set's grid in order
    };
    const Case cases[] = {
        {"fresh profile", 0, nullptr, 0, "CU" + repeat('.', 18)},
        {"level 4 passed", 0, "UNLOCKLEVEL", 5, "++++CU" + repeat('.', 14)},
        {"last normal level current", 0, "UNLOCKLEVEL", 20, repeat('+', 19) + "C"},
        {"every normal level passed", 0, "UNLOCKLEVEL", 21, repeat('+', 20)},
        {"beyond the last level", 0, "UNLOCKLEVEL", 99, repeat('+', 20)},
        {"zero held at the first level", 0, "UNLOCKLEVEL", 0, "CU" + repeat('.', 18)},
        {"negative held at the first level", 0, "UNLOCKLEVEL", -7, "CU" + repeat('.', 18)},
        {"snow fresh", 1, nullptr, 0, "CU" + repeat('.', 18)},
        {"snow third level", 1, "UNLOCKLEVELSNOW", 3, "++CU" + repeat('.', 16)},
        {"snow at the int limit", 1, "UNLOCKLEVELSNOW", INT_MAX, repeat('+', 20)},
        {"desert fresh", 2, nullptr, 0, "CU."},
        {"desert second level", 2, "UNLOCKLEVELDESERT", 2, "+CU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto& ops = engine().operations();
        rewards::registerOperations(ops);
        menus::bindLevelSelectionOperations(ops);
        // Written directly to the preferences and before the screen opens, so zero, negative and
        // oversized values are present when the buttons work out their looks. A null key leaves
        // the entry absent, which is a different case from a stored 0.
        if (c.key) engine().prefs().setInt(c.key, c.stored);
        openScreen();
        screen->ChallangeMode(c.mode);
        EXPECT_EQ(PrefsManager::GetGameMode(), "challange");
        EXPECT_EQ(PrefsManager::GetLevelMode(), c.mode);
        EXPECT_FALSE(screen->Modes->activeSelf());
        EXPECT_TRUE(onlyGridShown(c.mode));
        const std::string shown = c.mode == 0 ? looks(1, 20) : c.mode == 1 ? looks(21, 40) : desertLooks();
        EXPECT_EQ(shown, c.expected);
    }
    EXPECT_TRUE(warnings().empty());
}

TEST_F(LevelSelectionTest, LooksAreRecomputedEachTimeAGridIsShownAndOddValuesAreLogged) {
    for (int level : {99, 0}) {
        restart();
        rewards::registerOperations(engine().operations());
        menus::bindLevelSelectionOperations(engine().operations());
        engine().prefs().setInt("UNLOCKLEVEL", 99);
        engine().prefs().setInt("LEVEL", level);
        openScreen();
        EXPECT_TRUE(logged("stored LEVEL " + std::to_string(level) + " names no level"));
    }
    // Uses the screen from the last pass of the loop, where UNLOCKLEVEL is still 99.
    screen->ModeSelected(0);
    EXPECT_TRUE(logged("UNLOCKLEVEL 99 is beyond the last level"));

    PrefsManager::SetLevelLocking(3);
    // Going through the snow grid hides the normal one, so the next call really shows it again and
    // its buttons recompute from the lowered progress.
    screen->ModeSelected(1);
    screen->ModeSelected(0);
    EXPECT_EQ(looks(1, 4), "++CU") << "a level that was shown passed can show current again after a profile change";
    EXPECT_TRUE(onlyGridShown(0));

    // A grid the scene does not have, or a set the game does not know, chooses nothing and keeps the panel.
    screen->Modes->setActive(true);
    // With three grids, 5 is past the end and -1 before the start. The mode must stay 0, as left
    // by the last accepted choice.
    screen->ModeSelected(5);
    screen->ModeSelected(-1);
    EXPECT_EQ(PrefsManager::GetLevelMode(), 0);
    EXPECT_TRUE(screen->Modes->activeSelf());
    EXPECT_TRUE(onlyGridShown(0));

    PrefsManager::SetCoinsValue(1234);
    // The coin text is checked only after a frame has passed, not right after the value is stored.
    stepFrames(1);
    EXPECT_EQ(coins->text, "1234");
}

// Progress of 4 means level four is current but not yet passed, so the gate stays shut; 5 is the
// first value that opens it. The last case has progress of only 2 and opens through the stored
// free-mode status alone.
TEST_F(LevelSelectionTest, FreeModeOpensAfterLevelFourOrAVideo) {
    struct Case {
        int unlocked;
        int freeModeUnlock;
        bool opens;
    };
    for (const Case c : {Case{1, 0, false}, Case{4, 0, false}, Case{5, 0, true}, Case{2, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.unlocked) + " " + std::to_string(c.freeModeUnlock));
        restart();
        auto& ops = engine().operations();
        rewards::registerOperations(ops);
        menus::bindLevelSelectionOperations(ops);
        ops.type<AnimalSelection>("PlayerSelectionManager").op("RedirectToDogSelection", &AnimalSelection::RedirectToDogSelection);
        selection = &engine().createObject("PlayerSelection").addComponent<AnimalSelection>();
        PrefsManager::SetLevelLocking(c.unlocked);
        PrefsManager::SetFreeModeStatus(c.freeModeUnlock);
        // Starting from the other mode makes a refused press visible: the mode must still be
        // "challange" afterwards.
        PrefsManager::SetGameMode("challange");
        openScreen();
        screen->FreeMode();
        EXPECT_EQ(errorPanel->activeSelf(), !c.opens);
        EXPECT_EQ(screen->Modes->activeSelf(), !c.opens);
        EXPECT_EQ(PrefsManager::GetGameMode(), c.opens ? "free" : "challange");
        EXPECT_EQ(selection->redirects, c.opens ? 1 : 0);
        // Opening by progress also stores the status: the case with 5 and 0 ends at 1, while
        // refused presses leave it as it was.
        EXPECT_EQ(PrefsManager::GetFreeModeStatus(), c.opens ? 1 : c.freeModeUnlock);
    }
}

TEST_F(LevelSelectionTest, FreeModeVideoOpensTheGateForTheNextPress) {
    openScreen();
    screen->FreeMode();
    ASSERT_TRUE(errorPanel->activeSelf());
    screen->offError();
    EXPECT_FALSE(errorPanel->activeSelf());

    // Pressed again so that the error panel is open when the reward arrives; its closing can then
    // be credited to the grant.
    screen->FreeMode();
    // The ad type selects what RewardedAdWatched grants. It is set directly here because this test
    // presses no video button.
    rewards::Data_GF::AdType() = rewards::codes::kFreeMode;
    rewards::Data_GF::RewardedAdWatched();
    EXPECT_EQ(PrefsManager::GetFreeModeStatus(), 1);
    EXPECT_FALSE(errorPanel->activeSelf());
    EXPECT_EQ(selection->redirects, 0) << "the player presses free mode again";
    screen->FreeMode();
    EXPECT_EQ(selection->redirects, 1);
    EXPECT_EQ(PrefsManager::GetGameMode(), "free");
}

TEST_F(LevelSelectionTest, UnlockVideoOpensTheNextLevelForGood) {
    openScreen();
    screen->ModeSelected(0);
    pressVideo(button(2), menus::kUnlockVideoButton);
    EXPECT_EQ(rewards::Data_GF::AdType(), rewards::codes::kUnlockLevel);
    EXPECT_EQ(ads->requestCount(), 1);
    // The press takes the level from the button's name, and the later grant uses that remembered
    // level. Progress must not move in between.
    EXPECT_EQ(screen->str, "2");
    EXPECT_EQ(screen->CurrentLevel, 2);
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 1) << "nothing before the reward";

    rewards::Data_GF::RewardedAdWatched();
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 2);
    EXPECT_EQ(looks(1, 4), "+CU.");
    EXPECT_THAT(firebaseEvents(), testing::Contains("Rewarded_Level_Unlocked"));

    // The last level of the snow grid unlocks like any other.
    PrefsManager::SetSnowLevelLocking(19);
    screen->ModeSelected(1);
    // Snow progress 19 makes level 39 current, so level 40 is the one offering the unlock.
    // Granting it stores 20, which is 40 less the 20 normal levels, and leaves the normal progress
    // at 2.
    ASSERT_EQ(looks(38, 40), "+CU");
    pressVideo(button(40), menus::kUnlockVideoButton);
    rewards::Data_GF::RewardedAdWatched();
    EXPECT_EQ(PrefsManager::GetSnowLevelLocking(), 20);
    EXPECT_EQ(looks(38, 40), "++C");
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 2);

    // The desert grid advances its own progress and shows it at once.
    screen->ModeSelected(2);
    ASSERT_EQ(desertLooks(), "CU.");
    screen->CurrentLevel = 2; // the desert buttons are wired to the screen by the scene
    // No video is pressed for this grant, so it runs on the unlock ad type left by the snow press
    // and on the level set just above.
    rewards::Data_GF::RewardedAdWatched();
    EXPECT_EQ(PrefsManager::GetDesertLevelLocking(), 2);
    EXPECT_EQ(desertLooks(), "+CU");
    EXPECT_TRUE(warnings().empty());
}

TEST_F(LevelSelectionTest, PlayOnceVideoPlaysALockedLevelWithoutUnlockingIt) {
    PrefsManager::SetLevelLocking(3);
    openScreen();
    screen->ModeSelected(0);
    pressVideo(button(15), menus::kPlayVideoButton);
    EXPECT_EQ(rewards::Data_GF::AdType(), rewards::codes::kPlayLevel);
    EXPECT_EQ(screen->CurrentLevel, 15);
    EXPECT_THAT(firebaseEvents(), testing::Contains("Rewarded_Level_Try"));
    EXPECT_TRUE(selection->levels.empty());

    rewards::Data_GF::RewardedAdWatched();
    // Exactly one entry: the level is handed to animal selection once, and only after the reward.
    // Progress stays at 3, so the button still offers the video.
    EXPECT_THAT(selection->levels, testing::ElementsAre(15));
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 15);
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 3);
    EXPECT_EQ(look(button(15)), '.');
}

TEST_F(LevelSelectionTest, BadButtonsAndGrantsOutsideTheGridChangeNothing) {
    openScreen();
    screen->ModeSelected(0);

    // Before any press the grant has no level: it is logged and opens nothing.
    rewards::Data_GF::AdType() = rewards::codes::kUnlockLevel;
    rewards::Data_GF::RewardedAdWatched();
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 1);
    EXPECT_TRUE(logged("unlock not granted"));

    // A video button on a button that is not named by a number: the video is asked for, the warning sent, and
    // the level of the previous press stays.
    pressVideo(button(5), menus::kPlayVideoButton);
    auto& odd = levelButton(*screen->Levels[0], "Bonus", 99);
    auto* video = child(odd, menus::kUnlockVideoButton).getComponent<engine::Button>();
    // This button is not in LevelContent, so its listener is attached by hand, and its unlock
    // child, off by default, has to be switched on for the click.
    video->addListener(*screen, "WatchVideoToUnlock");
    child(odd, menus::kUnlockVideoButton).setActive(true);
    // The press on level 5 has already requested a video, so the check compares against this count
    // instead of a fixed number.
    const int requests = ads->requestCount();
    ASSERT_TRUE(video->click());
    EXPECT_EQ(ads->requestCount(), requests + 1);
    EXPECT_EQ(screen->CurrentLevel, 5);
    ASSERT_EQ(warnings().size(), 1u) << testing::PrintToString(warnings());
    EXPECT_THAT(warnings()[0], testing::StartsWith("LevelSelectionHandler_WatchVideoToUnlock_"));
    EXPECT_THAT(warnings()[0], testing::HasSubstr("Bonus"));

    // Grants for a level beyond the grid stop without a change.
    screen->CurrentLevel = 41;
    rewards::Data_GF::AdType() = rewards::codes::kPlayLevel;
    rewards::Data_GF::RewardedAdWatched();
    rewards::Data_GF::AdType() = rewards::codes::kUnlockLevel;
    rewards::Data_GF::RewardedAdWatched();
    EXPECT_TRUE(selection->levels.empty());
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 1);
    EXPECT_EQ(looks(1, 3), "CU.");

    // A level button short of children keeps the rest of the grid working and reports itself.
    auto& broken = levelButton(*screen->Levels[0], "7", 2, 2);
    (void)broken;
    screen->ModeSelected(0);
    EXPECT_EQ(looks(1, 3), "CU.");
    EXPECT_THAT(warnings().back(), testing::StartsWith("LevelLockingCheck_OnEnable_"));
}

TEST_F(LevelSelectionTest, LevelSelectionManagerStoresTheLevelAndLoadsGamePlay) {
    engine().scenes().addToBuild("Splash", [](engine::Scene&) {});
    engine().scenes().addToBuild("MenuScene", [](engine::Scene& s) {
        s.createObject("manager").addComponent<menus::LevelSelectionManager>();
    });
    engine().scenes().addToBuild("GamePlay", [](engine::Scene& s) { s.createObject("level"); });
    // Index 1 is MenuScene, the second scene added to the build, so the order of the addToBuild
    // calls matters.
    engine().scenes().loadScene(1);
    stepFrames(1);
    auto* manager = engine().findObjectOfType<menus::LevelSelectionManager>();
    ASSERT_NE(manager, nullptr);
    manager->SetLevelValue(12);
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 12);
    // An unknown level is stored all the same and only logged, unlike a video grant outside the
    // grid, which changes nothing.
    manager->SetLevelValue(99);
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 99);
    EXPECT_TRUE(logged("level 99 is not a level of the game"));
    manager->LoadGamePlay();
    stepFrames(1);
    EXPECT_EQ(engine().scenes().activeScene().name(), "GamePlay");
}

} // namespace
