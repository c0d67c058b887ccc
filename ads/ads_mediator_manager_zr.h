#pragma once
// The AdMob side of the ads: one handler per ad unit of five formats, brought up in a staggered start-up,
// and show, hide and play requests answered by the first ready handler in priority order (index 0 is the
// highest-paying unit, "high"; 1 "medium"; every later one "default"). It decides nothing about when an ad
// is shown: AdsManager_IS asks, and falls back on it.
#include "ads/admob_banner_handler.h"
#include "ads/admob_interstitial_handler.h"
#include "ads/admob_rewarded_inderstitial_handler.h"
#include "ads/admob_rewarded_video_handler.h"
#include "ads/banner_types.h"
#include "engine/engine.h"

#include <string>
#include <vector>

namespace ads {

// What one handler holds, for the driver and tests.
struct AdMobHandlerState {
    std::string format; // "banner", "rect_banner", "interstitial", "rewarded", "rewarded_interstitial"
    int index = 0;      // its place in the waterfall
    std::string object; // the handler's object name; empty when the place is empty
    bool enabled = false;
    bool ready = false; // loaded and showable now
};

class AdsMediatorManagerZR : public engine::Component {
public:
    // The first manager made; later ones never replace it. Empty when there is none.
    static engine::Ref<AdsMediatorManagerZR> instance();

    // Settings, highest eCPM first; the scene places the build's. A format whose list is empty or holds an
    // empty id is not started (an error line names the list): it never loads an ad nor shows one.
    std::vector<std::string> bannerAdUnitIds;
    std::vector<std::string> RectbannerAdUnitIds;
    std::vector<std::string> interstitalAdUnitIds;
    std::vector<std::string> rewardAdUnitIds;
    std::vector<std::string> rewardInterstitialAdUnitIds;
    BannerSize m_bannerSize = BannerSize::SmartBanner;
    BannerPosition m_bannerPosition = BannerPosition::Bottom;
    // One disabled handler per identifier, same index; the start-up configures and enables them.
    std::vector<engine::Ref<AdMob_BannerHandler>> bannerHandlers;
    std::vector<engine::Ref<AdMob_BannerHandler>> RectbannerHandlers;
    std::vector<engine::Ref<AdMob_InterstitialHandler>> interHandlers;
    std::vector<engine::Ref<AdMob_RewardedVideoHandler>> rewardedHandlers;
    std::vector<engine::Ref<AdMob_RewardedInderstitialHandler>> RewardedInderstitialHandlers;

    // Run-time state.
    engine::Ref<AdMob_BannerHandler> currentBannerHandler, currentRectBannerHandler;
    bool isSmartBannerShowing = false, isRectBannerShowing = false;
    bool isSmartBannerRequested = false, isRectBannerRequested = false;
    int CurrentInterId = 0, CurrentSimpleBannerId = 0, CurrentRectBannerId = 0, CurrentRewardedId = 0;
    std::string priorityStr, statusStr;

    // Start-up timing, in seconds of the game clock.
    static constexpr float kFormatStagger = 0.1f;
    static constexpr float kUnitStagger = 0.3f;
    static constexpr float kAfterLastUnit = 0.1f;
    static constexpr float kRewardedHandlerDelay = 0.01f;

    void awake() override;

    // True when an interstitial was shown (in place of a rewarded video when `isrewarded`).
    bool showInterstitial(const std::string& placement, bool isrewarded);
    bool IsInterAvaliable() const;
    void showBanner();
    void hideBanner();
    void ShowRectBanner();
    void HideRectBanner();
    // True when a rewarded video was shown; every unit ahead of the first ready one requests a new ad.
    bool playRewardedVideo(const std::string& PlacementName);
    bool playInterstitialRewardedVideo();
    void LoadNextInterAd();
    void LoadNextSimpleBanner();
    void LoadNextRectBanner();
    void LoadNextRewardedAd();

    void interLogRequest(int i, bool value, const std::string& placement, bool Rewarded);
    void bannerLogRequest(int i, const std::string& BannerName, bool show);
    void RewardedLogRequest(int i, bool value, const std::string& placement);

    // Every handler place of the five lists, in list order.
    std::vector<AdMobHandlerState> handlerStates() const;

    // "high", "medium", "default".
    static std::string priorityLabel(int index);

private:
    engine::Routine startUp();
    engine::Routine interstitialStartUp();
    engine::Routine bannerStartUp(bool rect);
    engine::Routine rewardedStartUp();
    engine::Routine rewardedInterstitialStartUp();
    // False, with an error line naming `listName`, when `ids` is empty or holds an empty id.
    bool unitsGiven(const std::vector<std::string>& ids, const char* listName) const;
    // The handler at `i` of `list`, or null (and a warning) when the scene left that place empty.
    template <class H>
    H* handlerAt(const std::vector<engine::Ref<H>>& list, std::size_t i, const char* listName) const;
    void showBannerOf(bool rect);
    void hideBannerOf(bool rect);
};

} // namespace ads
