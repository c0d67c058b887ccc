#pragma once
// Stand-in for the ironSource-like ad network: initialisation with the application key, meta data,
// interstitial and rewarded-video ads with their events, impression data, the pause state and the
// integration test suite.
//
// One interstitial and one rewarded video are held at a time. Interstitials load when the game asks;
// rewarded videos load by themselves once the network is initialised and again after every shown video,
// and retry a failed load after `rewardedAutoRetrySeconds`; the game may ask for one as well.
//
// Each format answers by its settings (the same UnitBehaviour as the other network): fill or an error
// message, load latency, how the viewer ends a shown ad, what an impression pays. Defaults: everything
// fills after a short latency and is watched to the end.
//
// Every event comes on the network's worker thread (callback_worker.h), never inside the call that caused
// it, so the game hands whatever touches its state to the main thread. Calls into the network are
// thread-safe: an event handler may load the next ad at once.
//
// A shown ad stays on screen for its showSeconds of real time and then ends by its outcome (headless).
// With autoEnd off (the window) it stays until closeShownAd(), the player's close button: closed once its
// countdown has run out it counts as watched to the end, before that as closed early.
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/callback_worker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ironsource {

using admob::Outcome;
using admob::UnitBehaviour;

enum class AdUnit { RewardedVideo, Interstitial, Banner, Offerwall };
// "rewarded_video", "interstitial", "banner", "offerwall": the names impression data carry.
std::string_view toString(AdUnit unit);

// The two formats the network serves here; what the driver calls them: "interstitial", "rewarded".
enum class AdFormat { Interstitial, Rewarded };
std::string_view toString(AdFormat format);
std::optional<AdFormat> parseAdFormat(std::string_view text);

struct IronSourceError {
    int code = 0;
    std::string description;
};
constexpr int kErrorNoFill = 509;
constexpr int kErrorShow = 520;
constexpr int kErrorNotInitialised = 508;

struct Placement {
    std::string placementName = "DefaultRewardedVideo";
    std::string rewardName = "Virtual Item";
    int rewardAmount = 1;
};

// What one paid impression reports; revenue in US dollars.
struct ImpressionData {
    std::string adUnit;    // "interstitial" or "rewarded_video"
    std::string adNetwork; // the network that served it
    std::string instanceName;
    std::string placement;
    std::string country = "US";
    std::optional<double> revenue;
    std::string precision = "BID";
};

struct InterstitialEvents {
    std::function<void()> ready;
    std::function<void(const IronSourceError&)> loadFailed;
    std::function<void()> showSucceeded;
    std::function<void(const IronSourceError&)> showFailed;
    std::function<void()> clicked;
    std::function<void()> opened;
    std::function<void()> closed;
};

struct RewardedVideoEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(bool available)> availabilityChanged;
    std::function<void()> started;
    std::function<void()> ended;
    std::function<void(const Placement&)> rewarded;
    std::function<void(const IronSourceError&)> showFailed;
    std::function<void(const Placement&)> clicked;
};

// The network's own settings beside the per-format behaviour.
struct NetworkSettings {
    double initSeconds = 0.1;
    double rewardedAutoRetrySeconds = 30.0; // real seconds before the network retries a failed rewarded load
    std::string servingNetwork = "ironSource"; // the ad network impressions name
};

// One load the network made, in order: what the driver's `ads` command lists.
struct LoadRecord {
    AdFormat format = AdFormat::Interstitial;
    bool byGame = true; // asked for by the game, not the network's own rewarded reload
    double gameTime = 0.0;
    double realTime = 0.0;
};

struct ShownAd {
    std::uint64_t id = 0;
    AdFormat format = AdFormat::Interstitial;
    std::string placement;
    double remaining = 0.0; // seconds of its countdown left
};

namespace detail {
struct Core;
}

// Engine service: engine.service<IronSourceSdk>().
class IronSourceSdk final : public engine::System {
public:
    explicit IronSourceSdk(engine::Engine& engine);
    ~IronSourceSdk() override;
    IronSourceSdk(const IronSourceSdk&) = delete;
    IronSourceSdk& operator=(const IronSourceSdk&) = delete;

    void setMetaData(const std::string& key, const std::string& value);
    // The value set for `key`, or empty.
    std::string metaData(const std::string& key) const;

    // Starts the network for `units` with the application key. A key that is not 9 lowercase hexadecimal
    // characters leaves the network uninitialised (loads fail with kErrorNotInitialised) and logs an error.
    // The initialisation-completed listener hears of success.
    void init(const std::string& appKey, const std::vector<AdUnit>& units);
    bool initialized() const;
    // The network's ad-quality service; recorded only.
    void initAdQuality(const std::string& appKey);
    bool adQualityInitialized() const;

    void setInterstitialEvents(InterstitialEvents events);
    void setRewardedVideoEvents(RewardedVideoEvents events);
    // Null data: an impression whose report is empty (no revenue known).
    void setImpressionDataListener(std::function<void(std::shared_ptr<const ImpressionData>)> listener);
    void setInitializationCompletedListener(std::function<void()> listener);

    void loadInterstitial();
    bool isInterstitialReady() const;
    void showInterstitial(const std::string& placement = {});

    void loadRewardedVideo();
    bool isRewardedVideoAvailable() const;
    void showRewardedVideo(const std::string& placement = {});

    // The application went to the background (true) or came back.
    void onApplicationPause(bool paused);
    bool paused() const;
    // Opens the integration test suite; refused (with an error line) unless the meta data
    // "is_test_suite" is "enable" and the network is initialised.
    void launchTestSuite();
    int testSuiteLaunches() const;

    // Settings.
    void setBehaviour(AdFormat format, UnitBehaviour behaviour);
    UnitBehaviour behaviour(AdFormat format) const;
    void setSettings(NetworkSettings settings);
    NetworkSettings settings() const;
    void setAutoEnd(bool on);
    bool autoEnd() const;
    void setAnswerObserver(admob::AnswerObserver observer);
    // Without a network every load fails; starts as !EngineConfig::offline.
    void setReachable(bool on);

    // The player's close button on the ad on screen; false when none is on screen.
    bool closeShownAd();

    // What was asked and what is on screen.
    std::vector<LoadRecord> loads() const;
    std::vector<ShownAd> onScreen() const;
    int shows(AdFormat format) const;
    // The application key as given, masked but for its last two characters (for logs and the driver).
    std::string maskedAppKey() const;

    ads::CallbackWorker& worker();

    void frameEnd() override;
    void shutdown() override;

private:
    engine::Engine& engine_;
    std::shared_ptr<detail::Core> core_;
};

} // namespace platform::ironsource
