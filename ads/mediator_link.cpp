/*
 * Forwards each call to the AdMob manager, looked up afresh through shared() every time, so no
 * pointer is kept here that could outlive it. The engine argument is not used, as the manager
 * comes from its own static instance().
 */
#include "ads/mediator_link.h"

#include "ads/ads_mediator_manager_zr.h"

namespace ads::mediator {

namespace {
AdsMediatorManagerZR* shared() { return AdsMediatorManagerZR::instance().get(); }
} // namespace

// The pointer is tested before the call, so false means either that there is no manager or that
// the manager itself answered false; the caller cannot tell which.
bool showInterstitial(engine::Engine&, const std::string& placement, bool isrewarded) {
    auto* m = shared();
    return m && m->showInterstitial(placement, isrewarded);
}
bool isInterAvailable(engine::Engine&) {
    auto* m = shared();
    return m && m->IsInterAvaliable();
}
bool playRewardedVideo(engine::Engine&, const std::string& placement) {
    auto* m = shared();
    return m && m->playRewardedVideo(placement);
}
bool playInterstitialRewardedVideo(engine::Engine&) {
    auto* m = shared();
    return m && m->playInterstitialRewardedVideo();
}
void showBanner(engine::Engine&) {
    if (auto* m = shared()) m->showBanner();
}
void hideBanner(engine::Engine&) {
    if (auto* m = shared()) m->hideBanner();
}
void showRectBanner(engine::Engine&) {
    if (auto* m = shared()) m->ShowRectBanner();
}
void hideRectBanner(engine::Engine&) {
    if (auto* m = shared()) m->HideRectBanner();
}

} // namespace ads::mediator
