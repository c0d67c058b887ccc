#include "app/autoplay_ads.h"

#include "ads/ads_manager_is.h"
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"

namespace app {

namespace {
// Closes what is left on `network`'s screen once its countdown is over; whether anything is on it.
template <class Network>
bool look(Network& network, int& closed) {
    const auto shown = network.onScreen();
    for (const auto& ad : shown)
        if (ad.remaining <= 0.0 && network.closeShownAd()) ++closed;
    return !shown.empty();
}
} // namespace

bool AdViewer::inTheWay() {
    bool covered = look(engine_.service<platform::ironsource::IronSourceSdk>(), closed_);
    covered = look(engine_.service<platform::admob::AdMobSdk>(), closed_) || covered;
    if (auto manager = ads::AdsManager_IS::Instance(); manager && manager->Loading)
        covered = covered || manager->Loading->activeInHierarchy();
    return covered;
}

} // namespace app
