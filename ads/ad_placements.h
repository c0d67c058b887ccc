#pragma once
// The placement components the scenes put on their screens and panels: they decide where ads appear.
// Each acts only on its own object's activation changes and keeps no state of its own.
#include "engine/engine.h"
#include "engine/routine.h"

namespace ads {

// An interstitial placement: asks the ironSource manager for an interstitial whenever its object is
// activated; the flags mean what ShowInt's arguments mean. Without a manager nothing happens.
class Adscaller_GF : public engine::Component {
public:
    bool isLoading = false;
    bool isDelay = false;
    bool isMaxAd = false;
    bool isScreenAd = false;

    void onEnable() override;
};

// A rectangle-banner placement. Clear isReverse: the banner shows while the object is active. Set: it is
// hidden kReverseHideDelay after the object opens and shown again when it closes.
class RectBannerManager : public engine::Component {
public:
    bool isReverse = false;

    void onEnable() override;
    void onDisable() override;
    void ShowBanner();
    void HideBanner();

    static constexpr float kReverseHideDelay = 0.1f; // real seconds

private:
    engine::Routine hideLater();
};

// An ad-loading panel that removes itself kLifetime after it is activated. The time is real time: such
// panels open over screens that freeze the game (time scale 0), where a game-time delay would never end.
class DestroyAdsLoadPannel : public engine::Component {
public:
    void onEnable() override;

    static constexpr float kLifetime = 0.3f;

private:
    engine::Routine removeLater();
};

// A test screen of the build, outside the game's flow: two panels to swap and a way into "GamePlay".
class AdsTest_GF : public engine::Component {
public:
    engine::Ref<engine::GameObject> mainMenuPanel;
    engine::Ref<engine::GameObject> selectionPanel;

    void ShowMainMenu();
    void ShowSelection();
    void PlayGame();
};

} // namespace ads
