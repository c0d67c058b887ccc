/*
 * Drives the ad network service through engine time and checks what its callbacks report for
 * full-screen ads, banners, consent and app states. A typical test sets a behaviour, starts a load
 * or show, steps the time it needs and compares the lines gathered in a Heard with the expected
 * order. The behaviour has to be in place before the load or show it should affect, and time must
 * pass before the lines are read. Callbacks can come from another thread, so Heard locks its
 * lists. The seed test at the end builds engines of its own, as it must choose their seed.
 */
#include "platform/ads_sdk/admob_sdk.h"

#include "engine/application.h"
#include "engine_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::admob;

// What the network said, in order, from whatever thread it said it on.
struct Heard {
    std::mutex m;
    std::vector<std::string> lines;
    std::vector<std::thread::id> threads;
    // Line and thread id go in under one lock, so entry n of `threads` always belongs to entry n
    // of `lines`.
    void add(std::string line) {
        std::lock_guard l(m);
        lines.push_back(std::move(line));
        threads.push_back(std::this_thread::get_id());
    }
    // Hands out a copy made under the lock, so a test can compare it while another thread goes on
    // adding.
    std::vector<std::string> get() {
        std::lock_guard l(m);
        return lines;
    }
};

class AdMobSdkTest : public testing_support::EngineTest {
protected:
    // Fetched anew on each call, so a test that calls restart() between cases does not hold on to
    // a reference from before it.
    AdMobSdk& sdk() { return engine().service<AdMobSdk>(); }

    // Starts a load and steps one second for the answer; null means the load failed, as the error
    // is dropped. The callback refers to this function's locals, so the latency in force must stay
    // below that second. The last branch takes every remaining format, so Banner would load an
    // interstitial.
    std::shared_ptr<FullScreenAd> loadNow(AdFormat format, const std::string& unitId) {
        std::shared_ptr<FullScreenAd> got;
        auto done = [&](std::shared_ptr<FullScreenAd> ad, std::optional<AdError>) { got = std::move(ad); };
        if (format == AdFormat::Rewarded) sdk().loadRewarded(unitId, {}, done);
        else if (format == AdFormat::RewardedInterstitial) sdk().loadRewardedInterstitial(unitId, {}, done);
        else if (format == AdFormat::AppOpen) sdk().loadAppOpen(unitId, {}, Orientation::Current, done);
        else sdk().loadInterstitial(unitId, {}, done);
        stepSeconds(1.0);
        return got;
    }

    // The lambdas keep a reference to `heard`, which must therefore live until the ad's last
    // event.
    void listen(FullScreenAd& ad, Heard& heard) {
        FullScreenEvents e;
        e.opened = [&] { heard.add("opened"); };
        e.impression = [&] { heard.add("impression"); };
        e.paid = [&](const AdValue& v) { heard.add("paid " + std::to_string(v.value) + " " + v.currencyCode); };
        e.closed = [&] { heard.add("closed"); };
        e.failedToShow = [&](const AdError& err) { heard.add("failed " + err.message); };
        ad.setEvents(std::move(e));
    }

    const std::string unit = "ca-app-pub-1111222233334444/5555666677";
};

TEST_F(AdMobSdkTest, LoadsAnswerAfterTheirLatencyOnTheWorkerByTheirSetting) {
    struct Case {
        const char* name;
        bool fill;
        bool reachable;
        std::string unitId;
        std::string error; // empty: an ad
    };
    const Case cases[] = {
        {"fills", true, true, unit, ""},
        {"no fill", false, true, unit, "No fill."},
        {"no network", true, false, unit, "Network error."},
        {"no unit id", true, true, "", "Invalid request: no ad unit id."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting afresh keeps the load log at one entry per case, which the size check below
        // relies on.
        restart();
        UnitBehaviour b;
        b.fill = c.fill;
        b.latency = 0.5;
        sdk().setBehaviour(AdFormat::Interstitial, b);
        sdk().setReachable(c.reachable);
        Heard heard;
        sdk().loadInterstitial(c.unitId, {}, [&](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> err) {
            heard.add(ad ? "ad" : "error " + err->message);
        });
        // Stops at 0.45 s, just short of the 0.5 s latency, and then at 0.55 s, just past it, so
        // the answer is pinned between the two. Failures are held to the same wait as a fill.
        stepSeconds(0.45);
        EXPECT_TRUE(heard.get().empty()) << "answered before its latency";
        stepSeconds(0.1);
        ASSERT_EQ(heard.get().size(), 1u);
        EXPECT_EQ(heard.get()[0], c.error.empty() ? "ad" : "error " + c.error);
        EXPECT_NE(heard.threads[0], std::this_thread::get_id());
        ASSERT_EQ(sdk().loads().size(), 1u);
        EXPECT_EQ(sdk().loads()[0].format, AdFormat::Interstitial);
    }
}

// The unit fails by its own setting while the same id with a "0" added still fills. Setting the
// whole format then drops the unit's setting, which is why the last load fills although the unit
// itself was not set again.
TEST_F(AdMobSdkTest, AUnitSettingWinsOverItsFormatsUntilTheFormatIsSetAgain) {
    UnitBehaviour empty;
    empty.fill = false;
    sdk().setUnitBehaviour(AdFormat::Rewarded, unit, empty);
    EXPECT_EQ(loadNow(AdFormat::Rewarded, unit), nullptr);
    EXPECT_NE(loadNow(AdFormat::Rewarded, unit + "0"), nullptr) << "another unit keeps the format's setting";
    sdk().setBehaviour(AdFormat::Rewarded, UnitBehaviour{});
    EXPECT_NE(loadNow(AdFormat::Rewarded, unit), nullptr);
}

TEST_F(AdMobSdkTest, AShownAdEndsByItsOutcome) {
    struct Case {
        Outcome outcome;
        std::vector<std::string> heard;
        bool earned;
    };
    const Case cases[] = {
        {Outcome::Complete, {"opened", "impression", "paid 1500 USD", "earned", "closed"}, true},
        {Outcome::CloseEarly, {"opened", "impression", "paid 1500 USD", "closed"}, false},
        {Outcome::FailShow, {"failed The ad failed to show."}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.outcome)));
        restart();
        UnitBehaviour b;
        b.outcome = c.outcome;
        b.showSeconds = 2.0;
        sdk().setBehaviour(AdFormat::Rewarded, b);
        auto ad = loadNow(AdFormat::Rewarded, unit);
        ASSERT_TRUE(ad && ad->canShowAd());
        Heard heard;
        listen(*ad, heard);
        // The reward comes through the callback given to show(), not through FullScreenEvents.
        // Both write to the same Heard, so the place of "earned" between "paid" and "closed" is
        // checked too.
        ad->show([&](const Reward&) { heard.add("earned"); });
        EXPECT_FALSE(ad->canShowAd()) << "an ad shows once";
        // One frame brings the ad up, and the 2.1 s further down carry it past its 2 s, so
        // `onScreen` is seen filled and then empty. An ad that fails to show never enters it.
        stepFrames(1);
        EXPECT_EQ(sdk().onScreen().size(), c.outcome == Outcome::FailShow ? 0u : 1u);
        stepSeconds(2.1);
        EXPECT_EQ(heard.get(), c.heard);
        EXPECT_TRUE(sdk().onScreen().empty());
    }
}

TEST_F(AdMobSdkTest, ThePlayersCloseCountsAsWatchedOnlyOnceTheCountdownHasRunOut) {
    for (bool waitOut : {false, true}) {
        SCOPED_TRACE(waitOut ? "after the countdown" : "before it");
        restart();
        // With auto end on, the ad would finish by itself at 3 s and the case that waits 3.5 s
        // would find nothing left to close.
        sdk().setAutoEnd(false);
        UnitBehaviour b;
        b.showSeconds = 3.0;
        sdk().setBehaviour(AdFormat::Rewarded, b);
        auto ad = loadNow(AdFormat::Rewarded, unit);
        Heard heard;
        listen(*ad, heard);
        ad->show([&](const Reward&) { heard.add("earned"); });
        stepSeconds(waitOut ? 3.5 : 1.0);
        ASSERT_EQ(sdk().onScreen().size(), 1u) << "without auto end the ad waits for the player";
        EXPECT_TRUE(sdk().closeShownAd());
        stepFrames(1);
        const auto lines = heard.get();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "earned"), waitOut ? 1 : 0);
        EXPECT_EQ(lines.back(), "closed");
        // A second close finds no ad on screen and returns false.
        EXPECT_FALSE(sdk().closeShownAd());
    }
}

TEST_F(AdMobSdkTest, OnlyOneFullScreenAdIsOnScreenAndADestroyedOneStillReportsItsEnd) {
    auto first = loadNow(AdFormat::Interstitial, unit);
    auto second = loadNow(AdFormat::AppOpen, unit);
    Heard a, b;
    listen(*first, a);
    listen(*second, b);
    first->show();
    // destroy() gives up the ad object but does not take the running ad off the screen: it still
    // blocks the second ad and still reports "closed".
    first->destroy();
    stepFrames(1);
    second->show();
    stepSeconds(1.5);
    EXPECT_EQ(a.get().back(), "closed");
    // The refused ad's whole history is this one failure, without "opened", and it is not counted
    // as a show below.
    EXPECT_EQ(b.get(), std::vector<std::string>{"failed Another full-screen ad is already on screen."});
    EXPECT_EQ(sdk().shows(AdFormat::Interstitial), 1);
    EXPECT_EQ(sdk().shows(AdFormat::AppOpen), 0);
}

TEST_F(AdMobSdkTest, ABannerIsOnScreenOnlyWhenShownAndLoadedAndPaysOncePerLoad) {
    auto view = sdk().createBanner(unit, AdSize::mediumRectangle(), AdPosition::BottomLeft);
    Heard heard;
    BannerEvents e;
    e.loaded = [&] { heard.add("loaded"); };
    e.failedToLoad = [&](const AdError& err) { heard.add("failed " + err.message); };
    e.paid = [&](const AdValue& v) { heard.add("paid " + std::to_string(v.value)); };
    view->setEvents(e);
    view->show(); // before it has loaded: nothing to see yet
    view->load({});
    EXPECT_TRUE(sdk().visibleBanners().empty());
    stepSeconds(0.5);
    ASSERT_EQ(sdk().visibleBanners().size(), 1u);
    EXPECT_EQ(sdk().visibleBanners()[0].size, AdSize::mediumRectangle());
    // Hiding and showing again must not pay twice; the frame that follows gives a repeated report
    // the chance to turn up.
    view->hide();
    view->show();
    stepFrames(1);
    EXPECT_EQ(heard.get(), (std::vector<std::string>{"loaded", "paid 1500"}));

    UnitBehaviour empty;
    empty.fill = false;
    sdk().setBehaviour(AdFormat::Banner, empty);
    // The old banner goes as soon as load() is called, before any answer. This load gets no fill,
    // so nothing takes its place.
    view->load({});
    EXPECT_TRUE(sdk().visibleBanners().empty()) << "a reload replaces the banner";
    stepSeconds(0.5);
    EXPECT_TRUE(sdk().visibleBanners().empty());
    EXPECT_EQ(heard.get().back(), "failed No fill.");
}

TEST_F(AdMobSdkTest, ConsentIsRequiredForAListedTestDeviceInTheEeaAndObtainedThroughTheForm) {
    ConsentRequestParameters params;
    params.debugSettings.geography = DebugGeography::Eea;
    // Taking the id from the service itself makes this device a listed one, so the debug geography
    // applies to it.
    params.debugSettings.testDeviceHashedIds = {sdk().consentBehaviour().deviceHashedId};
    Heard heard;
    sdk().requestConsentInfoUpdate(params, [&](std::optional<FormError> err) { heard.add(err ? "error" : "ok"); });
    stepSeconds(0.5);
    EXPECT_EQ(sdk().consentStatus(), ConsentStatus::Required);
    ASSERT_TRUE(sdk().isConsentFormAvailable());
    std::shared_ptr<ConsentForm> form;
    sdk().loadConsentForm([&](std::shared_ptr<ConsentForm> f, std::optional<FormError>) { form = f; });
    stepSeconds(0.5);
    ASSERT_TRUE(form);
    form->show([&](std::optional<FormError> err) { heard.add(err ? "error" : "shown"); });
    stepSeconds(0.5);
    EXPECT_EQ(heard.get(), (std::vector<std::string>{"ok", "shown"}));
    EXPECT_EQ(sdk().consentStatus(), ConsentStatus::Obtained);

    restart();
    // Changes the error in a copy of the current behaviour, so the other consent settings stay as
    // they were.
    auto b = sdk().consentBehaviour();
    b.updateError = "Consent service unreachable";
    sdk().setConsentBehaviour(b);
    Heard failed;
    sdk().requestConsentInfoUpdate(params, [&](std::optional<FormError> err) { failed.add(err ? err->message : "ok"); });
    stepSeconds(0.5);
    EXPECT_EQ(failed.get(), std::vector<std::string>{"Consent service unreachable"});
    EXPECT_EQ(sdk().consentStatus(), ConsentStatus::Unknown);
}

TEST_F(AdMobSdkTest, GoingToTheBackgroundAndBackIsHeardAsAppStates) {
    Heard heard;
    sdk().onAppStateChanged([&](AppState s) { heard.add(s == AppState::Foreground ? "fg" : "bg"); });
    stepFrames(1);
    engine().service<engine::Application>().pause(true);
    stepFrames(1);
    engine().service<engine::Application>().pause(false);
    stepFrames(2);
    // The list begins with "bg", so the foreground state the engine starts in is not reported.
    EXPECT_EQ(heard.get(), (std::vector<std::string>{"bg", "fg"}));
}

} // namespace

namespace {

// The answers of `loads` interstitial loads on an engine of `seed` whose interstitials spread.
std::vector<std::string> spreadAnswers(std::uint64_t seed, int loads) {
    // Declared before the engine and so destroyed after it: the directory object outlives the
    // engine that uses its path.
    testing_support::TempDir dir;
    engine::EngineConfig config;
    config.dataDir = dir.path();
    config.seed = seed;
    config.echoLevel = engine::LogLevel::Off;
    engine::Engine e(config);
    auto& sdk = e.service<platform::admob::AdMobSdk>();
    auto b = sdk.behaviour(platform::admob::AdFormat::Interstitial);
    b.latencySpread = 2.0;
    b.fillChance = 0.5;
    sdk.setBehaviour(platform::admob::AdFormat::Interstitial, b);
    std::vector<std::string> answers;
    sdk.setAnswerObserver([&](const platform::admob::NetworkAnswer& a) {
        answers.push_back(std::string(a.request) + " " + (a.fill ? "fill " : "none ") + std::to_string(a.latency));
    });
    for (int i = 0; i < loads; ++i) sdk.loadInterstitial("ca-app-pub-1/2", {}, [](auto, auto) {});
    // One frame is enough for the observer to hear the drawn answers with their latencies, long
    // before those latencies have run out.
    e.frame(1.0 / 60);
    // The observer refers to `answers`, which is declared after the engine and goes before it, so
    // it is detached while the list still exists.
    sdk.setAnswerObserver({});
    return answers;
}

} // namespace

TEST(AdMobSdkSpread, LatenciesAndFillsAreDrawnFromTheSeedAndSpreadWithinTheirSettings) {
    const auto a = spreadAnswers(11, 40);
    EXPECT_EQ(a, spreadAnswers(11, 40));
    EXPECT_NE(a, spreadAnswers(12, 40));
    int filled = 0;
    for (const auto& line : a) {
        // The latency is the text after the last space: a line ending in "fill 1.250000" gives
        // 1.25. With a spread of 2.0 it has to lie between 0.3 and 0.3 + 2.0.
        const double latency = std::stod(line.substr(line.rfind(' ') + 1));
        EXPECT_GE(latency, 0.3);
        EXPECT_LE(latency, 2.3);
        filled += line.find(" fill ") != std::string::npos ? 1 : 0;
    }
    // A chance of 0.5 over 40 loads averages 20 fills; the wide bounds only rule out a chance that
    // is ignored.
    EXPECT_GT(filled, 5);
    EXPECT_LT(filled, 35);
}
