/*
 * Runs the ironSource network for the whole game and falls back to AdMob, through the mediator
 * functions, when ironSource has nothing to show. start() registers the first manager, initialises
 * the SDK, subscribes to its events and begins loading. Network callbacks are posted to the main
 * thread, where they reset or lengthen the retry delay, reload, grant rewards and report revenue.
 * Shows enter through ShowInt, which applies waits and spacing, or through ShowRewardedAd, which
 * tries its sources in order behind a short lock.
 */
#include "ads/ads_manager_is.h"

#include "ads/mediator_link.h"
#include "engine/application.h"
#include "menus/loading_bars.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "platform/analytics_sdk/adjust.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/toast_helper.h"

#include <climits>
#include <cmath>

namespace ads {

namespace {
using platform::GAAdAction;
using platform::GAAdType;
namespace is = platform::ironsource;

// The one registered manager, held as a Ref so that Instance() does not keep it alive.
struct Registered {
    engine::Ref<AdsManager_IS> instance;
};

constexpr const char* kNoAdToast = "No Ad Available,Check Your Internet.";

void adEvent(GAAdAction action, GAAdType type, const char* network, const char* placement) {
    engine::Engine::current().service<platform::GameAnalytics>().newAdEvent(action, type, network, placement);
}

// Runs `handler` on the manager on the main thread, if it is still there then.
template <class F>
auto onMain(engine::Engine& engine, engine::Ref<AdsManager_IS> self, F handler) {
    // The arguments are copied into the posted closure, since an error or placement passed by
    // reference may be gone when it runs. The generic parameter list lets one helper serve events
    // with no argument, a flag, an error or a data pointer. The engine is held by reference and
    // must outlive the subscriptions.
    return [&engine, self, handler](auto&&... args) {
        engine.post([self, handler, args...] {
            if (AdsManager_IS* m = self.get()) handler(*m, args...);
        });
    };
}
} // namespace

engine::Ref<AdsManager_IS> AdsManager_IS::Instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

// Doubles with each attempt: 1 gives 2 s, 2 gives 4 s, 3 gives 8 s. Negative attempts count as 0
// and give 1 s, and attempts above kMaxRetryExponent stay at the delay for that exponent.
float AdsManager_IS::retryDelay(int attempt) {
    const int exponent = attempt < 0 ? 0 : (attempt > kMaxRetryExponent ? kMaxRetryExponent : attempt);
    return std::ldexp(1.0f, exponent);
}

is::IronSourceSdk& AdsManager_IS::sdk() { return engine().service<is::IronSourceSdk>(); }

void AdsManager_IS::start() {
    auto& registered = engine().statics<Registered>();
    if (!registered.instance) registered.instance = this;
    engine().scenes().dontDestroyOnLoad(gameObject());
    // The network has one set of handlers: a later manager must not take its events from the first.
    if (registered.instance.get() != this) {
        engine().log().debug("AdsManager_IS on '" + gameObject().name() + "': another manager runs the network");
        return;
    }
    if (androidAppKey.empty()) {
        // Turns LoadInterstitialAd and LoadRewarded into no-ops, so the show paths can go on
        // calling them while the SDK has not been initialised.
        noAppKey_ = true;
        engine().log().error("AdsManager_IS: the setting ads.ironSourceAppKey is empty; the ironSource network is "
                             "not started and ads come from AdMob alone");
        return;
    }
    // Has to be set before init(), or the test suite opened by Test() will not be enabled.
    sdk().setMetaData("is_test_suite", "enable");
    sdk().init(androidAppKey, {is::AdUnit::RewardedVideo, is::AdUnit::Interstitial});
    sdk().initAdQuality(androidAppKey);
    // Subscribed before the first two loads below, so that their answers reach the handlers.
    registerEvents();
    LoadInterstitialAd();
    LoadRewarded();
}

void AdsManager_IS::registerEvents() {
    engine::Engine& e = engine();
    engine::Ref<AdsManager_IS> self(this);
    auto& log = e.log();

    is::InterstitialEvents inter;
    // A successful load ends the run of failures, so the next failure waits 2 s again.
    inter.ready = onMain(e, self, [](AdsManager_IS& m) { m.interstitialRetryAttempt = 0; });
    inter.loadFailed = onMain(e, self, [](AdsManager_IS& m, const is::IronSourceError& err) {
        m.engine().log().debug("IronSource interstitial load failed: " + err.description);
        m.onInterstitialLoadFailed();
    });
    inter.showFailed = onMain(e, self, [](AdsManager_IS& m, const is::IronSourceError& err) {
        m.engine().log().debug("IronSource interstitial show failed: " + err.description);
        // A failed show reloads at once; only failed loads wait for the growing delay.
        m.LoadInterstitialAd();
    });
    inter.closed = onMain(e, self, [](AdsManager_IS& m) { m.onInterstitialClosed(); });
    inter.showSucceeded = onMain(e, self, [](AdsManager_IS& m) { m.engine().log().debug("IronSource interstitial shown"); });
    inter.clicked = onMain(e, self, [](AdsManager_IS& m) { m.engine().log().debug("IronSource interstitial clicked"); });
    inter.opened = onMain(e, self, [](AdsManager_IS& m) { m.engine().log().debug("IronSource interstitial opened"); });
    sdk().setInterstitialEvents(std::move(inter));

    is::RewardedVideoEvents rv;
    rv.availabilityChanged = onMain(e, self, [](AdsManager_IS& m, bool available) { m.onRewardedAvailability(available); });
    // Pays for a real rewarded video. An interstitial standing in for one is paid in
    // onInterstitialClosed through RewardedGiven.
    rv.rewarded = onMain(e, self, [](AdsManager_IS& m, const is::Placement& p) {
        m.engine().log().debug("IronSource reward " + std::to_string(p.rewardAmount) + " " + p.rewardName);
        rewards::Data_GF::RewardedAdWatched();
    });
    rv.showFailed = onMain(e, self, [](AdsManager_IS& m, const is::IronSourceError& err) {
        m.engine().log().debug("IronSource rewarded show failed: " + err.description);
        m.onRewardedShowFailed();
    });
    // Used only inside this function, so it may capture e and self by reference; the handler it
    // returns holds its own copy of self and of the text pointer, which points to a string
    // literal.
    auto logOnly = [&](const char* text) {
        return onMain(e, self, [text](AdsManager_IS& m) { m.engine().log().debug(std::string("IronSource rewarded ") + text); });
    };
    rv.opened = logOnly("opened");
    rv.closed = logOnly("closed"); // the network reloads rewarded videos by itself
    rv.started = logOnly("started");
    rv.ended = logOnly("ended");
    rv.clicked = onMain(e, self, [](AdsManager_IS& m, const is::Placement&) { m.engine().log().debug("IronSource rewarded clicked"); });
    sdk().setRewardedVideoEvents(std::move(rv));

    // The report comes as a shared pointer, and the posted copy keeps it alive until the main
    // thread reads it.
    sdk().setImpressionDataListener(onMain(e, self, [](AdsManager_IS& m, std::shared_ptr<const is::ImpressionData> data) {
        if (data) m.onImpression(*data); // an empty report says nothing
    }));
    // Only logs, so it is posted directly and does not depend on the manager still being there.
    sdk().setInitializationCompletedListener([&e, &log] { e.post([&log] { log.debug("IronSource initialised"); }); });
}

// Adds up the time since the last ShowInterstitial call, which sets it to zero; showIntRoutine
// compares it with kScreenAdSpacing.
void AdsManager_IS::update() { TimeDuration += engine().time().deltaTime(); }

void AdsManager_IS::onDisable() {
    // The guard's wait dies with the routines; a request left half-way must not lock rewarded videos out.
    isShowAd = true;
}

void AdsManager_IS::onApplicationPause(bool paused) { sdk().onApplicationPause(paused); }

// ---- events ----

void AdsManager_IS::onInterstitialLoadFailed() {
    // Stops at INT_MAX, because overflowing a signed int is undefined. The count rises before the
    // delay is computed, so the first failure waits 2 s and the second 4 s.
    if (interstitialRetryAttempt < INT_MAX) ++interstitialRetryAttempt;
    // The method is named by a string, so renaming it means changing this text too.
    invoke("LoadInterstitialAd", retryDelay(interstitialRetryAttempt));
}

void AdsManager_IS::onInterstitialClosed() {
    interstitialRetryAttempt = 0;
    LoadInterstitialAd();
    if (RewardedGiven) {
        RewardedGiven = false;
        rewards::Data_GF::RewardedAdWatched();
    }
}

void AdsManager_IS::onRewardedAvailability(bool available) {
    // Loss of availability is ignored here; ShowRewardedAd asks the SDK itself at the moment of
    // the show.
    if (!available) return;
    IsRewardedLoaded = true;
    rewardedRetryAttempt = 0;
}

void AdsManager_IS::onRewardedShowFailed() {
    if (rewardedRetryAttempt < INT_MAX) ++rewardedRetryAttempt;
    IsRewardedLoaded = false;
    // Backs off as interstitial loads do, but with its own counter, so failures of one format do
    // not slow the other.
    invoke("LoadRewarded", retryDelay(rewardedRetryAttempt));
}

void AdsManager_IS::onImpression(const is::ImpressionData& data) {
    // A report without revenue is still sent, with the value 0. The same amount goes to Firebase
    // and to Adjust, in both cases as USD.
    const double revenue = data.revenue.value_or(0.0);
    engine().service<platform::FirebaseAnalytics>().logEvent(
        "ad_impression", {{"ad_platform", std::string("ironSource")},
                          {"ad_source", data.adNetwork},
                          {"ad_unit_name", data.adUnit},
                          {"ad_format", data.adUnit},
                          {"currency", std::string("USD")},
                          {"value", revenue}});
    platform::AdjustAdRevenue record;
    record.source = "ironsource_sdk";
    record.revenue = revenue;
    record.currency = "USD";
    record.adRevenueNetwork = data.adNetwork;
    record.adRevenueUnit = data.adUnit;
    engine().service<platform::Adjust>().trackAdRevenue(record);
}

// ---- requests ----

void AdsManager_IS::LoadInterstitialAd() {
    if (!noAppKey_) sdk().loadInterstitial();
}
void AdsManager_IS::LoadRewarded() {
    if (!noAppKey_) sdk().loadRewardedVideo();
}
void AdsManager_IS::Test() { sdk().launchTestSuite(); }
void AdsManager_IS::ShowBanner() { mediator::showBanner(engine()); }
void AdsManager_IS::HideBanner() { mediator::hideBanner(engine()); }
// The argument has no effect: both values lead to the same interstitial path.
void AdsManager_IS::ShowAd(bool) { ShowInterstitial(); }

// True means that either network can serve. When ironSource has nothing, its load is requested
// even if AdMob is ready, so ironSource may be available next time.
bool AdsManager_IS::CheckInterstitialAdReady() {
    if (sdk().isInterstitialReady()) return true;
    LoadInterstitialAd();
    return mediator::isInterAvailable(engine());
}

void AdsManager_IS::ShowInt(bool isLoading, bool isDelay, bool isMaxAd, bool isScreenAd) {
    startRoutine(showIntRoutine(isLoading, isDelay, isMaxAd, isScreenAd));
}

engine::Routine AdsManager_IS::showIntRoutine(bool isLoading, bool isDelay, bool isMaxAd, bool isScreenAd) {
    // Checked before the spacing test, so a screen ad that is skipped as too early has still
    // started a load when ironSource had nothing.
    const bool ready = CheckInterstitialAdReady();
    isIAdLoaded = ready;
    if (isScreenAd && TimeDuration < kScreenAdSpacing) co_return;
    // The loading path ignores isDelay and isMaxAd. Readiness picks the bar's fill speed and the
    // overlay's wait as a pair, so the two constants must be tuned together. The show is attempted
    // even when nothing was ready, since an ad may have loaded during the wait.
    if (isLoading) {
        if (Loading) Loading->setActive(true);
        if (progress) progress->multiplaxer = ready ? kReadyFillSpeed : kNotReadyFillSpeed;
        co_await engine::realSeconds(ready ? kReadyOverlayWait : kNotReadyOverlayWait);
        ShowInterstitial();
        co_return;
    }
    // Gives a load started by the check some time to finish. Without readiness this wait normally
    // replaces kDelayWait, because isIAdLoaded was set from the same check; with readiness only
    // isDelay adds a wait.
    if (!ready) co_await engine::realSeconds(kNotReadyWait);
    if (isDelay && isIAdLoaded) co_await engine::realSeconds(kDelayWait);
    ShowAd(isMaxAd);
}

// Picks the event by reachability, so that a lack of ads can be told from a lack of connection.
void AdsManager_IS::noAdEvents(const char* withNetwork, const char* withoutNetwork) {
    const bool online = engine().service<engine::Application>().internetReachability() !=
                        engine::NetworkReachability::NotReachable;
    rewards::sendEvent(online ? withNetwork : withoutNetwork);
}

void AdsManager_IS::ShowInterstitial() {
    // Reset before any network is tried, so a failed attempt also restarts the spacing for screen
    // ads.
    TimeDuration = 0.0f;
    if (sdk().isInterstitialReady()) {
        RewardedGiven = false;
        sdk().showInterstitial();
        rewards::sendEvent("IronSource_Interstitial_Show");
        adEvent(GAAdAction::Show, GAAdType::Interstitial, "IronSource", "IronSource_Interstitial");
        return;
    }
    if (mediator::showInterstitial(engine(), "", false)) {
        // AdMob filled in, so ironSource is asked to load for the next request.
        LoadInterstitialAd();
        return;
    }
    noAdEvents("No_Interstitial_Avaliable_Internet", "No_Interstitial_Avaliable_No_Internet");
    adEvent(GAAdAction::FailedShow, GAAdType::Interstitial, "Admob", "Interstitial_Failed");
}

void AdsManager_IS::ShowRewardedAd() {
    if (!isShowAd) return; // another request is in progress
    isShowAd = false;
    engine::Engine& e = engine();
    if (sdk().isRewardedVideoAvailable()) {
        sdk().showRewardedVideo();
        rewards::sendEvent("IronSource_Rewarded_Show");
        adEvent(GAAdAction::Show, GAAdType::RewardedVideo, "IronSource", "IronSource_Rewarded");
    } else if (sdk().isInterstitialReady()) {
        // Set before the show, because onInterstitialClosed pays only if it finds the mark.
        RewardedGiven = true;
        sdk().showInterstitial();
        adEvent(GAAdAction::Show, GAAdType::RewardedVideo, "IronSource", "IronSource_Rewarded_Interstitial");
        rewards::sendEvent("Rewarded_IronSource_Interstitial_Show");
        LoadRewarded();
    } else if (mediator::playRewardedVideo(e, "")) {
        LoadInterstitialAd();
    } else if (mediator::playInterstitialRewardedVideo(e)) {
    } else if (mediator::showInterstitial(e, "", true)) {
    } else {
        noAdEvents("No_Rewarded_Avaliable_Internet", "No_Rewarded_Avaliable_No_Internet");
        adEvent(GAAdAction::FailedShow, GAAdType::RewardedVideo, "Admob", "Rewarded_Failed");
        rewards::ToastHelper::ShowToast(kNoAdToast, false);
    }
    // Started on every path, the failed one included, or isShowAd would stay false and block
    // further requests.
    startRoutine(rewardedGuard());
}

engine::Routine AdsManager_IS::rewardedGuard() {
    // Real time, so the lock also opens while the game's time scale is 0. Until then a second tap
    // is dropped at the top of ShowRewardedAd.
    co_await engine::realSeconds(kRewardedGuard);
    isShowAd = true;
}

} // namespace ads
