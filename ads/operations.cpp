#include "ads/operations.h"

#include "ads/ad_placements.h"
#include "ads/ads_manager_is.h"
#include "ads/app_open_ad_manager.h"
#include "ads/ump_manager.h"
#include "engine/engine.h"

namespace ads {

namespace {
void loadAOA() { AppOpenAdManager::Instance().LoadAOA(); }
void showAdIfAvailable() { AppOpenAdManager::Instance().ShowAdIfAvailable(); }
bool isAdAvailable() { return AppOpenAdManager::Instance().IsAdAvailable(); }
} // namespace

void registerOperations(engine::Operations& ops) {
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
    ops.staticOp("AppOpenAdManager.LoadAOA", &loadAOA);
    ops.staticOp("AppOpenAdManager.ShowAdIfAvailable", &showAdIfAvailable);
    ops.staticOp("AppOpenAdManager.IsAdAvailable", &isAdAvailable);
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
