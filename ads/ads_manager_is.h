#pragma once
// AdsManager_IS: the game's one entry point for advertising, and the ironSource network's manager.
// Interstitials and rewarded videos try ironSource first and fall back on the AdMob waterfall of
// AdsMediatorManagerZR; banners are AdMob's alone and only forwarded.
//
// The network's events arrive on its worker thread; each is handed to the main thread (engine.post)
// before it touches a field, starts a load or grants a reward. Failed loads are retried after 2, 4, 8 ...
// seconds of game time, at most kMaxRetryDelay apart, so a long time offline never stretches the wait past
// a minute (nor overflows it).
#include "engine/engine.h"
#include "engine/routine.h"

#include <memory>
#include <string>

namespace menus {
class LoadingProgress;
}
namespace platform::ironsource {
class IronSourceSdk;
struct ImpressionData;
} // namespace platform::ironsource

namespace ads {

class AdsManager_IS : public engine::Component {
public:
    // The manager that started first; empty when there is none.
    static engine::Ref<AdsManager_IS> Instance();

    // The ironSource application key, placed from the build's settings. Empty: the network is not started (an
    // error line says so) and every request falls through to AdMob.
    std::string androidAppKey;
    engine::Ref<engine::GameObject> Loading; // the ad-loading overlay shown before an interstitial
    engine::Ref<menus::LoadingProgress> progress;
    float TimeDuration = 0.0f; // game time since the last interstitial attempt
    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    bool IsRewardedLoaded = false;
    bool isIAdLoaded = false;
    bool isShowAd = true;      // no rewarded request is in progress
    bool RewardedGiven = false; // the ironSource interstitial on screen stands in for a rewarded video

    void start() override;
    void update() override;
    void onDisable() override;
    void onApplicationPause(bool paused) override;

    // An interstitial at a placement; returns at once and goes on in the background.
    void ShowInt(bool isLoading, bool isDelay, bool isMaxAd, bool isScreenAd);
    // A rewarded video; the reward arrives later through Data_GF::RewardedAdWatched.
    void ShowRewardedAd();
    // Tries to show an interstitial now.
    void ShowInterstitial();
    void ShowAd(bool isMaxAd);
    // Whether any network has an interstitial ready; asks ironSource to load one when it has none.
    bool CheckInterstitialAdReady();
    void ShowBanner();
    void HideBanner();
    void LoadInterstitialAd();
    void LoadRewarded();
    // Opens the network's integration test suite.
    void Test();

    // Seconds before retry number `attempt` (1, 2, ...): 2 to the power attempt, the power at most 6.
    static float retryDelay(int attempt);

    static constexpr int kMaxRetryExponent = 6;
    static constexpr float kMaxRetryDelay = 64.0f;
    static constexpr float kScreenAdSpacing = 20.0f; // game seconds between screen-ad attempts
    static constexpr int kReadyFillSpeed = 65;       // overlay percent per second
    static constexpr int kNotReadyFillSpeed = 20;
    static constexpr float kReadyOverlayWait = 1.2f; // real seconds
    static constexpr float kNotReadyOverlayWait = 4.0f;
    static constexpr float kNotReadyWait = 5.0f;
    static constexpr float kDelayWait = 2.5f;
    static constexpr float kRewardedGuard = 0.25f;

private:
    platform::ironsource::IronSourceSdk& sdk();
    void registerEvents();
    // Event handlers, on the main thread.
    void onInterstitialLoadFailed();
    void onInterstitialClosed();
    void onRewardedAvailability(bool available);
    void onRewardedShowFailed();
    void onImpression(const platform::ironsource::ImpressionData& data);
    void noAdEvents(const char* withNetwork, const char* withoutNetwork);

    engine::Routine showIntRoutine(bool isLoading, bool isDelay, bool isMaxAd, bool isScreenAd);
    engine::Routine rewardedGuard();

    bool noAppKey_ = false; // start() found no key: nothing is asked of the network
};

} // namespace ads
