#pragma once
// Stand-in for the AdMob-like ad network: initialisation, banner views, interstitial, rewarded, rewarded
// interstitial and app-open ads by ad unit, consent information and form, paid events in micros.
//
// Every ad unit answers by its settings (UnitBehaviour): whether it fills, after how long, how the viewer
// ends a shown ad and what an impression pays. Settings are per format, and may be narrowed to one ad unit.
// Defaults: everything fills after a short latency and is watched to the end.
//
// Callbacks (load results, full-screen events, rewards, paid events, consent answers, application state)
// come on the network's worker thread (callback_worker.h), never inside the call that caused them, so the
// game must hand anything that touches its state to the main thread (engine.post, or a flag it polls).
// Calls into the network are thread-safe: a callback may load the next ad at once.
//
// A shown full-screen ad stays on screen for its showSeconds of real time and then ends by its outcome
// (headless). With autoEnd off (the window) it stays until closeShownAd(), the player's close button: closed
// once its countdown has run out it counts as watched to the end, before that as closed early.
#include "engine/engine.h"
#include "engine/random.h"
#include "platform/ads_sdk/callback_worker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::admob {

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
// "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open".
std::string_view toString(AdFormat format);
std::optional<AdFormat> parseAdFormat(std::string_view text);

// How the viewer ends a shown ad.
enum class Outcome { Complete, CloseEarly, FailShow };
// "complete", "close_early", "fail_show".
std::string_view toString(Outcome outcome);
std::optional<Outcome> parseOutcome(std::string_view text);

struct UnitBehaviour {
    bool fill = true;
    std::string error = "No fill."; // the message of a load that does not fill
    double latency = 0.3;           // real seconds from a load to its answer
    Outcome outcome = Outcome::Complete;
    double showSeconds = 1.0;       // real seconds a shown full-screen ad stays on screen
    std::int64_t paidMicros = 1500; // the value of each impression; 0 sends no paid event
    // Spreads drawn for each request from the network's own random, seeded by the engine's seed, so a seed
    // gives the same answers on every run (and the game's own draws stay where they were).
    double latencySpread = 0.0;    // a load answers after latency plus up to this many seconds
    double fillChance = 1.0;       // a load that fills by `fill` fills with this chance
    double closeEarlyChance = 0.0; // a shown ad that would be watched to the end is closed early with this chance

    // This behaviour with its spreads drawn: one latency, fill and outcome. Draws nothing when there is no spread.
    UnitBehaviour drawn(engine::Random& random) const;
};

// One answer a simulated network gave, as a recording keeps it.
struct NetworkAnswer {
    std::string_view network; // "admob", "ironsource"
    std::string_view request; // "load", "show"
    std::string_view format;  // as toString gives it
    std::string unit; // the ad unit id (empty for ironSource)
    bool fill = true;
    double latency = 0.0; // loads
    Outcome outcome = Outcome::Complete;
    double seconds = 0.0; // shows
};
// Hears every answer, on whichever thread the network decides it (under the network's lock).
using AnswerObserver = std::function<void(const NetworkAnswer&)>;

struct AdError {
    int code = 0;
    std::string message;
};
constexpr int kErrorNoFill = 3;
constexpr int kErrorShow = 4;

// A paid event: the value in micros of the currency.
struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    std::int64_t value = 0;
    std::string currencyCode = "USD";
    Precision precision = Precision::Estimated;
};

struct Reward {
    std::string type = "Reward";
    double amount = 1.0;
};

// Empty in every request the game makes; kept so a call reads as it does on the phone.
struct AdRequest {};

enum class AdPosition { Bottom, Top, TopLeft, TopRight, BottomLeft, BottomRight, Center };
std::string_view toString(AdPosition position);

enum class Orientation { Portrait, Landscape, Current };

// A banner size in density-independent pixels; width kFullWidth spans the screen.
struct AdSize {
    static constexpr int kFullWidth = -1;
    enum class Kind { Standard, Smart, MediumRectangle, IabBanner, Leaderboard, AnchoredAdaptive };
    Kind kind = Kind::Standard;
    int width = 320;
    int height = 50;

    static AdSize banner() { return {Kind::Standard, 320, 50}; }
    static AdSize smartBanner() { return {Kind::Smart, kFullWidth, 50}; }
    static AdSize mediumRectangle() { return {Kind::MediumRectangle, 300, 250}; }
    static AdSize iabBanner() { return {Kind::IabBanner, 468, 60}; }
    static AdSize leaderboard() { return {Kind::Leaderboard, 728, 90}; }
    static AdSize anchoredAdaptive(Orientation orientation, int width);
    bool operator==(const AdSize&) const = default;
};
std::string_view toString(AdSize::Kind kind);

// Events of a full-screen ad; set them before showing it. Each runs on the worker thread.
struct FullScreenEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(const AdError&)> failedToShow;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void(const AdValue&)> paid;
};

struct BannerEvents {
    std::function<void()> loaded;
    std::function<void(const AdError&)> failedToLoad;
    std::function<void(const AdValue&)> paid;
    std::function<void()> impression;
    std::function<void()> clicked;
};

class AdMobSdk;
namespace detail {
struct Core;
struct AdState;
} // namespace detail

// A loaded interstitial, rewarded, rewarded-interstitial or app-open ad. Shown at most once.
class FullScreenAd {
public:
    ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    std::uint64_t id() const;
    AdFormat format() const;
    const std::string& adUnitId() const;
    // Loaded, not shown yet, not destroyed.
    bool canShowAd() const;
    void setEvents(FullScreenEvents events);
    // Interstitial and app-open ads; a rewarded kind shown this way earns nothing.
    void show();
    // Rewarded kinds: `earned` runs (on the worker) when the viewer has watched to the end.
    void show(std::function<void(const Reward&)> earned);
    // Frees the ad: it can no longer be shown; one on screen still reports its end.
    void destroy();

private:
    friend class AdMobSdk;
    explicit FullScreenAd(std::shared_ptr<detail::AdState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::AdState> state_;
};
using InterstitialAd = FullScreenAd;
using RewardedAd = FullScreenAd;
using RewardedInterstitialAd = FullScreenAd;
using AppOpenAd = FullScreenAd;

// The answer of a full-screen load: an ad, or an error.
using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;

// A banner view: hidden or shown at its position, loaded or not. Loading again replaces the banner.
class BannerView {
public:
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    std::uint64_t id() const;
    const std::string& adUnitId() const;
    AdSize size() const;
    AdPosition position() const;
    void setEvents(BannerEvents events);
    void load(const AdRequest& request);
    void show();
    void hide();
    void destroy();
    bool visible() const;
    bool loaded() const;

private:
    friend class AdMobSdk;
    explicit BannerView(std::shared_ptr<detail::AdState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::AdState> state_;
};

struct InitializationStatus {
    struct Adapter {
        std::string name;
        bool ready = true;
        std::string description;
    };
    std::vector<Adapter> adapters;
};

enum class AppState { Foreground, Background };

// Consent.
enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
std::string_view toString(ConsentStatus status);
enum class DebugGeography { Disabled, Eea, NotEea };
struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};
struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings debugSettings;
};
struct FormError {
    int code = 0;
    std::string message;
};
using FormCallback = std::function<void(std::optional<FormError>)>;

// How the consent service answers.
struct ConsentBehaviour {
    bool inEea = false;            // the device is in the EEA (debug settings may place it there)
    std::string deviceHashedId = "0123456789ABCDEF0123456789ABCDEF";
    bool formAvailable = true;
    std::string updateError;       // non-empty: the information update fails with it
    std::string loadError;         // ... the form load
    std::string showError;         // ... the form show
    bool userConsents = true;      // what the viewer answers on the form
    double latency = 0.2;
};

class ConsentForm {
public:
    // Shows the form; `done` runs once the viewer has answered (or with the error).
    void show(FormCallback done);
    std::uint64_t id() const { return id_; }

private:
    friend class AdMobSdk;
    ConsentForm(std::weak_ptr<detail::Core> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    std::weak_ptr<detail::Core> core_;
    std::uint64_t id_;
};

// One load the game asked for, in order: what the driver's `ads` command lists.
struct LoadRecord {
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    double gameTime = 0.0;
    double realTime = 0.0;
};

// A full-screen ad on screen now.
struct ShownAd {
    std::uint64_t id = 0;
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    double remaining = 0.0; // seconds of its countdown left
};

struct VisibleBanner {
    std::uint64_t id = 0;
    std::string adUnitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
};

// Engine service: engine.service<AdMobSdk>().
class AdMobSdk final : public engine::System {
public:
    explicit AdMobSdk(engine::Engine& engine);
    ~AdMobSdk() override;
    AdMobSdk(const AdMobSdk&) = delete;
    AdMobSdk& operator=(const AdMobSdk&) = delete;

    // Starts the network; `done` runs (on the worker) when it is ready. Loads do not wait for it.
    void initialize(std::function<void(const InitializationStatus&)> done);
    bool initialized() const;

    std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position);
    void loadInterstitial(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
    void loadRewarded(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
    void loadRewardedInterstitial(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
    void loadAppOpen(const std::string& adUnitId, const AdRequest& request, Orientation orientation,
                     LoadCallback done);

    // The network's main-thread dispatcher: `action` runs on the main thread during the next frame.
    void runOnMainThread(std::function<void()> action);

    // Application state events (going to the background and back), heard from the engine's application.
    // Returns a number for unsubscribing.
    int onAppStateChanged(std::function<void(AppState)> listener);
    void removeAppStateListener(int token);

    // Consent.
    void requestConsentInfoUpdate(const ConsentRequestParameters& parameters, FormCallback done);
    ConsentStatus consentStatus() const;
    bool isConsentFormAvailable() const;
    void loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done);
    void setConsentBehaviour(ConsentBehaviour behaviour);
    ConsentBehaviour consentBehaviour() const;
    int consentFormsShown() const;

    // Settings: the format's, or one ad unit's (which wins over the format's from now on).
    void setBehaviour(AdFormat format, UnitBehaviour behaviour);
    void setUnitBehaviour(AdFormat format, const std::string& adUnitId, UnitBehaviour behaviour);
    // What `adUnitId` of `format` answers now (its own setting, else the format's).
    UnitBehaviour behaviour(AdFormat format, const std::string& adUnitId = {}) const;
    void setAutoEnd(bool on);
    bool autoEnd() const;
    void setAnswerObserver(AnswerObserver observer);
    // Without a network every load fails with "Network error."; starts as !EngineConfig::offline.
    void setReachable(bool on);

    // The player's close button on the full-screen ad on top; false when none is on screen.
    bool closeShownAd();

    // What the game asked for and what is on screen.
    std::vector<LoadRecord> loads() const;
    std::vector<ShownAd> onScreen() const;
    std::vector<VisibleBanner> visibleBanners() const;
    // Full-screen ads shown so far, per format.
    int shows(AdFormat format) const;

    ads::CallbackWorker& worker();

    void frameEnd() override;
    void shutdown() override;

private:
    void loadFullScreen(AdFormat format, const std::string& adUnitId, LoadCallback done);
    void endShown(std::uint64_t id, bool byPlayer);

    engine::Engine& engine_;
    std::shared_ptr<detail::Core> core_;
};

} // namespace platform::admob
