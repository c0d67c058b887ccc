#pragma once
// One AdMob banner ad unit (simple or rectangle banner). The mediation manager sets its unit, size and
// position and enables it; it then requests its banner, hidden, and keeps it until the manager asks for
// another. A banner is never visible until the manager shows it, and a failed load is not retried.
#include "ads/banner_types.h"
#include "engine/engine.h"

#include <memory>
#include <string>

namespace ads {

class AdMob_BannerHandler : public engine::Component {
public:
    std::string bannerID;
    std::shared_ptr<platform::admob::BannerView> bannerView; // none until the first request
    BannerSize m_bannerSize = BannerSize::Banner;
    BannerPosition m_bannerPosition = BannerPosition::Bottom;
    platform::admob::AdSize adSize;
    platform::admob::AdPosition adPosition = platform::admob::AdPosition::Bottom;
    bool keepAcrossScenes = false;
    bool isLoaded = false; // the current view holds a loaded banner

    void start() override;
    void onDestroy() override;

    // Replaces the view by a new one for bannerID and loads it, hidden (`isshow` changes nothing).
    void RequestBanner(bool isshow);
    bool isBannerAvailable() const { return bannerView && isLoaded; }
    // Shows the current view, loaded or not.
    void bannerShow();
    // Hides the current view, if any.
    void hideBanner();

private:
    void onLoaded(std::uint64_t view);
    void onLoadFailed(std::uint64_t view);
};

} // namespace ads
