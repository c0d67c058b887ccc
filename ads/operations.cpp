/*
 * Fills the engine's operation table for the ad components. A type is registered under a string
 * name, and its operations are chained onto that registration as pairs of a name and a member
 * function pointer. The app-open manager is not an engine component, so its operations go in as
 * free functions that find it through Instance(). Only names and function addresses are handed
 * over here; no ad method is called.
 */
#include "ads/operations.h"

#include "ads/ad_placements.h"
#include "ads/admob_banner_handler.h"
#include "ads/admob_interstitial_handler.h"
#include "ads/admob_rewarded_inderstitial_handler.h"
#include "ads/admob_rewarded_video_handler.h"
#include "ads/ads_manager_is.h"
#include "ads/ads_mediator_manager_zr.h"
#include "ads/app_open_ad_manager.h"
#include "ads/ump_manager.h"
#include "engine/engine.h"

namespace ads {

namespace {
// staticOp is given no object, and a member function pointer cannot be called without one, hence
// these plain wrappers. Instance() runs at each call, not at registration, and makes the manager
// on first use, so even asking isAdAvailable can create it.
void loadAOA() { AppOpenAdManager::Instance().LoadAOA(); }
void showAdIfAvailable() { AppOpenAdManager::Instance().ShowAdIfAvailable(); }
bool isAdAvailable() { return AppOpenAdManager::Instance().IsAdAvailable(); }
} // namespace

void registerOperations(engine::Operations& ops) {
    using M = AdsMediatorManagerZR;
    // The strings are separate from the C++ identifiers: renaming a method leaves its string as it
    // was, while changing a string cuts off whoever asks for the operation by that text.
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
    // playRewardedVideo is also an operation of AdsMediatorManagerZR; being chained to its own
    // type keeps the two apart.
    ops.type<AdMob_RewardedInderstitialHandler>("AdMob_RewardedInderstitialHandler")
        .op("requestAd", &AdMob_RewardedInderstitialHandler::requestAd)
        .op("playRewardedVideo", &AdMob_RewardedInderstitialHandler::playRewardedVideo);
    ops.type<AdsManager_IS>("AdsManager_IS")
        .op("ShowInt", &AdsManager_IS::ShowInt)
        .op("ShowRewardedAd", &AdsManager_IS::ShowRewardedAd)
        .op("ShowInterstitial", &AdsManager_IS::ShowInterstitial)
        .op("ShowAd", &AdsManager_IS::ShowAd)
        .op("CheckInterstitialAdReady", &AdsManager_IS::CheckInterstitialAdReady)
        .op("ShowBanner", &AdsManager_IS::ShowBanner)
        .op("HideBanner", &AdsManager_IS::HideBanner)
        .op("LoadInterstitialAd", &AdsManager_IS::LoadInterstitialAd)
        .op("LoadRewarded", &AdsManager_IS::LoadRewarded)
        .op("Test", &AdsManager_IS::Test);
    ops.type<AppOpenAdLauncher>("AppOpenAdLauncher").op("LoadAppOpen", &AppOpenAdLauncher::LoadAppOpen);
    // With no type registration to hang on, a static operation carries the class name inside its
    // own string, before the dot.
    ops.staticOp("AppOpenAdManager.LoadAOA", &loadAOA);
    ops.staticOp("AppOpenAdManager.ShowAdIfAvailable", &showAdIfAvailable);
    ops.staticOp("AppOpenAdManager.IsAdAvailable", &isAdAvailable);
    // Registered without operations, so the type has a name here but no method that can be called
    // by name. UmpManager below is the same: its work begins in start().
    ops.type<Adscaller_GF>("Adscaller_GF");
    ops.type<RectBannerManager>("RectBannerManager")
        .op("ShowBanner", &RectBannerManager::ShowBanner)
        .op("HideBanner", &RectBannerManager::HideBanner);
    ops.type<DestroyAdsLoadPannel>("DestroyAdsLoadPannel");
    ops.type<UmpManager>("UmpManager");
    ops.type<AdsTest_GF>("AdsTest_GF")
        .op("ShowMainMenu", &AdsTest_GF::ShowMainMenu)
        .op("ShowSelection", &AdsTest_GF::ShowSelection)
        .op("PlayGame", &AdsTest_GF::PlayGame);
}

} // namespace ads
