// The ironSource manager: start-up, the back-off, paid impressions, the interstitial placements' spacing and
// waits, and the rewarded chain as far as ironSource serves it.
#include "is_fixture.h"

#include "ads/ad_keys.h"
#include "ads/ads_manager_is.h"
#include "ads/ump_manager.h"
#include "menus/loading_bars.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>

namespace {

using ads::AdsManager_IS;
using ads_test::IsAdsTest;
using ads_test::Units;
using platform::admob::Outcome;
using platform::ironsource::AdFormat;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// The tests set how ironSource and AdMob answer, place the manager, and step time past its waits
// and back-offs. They then compare what both networks were asked to load and show, what the
// recorder holds, and how many rewards were paid. Answers meant for the first loads have to be set
// before startManager(), because those loads are answered inside it.
class AdsManagerIsTest : public IsAdsTest {
protected:
    AdsManager_IS& startManager() {
        manager = &placeIronSource();
        stepSeconds(0.6); // the network starts and answers the first loads
        return *manager;
    }
    // Real time, the clock that recorded events carry, so a moment taken here can be compared with
    // what firstAt() returns.
    double now() { return engine().time().realtimeSinceStartup(); }
    // Real time of the first firebase event `name` at or after `since` (seconds), or -1.
    double firstAt(const std::string& name, double since) {
        // The small tolerance keeps an event sent in the very frame of the request, which matters
        // for the placement that waits 0 s.
        for (const auto& r : reported("firebase", "event"))
            if (r.name == name && r.realTime >= since - 1e-9) return r.realTime;
        return -1.0;
    }
    // Game times of the interstitial loads, in the order asked; the back-off test reads the waits
    // from the gaps between neighbours.
    std::vector<double> interstitialLoadTimes() {
        std::vector<double> out;
        for (const auto& l : ironSource().loads())
            if (l.format == AdFormat::Interstitial) out.push_back(l.gameTime);
        return out;
    }

    // Null until startManager() or the test itself sets it, and set again after each reboot, since
    // the manager belongs to the run that placed it.
    AdsManager_IS* manager = nullptr;
};

TEST_F(AdsManagerIsTest, StartUpClaimsTheInstanceStartsTheNetworkAndRequestsBothFormats) {
    auto& first = startManager();
    EXPECT_EQ(AdsManager_IS::Instance().get(), &first);
    EXPECT_TRUE(ironSource().initialized());
    EXPECT_TRUE(ironSource().adQualityInitialized());
    EXPECT_EQ(ironSource().metaData("is_test_suite"), "enable");
    EXPECT_TRUE(ironSource().isInterstitialReady());
    EXPECT_TRUE(first.IsRewardedLoaded);

    auto& second = placeIronSource("second");
    stepFrames(2);
    EXPECT_EQ(AdsManager_IS::Instance().get(), &first) << "the first manager keeps the instance";
    // From here on interstitial loads fail, which makes the retry counts show which manager
    // listens to the network: one failure must reach the first and leave the second at 0.
    ironSourceAnswers(AdFormat::Interstitial, answers(false));
    first.ShowInterstitial(); // uses up the loaded one
    first.LoadInterstitialAd();
    // Shorter than the 2 s wait after a first failure, so no retry of that failure falls into it
    // and raises the count.
    stepSeconds(1.5);
    EXPECT_EQ(first.interstitialRetryAttempt, 1) << "and the network's events";
    EXPECT_EQ(second.interstitialRetryAttempt, 0);

    engine().service<engine::Application>().pause(true);
    EXPECT_TRUE(ironSource().paused());
    engine().service<engine::Application>().pause(false);
    EXPECT_FALSE(ironSource().paused());
    // The test suite is reached through the registered operation here, not by a call on either
    // manager.
    engine().operations().call(engine(), "AdsManager_IS.Test", {});
    EXPECT_EQ(ironSource().testSuiteLaunches(), 1);
}

// The mask keeps the length. Up to four characters nothing is shown, as the last four would be the
// whole identifier; beyond that each character before the last four becomes a star. The unit
// identifier has 38 characters, so 34 stars precede its "0000".
TEST(AdKeys, AMaskedIdShowsOnlyItsLastFourCharacters) {
    const std::pair<const char*, std::string> cases[] = {
        {"", ""}, {"abc", "***"}, {"abcd", "****"}, {"abcde", "*bcde"},
        {"ca-app-pub-0000000000000006/0000000000", std::string(34, '*') + "0000"},
    };
    for (const auto& [id, masked] : cases) EXPECT_EQ(ads::maskedId(id), masked) << id;
}

// The game holds no account of its own: a service placed without its setting says which one is missing and
// asks nothing of its network, and the ads that have their settings go on.
TEST_F(AdsManagerIsTest, AServiceWithoutItsAccountSettingNamesItAndStartsNothing) {
    platform::admob::ConsentBehaviour eea;
    eea.inEea = true; // a consent request would make the form required
    admob().setConsentBehaviour(eea);
    Units u{0, 0, 1, 0, 0}; // only interstitial units; one handler per listed unit
    placeManager(u);
    manager = &place<AdsManager_IS>("AdsManager_IS");
    place<ads::AppOpenAdLauncher>("AppOpenAdLauncher");
    place<ads::UmpManager>("UmpManager");
    stepSeconds(2.0);
    auto& app = engine().service<engine::Application>();
    // Going to the background and back repeats the app-open request, so the missing setting is
    // tried on that path as well as at start-up.
    app.pause(true);
    stepFrames(2);
    app.pause(false); // a foreground asks for an app-open ad again
    stepFrames(3);

    for (const char* setting : {"ads.ironSourceAppKey", "ads.appOpenAdUnitId", "ads.consentTestDeviceId",
                                "ads.bannerAdUnitIds", "ads.RectbannerAdUnitIds", "ads.rewardAdUnitIds",
                                "ads.rewardInterstitialAdUnitIds"})
        EXPECT_TRUE(engine().log().contains(std::string("the setting ") + setting, engine::LogLevel::Error)) << setting;
    EXPECT_FALSE(engine().log().contains("ads.interstitalAdUnitIds", engine::LogLevel::Error));
    EXPECT_FALSE(ironSource().initialized());
    EXPECT_FALSE(engine().log().contains("IronSourceSdk", engine::LogLevel::Error)) << "the network was not even asked";
    EXPECT_EQ(admob().consentStatus(), platform::admob::ConsentStatus::Unknown) << "consent was not asked";
    for (const auto& l : admob().loads()) EXPECT_EQ(l.adUnitId, unitId('3', 0)) << "the interstitial unit alone";

    // Requests fall through to what AdMob has, and ask ironSource for nothing.
    manager->ShowInterstitial();
    // Checked without stepping time: the fall-through to AdMob happens within the call.
    EXPECT_EQ(admob().shows(platform::admob::AdFormat::Interstitial), 1);
    stepSeconds(2.0);
    manager->ShowRewardedAd();
    stepSeconds(2.0);
    // The plain interstitial shown before pays nothing, so the single grant comes from the one
    // shown in place of the video.
    EXPECT_EQ(grants(), 1) << "the interstitial stood in for the rewarded video";
    ads::AdsMediatorManagerZR::instance()->showBanner();
    stepFrames(1);
    EXPECT_TRUE(admob().visibleBanners().empty());
    EXPECT_TRUE(ironSource().loads().empty());
}

// The delay is 2 to the power of the attempt, with the exponent stopped at 6: attempt 3 gives 8 s,
// attempts 6 and 40 both give 64 s, and attempt 0 gives 1 s. The INT_MAX row makes sure that the
// limit is applied before the power can overflow.
TEST_F(AdsManagerIsTest, RetryDelaysDoubleAndStopAtSixtyFourSeconds) {
    const std::vector<std::pair<int, float>> table = {{1, 2},  {2, 4},   {3, 8},   {4, 16},     {5, 32},
                                                       {6, 64}, {7, 64}, {40, 64}, {INT_MAX, 64}, {0, 1}};
    for (auto [attempt, delay] : table) EXPECT_FLOAT_EQ(AdsManager_IS::retryDelay(attempt), delay) << attempt;

    // The same from outside: consecutive failed loads are retried 2, 4, 8 ... s apart, never more than 64.
    auto never = answers(false);
    // Without latency a failure follows its load at once, so the gap between two loads is the
    // back-off alone.
    never.latency = 0.0;
    ironSourceAnswers(AdFormat::Interstitial, never);
    const double dt = 0.05;
    startManager();
    // The eight expected waits add up to 254 s, so the ninth load, which closes the last gap,
    // falls within the 300 s.
    stepSeconds(300.0, dt);
    const auto loads = interstitialLoadTimes();
    ASSERT_GE(loads.size(), 9u);
    const std::vector<double> expected = {2, 4, 8, 16, 32, 64, 64, 64};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double gap = loads[i + 1] - loads[i];
        EXPECT_GE(gap, expected[i] - 1e-6) << "retry " << i + 1;
        // A wait never ends early but may end a little late, as it is noticed only on a frame;
        // four steps of 0.05 s allow 0.2 s for that.
        EXPECT_LE(gap, expected[i] + 4 * dt) << "retry " << i + 1;
    }
    // Every load so far has failed, so the count of attempts equals the number of loads.
    EXPECT_EQ(manager->interstitialRetryAttempt, static_cast<int>(loads.size()));

    // A load that fills resets the count; the next failure waits 2 s again.
    ironSourceAnswers(AdFormat::Interstitial, answers(true));
    // Longer than the longest wait of 64 s, so the retry already pending is certain to run and be
    // filled.
    stepSeconds(70.0, dt);
    EXPECT_EQ(manager->interstitialRetryAttempt, 0);
}

TEST_F(AdsManagerIsTest, ARewardedVideoThatFailsToShowIsReloadedAfterTheBackOffAndGrantsNothing) {
    ironSourceAnswers(AdFormat::Rewarded, answers(true, Outcome::FailShow));
    // With no interstitial to be had, nothing can stand in for the failed video and pay in its
    // place.
    ironSourceAnswers(AdFormat::Interstitial, answers(false));
    startManager();
    ASSERT_TRUE(manager->IsRewardedLoaded);
    const std::size_t before = ironSource().loads().size();
    manager->ShowRewardedAd();
    // Long enough for the failure to be reported. It counts as a first failed attempt, so the
    // reload is due after 2 s.
    stepSeconds(0.1);
    EXPECT_FALSE(manager->IsRewardedLoaded);
    EXPECT_EQ(manager->rewardedRetryAttempt, 1);
    stepSeconds(1.8);
    // Counts only the loads the game asked for since the show; those the network starts by itself
    // say nothing about the back-off.
    auto rewardedLoadsByGame = [&] {
        int n = 0;
        const auto loads = ironSource().loads();
        for (std::size_t i = before; i < loads.size(); ++i)
            n += loads[i].format == AdFormat::Rewarded && loads[i].byGame;
        return n;
    };
    EXPECT_EQ(rewardedLoadsByGame(), 0) << "not before 2 s";
    // The steps so far make 1.9 s, just short of the back-off, and this one takes them to 2.5 s.
    // The reload is filled, which sets the loaded flag and returns the count to 0.
    stepSeconds(0.6);
    EXPECT_EQ(rewardedLoadsByGame(), 1);
    EXPECT_TRUE(manager->IsRewardedLoaded);
    EXPECT_EQ(manager->rewardedRetryAttempt, 0);
    EXPECT_EQ(grants(), 0);
}

TEST_F(AdsManagerIsTest, PaidImpressionsGoToFirebaseWithSixParametersInOrderAndToAdjust) {
    auto paid = answers(true);
    // 2500 millionths of a dollar, which both reports must give as 0.0025.
    paid.paidMicros = 2500;
    ironSourceAnswers(AdFormat::Interstitial, paid);
    startManager();
    // Remembers the recorder's position, so that what start-up sent is not searched.
    const std::size_t mark = recorder().next();
    manager->ShowInterstitial();
    stepSeconds(0.1);
    std::vector<platform::RecordedEvent> impressions;
    for (const auto& e : recorder().since(mark))
        if (e.name == "ad_impression" || e.service == "adjust") impressions.push_back(e);
    // Exactly one report to each service, firebase first: the checks below tell the two apart by
    // their position.
    ASSERT_EQ(impressions.size(), 2u);
    const auto& params = impressions[0].fields["parameters"];
    std::vector<std::string> keys;
    for (auto it = params.begin(); it != params.end(); ++it) keys.push_back(it.key());
    // The order is part of the check. It is not alphabetical, so a container that sorted its keys
    // would fail here.
    EXPECT_THAT(keys, ElementsAre("ad_platform", "ad_source", "ad_unit_name", "ad_format", "currency", "value"));
    EXPECT_EQ(params["ad_platform"], "ironSource");
    EXPECT_EQ(params["ad_source"], "ironSource");
    EXPECT_EQ(params["ad_unit_name"], "interstitial");
    EXPECT_EQ(params["ad_format"], "interstitial");
    EXPECT_EQ(params["currency"], "USD");
    EXPECT_DOUBLE_EQ(params["value"].get<double>(), 0.0025);
    const auto& adjust = impressions[1];
    EXPECT_EQ(adjust.name, "ironsource_sdk");
    EXPECT_DOUBLE_EQ(adjust.fields["revenue"].get<double>(), 0.0025);
    EXPECT_EQ(adjust.fields["currency"], "USD");
    EXPECT_EQ(adjust.fields["network"], "ironSource");
    EXPECT_EQ(adjust.fields["unit"], "interstitial");

    // An empty report (no value known) is ignored.
    auto unpaid = answers(true);
    unpaid.paidMicros = 0;
    ironSourceAnswers(AdFormat::Interstitial, unpaid);
    // The replacement is loaded after the unpaid answer was set, so the next show is the one
    // without a value.
    stepSeconds(2.0); // closes, reloads
    const std::size_t mark2 = recorder().next();
    manager->ShowInterstitial();
    stepSeconds(0.1);
    for (const auto& e : recorder().since(mark2)) {
        EXPECT_NE(e.name, "ad_impression");
        EXPECT_NE(e.service, "adjust");
    }
}

TEST_F(AdsManagerIsTest, ScreenAdsAreSpacedTwentySecondsOthersAreNot) {
    startManager();
    // The spacing applies to the first screen ad as well as to later ones, so more than 20 s must
    // pass before it is asked for. The fourth argument of ShowInt is what marks a request as a
    // screen ad.
    stepSeconds(25.0);
    manager->ShowInt(false, false, false, true);
    EXPECT_EQ(ironSource().shows(AdFormat::Interstitial), 1);
    EXPECT_LT(manager->TimeDuration, 0.1f);
    stepSeconds(10.0);
    manager->ShowInt(false, false, false, true);
    // Longer than any wait a placement makes before its attempt (5 s at most), so an ad that was
    // merely delayed would have appeared by now.
    stepSeconds(6.0);
    EXPECT_EQ(ironSource().shows(AdFormat::Interstitial), 1) << "10 s after the last one: nothing";
    // 10 s and 6 s have passed since the shown ad, so the counter stands near 16. Had the refused
    // request reset it, it would be near 6.
    EXPECT_GT(manager->TimeDuration, 15.0f) << "a refused screen ad is no attempt";
    stepSeconds(1.0);
    manager->ShowInt(false, false, false, false);
    EXPECT_EQ(ironSource().shows(AdFormat::Interstitial), 2) << "other placements are not spaced";

    // The spacing counts game time: frozen time does not bring the next screen ad nearer.
    engine().time().setTimeScale(0.0f);
    // Had real time counted, these 30 s would be enough for the next screen ad. In game time no
    // more than about 17 s have passed since the first one, so the request is refused.
    stepSeconds(30.0);
    engine().time().setTimeScale(1.0f);
    manager->ShowInt(false, false, false, true);
    stepSeconds(6.0);
    EXPECT_EQ(ironSource().shows(AdFormat::Interstitial), 2);
}

TEST_F(AdsManagerIsTest, PlacementsWaitByReadinessAndOverlayBeforeTheAttempt) {
    struct Case {
        bool isLoading, isDelay, ready;
        double wait;
        int fillSpeed; // of the overlay; 0 when it stays closed
        const char* event;
    };
    // Without an ad the wait is 4 s under the overlay and 5 s otherwise, and isDelay changes
    // nothing. With an ad it is 1.2 s under the overlay, 2.5 s with isDelay, and none when neither
    // is set. The rows without an ad must come first, because the loop below switches the network
    // to filling only once.
    const std::vector<Case> cases = {
        {true, false, false, 4.0, 20, "No_Interstitial_Avaliable_Internet"},
        {false, false, false, 5.0, 0, "No_Interstitial_Avaliable_Internet"},
        {false, true, false, 5.0, 0, "No_Interstitial_Avaliable_Internet"},
        {true, false, true, 1.2, 65, "IronSource_Interstitial_Show"},
        {false, true, true, 2.5, 0, "IronSource_Interstitial_Show"},
        {false, false, true, 0.0, 0, "IronSource_Interstitial_Show"},
    };
    auto& overlay = engine().createObject("Loading");
    overlay.setActive(false);
    auto& bar = overlay.addComponent<menus::LoadingProgress>();
    ironSourceAnswers(AdFormat::Interstitial, answers(false));
    manager = &placeIronSource("AdsManager_IS", [&](AdsManager_IS& m) {
        m.Loading = &overlay;
        m.progress = &bar;
    });
    stepSeconds(1.0);
    bool filling = false;
    for (const Case& c : cases) {
        if (c.ready && !filling) {
            filling = true;
            ironSourceAnswers(AdFormat::Interstitial, answers(true));
            // Asks for an ad directly, as the manager may still be in a back-off from the failed
            // loads.
            manager->LoadInterstitialAd();
        }
        // Lets the previous row's ad close and the next one load; the row's ready value depends on
        // it.
        stepSeconds(3.0);
        // Closes the overlay and sets its speed to 1, a value no row expects, so that what is
        // checked below was set by this request.
        overlay.setActive(false);
        bar.multiplaxer = 1;
        const double asked = now();
        manager->ShowInt(c.isLoading, c.isDelay, false, false);
        EXPECT_EQ(manager->isIAdLoaded, c.ready);
        EXPECT_EQ(overlay.activeSelf(), c.fillSpeed != 0);
        if (c.fillSpeed) {
            EXPECT_EQ(bar.multiplaxer, c.fillSpeed);
        }
        stepSeconds(c.wait + 0.1);
        const double at = firstAt(c.event, asked);
        ASSERT_GE(at, 0.0) << c.event << " after " << c.wait;
        // The wait may be off by two frames at 60 frames a second. An event sent too early fails
        // as well as one sent too late.
        EXPECT_NEAR(at - asked, c.wait, 2.0 / 60) << c.isLoading << c.isDelay << c.ready;
    }
}

// The fall-back chain by what each network holds: which path shows, its events, the load it asks for, and
// exactly one grant or none.
TEST_F(AdsManagerIsTest, RewardedRequestsTakeTheFirstPathThatCanShow) {
    struct Case {
        bool isRewarded, isInter, amRewarded, amRewardedInter, amInter, online;
        const char* event;       // one event the path sends
        const char* gaPlacement; // the one GameAnalytics ad event
        bool grants;
        bool asksIsInterstitial, asksIsRewarded; // loads requested from ironSource within the 4 s
    };
    // In the first five rows each switches off the path that the row before it used, so the
    // request has to move on by one: ironSource video, ironSource interstitial, then AdMob's
    // rewarded, rewarded interstitial and interstitial. The last two have no ad at all and differ
    // only in the connection, which decides the event.
    const std::vector<Case> cases = {
        {true, true, true, true, true, true, "IronSource_Rewarded_Show", "IronSource_Rewarded", true, false, false},
        {false, true, true, true, true, true, "Rewarded_IronSource_Interstitial_Show", "IronSource_Rewarded_Interstitial",
         true, true, true}, // its close asks for the next interstitial
        {false, false, true, true, true, true, "RewardedShownhigh", "Admob_Rewarded", true, true, false},
        {false, false, false, true, true, true, "Rewarded_interstitial_Shown_high", "Rewarded_Interstitial", true, false,
         false},
        {false, false, false, false, true, true, "InterstitialShowhigh", "Admob_InterRewarded", true, false, false},
        {false, false, false, false, false, true, "No_Rewarded_Avaliable_Internet", "Rewarded_Failed", false, false,
         false},
        {false, false, false, false, false, false, "No_Rewarded_Avaliable_No_Internet", "Rewarded_Failed", false, false,
         false},
    };
    for (const Case& c : cases) {
        // Each row needs networks and managers without loaded ads or pending retries from the row
        // before, and the answers must be set before the managers are placed.
        reboot();
        ironSourceAnswers(AdFormat::Rewarded, answers(c.isRewarded));
        ironSourceAnswers(AdFormat::Interstitial, answers(c.isInter));
        admob().setBehaviour(platform::admob::AdFormat::Rewarded, answers(c.amRewarded));
        admob().setBehaviour(platform::admob::AdFormat::RewardedInterstitial, answers(c.amRewardedInter));
        admob().setBehaviour(platform::admob::AdFormat::Interstitial, answers(c.amInter));
        if (!c.online)
            engine().service<engine::Application>().setInternetReachability(engine::NetworkReachability::NotReachable);
        placeManager();
        startManager();
        stepSeconds(2.0); // the waterfall's staggered start-up
        const std::size_t mark = recorder().next();
        const std::size_t loadsBefore = ironSource().loads().size();
        manager->ShowRewardedAd();
        stepSeconds(2.0);
        const std::string row = c.event;
        EXPECT_THAT(events(mark), Contains(c.event)) << row;
        // Exactly one ad event: a request that tried two paths, or reported both a show and a
        // failure, would fail here.
        EXPECT_THAT(names("gameanalytics", "ad", mark), ElementsAre(c.gaPlacement)) << row;
        EXPECT_EQ(grants(), c.grants ? 1 : 0) << row;
        const auto shown = toasts();
        const bool noAdToast =
            std::find(shown.begin(), shown.end(), "No Ad Available,Check Your Internet.") != shown.end();
        // The message to the player and the grant exclude each other: it appears in the rows where
        // nothing could be shown, and in no other.
        EXPECT_EQ(noAdToast, !c.grants) << row;
        const auto loads = ironSource().loads();
        auto asked = [&](AdFormat f) {
            return std::any_of(loads.begin() + static_cast<std::ptrdiff_t>(loadsBefore), loads.end(),
                               [&](const auto& l) { return l.format == f && l.byGame; });
        };
        EXPECT_EQ(asked(AdFormat::Rewarded), c.asksIsRewarded) << row;
        EXPECT_EQ(asked(AdFormat::Interstitial), c.asksIsInterstitial) << row;
        stepSeconds(2.0);
        EXPECT_EQ(grants(), c.grants ? 1 : 0) << row << ": no second grant follows";
    }
}

TEST_F(AdsManagerIsTest, InterstitialsFallBackOnAdMobAndBannersAreAdMobs) {
    ironSourceAnswers(AdFormat::Interstitial, answers(false));
    auto& mediator = placeManager();
    startManager();
    stepSeconds(2.0);
    // ironSource has nothing loaded, so readiness has to cover both networks.
    EXPECT_TRUE(manager->CheckInterstitialAdReady()) << "AdMob has one";
    const std::size_t mark = recorder().next();
    manager->ShowInterstitial();
    EXPECT_THAT(names("gameanalytics", "ad", mark), ElementsAre("Admob_Interstitial"));
    EXPECT_EQ(admob().shows(platform::admob::AdFormat::Interstitial), 1);
    stepSeconds(2.0);
    EXPECT_EQ(grants(), 0);

    manager->ShowBanner();
    EXPECT_TRUE(mediator.isSmartBannerShowing);
    // The manager's flag changes within the call, but the banner's visibility is read only after a
    // frame has run.
    stepFrames(1);
    EXPECT_EQ(admob().visibleBanners().size(), 1u);
    manager->HideBanner();
    stepFrames(1);
    EXPECT_TRUE(admob().visibleBanners().empty());
}

TEST_F(AdsManagerIsTest, ASecondRewardedRequestWithinAQuarterSecondIsIgnored) {
    startManager();
    manager->ShowRewardedAd();
    // Inside the quarter second, so isShowAd is still false and the second request is dropped. The
    // 0.2 s step below brings the total to 0.3 s, past the guard.
    stepSeconds(0.1);
    manager->ShowRewardedAd();
    EXPECT_FALSE(manager->isShowAd);
    EXPECT_FALSE(manager->RewardedGiven) << "the second did not fall through to the interstitial";
    stepSeconds(0.2);
    EXPECT_TRUE(manager->isShowAd);
    EXPECT_EQ(ironSource().shows(AdFormat::Rewarded), 1);
    EXPECT_EQ(ironSource().shows(AdFormat::Interstitial), 0);
    stepSeconds(1.0);
    EXPECT_EQ(grants(), 1);
}

// The guard's wait dies with the object's routines: a manager deactivated inside it must not shut rewarded
// videos out for good once it is back.
TEST_F(AdsManagerIsTest, AManagerDeactivatedInsideTheRewardedGuardTakesRequestsAgainWhenBack) {
    startManager();
    manager->ShowRewardedAd();
    ASSERT_FALSE(manager->isShowAd);
    manager->gameObject().setActive(false);
    // The quarter second runs out while the object is inactive, when no routine is left to set
    // isShowAd again. The flag is checked right after activation with no frame stepped, so
    // becoming active must restore it.
    stepSeconds(0.5);
    manager->gameObject().setActive(true);
    EXPECT_TRUE(manager->isShowAd);
    stepSeconds(2.0); // the first video ends and the network loads the next
    manager->ShowRewardedAd();
    stepSeconds(2.0);
    EXPECT_EQ(ironSource().shows(AdFormat::Rewarded), 2);
    EXPECT_EQ(grants(), 2);
}

TEST_F(AdsManagerIsTest, ASubstituteThatFailsToShowGrantsNothingNorDoesTheNextPlainInterstitial) {
    ironSourceAnswers(AdFormat::Rewarded, answers(false));
    ironSourceAnswers(AdFormat::Interstitial, answers(true, Outcome::FailShow));
    startManager();
    manager->ShowRewardedAd();
    EXPECT_TRUE(manager->RewardedGiven);
    stepSeconds(1.0);
    EXPECT_EQ(grants(), 0);
    ironSourceAnswers(AdFormat::Interstitial, answers(true));
    stepSeconds(1.0); // the failed show asked for the next one at once
    ASSERT_TRUE(ironSource().isInterstitialReady());
    manager->ShowInterstitial();
    // Asking for a plain interstitial clears the flag before the ad can end, so its close pays
    // nothing.
    EXPECT_FALSE(manager->RewardedGiven);
    stepSeconds(2.0);
    // The failed attempt is not among the network's shows, so the plain interstitial alone makes
    // the count 1.
    EXPECT_EQ(ironSource().shows(AdFormat::Interstitial), 1);
    EXPECT_EQ(grants(), 0);
}

TEST_F(AdsManagerIsTest, AnIronSourceVideoClosedEarlyGrantsNothing) {
    ironSourceAnswers(AdFormat::Rewarded, answers(true, Outcome::CloseEarly));
    startManager();
    manager->ShowRewardedAd();
    stepSeconds(2.0);
    EXPECT_EQ(ironSource().shows(AdFormat::Rewarded), 1);
    EXPECT_EQ(grants(), 0);
    EXPECT_TRUE(manager->IsRewardedLoaded) << "the network loaded the next one";
    // An ad was shown, only not watched to its end, so the player is not told that none was
    // available.
    EXPECT_THAT(toasts(), Not(Contains("No Ad Available,Check Your Internet.")));
}

} // namespace
