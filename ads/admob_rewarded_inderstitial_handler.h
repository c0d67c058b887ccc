#pragma once
// One AdMob rewarded-interstitial ad unit. Loads shortly after it is enabled, after every earned reward and
// at every play that finds nothing loaded. This format pays its reward when the ad is dismissed, whether or
// not the viewer earned it.
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"

#include <memory>
#include <string>

namespace ads {

class AdMob_RewardedInderstitialHandler : public engine::Component {
public:
    std::string rewardAdUnitId;
    std::shared_ptr<platform::admob::RewardedInterstitialAd> rewardedAd;
    float waitTime = 0.025f; // seconds before the first request
    bool isLoaded = false;

    void start() override;
    void onDestroy() override;

    void requestAd();
    // Shows the held ad and answers true, or requests a new one and answers false.
    bool playRewardedVideo();

private:
    engine::Routine firstRequest();
    void onLoaded(std::shared_ptr<platform::admob::RewardedInterstitialAd> ad,
                  std::optional<platform::admob::AdError> error);
    void bindEvents();
};

} // namespace ads
