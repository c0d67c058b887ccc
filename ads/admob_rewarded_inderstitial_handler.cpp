/*
 * Loads and shows one AdMob rewarded interstitial, with isLoaded telling whether the held ad may
 * still be played. The first request waits a moment after start(); results reach onLoaded on the
 * main thread, which stores the ad and binds its events. playRewardedVideo either shows that ad or
 * asks for another. The earned callback only prepares the next ad, while the closed event pays the
 * reward.
 */
#include "ads/admob_rewarded_inderstitial_handler.h"

#include "rewards/adjust_custom_event.h"
#include "rewards/data_gf.h"

namespace ads {

using platform::admob::AdMobSdk;

void AdMob_RewardedInderstitialHandler::start() { startRoutine(firstRequest()); }

engine::Routine AdMob_RewardedInderstitialHandler::firstRequest() {
    co_await engine::seconds(waitTime);
    requestAd();
}

void AdMob_RewardedInderstitialHandler::onDestroy() {
    if (rewardedAd) rewardedAd->destroy();
}

void AdMob_RewardedInderstitialHandler::requestAd() {
    auto& sdk = engine().service<AdMobSdk>();
    engine::Ref<AdMob_RewardedInderstitialHandler> self(this);
    sdk.loadRewardedInterstitial(rewardAdUnitId, platform::admob::AdRequest{},
                                 [&sdk, self](std::shared_ptr<platform::admob::RewardedInterstitialAd> ad,
                                              std::optional<platform::admob::AdError> error) {
                                     // The error travels to the main thread along with the ad,
                                     // because a failed load also has to change isLoaded and be
                                     // logged there. An ad that arrives after the handler has gone
                                     // is destroyed.
                                     sdk.runOnMainThread([self, ad, error] {
                                         if (auto* h = self.get()) h->onLoaded(ad, error);
                                         else if (ad) ad->destroy();
                                     });
                                 });
}

// The error is tested first, so an ad is kept only when none came with it. After either failure
// isLoaded is false, and the next playRewardedVideo call therefore requests again.
void AdMob_RewardedInderstitialHandler::onLoaded(std::shared_ptr<platform::admob::RewardedInterstitialAd> ad,
                                                 std::optional<platform::admob::AdError> error) {
    if (error) {
        isLoaded = false;
        engine().log().debug("Rewarded interstitial failed to load: " + error->message);
        return;
    }
    if (!ad) {
        isLoaded = false;
        engine().log().debug("Unexpected error: Rewarded interstitial load event fired with null ad and null error.");
        return;
    }
    rewardedAd = std::move(ad);
    isLoaded = true;
    // Comes after the assignment, since bindEvents subscribes to rewardedAd.
    bindEvents();
}

bool AdMob_RewardedInderstitialHandler::playRewardedVideo() {
    // The flag is cleared a frame after the network ends a show; the ad itself knows at once that it is used.
    if (!rewardedAd || !isLoaded || !rewardedAd->canShowAd()) {
        // A refused play always starts a load. With nothing held, the first call requests and
        // answers false; a call made after onLoaded has stored an ad shows it and answers true.
        isLoaded = false;
        requestAd();
        return false;
    }
    auto& sdk = engine().service<AdMobSdk>();
    engine::Ref<AdMob_RewardedInderstitialHandler> self(this);
    // The earned reward is not paid here, because the closed event pays it and the viewer would
    // otherwise get it twice. This callback marks the ad as used and starts the next load.
    rewardedAd->show([&sdk, self](const platform::admob::Reward&) {
        sdk.runOnMainThread([self] {
            auto* h = self.get();
            if (!h) return;
            h->isLoaded = false;
            h->requestAd();
        });
    });
    // True means the show was requested; a failure to show is reported later through failedToShow.
    return true;
}

void AdMob_RewardedInderstitialHandler::bindEvents() {
    auto& sdk = engine().service<AdMobSdk>();
    engine::Ref<AdMob_RewardedInderstitialHandler> self(this);
    auto log = [&sdk, self](std::string line) {
        sdk.runOnMainThread([self, line = std::move(line)] {
            if (auto* h = self.get()) h->engine().log().debug(line);
        });
    };
    platform::admob::FullScreenEvents events;
    // Nothing is requested on close. If the ad was dismissed without the earned callback, the next
    // playRewardedVideo call finds isLoaded false and loads.
    events.closed = [&sdk, self] {
        sdk.runOnMainThread([self] {
            if (auto* h = self.get()) h->isLoaded = false;
            // The reward belongs to the viewer even if the handler went away meanwhile.
            rewards::Data_GF::RewardedAdWatched();
        });
    };
    events.failedToShow = [&sdk, self](const platform::admob::AdError&) {
        sdk.runOnMainThread([self] {
            auto* h = self.get();
            if (!h) return;
            // An ad that failed to show counts as not loaded, so the next play asks for a new one;
            // no reward is paid on this path.
            h->isLoaded = false;
            h->engine().log().debug("Admob:riad:FailedToShow:HCPM");
        });
    };
    // The closure holds no reference to the handler, so revenue is still reported after the
    // component is destroyed.
    events.paid = [&sdk](const platform::admob::AdValue& value) {
        sdk.runOnMainThread([value] {
            if (auto reporter = rewards::AdjustCustomEvent::Instance()) reporter->SendAdmobRevEvent(value.value);
        });
    };
    events.opened = [log] { log("Rewarded interstitial presented."); };
    events.impression = [log] { log("Rewarded interstitial impression recorded."); };
    events.clicked = [log] { log("Rewarded interstitial clicked."); };
    rewardedAd->setEvents(std::move(events));
}

} // namespace ads
