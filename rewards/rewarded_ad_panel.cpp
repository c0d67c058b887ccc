#include "rewards/rewarded_ad_panel.h"

#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/rewarded_ads_controller.h"

#include "engine/engine.h"

#include <string>

namespace rewards {

const char* rewardRequestEvent(int adType) {
    switch (adType) {
    case 5: return "Rewarded_Double_Requested";
    case 10: return "Rewarded_Lion_On_Try_Requested";
    case 11: return "Rewarded_Level_Unlocked_Requested";
    case 12: return "Rewarded_Level_Try_Requested";
    case 13: return "Rewarded_Lion_unlocked_Requested";
    default: return nullptr;
    }
}

void RewardedAdPanel::RewardedAd(int AdType) {
    // Stored first: the grant reads the code when the reward arrives, which may be during the call below.
    Data_GF::AdType() = AdType;
    if (auto ads = RewardedAdsController::Instance()) ads->ShowRewardedAd();
    else engine().log().warning("RewardedAdPanel.RewardedAd: no rewarded-video entry point; reward " +
                                std::to_string(AdType) + " is not requested");
    if (const char* event = rewardRequestEvent(AdType)) sendEvent(event);
}

} // namespace rewards
