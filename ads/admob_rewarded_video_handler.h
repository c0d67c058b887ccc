#pragma once
// One AdMob rewarded-video ad unit. Loads shortly after it is enabled and after every close; the reward is
// granted only when the network reports it earned, on the main thread through the `givereward` flag.
#include "ads/shared_flag.h"
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"

#include <memory>
#include <string>

namespace ads {

class AdMob_RewardedVideoHandler : public engine::Component {
public:
    std::string rewardAdUnitId;
    std::shared_ptr<platform::admob::RewardedAd> rewardedAd;
    float waitTime = 0.025f; // seconds before the first request
    SharedFlag givereward;

    void start() override;
    void update() override;
    void onDestroy() override;

    void RequestAd();
    // Shows the held ad and answers true, or requests a new one and answers false.
    bool ShowRewardedAdmobCheck();
    bool isReady() const { return rewardedAd && rewardedAd->canShowAd(); }
    // Subscribes to the held ad's events.
    void BindRewardedEvents_H_Ecpm();

private:
    engine::Routine firstRequest();
};

} // namespace ads
