/*
 * Turns a button's reward code into a pending reward, a video request and, for some codes, an
 * analytics event. The code travels through Data_GF::AdType(), not as an argument of the request.
 */
#include "rewards/rewarded_ad_panel.h"

#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/reward_codes.h"
#include "rewards/rewarded_ads_controller.h"

#include "engine/engine.h"

#include <string>

namespace rewards {

const char* rewardRequestEvent(int adType) {
    switch (adType) {
    case codes::kDoubleReward: return "Rewarded_Double_Requested";
    case codes::kTryAnimal: return "Rewarded_Lion_On_Try_Requested";
    case codes::kUnlockLevel: return "Rewarded_Level_Unlocked_Requested";
    case codes::kPlayLevel: return "Rewarded_Level_Try_Requested";
    case codes::kUnlockAnimal: return "Rewarded_Lion_unlocked_Requested";
    // Coins, the store offer, the free-mode animal, the abilities and free mode end here.
    default: return nullptr;
    }
}

void RewardedAdPanel::RewardedAd(int AdType) {
    // Stored first: the grant reads the code when the reward arrives, which may be during the call below.
    Data_GF::AdType() = AdType;
    if (auto ads = RewardedAdsController::Instance()) ads->ShowRewardedAd();
    else engine().log().warning("RewardedAdPanel.RewardedAd: no rewarded-video entry point; reward " +
                                std::to_string(AdType) + " is not requested");
    // Sent even when no entry point was found, so it counts requests made by the player, not
    // videos shown.
    if (const char* event = rewardRequestEvent(AdType)) sendEvent(event);
}

} // namespace rewards
