/*
 * Loads and shows one AdMob rewarded video and pays only for a reported reward. The earned
 * callback sets givereward on whichever thread it runs, and update() picks the flag up on the main
 * thread and grants. Loads start shortly after start(), after each close, and when a show finds no
 * ready ad. Each loaded ad is stored first and then bound to its events.
 */
#include "ads/admob_rewarded_video_handler.h"

#include "rewards/adjust_custom_event.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"

namespace ads {

using platform::admob::AdMobSdk;

void AdMob_RewardedVideoHandler::start() { startRoutine(firstRequest()); }

engine::Routine AdMob_RewardedVideoHandler::firstRequest() {
    co_await engine::seconds(waitTime);
    RequestAd();
}

void AdMob_RewardedVideoHandler::onDestroy() {
    if (rewardedAd) rewardedAd->destroy();
}

void AdMob_RewardedVideoHandler::update() {
    if (!givereward.take()) return;
    rewards::Data_GF::RewardedAdWatched();
    // For an object called Video1 the event is _Rewarded_rewardedadearned_Video1.
    rewards::sendEvent("_Rewarded_rewardedadearned_" + gameObject().name());
}

void AdMob_RewardedVideoHandler::RequestAd() {
    auto& sdk = engine().service<AdMobSdk>();
    engine::Ref<AdMob_RewardedVideoHandler> self(this);
    sdk.loadRewarded(rewardAdUnitId, platform::admob::AdRequest{},
                     [&sdk, self](std::shared_ptr<platform::admob::RewardedAd> ad,
                                  std::optional<platform::admob::AdError> error) {
                         // Decided before anything is posted, so the step below can rely on a
                         // non-null ad. The ad already held stays in place.
                         if (!ad || error) return; // silent: the unit answers not ready until a later load
                         sdk.runOnMainThread([self, ad] {
                             auto* h = self.get();
                             if (!h) return ad->destroy();
                             // An ad on screen is not destroyed: it still has to report its reward.
                             h->rewardedAd = ad;
                             // Subscribes to rewardedAd, so the new ad must already be stored.
                             h->BindRewardedEvents_H_Ecpm();
                         });
                     });
}

// True says that a show was requested, not that a reward was earned. On false a load has been
// started, so a later call can succeed.
bool AdMob_RewardedVideoHandler::ShowRewardedAdmobCheck() {
    if (!isReady()) {
        RequestAd();
        return false;
    }
    // The callback holds the flag and not the component, so it can run off the main thread and
    // needs no handler lookup.
    rewardedAd->show([flag = givereward](const platform::admob::Reward&) { flag.set(); });
    rewards::sendEvent(gameObject().name() + "_Shown_");
    return true;
}

void AdMob_RewardedVideoHandler::BindRewardedEvents_H_Ecpm() {
    auto& sdk = engine().service<AdMobSdk>();
    engine::Ref<AdMob_RewardedVideoHandler> self(this);
    auto log = [&sdk, self](std::string line) {
        sdk.runOnMainThread([self, line = std::move(line)] {
            if (auto* h = self.get()) h->engine().log().debug(line);
        });
    };
    platform::admob::FullScreenEvents events;
    events.closed = [&sdk, self] {
        sdk.runOnMainThread([self] {
            auto* h = self.get();
            if (!h) return;
            h->engine().log().debug("GR >> Admob:rad:Closed_H_Ecpm");
            // Reloads whether or not the reward was earned. A failed show only logs; the next
            // ShowRewardedAdmobCheck call requests if the ad is no longer ready.
            h->RequestAd();
        });
    };
    // No handler is needed to report revenue, so none is captured.
    events.paid = [&sdk](const platform::admob::AdValue& value) {
        sdk.runOnMainThread([value] {
            if (auto reporter = rewards::AdjustCustomEvent::Instance()) reporter->SendAdmobRevEvent(value.value);
        });
    };
    events.failedToShow = [log](const platform::admob::AdError& error) {
        log("Rewarded ad failed to show: " + error.message);
    };
    events.impression = [log] { log("Rewarded ad impression recorded."); };
    events.clicked = [log] { log("Rewarded ad clicked."); };
    events.opened = [log] { log("Rewarded ad opened."); };
    rewardedAd->setEvents(std::move(events));
}

} // namespace ads
