#pragma once
// The rewarded-video entry point: every request of the game for a rewarded video goes through
// ShowRewardedAd(), after the caller has stored the reward it wants in Data_GF::AdType (and Data_GF::ID).
// Made in the first scene, it survives scene loads; callers reach it through Instance() and do without a
// video when there is none.
//
// The request goes to the ironSource ad manager (ads/ads_manager_is.h), which picks the network; without one
// it is written to the log and grants nothing, which is what the callers already expect.
#include "engine/engine.h"

namespace rewards {

class RewardedAdsController : public engine::Component {
public:
    // The entry point: the first one that woke; empty when there is none.
    static engine::Ref<RewardedAdsController> Instance();

    void awake() override;

    // Asks for a rewarded video for the reward stored in Data_GF::AdType.
    void ShowRewardedAd();
    // Requests made in this run, for the driver and tests.
    int requestCount() const { return requests_; }

private:
    int requests_ = 0;
};

} // namespace rewards
