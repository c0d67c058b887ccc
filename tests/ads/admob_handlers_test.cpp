// The AdMob handlers: what each way of ending an ad grants, the reloads, paid reports, and callbacks that
// find their handler gone.
#include "ads_fixture.h"

#include "platform/analytics_sdk/adjust.h"

#include <gmock/gmock.h>

namespace {

using namespace ads_test;
using platform::admob::Outcome;

// The tests script how an ad ends through the network's per-format behaviour, let game time pass
// in steps so that loads, endings and callbacks arrive, and then read the results from outside:
// coins for grants, the load list for reloads, the event names for reports. A grant is 500 coins,
// so grants are counted by dividing the balance.
class HandlersTest : public AdsTest {
protected:
    // Two seconds are enough for the units to ask for their ads and be answered; at 0.9 s none has
    // been. The reference belongs to the current run of the game, so each restartGame needs a new
    // call.
    ads::AdsMediatorManagerZR& ready() {
        auto& m = placeManager();
        stepSeconds(2.0);
        return m;
    }
    // Applies to the whole format, and leaves everything but the outcome at its default. The
    // looped tests call it after ready() has loaded the ads, so they count on the outcome being
    // taken up when the ad is shown.
    void endAdsWith(AdFormat format, Outcome outcome) {
        UnitBehaviour b;
        b.outcome = outcome;
        sdk().setBehaviour(format, b);
    }
};

// How the viewer ends the ad, per path: exactly one grant or none, and the grant's event.
TEST_F(HandlersTest, EachPathGrantsExactlyOnceOrNotAtAll) {
    enum class Path { PlainInterstitial, RewardedInterstitialFallback, RewardedVideo, RewardedInterstitialAd };
    struct Case {
        const char* name;
        Path path;
        Outcome outcome;
        int grants;
        std::string event; // sent with the grant
    };
    const Case cases[] = {
        {"plain interstitial", Path::PlainInterstitial, Outcome::Complete, 0, ""},
        {"interstitial for a reward", Path::RewardedInterstitialFallback, Outcome::Complete, 1,
         "Rewarded_Interstitial0_Done"},
        {"interstitial for a reward closed early", Path::RewardedInterstitialFallback, Outcome::CloseEarly, 1,
         "Rewarded_Interstitial0_Done"},
        {"rewarded watched", Path::RewardedVideo, Outcome::Complete, 1, "_Rewarded_rewardedadearned_Rewarded0"},
        {"rewarded closed early", Path::RewardedVideo, Outcome::CloseEarly, 0, ""},
        {"rewarded failing to show", Path::RewardedVideo, Outcome::FailShow, 0, ""},
        {"rewarded interstitial watched", Path::RewardedInterstitialAd, Outcome::Complete, 1, ""},
        {"rewarded interstitial dismissed early", Path::RewardedInterstitialAd, Outcome::CloseEarly, 1, ""},
        {"rewarded interstitial failing to show", Path::RewardedInterstitialAd, Outcome::FailShow, 0, ""},
    };
    // The network may raise its events on the main thread by configuration; the grants must not change.
    for (bool mainThreadEvents : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (mainThreadEvents ? ", events on the main thread" : ""));
        restartGame();
        sdk().worker().setMainThreadEvents(mainThreadEvents);
        // Coins outlive a restart, so only the difference counts. The first pass over the table
        // grants five times, and the second therefore starts from a count of 5.
        const int before = grants();
        auto& m = ready();
        bool shown = false;
        switch (c.path) {
        case Path::PlainInterstitial:
        case Path::RewardedInterstitialFallback:
            endAdsWith(AdFormat::Interstitial, c.outcome);
            // The second argument is all that separates the two interstitial paths: with false a
            // completed ad pays nothing, with true it pays once, even when closed early.
            shown = m.showInterstitial("", c.path == Path::RewardedInterstitialFallback);
            break;
        case Path::RewardedVideo:
            endAdsWith(AdFormat::Rewarded, c.outcome);
            shown = m.playRewardedVideo("");
            break;
        case Path::RewardedInterstitialAd:
            endAdsWith(AdFormat::RewardedInterstitial, c.outcome);
            shown = m.playInterstitialRewardedVideo();
            break;
        }
        ASSERT_TRUE(shown);
        // Gives the ad time to end and its callbacks time to reach the main thread; a second grant
        // raised in that time would show in the difference too.
        stepSeconds(3.0);
        EXPECT_EQ(grants() - before, c.grants);
        if (!c.event.empty()) {
            EXPECT_TRUE(sent(c.event));
        }
        // The other paths may grant, but never under the rewarded video's event name. On the
        // rewarded path the condition is false by itself, and the row's own event check decides.
        EXPECT_FALSE(sent("_Rewarded_rewardedadearned_Rewarded0") && c.path != Path::RewardedVideo);
        EXPECT_FALSE(m.interHandlers[0]->isrewarded.get()) << "cleared with the grant";
    }
}

TEST_F(HandlersTest, ClosedAdsLoadTheirNextAndFailedShowsDoNot) {
    struct Case {
        AdFormat format;
        Outcome outcome;
        int newLoads;
    };
    const Case cases[] = {
        {AdFormat::Interstitial, Outcome::Complete, 1},   {AdFormat::Interstitial, Outcome::FailShow, 0},
        {AdFormat::Rewarded, Outcome::CloseEarly, 1},     {AdFormat::Rewarded, Outcome::FailShow, 0},
        // The rewarded interstitial loads again when the reward is earned, not when it closes.
        {AdFormat::RewardedInterstitial, Outcome::Complete, 1},
        {AdFormat::RewardedInterstitial, Outcome::CloseEarly, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::admob::toString(c.format)) + " " +
                     std::string(platform::admob::toString(c.outcome)));
        restartGame();
        auto& m = ready();
        endAdsWith(c.format, c.outcome);
        // The digit placeManager puts into each format's identifiers, so that unit 0 of the format
        // under test is the one counted.
        const char f = c.format == AdFormat::Interstitial ? '3' : c.format == AdFormat::Rewarded ? '4' : '5';
        // Taken after ready(), which leaves the start-up load out of the difference.
        const int before = loadsOf(c.format, unitId(f, 0));
        int closes = 0;
        ads::AdMob_InterstitialHandler::OnAdmobInterClosed().add([&] { ++closes; });
        if (c.format == AdFormat::Interstitial) m.showInterstitial("", false);
        else if (c.format == AdFormat::Rewarded) m.playRewardedVideo("");
        else m.playInterstitialRewardedVideo();
        stepSeconds(3.0);
        EXPECT_EQ(loadsOf(c.format, unitId(f, 0)) - before, c.newLoads);
        if (c.format == AdFormat::Interstitial) {
            // One column serves both checks: a completed interstitial closes once and loads once,
            // and one that fails to show does neither.
            EXPECT_EQ(closes, c.newLoads) << "raised after every close";
        }
    }
}

TEST_F(HandlersTest, EveryShowAttemptOnAnUnreadyRewardedHandlerStartsALoad) {
    // Set before the manager is placed, so the start-up load already comes back empty and the
    // handler has nothing to show.
    setUnit(AdFormat::Rewarded, 0, empty());
    auto& m = ready();
    auto& h = *m.rewardedHandlers[0];
    const int before = loadsOf(AdFormat::Rewarded, unitId('4', 0));
    EXPECT_FALSE(h.ShowRewardedAdmobCheck());
    EXPECT_FALSE(h.ShowRewardedAdmobCheck());
    // No time passes between the two calls, so the second starts its own load although the first
    // has not been answered.
    EXPECT_EQ(loadsOf(AdFormat::Rewarded, unitId('4', 0)) - before, 2);
}

TEST_F(HandlersTest, ARewardedInterstitialJustEndedIsNotPlayedAgainBeforeItsHandlerHearsOfIt) {
    endAdsWith(AdFormat::RewardedInterstitial, Outcome::CloseEarly);
    auto& m = ready();
    auto& h = *m.RewardedInderstitialHandlers[0];
    // Played on the handler directly, so that the answer of the second attempt is the handler's
    // own and no other path can stand in.
    ASSERT_TRUE(h.playRewardedVideo());
    while (!sdk().onScreen().empty()) stepFrames(1);
    // The close is on its way to the main thread; the handler still has its flag.
    ASSERT_TRUE(h.isLoaded);
    const int loads = loadsOf(AdFormat::RewardedInterstitial, unitId('5', 0));
    EXPECT_FALSE(h.playRewardedVideo()) << "a used ad cannot be shown: no show to report";
    // The refused attempt asks for a replacement at once; no frame has run since the count was
    // taken.
    EXPECT_EQ(loadsOf(AdFormat::RewardedInterstitial, unitId('5', 0)), loads + 1);
    // These frames bring the close to the handler. A rewarded interstitial pays even when
    // dismissed early, so one grant is due, and the refused second attempt must not add another.
    stepFrames(2);
    EXPECT_EQ(grants(), 1) << "the dismissed ad still pays once";
}

// A view replaced while its load's answer is on the way to the main thread: that answer is the old view's and
// says nothing of the new one, whose own answer counts when it comes.
TEST_F(HandlersTest, ALateBannerAnswerForAReplacedViewIsIgnored) {
    auto& h = place<ads::AdMob_BannerHandler>("Banner", [](ads::AdMob_BannerHandler& b) { b.bannerID = unitId('1', 0); });
    // Steps single frames to stop in the short gap where the view has loaded but the handler has
    // not heard of it; a longer step could pass over it. The limit of 120 frames ends the loop if
    // no answer comes, and the assertion below then fails.
    for (int f = 0; f < 120 && !(h.bannerView && h.bannerView->loaded()); ++f) stepFrames(1);
    ASSERT_TRUE(h.bannerView && h.bannerView->loaded()) << "the network has answered";
    ASSERT_FALSE(h.isLoaded) << "and the answer has not reached the handler yet";
    UnitBehaviour slow;
    // With 2 s of latency the new view cannot answer within the three frames stepped next, so an
    // answer arriving in them can only be the old view's. The later 2.1 s step takes the test past
    // the new one.
    slow.latency = 2.0;
    setUnit(AdFormat::Banner, 0, slow);
    h.RequestBanner(false);
    stepFrames(3);
    EXPECT_FALSE(h.isLoaded);
    EXPECT_FALSE(h.isBannerAvailable()) << "the new view has not loaded";
    stepSeconds(2.1);
    EXPECT_TRUE(h.isBannerAvailable());
}

TEST_F(HandlersTest, PaidImpressionsReachTheAttributionServiceInDollars) {
    UnitBehaviour b;
    // Micros are millionths of the currency unit: 1234 / 1,000,000 = 0.001234, the revenue
    // expected below. Only the banner and the interstitial are given a value and shown, hence two
    // reports.
    b.paidMicros = 1234;
    for (auto f : {AdFormat::Banner, AdFormat::Interstitial}) sdk().setBehaviour(f, b);
    auto& m = ready();
    m.showBanner();
    m.showInterstitial("", false);
    stepSeconds(2.0);
    const auto& revenues = engine().service<platform::Adjust>().adRevenues();
    ASSERT_EQ(revenues.size(), 2u);
    for (const auto& r : revenues) {
        EXPECT_DOUBLE_EQ(r.revenue, 0.001234);
        EXPECT_EQ(r.source, "admob_sdk");
    }
}

TEST_F(HandlersTest, CallbacksThatFindTheirHandlerGoneChangeNothing) {
    auto& m = placeManager();
    stepSeconds(0.9); // every unit has asked for its ad, none has answered
    for (auto* obj : {&m.interHandlers[0]->gameObject(), &m.rewardedHandlers[0]->gameObject(),
                      &m.RewardedInderstitialHandlers[0]->gameObject(), &m.bannerHandlers[0]->gameObject()})
        engine().destroy(*obj);
    // The loads were asked for before the handlers were destroyed, so their answers arrive in this
    // time and find no handler. The manager itself stays, and its requests must return false
    // instead of failing on the lost handlers.
    stepSeconds(2.0);
    EXPECT_FALSE(m.playRewardedVideo(""));
    EXPECT_FALSE(m.showInterstitial("", false));
    EXPECT_EQ(grants(), 0);
    EXPECT_FALSE(engine().log().contains("callback failed", engine::LogLevel::Error));
}

} // namespace
