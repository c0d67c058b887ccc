// The ironSource manager and the app-open ads with both networks' callbacks arriving while frames run (out
// of lockstep): under ThreadSanitizer, a handler that touched game state from a network's thread would show
// here as a race, and a lost or doubled hand-off as a wrong count of grants.
#include "../is_fixture.h"

#include "ads/ads_manager_is.h"
#include "ads/app_open_ad_manager.h"

#include <gtest/gtest.h>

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
    void settle() {
        stepSeconds(0.5);
        ironSource().worker().waitIdle();
        admob().worker().waitIdle();
        stepFrames(2);
    }

    ads_test::UnitBehaviour quick;
};

TEST_F(IronSourceHandoffTest, EveryRewardedPathGrantsOnceWhileCallbacksArriveDuringFrames) {
    Units u;
    u.inter = u.rewarded = u.rewardedInter = 2;
    placeManager(u);
    auto& manager = place<ads::AdsManager_IS>("AdsManager_IS");
    stepSeconds(1.5);
    int requests = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        if (frame % 400 == 0) setIronSource(frame % 800 == 0); // ironSource fills, then not, and the chain falls back
        if (frame % 9 == 0 && !anyOnScreen() && manager.isShowAd) {
            manager.ShowRewardedAd();
            ++requests;
        }
        engine().frame(1.0 / 60.0);
    }
    settle();
    const int shown = ironSource().shows(is::AdFormat::Rewarded) + ironSource().shows(is::AdFormat::Interstitial) +
                      admob().shows(am::AdFormat::Rewarded) + admob().shows(am::AdFormat::RewardedInterstitial) +
                      admob().shows(am::AdFormat::Interstitial);
    EXPECT_GT(ironSource().shows(is::AdFormat::Rewarded), 20);
    EXPECT_GT(admob().shows(am::AdFormat::Rewarded), 20) << "the fall-back served too";
    EXPECT_GT(shown, requests / 2);
    EXPECT_EQ(grants(), shown) << "each shown video granted exactly once";
}

TEST_F(IronSourceHandoffTest, AppOpenAdsFollowTheForegroundWhileFramesRun) {
    place<ads::AppOpenAdLauncher>("AppOpenAdLauncher");
    auto& app = engine().service<engine::Application>();
    for (int frame = 0; frame < 1200; ++frame) {
        if (frame % 40 == 20) app.pause(true);
        if (frame % 40 == 25) app.pause(false);
        engine().frame(1.0 / 60.0);
    }
    settle();
    auto& aoa = ads::AppOpenAdManager::Instance();
    EXPECT_GT(admob().shows(am::AdFormat::AppOpen), 10);
    EXPECT_FALSE(aoa.isShowingAd);
    EXPECT_TRUE(aoa.isFirstShow());
}

} // namespace
