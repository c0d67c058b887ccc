/*
 * Checks an ad network's service from start-up through loading, showing and rewards to its own
 * retries, chiefly by the order of the events it reports. The fixture's constructor registers
 * lambdas that write short lines such as "i.ready" or "r.closed" into one shared Heard; start()
 * initialises and loads, and the test then steps time and takes the lines. Taking empties the
 * list, so take() also serves to throw away what came before the step under test. Rewarded videos
 * load by themselves once the network is up, while an interstitial has to be asked for again after
 * it was shown.
 */
#include "engine_fixture.h"
#include "platform/ads_sdk/ironsource_sdk.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::ironsource;

// What the network said, in order, from whichever thread it said it.
struct Heard {
    std::mutex mutex;
    std::vector<std::string> events;
    // Starts true and drops for good at the first event on the thread that made this object, so
    // one such event among many is enough. It is also true when nothing was heard, so it means
    // something only next to a check of the events.
    bool offMain = true;
    std::thread::id main = std::this_thread::get_id();

    void add(std::string e) {
        std::lock_guard l(mutex);
        if (std::this_thread::get_id() == main) offMain = false;
        events.push_back(std::move(e));
    }
    std::vector<std::string> take() {
        std::lock_guard l(mutex);
        // Leaves an empty list behind, so the next take() returns only what was added since.
        return std::exchange(events, {});
    }
};

class IronSourceSdkTest : public testing_support::EngineTest {
protected:
    IronSourceSdkTest() {
        InterstitialEvents i;
        i.ready = [this] { heard.add("i.ready"); };
        i.loadFailed = [this](const IronSourceError& e) { heard.add("i.loadFailed " + e.description); };
        i.opened = [this] { heard.add("i.opened"); };
        i.showSucceeded = [this] { heard.add("i.showSucceeded"); };
        i.showFailed = [this](const IronSourceError& e) { heard.add("i.showFailed " + e.description); };
        i.closed = [this] { heard.add("i.closed"); };
        sdk().setInterstitialEvents(i);
        RewardedVideoEvents r;
        r.availabilityChanged = [this](bool a) { heard.add(a ? "r.available" : "r.unavailable"); };
        r.opened = [this] { heard.add("r.opened"); };
        r.started = [this] { heard.add("r.started"); };
        r.ended = [this] { heard.add("r.ended"); };
        r.rewarded = [this](const Placement& p) { heard.add("r.rewarded " + p.placementName); };
        r.showFailed = [this](const IronSourceError& e) { heard.add("r.showFailed " + e.description); };
        r.closed = [this] { heard.add("r.closed"); };
        sdk().setRewardedVideoEvents(r);
        sdk().setImpressionDataListener([this](std::shared_ptr<const ImpressionData> d) {
            // A null report becomes "impression empty". Otherwise the revenue is dereferenced, so
            // a report with data has to carry one; std::to_string prints six decimals, which turns
            // 0.0015 into "0.001500".
            heard.add(d ? "impression " + d->adUnit + " " + d->adNetwork + " " + std::to_string(*d->revenue)
                        : "impression empty");
        });
    }

    IronSourceSdk& sdk() { return engine().service<IronSourceSdk>(); }
    // The load is asked for before any time has passed since init(), so it has to wait for
    // initialisation. The half second covers both that and the loads.
    void start() {
        sdk().init("1a2b3c4d5", {AdUnit::RewardedVideo, AdUnit::Interstitial});
        sdk().loadInterstitial();
        stepSeconds(0.5);
    }

    Heard heard;
};

TEST_F(IronSourceSdkTest, StartUpLoadsOnTheWorkerAndAskedForLoadsWaitForInitialisation) {
    bool completed = false;
    sdk().setInitializationCompletedListener([&] { completed = true; });
    start();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(sdk().isInterstitialReady());
    EXPECT_TRUE(sdk().isRewardedVideoAvailable()) << "rewarded videos load by themselves";
    const auto events = heard.take();
    EXPECT_EQ(events, (std::vector<std::string>{"i.ready", "r.available"}));
    EXPECT_TRUE(heard.offMain) << "events come on the network's thread";
    // `byGame` tells the interstitial that start() asked for from the rewarded video the network
    // fetched on its own.
    const auto loads = sdk().loads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_TRUE(loads[0].byGame);
    EXPECT_EQ(loads[1].format, AdFormat::Rewarded);
    EXPECT_FALSE(loads[1].byGame);
}

TEST_F(IronSourceSdkTest, AKeyOfTheWrongFormLeavesTheNetworkDownAndLoadsFail) {
    // The accepted key is "1a2b3c4d5". The variants here have upper-case letters, one character
    // too few, one too many, or a letter beyond f.
    for (std::string key : {"", "1A2B3C4D5", "1a2b3c4d", "1a2b3c4d5e", "1a2b3c4g5"}) {
        restart();
        IronSourceSdk& s = engine().service<IronSourceSdk>();
        Heard h;
        s.setInterstitialEvents({.loadFailed = [&](const IronSourceError& e) { h.add(std::to_string(e.code)); }});
        s.init(key, {AdUnit::Interstitial, AdUnit::RewardedVideo});
        s.loadInterstitial();
        stepSeconds(1.0);
        EXPECT_FALSE(s.initialized()) << key;
        EXPECT_FALSE(s.isRewardedVideoAvailable()) << key;
        // Exactly one failure is expected per key: the load is neither dropped silently nor
        // reported twice.
        EXPECT_EQ(h.take(), std::vector<std::string>{std::to_string(kErrorNotInitialised)}) << key;
    }
}

TEST_F(IronSourceSdkTest, ShownAdsEndByTheirOutcome) {
    struct Case {
        AdFormat format;
        Outcome outcome;
        std::vector<std::string> events;
    };
    // A rewarded show begins with "r.unavailable" because it uses up the loaded video, and a shown
    // one ends with "r.available" once the network has loaded the next. Closing early leaves out
    // both "r.ended" and the reward.
    const std::vector<Case> cases = {
        {AdFormat::Interstitial, Outcome::Complete,
         {"i.opened", "i.showSucceeded", "impression interstitial ironSource 0.001500", "i.closed"}},
        {AdFormat::Interstitial, Outcome::FailShow, {"i.showFailed The ad failed to show."}},
        {AdFormat::Rewarded, Outcome::Complete,
         {"r.unavailable", "r.opened", "r.started", "impression rewarded_video ironSource 0.001500", "r.ended",
          "r.rewarded DefaultRewardedVideo", "r.closed", "r.available"}},
        {AdFormat::Rewarded, Outcome::CloseEarly,
         {"r.unavailable", "r.opened", "r.started", "impression rewarded_video ironSource 0.001500", "r.closed",
          "r.available"}},
        {AdFormat::Rewarded, Outcome::FailShow, {"r.unavailable", "r.showFailed The ad failed to show."}},
    };
    for (const Case& c : cases) {
        // The engine is not restarted between cases, so start() runs again on the same one to have
        // an interstitial loaded; the events of that are thrown away.
        start();
        heard.take();
        UnitBehaviour b;
        b.outcome = c.outcome;
        sdk().setBehaviour(c.format, b);
        if (c.format == AdFormat::Interstitial) sdk().showInterstitial();
        else sdk().showRewardedVideo();
        stepFrames(1);
        EXPECT_EQ(sdk().onScreen().size(), c.outcome == Outcome::FailShow ? 0u : 1u);
        stepSeconds(1.5);
        EXPECT_EQ(heard.take(), c.events) << toString(c.format) << " " << toString(c.outcome);
        EXPECT_TRUE(sdk().onScreen().empty());
        // The setting would otherwise last into the next round, where start() loads again.
        sdk().setBehaviour(c.format, UnitBehaviour{});
    }
}

TEST_F(IronSourceSdkTest, ShowingWithNothingLoadedFailsAndTheCloseButtonEndsAnAdByItsCountdown) {
    start();
    sdk().showInterstitial();
    // The only loaded interstitial is already in use, so this request must not count as a show;
    // its events are dropped with the others below.
    sdk().showInterstitial();
    stepFrames(1);
    heard.take();
    EXPECT_EQ(sdk().shows(AdFormat::Interstitial), 1);
    stepSeconds(1.5);
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"i.closed"}));
    sdk().showInterstitial();
    stepFrames(1);
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"i.showFailed No ads to show."}));

    // Keeps the video up until it is closed, so that it is still there after 1.5 s.
    sdk().setAutoEnd(false);
    for (double watched : {0.5, 1.5}) {
        sdk().showRewardedVideo();
        stepSeconds(watched);
        heard.take();
        ASSERT_TRUE(sdk().closeShownAd());
        stepFrames(1);
        const auto events = heard.take();
        const bool rewarded = std::find(events.begin(), events.end(), "r.rewarded DefaultRewardedVideo") != events.end();
        // Closed at 0.5 s the video gives no reward, closed at 1.5 s it does.
        EXPECT_EQ(rewarded, watched >= 1.0) << watched;
        stepSeconds(0.5); // the network's own reload
    }
    EXPECT_FALSE(sdk().closeShownAd());
}

TEST_F(IronSourceSdkTest, NoFillReportsTheErrorAndTheNetworkRetriesRewardedVideosByItself) {
    UnitBehaviour empty;
    empty.fill = false;
    empty.error = "No ads to load.";
    sdk().setBehaviour(AdFormat::Interstitial, empty);
    sdk().setBehaviour(AdFormat::Rewarded, empty);
    sdk().setSettings({.rewardedAutoRetrySeconds = 10.0});
    start();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"i.loadFailed No ads to load.", "r.unavailable"}));
    // Fill is switched back on before the retry is due. At the first check 9.5 s have passed since
    // init(), at the second 11 s, so a retry 10 s after the failed load falls between them.
    sdk().setBehaviour(AdFormat::Rewarded, UnitBehaviour{});
    stepSeconds(9.0);
    EXPECT_FALSE(sdk().isRewardedVideoAvailable());
    stepSeconds(1.5);
    EXPECT_TRUE(sdk().isRewardedVideoAvailable());
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"r.available"}));
    EXPECT_FALSE(sdk().isInterstitialReady()) << "interstitials load only when asked";

    sdk().setReachable(false);
    // Interstitials may fill again, so the failure that follows can only come from the network
    // being out of reach.
    sdk().setBehaviour(AdFormat::Interstitial, UnitBehaviour{});
    sdk().loadInterstitial();
    stepSeconds(0.5);
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"i.loadFailed Network error."}));
}

TEST_F(IronSourceSdkTest, AnImpressionWithoutAValueIsAnEmptyReport) {
    UnitBehaviour unpaid;
    // Micros are millionths: the revenue of 0.001500 expected in the outcome cases is 1500 of
    // them. With 0 the listener is still called, but with a null report.
    unpaid.paidMicros = 0;
    sdk().setBehaviour(AdFormat::Interstitial, unpaid);
    start();
    heard.take();
    sdk().showInterstitial();
    stepFrames(1);
    const auto events = heard.take();
    EXPECT_NE(std::find(events.begin(), events.end(), "impression empty"), events.end());
}

TEST_F(IronSourceSdkTest, TheTestSuiteOpensOnlyWhenEnabledByMetaData) {
    start();
    sdk().launchTestSuite();
    // Gives a launch that was wrongly accepted a frame to show up before the count is read.
    stepFrames(1);
    EXPECT_EQ(sdk().testSuiteLaunches(), 0);
    sdk().setMetaData("is_test_suite", "enable");
    sdk().launchTestSuite();
    EXPECT_EQ(sdk().testSuiteLaunches(), 1);
    EXPECT_EQ(sdk().metaData("is_test_suite"), "enable");
    // The key from start() has nine characters: the first seven become stars and the last two stay
    // readable.
    EXPECT_EQ(sdk().maskedAppKey(), "*******d5");
}

} // namespace
