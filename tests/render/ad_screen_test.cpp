// The ads as the window shows them, gathered headless from the simulated networks: what the full-screen
// panel says as its countdown runs, that its close ends the ad on the network that shows it, and where
// banners sit.
#include "render/ad_screen.h"

#include "engine_fixture.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace admob = platform::admob;
namespace is = platform::ironsource;

// Each test runs on the fixture's engine and reads the ads back through the render queries, so no
// window is opened. The 1280 by 720 size is passed to those queries by hand, and the pixel
// expectations below are worked out from it.
class AdScreenTest : public testing_support::EngineTest {
protected:
    static constexpr int kWidth = 1280, kHeight = 720;
    admob::AdMobSdk& network() { return engine().service<admob::AdMobSdk>(); }

    // Loads an ad of the given format, shows it and steps one frame so that it is up on return.
    // The result is null if the load gave no ad, which callers must check before going on.
    std::shared_ptr<admob::FullScreenAd> showAdMob(admob::AdFormat format, double seconds) {
        // With automatic ending off, the ad stays up after its countdown has run out. The case
        // that waits 3.5 s on a 3 s ad needs that to still find a panel.
        network().setAutoEnd(false);
        admob::UnitBehaviour b;
        b.showSeconds = seconds;
        network().setBehaviour(format, b);
        std::shared_ptr<admob::FullScreenAd> got;
        auto done = [&](std::shared_ptr<admob::FullScreenAd> ad, std::optional<admob::AdError>) { got = std::move(ad); };
        if (format == admob::AdFormat::Rewarded) network().loadRewarded("unit", {}, done);
        else network().loadInterstitial("unit", {}, done);
        // The load gets one simulated second to answer through done, because got is read on the
        // next line.
        stepSeconds(1.0);
        // The count lives in the fixture, not in this helper, so a reward that arrives after the
        // return is still counted.
        if (got) got->show([this](const admob::Reward&) { ++rewards; });
        stepFrames(1);
        return got;
    }
    int rewards = 0;
};

// The service lookups come after both queries, so a network that either query had started would be
// found here.
TEST_F(AdScreenTest, NothingIsShownAndNoNetworkIsStartedByLooking) {
    EXPECT_FALSE(render::shownAd(engine(), kWidth, kHeight));
    EXPECT_TRUE(render::shownBanners(engine(), kWidth, kHeight).empty());
    EXPECT_EQ(engine().findService<admob::AdMobSdk>(), nullptr);
    EXPECT_EQ(engine().findService<is::IronSourceSdk>(), nullptr);
}

TEST_F(AdScreenTest, ThePanelCountsDownAndItsCloseEndsTheAdOnItsNetwork) {
    struct Case {
        const char* name;
        admob::AdFormat format;
        double waited;
        const char* countdown;
        const char* closeLabel;
        int rewards;
    };
    // The seconds left are rounded up: 2.5 s into a 3 s ad leaves about 0.5 s, shown as 1 s, and 1
    // s into the interstitial leaves about 2 s.
    const Case cases[] = {
        {"rewarded, early", admob::AdFormat::Rewarded, 0.0, "Reward in 3 s", "Close (no reward)", 0},
        {"rewarded, late in its last second", admob::AdFormat::Rewarded, 2.5, "Reward in 1 s", "Close (no reward)", 0},
        {"rewarded, watched out", admob::AdFormat::Rewarded, 3.5, "Reward earned", "Close", 1},
        {"interstitial", admob::AdFormat::Interstitial, 1.0, "Ad ends in 2 s", "Close", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The counter belongs to the fixture and runs on across cases, so it is zeroed by hand
        // next to the restart.
        rewards = 0;
        auto ad = showAdMob(c.format, 3.0);
        ASSERT_TRUE(ad);
        stepSeconds(c.waited);
        const auto shown = render::shownAd(engine(), kWidth, kHeight);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->rewarded, c.format == admob::AdFormat::Rewarded);
        EXPECT_EQ(shown->countdown, c.countdown);
        EXPECT_EQ(shown->closeLabel, c.closeLabel);
        EXPECT_EQ(shown->panel.size(), engine::Vec2(kWidth, kHeight)) << "it covers the whole window";
        // In pixels, the button has to start right of 640, end before 1280 and lie between 0 and
        // 180 from the top.
        EXPECT_GT(shown->closeButton.min.x, kWidth / 2.0f) << "top right, clear of the countdown";
        EXPECT_LT(shown->closeButton.max.x, kWidth);
        EXPECT_GT(shown->closeButton.min.y, 0.0f);
        EXPECT_LT(shown->closeButton.max.y, kHeight / 4.0f);

        // The same shown value is used for both closes. The reward count is read after the first
        // one, so a reward wrongly paid for closing early would show up.
        EXPECT_TRUE(render::closeAd(engine(), *shown));
        stepFrames(2);
        EXPECT_FALSE(render::shownAd(engine(), kWidth, kHeight));
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_FALSE(render::closeAd(engine(), *shown)) << "a second press finds nothing to close";
    }
}

TEST_F(AdScreenTest, BannersSitWhereTheGamePlacedThem) {
    struct Case {
        admob::AdPosition position;
        admob::AdSize size;
        float left, top; // of the window's width and height
    };
    // The bottom banner is scaled by 720 / 400 = 1.8, so 320 by 50 becomes 576 by 90 pixels.
    // Centred, its left edge is at 0.275 of the width, 352 px, and its top at 0.875 of the height,
    // 630 px.
    const Case cases[] = {
        {admob::AdPosition::Bottom, admob::AdSize::banner(), 0.5f - 320.0f * 1.8f / 2 / kWidth, 1.0f - 50.0f / 400.0f},
        {admob::AdPosition::TopLeft, admob::AdSize::mediumRectangle(), 0.0f, 0.0f},
        {admob::AdPosition::Top, admob::AdSize::smartBanner(), 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(admob::toString(c.position)));
        restart();
        auto banner = network().createBanner("banner-unit", c.size, c.position);
        banner->load({});
        stepSeconds(1.0);
        banner->show();
        const auto banners = render::shownBanners(engine(), kWidth, kHeight);
        ASSERT_EQ(banners.size(), 1u);
        EXPECT_NEAR(banners[0].box.min.x, c.left * kWidth, 1.0f);
        EXPECT_NEAR(banners[0].box.min.y, c.top * kHeight, 1.0f);
        EXPECT_LE(banners[0].box.max.x, kWidth);
        EXPECT_LE(banners[0].box.max.y, kHeight);
        if (c.size.width == admob::AdSize::kFullWidth) {
            EXPECT_FLOAT_EQ(banners[0].box.size().x, kWidth);
        }
        // No frame is stepped between hiding and asking again, so the query has to follow the
        // banner's state at once.
        banner->hide();
        EXPECT_TRUE(render::shownBanners(engine(), kWidth, kHeight).empty()) << "a hidden banner is not drawn";
    }
}

} // namespace
