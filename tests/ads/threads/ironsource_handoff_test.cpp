// The ironSource manager and the app-open ads with both networks' callbacks arriving while frames run (out
// of lockstep): under ThreadSanitizer, a handler that touched game state from a network's thread would show
// here as a race, and a lost or doubled hand-off as a wrong count of grants.
#include "../is_fixture.h"

#include "ads/ads_manager_is.h"
#include "ads/app_open_ad_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using ads_test::Units;
namespace is = platform::ironsource;
namespace am = platform::admob;

class IronSourceHandoffTest : public ads_test::IsAdsTest {
protected:
    IronSourceHandoffTest() {
        ironSource().worker().setLockstep(false);
        admob().worker().setLockstep(false);
        quick.latency = 0.02;
        quick.showSeconds = 0.05;
        for (auto f : {am::AdFormat::Banner, am::AdFormat::Interstitial, am::AdFormat::Rewarded,
                       am::AdFormat::RewardedInterstitial, am::AdFormat::AppOpen})
            admob().setBehaviour(f, quick);
        is::NetworkSettings s;
        s.initSeconds = 0.02;
        s.rewardedAutoRetrySeconds = 0.3;
        ironSource().setSettings(s);
        setIronSource(true);
    }
    void setIronSource(bool fill) {
        auto b = quick;
        b.fill = fill;
        ironSource().setBehaviour(is::AdFormat::Interstitial, b);
        ironSource().setBehaviour(is::AdFormat::Rewarded, b);
    }
    bool anyOnScreen() { return !ironSource().onScreen().empty() || !admob().onScreen().empty(); }
    // Frames until no ad is on screen and neither network owes an answer, so every show has had its end.
    void settle() {
        stepSeconds(0.5);
        for (int frame = 0; frame < 600; ++frame) {
            ironSource().worker().waitIdle();
            admob().worker().waitIdle();
            if (!anyOnScreen() && ironSource().worker().pending() == 0 && admob().worker().pending() == 0) break;
            stepFrames(1);
        }
        stepFrames(2);
    }

    ads_test::UnitBehaviour quick;
};

TEST_F(IronSourceHandoffTest, EveryRewardedPathGrantsOnceWhileCallbacksArriveDuringFrames) {
    Units u;
    u.inter = u.rewarded = u.rewardedInter = 2;
    placeManager(u);
    auto& manager = placeIronSource();
    stepSeconds(1.5);
    int requests = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        if (frame % 400 == 0) setIronSource(frame % 800 == 0); // ironSource fills, then not, and the chain falls back
        if (frame % 9 == 0 && !anyOnScreen() && manager.isShowAd) {
            manager.ShowRewardedAd();
            ++requests;
        }
        engine().frame(1.0 / 60.0);
        // The networks answer on the wall clock: frames that ran far ahead of it would leave each phase
        // before a single answer came.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    settle();
    const int shown = ironSource().shows(is::AdFormat::Rewarded) + ironSource().shows(is::AdFormat::Interstitial) +
                      admob().shows(am::AdFormat::Rewarded) + admob().shows(am::AdFormat::RewardedInterstitial) +
                      admob().shows(am::AdFormat::Interstitial);
    // How many fit depends on how fast the frames run against the network's real-time answers (a loaded
    // machine runs fewer): a few of each path is what shows both were exercised.
    EXPECT_GE(ironSource().shows(is::AdFormat::Rewarded), 3);
    EXPECT_GE(admob().shows(am::AdFormat::Rewarded), 3) << "the fall-back served too";
    EXPECT_GT(shown, requests / 2);
    EXPECT_EQ(grants(), shown) << "each shown video granted exactly once";
}

TEST_F(IronSourceHandoffTest, AppOpenAdsFollowTheForegroundWhileFramesRun) {
    placeLauncher();
    auto& app = engine().service<engine::Application>();
    for (int frame = 0; frame < 1200; ++frame) {
        if (frame % 40 == 20) app.pause(true);
        if (frame % 40 == 25) app.pause(false);
        engine().frame(1.0 / 60.0);
        // Paced so that each foreground stretch outlasts a load and a show on the networks' wall clock, however
        // fast the machine runs frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    settle();
    auto& aoa = ads::AppOpenAdManager::Instance();
    // An ad the last foreground return started may still be running its course on a loaded machine.
    for (int frame = 0; frame < 600 && aoa.isShowingAd; ++frame) {
        admob().worker().waitIdle();
        stepFrames(1);
    }
    EXPECT_GE(admob().shows(am::AdFormat::AppOpen), 3);
    EXPECT_FALSE(aoa.isShowingAd);
    EXPECT_TRUE(aoa.isFirstShow());
}

} // namespace
