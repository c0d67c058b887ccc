#pragma once
// One AdMob interstitial ad unit. Loads at its first start and after every close; the mediation manager
// shows it plain or in place of a rewarded video, whose reward is granted on the main thread once it closes.
#include "ads/shared_flag.h"
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/locomotion/signal.h"

#include <memory>
#include <string>

namespace ads {

class AdMob_InterstitialHandler : public engine::Component {
public:
    std::string interstitialID;
    std::shared_ptr<platform::admob::InterstitialAd> interstitial; // none until the first successful load
    bool keepAcrossScenes = false;
    // Read by the network's close callback on its thread, so both are flags it can hold.
    SharedFlag isrewarded; // the shown interstitial stands in for a rewarded video
    SharedFlag givereward; // a reward waits to be granted on the main thread

    // Raised after every close, on the main thread.
    static platform::Signal<>& OnAdmobInterClosed();

    void start() override;
    void update() override;
    void onDestroy() override;

    // Destroys the held interstitial (the reference stays until a new one arrives) and loads a new one.
    void requestInterstitial();
    // Shows the held interstitial if it can be shown.
    void ShowInterstitial(bool rewarded);
    // An interstitial is held and can be shown now.
    bool CanShowAd() const { return interstitial && interstitial->canShowAd(); }

private:
    void bindEvents();
};

} // namespace ads
