/*
 * Checks how the statistics bridge talks to the native statistics library, by loading scenes or
 * calling operations by name and then reading back the calls the library recorded. The expected
 * lists depend on order: two instances are fetched, the flag is read and, if it was not stored,
 * written, and only then are scenes reported. The record starts afresh with each engine while the
 * library's store stays in the data directory, which lets the tests tell a first run from a later
 * one.
 */
#include "rewards_fixture.h"

#include "platform/analytics_sdk/statistics_library.h"
#include "rewards/pref_listner.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace rewards;
using platform::StatisticsLibrary;
using Strings = std::vector<std::string>;

namespace {

class StatisticsBridgeTest : public testing_support::RewardsTest {
protected:
    StatisticsBridgeTest() { addScenes(); }

    void addScenes() {
        // Only Splash creates the component. The other two scenes are empty, so calls recorded
        // after loading them show that the bridge outlives the scene it started in.
        engine().scenes().addToBuild("Splash", [](engine::Scene& s) {
            s.createObject("PrefListner").addComponent<UseOfPrefListner>();
        });
        engine().scenes().addToBuild("MenuScene", [](engine::Scene&) {});
        engine().scenes().addToBuild("GamePlay", [](engine::Scene&) {});
    }
    // The game run again on the same data directory.
    void nextRun() {
        // The scene list belongs to the engine, so the scenes are added after the restart, to the
        // new one.
        restartGame();
        addScenes();
    }
    bool writes(const Strings& all) {
        // The strings from calls() begin with the method name, so a prefix is enough. An empty
        // list counts as no writes.
        for (const auto& c : all)
            if (c.starts_with("putInt") || c.starts_with("apply")) return true;
        return false;
    }

    StatisticsLibrary& library() { return engine().service<StatisticsLibrary>(); }

    // "method [args]" of every library call from index `from` on.
    Strings calls(std::size_t from = 0) {
        Strings out;
        const auto all = library().recorded();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].name + " " + all[i].fields["args"].dump());
        return out;
    }
    void load(const std::string& scene) {
        // The frame stepped here also advances game time by 1/60 s, on top of what the tests step
        // themselves.
        engine().scenes().loadScene(scene);
        stepFrames(1);
    }
};

// Quotes included, because calls() prints the arguments as JSON.
const std::string kActivity = "\"android.app.Activity@1\"";

TEST_F(StatisticsBridgeTest, ReportsTheSceneHandlersAndWaitTimeThenEveryLaterLoad) {
    load("Splash");
    // Read after the load's own frame, so it can differ slightly from the moment the bridge woke;
    // the checks below allow one frame, about 0.017 s.
    const double woke = engine().time().time();
    // 1.5 s is 90 frames, so the 1 s timer fires before MenuScene loads and the 2 s and 3 s timers
    // fire between MenuScene and GamePlay. That fixes the wait time at index 7 and the timed
    // handler requests at 10 and 11; the SetHandler at 8 comes with the MenuScene load.
    stepSeconds(1.5);
    load("MenuScene");
    stepSeconds(2.0);
    load("GamePlay");

    EXPECT_EQ(calls(), (Strings{
                           "getInstance [" + kActivity + "]",
                           "getInstance [" + kActivity + "]",
                           R"(getInt ["isSavedStatistis",0])",
                           R"(putInt ["isSavedStatistis",1])",
                           "apply []",
                           "CurrentLoadedScene [" + kActivity + R"(,"Splash","-2","-2"])",
                           "SetHandler [" + kActivity + "]",
                           "updateWaitTime [2300]",
                           "SetHandler [" + kActivity + "]",
                           "CurrentLoadedScene [" + kActivity + R"(,"MenuScene","-2","-2"])",
                           "SetHandler [" + kActivity + "]",
                           "SetHandler [" + kActivity + "]",
                           "CurrentLoadedScene [" + kActivity + R"(,"GamePlay","-2","-2"])",
                       }));
    const auto recorded = library().recorded();
    // Both getInstance lines read the same in the list, so the target class is what tells them
    // apart.
    EXPECT_EQ(recorded[0].fields["target"], StatisticsLibrary::kInitializerClass);
    EXPECT_EQ(recorded[1].fields["target"], StatisticsLibrary::kPreferencesClass);
    // The timers: the wait time after 1 s, handler requests after 2 and 3 s of the bridge waking.
    const double frame = 1.0 / 60.0;
    EXPECT_NEAR(recorded[7].gameTime - woke, 1.0, frame);
    EXPECT_NEAR(recorded[10].gameTime - woke, 2.0, frame);
    EXPECT_NEAR(recorded[11].gameTime - woke, 3.0, frame);

    EXPECT_EQ(library().preference(PrefListner::kSavedKey), 1);
    EXPECT_FALSE(engine().prefs().hasKey(PrefListner::kSavedKey)) << "the library's store, not the game's";
    EXPECT_EQ(PrefListner::appId(), "1");
    EXPECT_EQ(PrefListner::mActivity(), library().currentActivity());
    EXPECT_EQ(library().waitTime(), 2300);
}

// The library's store is on disk, as a native one is: the flag is written on the first run only.
TEST_F(StatisticsBridgeTest, ALaterRunFindsTheFlagAndWritesNothing) {
    load("Splash");
    ASSERT_TRUE(writes(calls()));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        nextRun();
        load("Splash");
        const Strings all = calls();
        // Stops the test before all[2] and all[3] could index past the end.
        ASSERT_GE(all.size(), 4u);
        EXPECT_EQ(all[2], R"(getInt ["isSavedStatistis",0])");
        // The call passes 0 as its default, so a result of 1 has to come from the store on disk.
        EXPECT_EQ(library().recorded()[2].fields["result"], 1);
        // On a first run putInt stands at index 3; here the scene report follows the read
        // directly.
        EXPECT_EQ(all[3], "CurrentLoadedScene [" + kActivity + R"(,"Splash","-2","-2"])");
        EXPECT_FALSE(writes(all));
        EXPECT_EQ(library().preference(PrefListner::kSavedKey), 1);
    }
    EXPECT_FALSE(engine().prefs().hasKey(PrefListner::kSavedKey)) << "the library's store, not the game's";
}

// A store file that is not what the library wrote is kept aside and the bridge writes the flag afresh.
TEST_F(StatisticsBridgeTest, AnUnreadableStoreIsMovedAsideAndStartsEmpty) {
    const auto file = dir_.path() / std::string(StatisticsLibrary::kPreferencesFile);
    // In turn: JSON cut off before its closing brace, an array instead of an object, a string
    // where a number belongs, and a number beyond the 32-bit int maximum of 2147483647.
    for (const char* bad : {"{\"isSavedStatistis\": 1", "[1]", "{\"isSavedStatistis\": \"1\"}",
                            "{\"isSavedStatistis\": 9999999999}"}) {
        SCOPED_TRACE(bad);
        // Restarted before the file is overwritten, so the previous engine is gone by then and the
        // bad text is in place when Splash starts the bridge.
        nextRun();
        // Clears the copy left by the previous round, so that the count below can be exactly one.
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().starts_with("statistics_preferences.json.damaged"))
                std::filesystem::remove(entry.path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load.
        std::ofstream(file) << bad;
        load("Splash");
        EXPECT_TRUE(writes(calls()));
        EXPECT_TRUE(engine().log().contains("statistics_preferences.json cannot be read", engine::LogLevel::Error));
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().starts_with("statistics_preferences.json.damaged")) {
                ++aside;
                std::ifstream in(entry.path());
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bad) << "kept as it was";
            }
        EXPECT_EQ(aside, 1);
        // A second restart reads the replacement store back from disk; finding the flag there
        // means nothing is written again.
        nextRun();
        load("Splash");
        EXPECT_FALSE(writes(calls())) << "the fresh store was written";
    }
}

TEST_F(StatisticsBridgeTest, StaticCallsByNameSetTheBridgeUpOnFirstUse) {
    const auto& ops = engine().operations();
    // No scene has been loaded, so this call alone has to create the bridge. It adds no library
    // call of its own to the five of the setup, and the next operation brings the count to six.
    EXPECT_EQ(std::get<std::string>(ops.call(engine(), "PrefListner.getUnlockedLevels", {})), "-2");
    EXPECT_EQ(calls().size(), 5u) << "any first use sets up: two instances, the flag read and written";
    ops.call(engine(), "PrefListner.UpdateWaitTime", std::vector<engine::Value>{1500});
    EXPECT_EQ(calls().size(), 6u) << "set up once";
    EXPECT_EQ(calls().back(), "updateWaitTime [1500]");
    // The default passed is 0, so 1 shows that the flag written during setup is what gets read.
    EXPECT_EQ(std::get<int>(ops.call(engine(), "AppPreferences.GetInt",
                                     std::vector<engine::Value>{std::string("isSavedStatistis"), 0})),
              1);
}

} // namespace
