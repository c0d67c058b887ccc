// The start-up controllers: each hands over to the menu with its timings, marks the hand-over, and gives a
// cold-start app-open ad its chance without waiting for one that does not come.
#include "menus/splash.h"

#include "menus_fixture.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/loading/scene_loader.h"
#include "profile/prefs_manager.h"

#include <gtest/gtest.h>

namespace {

using profile::PrefsManager;

// Names the three ways to start up that buildSplash can put into a scene. InitializeWithScreen
// pairs menus::Initialize with a loading screen, as the two share the work.
enum class Controller { SplashManager, SceneSwitchGF, InitializeWithScreen };

void buildSplash(engine::Scene& scene, Controller c) {
    switch (c) {
    case Controller::SplashManager: {
        auto& o = scene.createObject("SplashManager");
        auto& label = scene.createObject("m_Text", &o.transform()).addComponent<engine::Text>();
        o.addComponent<menus::SplashManager>().m_Text = label;
        break;
    }
    case Controller::SceneSwitchGF: {
        auto& screen = scene.createObject("LoaderScreen");
        // Switched off before the loader is added, so that the loader does not start along with
        // the scene.
        screen.setActive(false);
        auto& loader = screen.addComponent<platform::loading::SceneLoader>();
        scene.createObject("SceneSwitch_GF").addComponent<menus::SceneSwitch_GF>().loader = loader;
        break;
    }
    case Controller::InitializeWithScreen:
        scene.createObject("Initialize").addComponent<menus::Initialize>();
        // The app-open flag is passed as true here, which makes this screen's pace depend on
        // whether an ad is ready.
        testing_support::MenusTest::loadingScreen(scene, true, "MenuScene");
        break;
    }
}

class SplashTest : public testing_support::MenusTest {};

TEST_F(SplashTest, EachControllerReachesTheMenuAfterItsTimeAndMarksTheHandOver) {
    struct Case {
        // The windows for SceneSwitchGF lie around 15 s without an ad and 5 s with one. For
        // InitializeWithScreen the sums are 1 + 11 + 0.5 = 12.5 s and 1 + 3 + 0.5 = 4.5 s.
        Controller controller;
        bool adReady; // an app-open ad is held when the splash looks
        double earliest, latest;
        bool startsAnalytics;
        const char* line;
    };
    const Case cases[] = {
        {Controller::SplashManager, false, 3.5, 3.7, false, nullptr},
        {Controller::SceneSwitchGF, false, 14.95, 15.2, true, "Already not load"},
        {Controller::SceneSwitchGF, true, 4.95, 5.2, true, "Already load"},
        // 1 s, then the bar at an eleventh (11 s) or a third (3 s) of its speed, then the load (0.5 s).
        {Controller::InitializeWithScreen, false, 12.4, 12.7, true, "Already not load"},
        {Controller::InitializeWithScreen, true, 4.4, 4.7, true, "Already load"},
    };
    for (const Case& c : cases) {
        // Each case needs its own engine, as the start-up marks and analytics of the last one
        // would still be set. The operations are registered again because the fixture's
        // constructor did so before this restart.
        restart();
        menus::registerOperations(engine().operations());
        platform::loading::registerOperations(engine().operations());
        testing_support::FakeAppOpenAds ads;
        // Set before the scene boots, because the splash looks for a ready ad while it runs.
        ads.held = c.adReady;
        registerAds(ads);
        bootWith([&](engine::Scene& s) { buildSplash(s, c.controller); });
        SCOPED_TRACE(testing::Message() << "controller " << static_cast<int>(c.controller) << " ad " << c.adReady);

        // The clock starts after bootWith has already stepped one frame, so the lower bounds sit a
        // little under the nominal times.
        const double arrived = secondsUntilScene("MenuScene");
        EXPECT_GE(arrived, c.earliest);
        EXPECT_LE(arrived, c.latest);
        EXPECT_EQ(PrefsManager::GetComeFromSplash(), 1);
        EXPECT_EQ(engine().service<platform::GameAnalytics>().isInitialized(), c.startsAnalytics);
        if (c.line) {
            EXPECT_TRUE(engine().log().contains(c.line, engine::LogLevel::Debug));
        }
        if (c.startsAnalytics) {
            EXPECT_EQ(app().sleepTimeout(), engine::Application::kNeverSleep);
        }
        // A ready ad is left to its manager; the automatic show is only given up for one that was not there.
        EXPECT_EQ(ads.firstShow, !c.adReady && c.controller != Controller::SplashManager);
        // Only a pointer to `ads` was registered and `ads` ends with this pass of the loop, so it
        // has to be withdrawn first.
        menus::registerAppOpenAdManager(nullptr);
    }
}

// No manager is registered, which must count as "no ad ready": the same 12.5 s path as above, with
// no call on a missing manager.
TEST_F(SplashTest, WithoutAnAppOpenManagerTheSplashTakesTheNotReadyPathAndStillLoadsTheMenu) {
    bootWith([](engine::Scene& s) { buildSplash(s, Controller::InitializeWithScreen); });
    const double arrived = secondsUntilScene("MenuScene");
    EXPECT_GE(arrived, 12.4);
    EXPECT_LE(arrived, 12.7);
    EXPECT_TRUE(engine().log().contains("Already not load", engine::LogLevel::Debug));
    EXPECT_EQ(app().targetFrameRate(), menus::Initialize::kFrameRate);
    // Analytics started on the splash: no event of the menus goes out before it.
    EXPECT_FALSE(engine().log().contains("before initialize", engine::LogLevel::Warning));
}

TEST_F(SplashTest, AnAdThatLoadsBeforeTheBarPassesThirtyPercentIsShownOneThatLoadsLaterIsNot) {
    // The bar passes 30 % at 1 + 0.3 * 11 = 4.3 s.
    struct Case {
        double loadsAt;
        int shown;
    };
    // 4.1 s and 4.6 s lie on either side of the 4.3 s mark. Past it the splash has set the
    // first-show flag, so adLoaded only keeps the ad and `shown` stays 0.
    for (const Case c : {Case{2.0, 1}, Case{4.1, 1}, Case{4.6, 0}, Case{9.0, 0}}) {
        restart();
        menus::registerOperations(engine().operations());
        platform::loading::registerOperations(engine().operations());
        testing_support::FakeAppOpenAds ads;
        registerAds(ads);
        bootWith([](engine::Scene& s) { buildSplash(s, Controller::InitializeWithScreen); });
        stepSeconds(c.loadsAt);
        ads.adLoaded();
        EXPECT_EQ(ads.shown, c.shown) << "ad loaded at " << c.loadsAt;
        // secondsUntilScene gives -1 when the scene never comes, so a positive time means that the
        // menu was reached, whether or not an ad was shown.
        EXPECT_GT(secondsUntilScene("MenuScene"), 0.0) << "the menu loads regardless";
        menus::registerAppOpenAdManager(nullptr);
    }
}

TEST_F(SplashTest, SceneSwitchGFGivesUpTheAdAfterThirteenSecondsAndFastloadCutsTheWait) {
    testing_support::FakeAppOpenAds ads;
    registerAds(ads);
    bootWith([](engine::Scene& s) { buildSplash(s, Controller::SceneSwitchGF); });
    // The wait for the ad begins after the first second, so it is given up at 1 + 13 = 14 s. The
    // checks at 13.9 s and 14.1 s enclose that moment.
    stepSeconds(13.9);
    EXPECT_FALSE(ads.firstShow);
    stepSeconds(0.2);
    EXPECT_TRUE(ads.firstShow);
    menus::registerAppOpenAdManager(nullptr);

    // The second half runs on a new engine with no ad manager, so the splash is on its long wait
    // when Fastload shortens it.
    restart();
    menus::registerOperations(engine().operations());
    platform::loading::registerOperations(engine().operations());
    bootWith([](engine::Scene& s) { buildSplash(s, Controller::SceneSwitchGF); });
    stepSeconds(1.1);
    engine().operations().call(engine(), "SceneSwitch_GF.Fastload", {});
    // The load started at 1 s; its minimum is now 2 s.
    const double arrived = secondsUntilScene("MenuScene");
    // The load now ends at 1 + 2 = 3 s. With 1.1 s already gone, about 1.9 s are left.
    EXPECT_GE(arrived, 1.8);
    EXPECT_LE(arrived, 2.1);
}

TEST_F(SplashTest, SplashManagerShowsTheLoadRoundedAndDeletePrefsWipesTheStoreFirst) {
    engine().prefs().setInt("coins", 500);
    menus::SplashManager* manager = nullptr;
    bootWith([&](engine::Scene& s) {
        auto& o = s.createObject("SplashManager");
        // The object stays off until deletePrefs is set. The manager acts on that flag when it
        // starts, so setting it on a running one would come too late.
        o.setActive(false);
        auto& label = s.createObject("m_Text", &o.transform()).addComponent<engine::Text>();
        manager = &o.addComponent<menus::SplashManager>();
        manager->m_Text = label;
        manager->deletePrefs = true;
        o.setActive(true);
    });
    stepFrames(1); // it starts
    EXPECT_FALSE(engine().prefs().hasKey("coins"));
    engine::Ref<engine::Text> label = manager->m_Text;
    // Just short of the 3.5 s at which this controller reaches the menu, so the label still exists
    // and shows a percentage.
    stepSeconds(3.3);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text.rfind("Loading ", 0), 0u) << label->text;
    EXPECT_EQ(label->text.back(), '%');
    // Pressed again while loading: one load only, which arrives.
    engine().operations().call(engine(), "SplashManager.LoadButton", {});
    // The limit of 2 s is far above the remaining time, so only a load that was lost or begun
    // afresh would exceed it.
    EXPECT_GT(secondsUntilScene("MenuScene", 2.0), 0.0);
    EXPECT_TRUE(engine().log().contains("Pro :", engine::LogLevel::Debug));
    // The mark is still there although the store was wiped, which holds only because the wipe
    // comes before the hand-over is recorded.
    EXPECT_EQ(PrefsManager::GetComeFromSplash(), 1);
}

} // namespace
