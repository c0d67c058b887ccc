/*
 * Turns activation and deactivation of scene objects into ad calls. Interstitial requests go to
 * the ironSource manager, rectangle banners go through the mediator functions, and the timed steps
 * run as routines of the component that started them.
 */
#include "ads/ad_placements.h"

#include "ads/ads_manager_is.h"
#include "ads/mediator_link.h"

namespace ads {

void Adscaller_GF::onEnable() {
    if (auto manager = AdsManager_IS::Instance()) manager->ShowInt(isLoading, isDelay, isMaxAd, isScreenAd);
}

void RectBannerManager::onEnable() {
    // A panel closed before the delay ends, say after 0.05 s of the 0.1 s, never reaches the hide;
    // onDisable's show is then the only call made.
    if (isReverse) startRoutine(hideLater());
    else ShowBanner();
}

void RectBannerManager::onDisable() {
    // The pending hide of a reverse panel died with the deactivation, so the show here is the last word.
    if (isReverse) ShowBanner();
    else HideBanner();
}

engine::Routine RectBannerManager::hideLater() {
    co_await engine::realSeconds(kReverseHideDelay);
    HideBanner();
}

void RectBannerManager::ShowBanner() { mediator::showRectBanner(engine()); }
void RectBannerManager::HideBanner() { mediator::hideRectBanner(engine()); }

// Each activation starts its own wait, and the whole object goes at the end, not just this
// component.
void DestroyAdsLoadPannel::onEnable() { startRoutine(removeLater()); }

engine::Routine DestroyAdsLoadPannel::removeLater() {
    co_await engine::realSeconds(kLifetime);
    engine().destroy(gameObject());
}

void AdsTest_GF::ShowMainMenu() {
    if (mainMenuPanel) mainMenuPanel->setActive(true);
    if (selectionPanel) selectionPanel->setActive(false);
}

void AdsTest_GF::ShowSelection() {
    if (mainMenuPanel) mainMenuPanel->setActive(false);
    if (selectionPanel) selectionPanel->setActive(true);
}

void AdsTest_GF::PlayGame() { engine().scenes().loadScene("GamePlay"); }

} // namespace ads
