// The AdMob waterfall: the staggered start-up, show and play by readiness and priority, banners, the
// load-next cursors and the request logging.
#include "ads_fixture.h"

#include "ads/admob_settings.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace ads_test;
using testing::ElementsAre;
using testing::IsEmpty;

// Drives the AdMob manager against a simulated network, so that each waterfall decision can be
// read back as load requests, ads on display, logged events and grants. A test sets how the units
// answer, places a manager with a chosen number of units per list, steps game time past the
// staggered start-up, then asks for a show. Unit behaviour is set before the manager is placed,
// because start-up already sends the first requests. The words high, medium and default in the
// logged names stand for places 0, 1 and 2 of a list. The identifier test at the end needs no
// engine.
class MediatorTest : public AdsTest {};

TEST_F(MediatorTest, StartUpStaggersTheFormatsAndTheirUnitsAndLeavesExtraHandlersDisabled) {
    Units u;
    u.inter = u.banner = u.rect = u.rewarded = u.rewardedInter = 2;
    u.extraHandlers = 1;
    // Taken before the manager is placed, so the load times below are offsets from the start-up
    // and not absolute game times.
    const double t0 = engine().time().time();
    auto& m = placeManager(u);
    stepSeconds(2.0);
    // First request of each unit (its handler's start, or its short start delay), and the re-requests of
    // unit 0 after each list: [format, unit, game time from the start-up].
    struct Load {
        AdFormat format;
        std::string unit;
        double at;
    };
    // Rows are in time order because the loop pairs them with the requests by index. Within a list
    // the places are 0.3 s apart: interstitial unit 0 asks at 0.0, unit 1 at 0.3, and unit 0 again
    // at 0.6. Rewarded interstitials have no third row, as that list does not ask for unit 0
    // again.
    const Load expected[] = {
        {AdFormat::Interstitial, unitId('3', 0), 0.0},  {AdFormat::Banner, unitId('1', 0), 0.1},
        {AdFormat::Banner, unitId('2', 0), 0.2},        {AdFormat::Interstitial, unitId('3', 1), 0.3},
        {AdFormat::Rewarded, unitId('4', 0), 0.31},     {AdFormat::Banner, unitId('1', 1), 0.4},
        {AdFormat::RewardedInterstitial, unitId('5', 0), 0.41},
        {AdFormat::Banner, unitId('2', 1), 0.5},        {AdFormat::Interstitial, unitId('3', 0), 0.6},
        {AdFormat::Rewarded, unitId('4', 1), 0.61},     {AdFormat::Banner, unitId('1', 0), 0.7},
        {AdFormat::RewardedInterstitial, unitId('5', 1), 0.71},
        {AdFormat::Banner, unitId('2', 0), 0.8},        {AdFormat::Rewarded, unitId('4', 0), 1.0},
    };
    const auto loads = sdk().loads();
    // Stops the test on a count mismatch, since the loop would otherwise index past the end of the
    // expected rows.
    ASSERT_EQ(loads.size(), std::size(expected));
    for (std::size_t i = 0; i < loads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loads[i].format, expected[i].format);
        EXPECT_EQ(loads[i].adUnitId, expected[i].unit);
        // Within two frames: a handler enabled in one frame starts in the next.
        EXPECT_NEAR(loads[i].gameTime - t0, expected[i].at, 2.5 / 60.0);
    }
    const auto states = m.handlerStates();
    // Five lists, each with two units and one extra handler, give 5 x 3 = 15 states; index 2 is
    // the extra one in each list.
    ASSERT_EQ(states.size(), 15u);
    for (const auto& s : states) {
        SCOPED_TRACE(s.format + " " + std::to_string(s.index));
        EXPECT_EQ(s.enabled, s.index < 2);
        EXPECT_EQ(s.ready, s.index < 2) << "every unit of a list loads; the extra handler never does";
    }
    EXPECT_EQ(m.rewardedHandlers[1]->waitTime, ads::AdsMediatorManagerZR::kRewardedHandlerDelay);
    EXPECT_EQ(m.RectbannerHandlers[1]->m_bannerSize, ads::BannerSize::MediumRectangle);
    EXPECT_EQ(m.RectbannerHandlers[1]->adPosition, platform::admob::AdPosition::BottomLeft);
    EXPECT_EQ(m.bannerHandlers[0]->adSize, platform::admob::AdSize::smartBanner());
    // The match is exact, so 14 requests leave three lines: the repeat requests of unit 0 for the
    // simple banner, the rectangle and the rewarded list, in the order of their times 0.7, 0.8 and
    // 1.0. The interstitial repeat at 0.6 logs nothing here.
    EXPECT_THAT(impressions(), ElementsAre("RS_SimpleBannerhigh _Requested", "RectBannerhigh _Requested",
                                           "Rewarded_high _ requested"));
    EXPECT_EQ(ads::AdsMediatorManagerZR::instance().get(), &m);
}

TEST_F(MediatorTest, AnInterstitialShowTakesTheFirstReadyUnitAndNamesItsPriority) {
    struct Case {
        std::vector<bool> fills;
        int shown; // -1: none
        std::string event;
        std::string impression;
    };
    const Case cases[] = {
        {{true, true, true}, 0, "InterstitialShowhighMenu", "Interstitial_high _ showed"},
        {{false, true, true}, 1, "InterstitialShowmediumMenu", "Interstitial_medium _ showed"},
        {{false, false, true}, 2, "InterstitialShowdefaultMenu", "Interstitial_default _ showed"},
        {{false, false, false}, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Each case needs its own game: the unit behaviours, the recorded events and the manager
        // of the previous case must not leak into this one. The behaviours are therefore set again
        // after the restart.
        restartGame();
        for (int k = 0; k < 3; ++k) setUnit(AdFormat::Interstitial, k, c.fills[k] ? UnitBehaviour{} : empty());
        Units u;
        u.inter = 3;
        auto& m = placeManager(u);
        stepSeconds(2.0);
        // Counted once start-up has finished its requests, so any increase after the show would
        // come from the show itself.
        const auto before = sdk().loads().size();
        EXPECT_EQ(m.IsInterAvaliable(), c.shown >= 0);
        EXPECT_EQ(m.showInterstitial("Menu", false), c.shown >= 0);
        stepFrames(1);
        EXPECT_EQ(sdk().loads().size(), before) << "a show requests nothing";
        // Leaves before the checks that read the last impression and the first ad on screen,
        // neither of which belongs to a show in this case.
        if (c.shown < 0) {
            EXPECT_TRUE(sdk().onScreen().empty());
            EXPECT_EQ(sdk().shows(AdFormat::Interstitial), 0);
            continue;
        }
        ASSERT_EQ(sdk().onScreen().size(), 1u);
        EXPECT_EQ(sdk().onScreen()[0].adUnitId, unitId('3', c.shown));
        // The event joins the priority word to the placement passed in: unit 1 with "Menu" gives
        // InterstitialShowmediumMenu.
        EXPECT_TRUE(sent(c.event));
        EXPECT_TRUE(sent("Admob_Interstitial_Shown"));
        EXPECT_EQ(impressions().back(), c.impression);
        EXPECT_EQ(gaAdPlacements().back(), "Admob_Interstitial");
    }
}

TEST_F(MediatorTest, ARewardedPlayReRequestsEveryUnitAheadOfTheFirstReadyOne) {
    setUnit(AdFormat::Rewarded, 0, empty());
    setUnit(AdFormat::Rewarded, 1, empty());
    Units u;
    u.rewarded = 3;
    auto& m = placeManager(u);
    stepSeconds(2.0);
    // Baselines are needed because start-up asks for unit 0 more than once, so absolute counts
    // would depend on the start-up sequence.
    const int unit0 = loadsOf(AdFormat::Rewarded, unitId('4', 0));
    const int unit1 = loadsOf(AdFormat::Rewarded, unitId('4', 1));
    const int unit2 = loadsOf(AdFormat::Rewarded, unitId('4', 2));

    ASSERT_TRUE(m.playRewardedVideo("Shop"));
    // No frame is stepped between the play and these counts, so the requests for units 0 and 1 are
    // made inside the call. The walk stops at unit 2, which is ready and is shown without a new
    // request.
    EXPECT_EQ(loadsOf(AdFormat::Rewarded, unitId('4', 0)), unit0 + 1);
    EXPECT_EQ(loadsOf(AdFormat::Rewarded, unitId('4', 1)), unit1 + 1);
    EXPECT_EQ(loadsOf(AdFormat::Rewarded, unitId('4', 2)), unit2);
    EXPECT_EQ(sdk().onScreen().at(0).adUnitId, unitId('4', 2));
    EXPECT_TRUE(sent("RewardedShowndefaultShop"));
    EXPECT_TRUE(sent("Rewarded2_Shown_"));
    EXPECT_EQ(gaAdPlacements().back(), "Admob_Rewarded");
    EXPECT_EQ(impressions().back(), "Rewarded_default _ showed");

    // Changed after the show has begun: the ad on screen still runs to its end and grants, while
    // the request sent on closing gets no fill.
    setUnit(AdFormat::Rewarded, 2, empty()); // the next ad of unit 2 will not come
    stepSeconds(1.5);                        // watched to the end
    EXPECT_EQ(grants(), 1);
    EXPECT_TRUE(sent("_Rewarded_rewardedadearned_Rewarded2"));
    EXPECT_EQ(loadsOf(AdFormat::Rewarded, unitId('4', 2)), unit2 + 1) << "the closed unit loads its next ad";

    stepSeconds(1.0);
    // All three units are now empty, so the walk finds nothing to show. The grant count checked
    // two seconds later confirms that a refused play pays nothing.
    EXPECT_FALSE(m.playRewardedVideo("")) << "nothing ready";
    stepSeconds(2.0);
    EXPECT_EQ(grants(), 1);
}

TEST_F(MediatorTest, BannersShowTheFirstLoadedUnitAndAtMostOneOfEachKind) {
    // Unit 0 gets no fill, so the show has to pass over it and take unit 1.
    setUnit(AdFormat::Banner, 0, empty());
    Units u;
    u.banner = 2;
    auto& m = placeManager(u);
    stepSeconds(2.0);
    EXPECT_THAT(sdk().visibleBanners(), IsEmpty()) << "banners load hidden";

    m.showBanner();
    ASSERT_EQ(sdk().visibleBanners().size(), 1u);
    EXPECT_EQ(sdk().visibleBanners()[0].adUnitId, unitId('1', 1));
    EXPECT_EQ(m.currentBannerHandler.get(), m.bannerHandlers[1].get());
    EXPECT_TRUE(m.isSmartBannerShowing && m.isSmartBannerRequested);
    EXPECT_EQ(impressions().back(), "RS_SimpleBannermedium _Show");

    // Called twice on purpose: the second call must not add another rectangle. The total of two is
    // the simple banner from above plus one rectangle.
    m.ShowRectBanner();
    m.ShowRectBanner();
    EXPECT_EQ(sdk().visibleBanners().size(), 2u) << "one simple banner and one rectangle";
    EXPECT_TRUE(m.isRectBannerShowing);
    m.HideRectBanner();
    // Hiding clears the request flag as well as the showing flag; the simple banner keeps its
    // place on screen.
    EXPECT_FALSE(m.isRectBannerShowing || m.isRectBannerRequested);
    EXPECT_EQ(sdk().visibleBanners().size(), 1u);

    // With nothing loaded a show hides what was visible and shows nothing, and nothing retries by itself.
    setUnit(AdFormat::Banner, 1, empty());
    // The load-next step asks again for unit 1, the one that had loaded, and this time it gets no
    // fill, so neither unit has a banner left.
    m.LoadNextSimpleBanner();
    stepSeconds(1.0);
    const auto loads = sdk().loads().size();
    m.showBanner();
    EXPECT_THAT(sdk().visibleBanners(), IsEmpty());
    // The two flags part here: the request is remembered although no banner could be shown,
    // whereas a successful show sets both.
    EXPECT_TRUE(m.isSmartBannerRequested);
    EXPECT_FALSE(m.isSmartBannerShowing);
    stepSeconds(5.0);
    // The count was taken before the show, so it proves both that the show requests nothing and
    // that no retry follows during the five seconds.
    EXPECT_EQ(sdk().loads().size(), loads);
    EXPECT_THAT(sdk().visibleBanners(), IsEmpty());
}

TEST_F(MediatorTest, LoadNextCursorsWrapAtTheirLengthAndLogTheRequest) {
    Units u;
    u.inter = 2;
    u.rewarded = 3;
    u.extraHandlers = 1; // the interstitial cursor wraps at its handlers, the others at their identifiers
    auto& m = placeManager(u);
    stepSeconds(2.0);
    std::vector<int> inter, rewarded;
    for (int i = 0; i < 4; ++i) {
        m.LoadNextInterAd();
        inter.push_back(m.CurrentInterId);
        m.LoadNextRewardedAd();
        rewarded.push_back(m.CurrentRewardedId);
    }
    // The two sequences agree for different reasons. Interstitials have 2 identifiers and 3
    // handlers and wrap at 3; rewarded ads have 3 identifiers and 4 handlers and also wrap at 3.
    // Swapping the two limits would give 1, 0, 1, 0 and 1, 2, 3, 0.
    EXPECT_THAT(inter, ElementsAre(1, 2, 0, 1));
    EXPECT_THAT(rewarded, ElementsAre(1, 2, 0, 1));
    // The cursor moves before the request is logged: the last step goes from 0 to 1, and place 1
    // is medium.
    EXPECT_EQ(impressions().back(), "Rewarded_medium _ requested");
    stepSeconds(1.0);
    // The extra handler was never given a unit: its load fails and it never becomes ready.
    EXPECT_FALSE(m.interHandlers[2]->CanShowAd());
}

TEST_F(MediatorTest, ARewardedInterstitialShowNamesItsPriority) {
    Units u;
    u.rewardedInter = 2;
    // With unit 0 empty the show falls to unit 1, hence medium in the event.
    setUnit(AdFormat::RewardedInterstitial, 0, empty());
    auto& m = placeManager(u);
    stepSeconds(2.0);
    ASSERT_TRUE(m.playInterstitialRewardedVideo());
    EXPECT_TRUE(sent("Rewarded_interstitial_Shown_medium"));
    EXPECT_EQ(gaAdPlacements().back(), "Rewarded_Interstitial");
}

// A handler array shorter than its ids is a scene mistake, not a crash: the start-up, the plays and the
// load-next cursors skip the missing places with a warning, and the handlers that are there serve.
TEST_F(MediatorTest, AHandlerArrayShorterThanItsIdsWarnsAndTheHandlersThereServe) {
    // An empty unit 0 makes the rewarded play move on to place 1, where the handler is missing.
    setUnit(AdFormat::Rewarded, 0, empty());
    Units u;
    u.banner = u.rect = u.inter = u.rewarded = u.rewardedInter = 2;
    u.extraHandlers = -1; // one handler for each list of two
    auto& m = placeManager(u);
    stepSeconds(2.0);
    // Each list has two identifiers and one handler, so place 1 is the gap that every list must
    // report by its own name.
    for (const char* list : {"bannerHandlers", "RectbannerHandlers", "interHandlers", "rewardedHandlers",
                             "RewardedInderstitialHandlers"})
        EXPECT_TRUE(engine().log().contains(std::string(list) + " has no handler at 1", engine::LogLevel::Warning))
            << list;
    EXPECT_TRUE(m.interHandlers[0]->CanShowAd());

    EXPECT_FALSE(m.playRewardedVideo("")) << "unit 0 is not ready and unit 1 has no handler";
    m.LoadNextRewardedAd(); // the cursor wraps at the two ids, so it lands on the missing place
    EXPECT_EQ(m.CurrentRewardedId, 1);
    // The request is logged from the cursor even though no handler stands at that place to send
    // it.
    EXPECT_EQ(impressions().back(), "Rewarded_medium _ requested");
    // Place 0 of this list has both a handler and a fill, so the gap behind it does not matter.
    EXPECT_TRUE(m.playInterstitialRewardedVideo());
}

TEST(AdMobSettings, UnitIdentifiersHaveTheDocumentedForm) {
    struct Case {
        const char* id;
        bool ok;
    };
    // The whole string has to match: 16 digits, a slash and 10 digits after the prefix. A letter
    // among the digits or a trailing space is enough to reject it.
    const Case cases[] = {
        {"ca-app-pub-1234567890123456/1234567890", true},
        {"ca-app-pub-123456789012345/1234567890", false},  // 15-digit publisher
        {"ca-app-pub-1234567890123456/123456789", false},  // 9-digit unit
        {"ca-app-pub-1234567890123456-1234567890", false}, // no slash
        {"ca-app-pub-12345678901234x6/1234567890", false},
        {"ca-app-pub-1234567890123456/1234567890 ", false},
        {"", false},
    };
    // The quotes in the message make a trailing space or an empty identifier visible when a case
    // fails.
    for (const auto& c : cases) EXPECT_EQ(ads::isAdUnitId(c.id), c.ok) << '"' << c.id << '"';
}

} // namespace
