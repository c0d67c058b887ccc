/*
 * Loads, shows and reloads one AdMob interstitial, and pays a reward when it stood in for a
 * rewarded video. ShowInterstitial notes which kind of show it is; the close callback reads that
 * note on the network's thread and sets givereward, and update() pays on the main thread. The same
 * close also posts the next load and raises the shared closed signal. Everything else that touches
 * the component is posted to the main thread and looks it up again through a Ref.
 */
#include "ads/admob_interstitial_handler.h"

#include "platform/analytics_sdk/game_analytics.h"
#include "rewards/adjust_custom_event.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"

namespace ads {

using platform::admob::AdMobSdk;

namespace {
// Kept in the engine's statics, so all handlers raise one and the same signal and a listener need
// not know which of them closed.
struct Closed {
    platform::Signal<> signal{"AdMob_InterstitialHandler.OnAdmobInterClosed"};
};
} // namespace

platform::Signal<>& AdMob_InterstitialHandler::OnAdmobInterClosed() {
    return engine::Engine::current().statics<Closed>().signal;
}

void AdMob_InterstitialHandler::start() {
    requestInterstitial();
    if (keepAcrossScenes) engine().scenes().dontDestroyOnLoad(gameObject());
}

void AdMob_InterstitialHandler::onDestroy() {
    if (interstitial) interstitial->destroy();
}

void AdMob_InterstitialHandler::update() {
    if (!givereward.take()) return;
    rewards::Data_GF::RewardedAdWatched();
    // The event carries the object's name: an object called Inter1 sends Rewarded_Inter1_Done.
    rewards::sendEvent("Rewarded_" + gameObject().name() + "_Done");
    isrewarded.clear();
}

void AdMob_InterstitialHandler::requestInterstitial() {
    if (interstitial) interstitial->destroy();
    auto& sdk = engine().service<AdMobSdk>();
    engine::Ref<AdMob_InterstitialHandler> self(this);
    sdk.loadInterstitial(interstitialID, platform::admob::AdRequest{},
                         [&sdk, self](std::shared_ptr<platform::admob::InterstitialAd> ad,
                                      std::optional<platform::admob::AdError> error) {
                             // A failed load leaves the handler as it was: no retry, no flag.
                             if (!ad || error) return;
                             // The ad is stored on the main thread, where the other methods use
                             // it. If the handler has gone, nobody else will take the ad, so it is
                             // destroyed here.
                             sdk.runOnMainThread([self, ad] {
                                 auto* h = self.get();
                                 if (!h) return ad->destroy();
                                 h->interstitial = ad;
                                 // Must follow the assignment, because bindEvents subscribes to
                                 // the held ad. Events belong to one ad object, so each newly
                                 // loaded ad needs this again.
                                 h->bindEvents();
                             });
                         });
}

void AdMob_InterstitialHandler::bindEvents() {
    auto& sdk = engine().service<AdMobSdk>();
    engine::Ref<AdMob_InterstitialHandler> self(this);
    auto log = [&sdk, self](std::string line) {
        sdk.runOnMainThread([self, line = std::move(line)] {
            if (auto* h = self.get()) h->engine().log().debug(line);
        });
    };
    platform::admob::FullScreenEvents events;
    // Both flags are captured themselves instead of being reached through self, since self is
    // resolved only on the main thread and this callback runs on the network's.
    events.closed = [&sdk, self, isRewarded = isrewarded, give = givereward] {
        // The flag is set where the network answers; the grant waits for the main thread's update.
        if (isRewarded.get()) give.set();
        // The reload is asked for before the signal is raised. The signal does not depend on the
        // handler, so listeners hear of the close even if the component has been destroyed.
        sdk.runOnMainThread([self] {
            if (auto* h = self.get()) h->requestInterstitial();
            OnAdmobInterClosed().raise();
        });
    };
    events.paid = [&sdk, self](const platform::admob::AdValue& value) {
        sdk.runOnMainThread([self, value] {
            if (auto reporter = rewards::AdjustCustomEvent::Instance()) reporter->SendAdmobRevEvent(value.value);
            if (auto* h = self.get())
                h->engine().log().debug("Interstitial paid " + std::to_string(value.value) + " " +
                                        value.currencyCode);
        });
    };
    events.failedToShow = [log](const platform::admob::AdError& error) {
        log("Interstitial failed to show: " + error.message);
    };
    events.impression = [log] { log("Interstitial impression recorded."); };
    events.clicked = [log] { log("Interstitial clicked."); };
    events.opened = [log] { log("Interstitial opened."); };
    interstitial->setEvents(std::move(events));
}

void AdMob_InterstitialHandler::ShowInterstitial(bool rewarded) {
    if (!CanShowAd()) return;
    // Written on every show and before show(), so the close callback reads the value of this show;
    // a plain show overwrites a true left by an earlier one.
    isrewarded.set(rewarded);
    rewards::sendEvent("Admob_Interstitial_Shown");
    engine().service<platform::GameAnalytics>().newAdEvent(
        platform::GAAdAction::Show, rewarded ? platform::GAAdType::RewardedVideo : platform::GAAdType::Interstitial,
        "Admob", rewarded ? "Admob_InterRewarded" : "Admob_Interstitial");
    interstitial->show();
}

} // namespace ads
