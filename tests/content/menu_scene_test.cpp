// The menu scene as a player meets it: from the splash to a level by clicks, the looks the profile gives,
// and the way back from a won level.
#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "content/level_data.h"

#include "engine/application.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine_fixture.h"
#include "menus/player_selection_manager.h"
#include "profile/prefs_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using profile::PrefsManager;

namespace {

// Starts the game for each test and offers helpers that reach objects by name, as the clicks do.
// The names used in the tests are those of the scene objects, so renaming an object there means
// renaming it here.
class MenuSceneTest : public testing_support::EngineTest {
protected:
    MenuSceneTest() {
        // The network state is set before boot, so that whatever reads it while the game starts
        // already finds a connection.
        engine().service<engine::Application>().setInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        content::boot(engine());
    }

    std::string scene() { return engine().scenes().activeScene().name(); }

    // Steps frame by frame until the named scene is active or the time runs out; at 60 frames a
    // second the default 20 seconds are 1200 frames. The name is checked again after the two extra
    // frames, since they could bring another change of scene.
    bool until(const std::string& name, double seconds = 20.0) {
        for (int frames = static_cast<int>(seconds * 60); frames > 0 && scene() != name; --frames) stepFrames(1);
        stepFrames(2); // the new scene's start steps
        return scene() == name;
    }

    // Hidden objects are found too, destroyed ones are skipped, and the first match wins. The
    // pointer is borrowed from the active scene, so look the object up again after a scene load.
    engine::GameObject* find(const std::string& name) {
        for (const auto& o : engine().scenes().activeScene().objects())
            if (o->name() == name && !o->destroyed()) return o.get();
        return nullptr;
    }
    // An object counts as shown when its parents are active too. A name that is not in the scene
    // gives false, the same answer as a hidden object.
    bool shown(const std::string& name) {
        auto* o = find(name);
        return o && o->activeInHierarchy();
    }

    void click(const std::string& name) {
        std::string error;
        // A failed ASSERT leaves this helper and not the test that called it, so the test goes on
        // after recording the failure, without the frame below.
        ASSERT_TRUE(engine::clickByName(engine(), name, &error)) << error;
        stepFrames(1);
    }

    // The warnings and errors logged, the ad side's among them.
    std::vector<std::string> complaints() {
        std::vector<std::string> out;
        // Relies on the log levels being ordered by severity, so that errors compare above
        // Warning.
        for (const auto& line : engine().log().lines())
            if (line.level >= engine::LogLevel::Warning) out.push_back(line.text);
        return out;
    }
};

TEST_F(MenuSceneTest, AFreshPlayerReachesLevelOneByClicksWithoutAComplaint) {
    ASSERT_TRUE(until("MenuScene"));
    EXPECT_TRUE(shown("menuCanvas"));
    EXPECT_FALSE(shown("levelSelectionCanvas"));
    EXPECT_TRUE(shown("PrivacyDialog")) << "asked until accepted";
    click("AcceptPolicy");
    EXPECT_FALSE(shown("PrivacyDialog"));
    EXPECT_EQ(PrefsManager::GetPrivacyPolicy(), 1);

    click("PlayButtonClick");
    ASSERT_TRUE(shown("ModeSelection"));
    click("ModeSelection");
    ASSERT_TRUE(shown("levelSelectionCanvas"));
    EXPECT_FALSE(shown("menuCanvas"));
    ASSERT_TRUE(shown("Modes"));
    click("ChallangeMode0");
    ASSERT_TRUE(shown("Levels0"));
    EXPECT_FALSE(shown("Levels1"));

    // Level 1 is current, 2 offers the unlock video, 3 and on the play-once video.
    auto look = [&](int level) {
        auto& t = find(std::to_string(level))->transform();
        std::string s;
        // Builds one digit for each of children 0, 1, 3 and 4, in that order, 1 when its own
        // active flag is set, then + or - for the button. "0010-" therefore means child 3 is on
        // and the button cannot be pressed.
        for (int child : {0, 1, 3, 4}) s += t.child(static_cast<std::size_t>(child)).gameObject().activeSelf() ? '1' : '0';
        return s + (find(std::to_string(level))->getComponent<engine::Button>()->isInteractable() ? "+" : "-");
    };
    EXPECT_EQ(look(1), "0100+");
    EXPECT_EQ(look(2), "0010-");
    EXPECT_EQ(look(3), "0001-");
    std::string error;
    // Calls the engine directly because the click helper asserts success, and here the click has
    // to be turned down.
    EXPECT_FALSE(engine::clickByName(engine(), "3", &error)) << "a locked level does not start";

    click("1");
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 1);
    ASSERT_TRUE(shown("dogSelectionCanvas"));
    EXPECT_TRUE(shown("Play")) << "animal 0 is always playable";
    // The expected name comes from the shipped roster, so renaming the animal in the data does not
    // break this test.
    EXPECT_EQ(find("Tiger_Name")->getComponent<engine::Text>()->text,
              content::loadGameData(content::dataDirectory()).roster[0].name);
    click("Play");
    EXPECT_TRUE(shown("LOADING"));
    ASSERT_TRUE(until("GamePlay", 10.0));
    EXPECT_EQ(PrefsManager::GetGameMode(), "challange");
    EXPECT_EQ(PrefsManager::GetLevelMode(), 0);
    EXPECT_EQ(PrefsManager::GetSelectedPlayerValue(), 0);
    // Comparing with an empty list, not just its size, makes a failure print the lines that were
    // logged.
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(MenuSceneTest, TheNextButtonOfAWonLevelOpensTheLevelScreenWithTheNextLevelCurrent) {
    ASSERT_TRUE(until("MenuScene"));
    // What a won level 1 leaves: the next level open and chosen, and the way back to level selection.
    PrefsManager::SetLevelLocking(2);
    PrefsManager::SetCurrentLevel(2);
    PrefsManager::SetComeForSelection(1);
    // The stored values were changed while a menu scene was already up, so the scene is loaded
    // again to be built from them.
    engine().scenes().loadScene(std::string(content::kMenuSceneName));
    stepFrames(2);
    EXPECT_TRUE(shown("levelSelectionCanvas"));
    EXPECT_FALSE(shown("menuCanvas"));
    // The request to open level selection is used up once it is served, so it does not carry over
    // to a later visit.
    EXPECT_EQ(PrefsManager::GetComeForSelection(), 0);
    click("ChallangeMode0");
    // Looked up after the reload, because the objects of the earlier scene are gone.
    auto& two = *find("2");
    EXPECT_TRUE(two.getComponent<engine::Button>()->isInteractable());
    EXPECT_TRUE(two.transform().child(1).gameObject().activeSelf());
    EXPECT_TRUE(find("1")->transform().child(0).gameObject().activeSelf()) << "level 1 shows as passed";
}

TEST_F(MenuSceneTest, FreeModeIsGatedUntilLevelFourIsPassedAndTheDesertStaysLocked) {
    ASSERT_TRUE(until("MenuScene"));
    click("AcceptPolicy");
    click("PlayButtonClick");
    click("FreeMode");
    EXPECT_TRUE(shown("errorOnMode"));
    click("CloseAdserrorOnMode");
    EXPECT_TRUE(shown("ModeSelection"));
    click("ModeSelection");
    click("ChallangeMode2");
    ASSERT_TRUE(shown("Levels2"));
    for (int level = 41; level <= 45; ++level) {
        EXPECT_FALSE(find(std::to_string(level))->getComponent<engine::Button>()->isInteractable()) << level;
        // Child 4 is the one that is on for level 3 of a fresh player, where the play-once video
        // is offered. Here it must carry no button at all.
        EXPECT_EQ(find(std::to_string(level))->transform().child(4).gameObject().getComponent<engine::Button>(), nullptr)
            << level << " offers no video for a level that does not exist";
    }
    click("BackToModes");
    EXPECT_FALSE(shown("Levels2"));
    // Opening level 5 is what passing level 4 leaves behind. The scene is not loaded again, so the
    // next click must see the new value by itself.
    PrefsManager::SetLevelLocking(5);
    click("FreeMode");
    ASSERT_TRUE(shown("dogSelectionCanvas"));
    EXPECT_EQ(PrefsManager::GetGameMode(), "free");
    EXPECT_EQ(PrefsManager::GetFreeModeStatus(), 1);
}

} // namespace

namespace {

// A profile edited by hand (or written by an older build) holds values no screen would write.
TEST_F(MenuSceneTest, StoredValuesOutOfRangeShowASoundScreen) {
    ASSERT_TRUE(until("MenuScene"));
    // Writes to the raw store by key, going round PrefsManager, to plant values the screens would
    // not produce.
    auto& prefs = engine().prefs();
    prefs.setInt("SELECTEDPlayer", 99);
    prefs.setInt("UnlockLastPlayer", 99);
    prefs.setInt("LEVEL", 0);
    prefs.setInt("UNLOCKLEVEL", 99);
    prefs.setInt("GetRickshwaVideoCount1", -3);
    // The menu already up was built from the old values; the reload makes it meet the planted
    // ones.
    engine().scenes().loadScene(std::string(content::kMenuSceneName));
    stepFrames(2);
    click("AcceptPolicy");
    click("PlayButtonClick");
    click("ModeSelection");
    click("ChallangeMode0");
    EXPECT_TRUE(find("20")->getComponent<engine::Button>()->isInteractable()) << "every level is open";
    click("20");
    ASSERT_TRUE(shown("dogSelectionCanvas"));
    // The stored 99 matches no animal, and the getter shows that the stored choice itself has been
    // put back to 0, not just the picture on the screen.
    EXPECT_EQ(PrefsManager::GetSelectedPlayerValue(), 0) << "the screen falls back to animal 0";
    click("nextBtn");
    EXPECT_EQ(PrefsManager::GetSelectedPlayerValue(), 1);
    const int need = content::loadGameData(content::dataDirectory()).roster[1].videos;
    // With a need of 0 the text check below would say nothing about watched videos, so the shipped
    // roster is tested for it first.
    ASSERT_GT(need, 0) << "animal 1 is unlocked by videos in the shipped roster";
    EXPECT_EQ(find("UnlockButton")->getComponentInChildren<engine::Text>(true)->text, "0 / " + std::to_string(need))
        << "a negative stored count reads as none watched";
}

} // namespace
