#include "ads/operations.h"

#include "ads/admob_banner_handler.h"
#include "ads/admob_interstitial_handler.h"
#include "ads/admob_rewarded_inderstitial_handler.h"
#include "ads/admob_rewarded_video_handler.h"
#include "ads/ads_mediator_manager_zr.h"
#include "engine/engine.h"

namespace ads {

void registerOperations(engine::Operations& ops) {
    using M = AdsMediatorManagerZR;
    ops.type<M>("AdsMediatorManagerZR")
        .op("showInterstitial", &M::showInterstitial)
        .op("IsInterAvaliable", &M::IsInterAvaliable)
        .op("showBanner", &M::showBanner)
        .op("hideBanner", &M::hideBanner)
        .op("ShowRectBanner", &M::ShowRectBanner)
        .op("HideRectBanner", &M::HideRectBanner)
        .op("playRewardedVideo", &M::playRewardedVideo)
        .op("playInterstitialRewardedVideo", &M::playInterstitialRewardedVideo)
        .op("LoadNextInterAd", &M::LoadNextInterAd)
        .op("LoadNextSimpleBanner", &M::LoadNextSimpleBanner)
        .op("LoadNextRectBanner", &M::LoadNextRectBanner)
        .op("LoadNextRewardedAd", &M::LoadNextRewardedAd);
    ops.type<AdMob_BannerHandler>("AdMob_BannerHandler")
        .op("RequestBanner", &AdMob_BannerHandler::RequestBanner)
        .op("isBannerAvailable", &AdMob_BannerHandler::isBannerAvailable)
        .op("bannerShow", &AdMob_BannerHandler::bannerShow);
    ops.type<AdMob_InterstitialHandler>("AdMob_InterstitialHandler")
        .op("requestInterstitial", &AdMob_InterstitialHandler::requestInterstitial)
        .op("ShowInterstitial", &AdMob_InterstitialHandler::ShowInterstitial);
    ops.type<AdMob_RewardedVideoHandler>("AdMob_RewardedVideoHandler")
        .op("RequestAd", &AdMob_RewardedVideoHandler::RequestAd)
        .op("ShowRewardedAdmobCheck", &AdMob_RewardedVideoHandler::ShowRewardedAdmobCheck);
    ops.type<AdMob_RewardedInderstitialHandler>("AdMob_RewardedInderstitialHandler")
        .op("requestAd", &AdMob_RewardedInderstitialHandler::requestAd)
        .op("playRewardedVideo", &AdMob_RewardedInderstitialHandler::playRewardedVideo);
}

} // namespace ads
