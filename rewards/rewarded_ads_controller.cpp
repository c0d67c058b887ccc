/*
 * Keeps one class-wide reference to the entry point and passes each request on to the ad manager.
 * The request is counted before the manager is looked up, so unanswered ones count too.
 */
#include "rewards/rewarded_ads_controller.h"

#include "ads/ads_manager_is.h"
#include "rewards/data_gf.h"

#include <string>

namespace rewards {

namespace {
struct Registered {
    engine::Ref<RewardedAdsController> instance;
};
} // namespace

engine::Ref<RewardedAdsController> RewardedAdsController::Instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

void RewardedAdsController::awake() {
    engine().scenes().dontDestroyOnLoad(gameObject());
    auto& registered = engine().statics<Registered>();
    // A later controller takes the slot only when the reference is empty; while the first one
    // lives, it stays registered.
    if (!registered.instance) registered.instance = this;
}

void RewardedAdsController::ShowRewardedAd() {
    ++requests_;
    if (auto manager = ads::AdsManager_IS::Instance()) {
        manager->ShowRewardedAd();
        return;
    }
    engine().log().debug("ShowRewardedAd: no ad manager answers; reward " + std::to_string(Data_GF::AdType()) +
                         " (" + std::to_string(Data_GF::ID()) + ") is not granted");
}

} // namespace rewards
