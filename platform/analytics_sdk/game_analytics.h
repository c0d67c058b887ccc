#pragma once
// Stand-in for the analytics service of progression, ad and error events, which also serves remote
// settings. Every call is recorded (service "gameanalytics") in the AnalyticsRecorder.
//
// Remote settings: when config.remoteSettingsAfterSeconds is set, config.remoteSettings arrive that many
// seconds of real time after initialize(), at the end of a frame; the listeners are told then, on the main
// thread. Before that a read gives the caller's default. Without the setting nothing ever arrives, as on a
// device that never reaches the service.
#include "engine/engine.h"
#include "platform/analytics_sdk/recorder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class GAProgressionStatus { Undefined, Start, Complete, Fail };
enum class GAAdAction { Undefined, Clicked, Show, FailedShow, RewardReceived };
enum class GAAdType { Undefined, Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };
enum class GAErrorSeverity { Undefined, Debug, Info, Warning, Error, Critical };
const char* toString(GAProgressionStatus v);
const char* toString(GAAdAction v);
const char* toString(GAAdType v);
const char* toString(GAErrorSeverity v);

// Plain data, so that it can come from the build's settings.
struct GameAnalyticsConfig {
    std::vector<std::pair<std::string, std::string>> remoteSettings; // key, value as text
    std::optional<double> remoteSettingsAfterSeconds;                 // none: they never arrive
};

class GameAnalytics final : public engine::System {
public:
    static constexpr std::string_view kService = "gameanalytics";

    explicit GameAnalytics(engine::Engine& engine);

    GameAnalyticsConfig config;

    // Starts the service; later calls are recorded and change nothing.
    void initialize();
    bool isInitialized() const { return initialized_; }

    void newProgressionEvent(GAProgressionStatus status, std::string_view progression);
    void newAdEvent(GAAdAction action, GAAdType type, std::string_view network, std::string_view placement);
    void newErrorEvent(GAErrorSeverity severity, std::string_view message);

    // `listener` runs on the main thread each time remote settings arrive; returns an id for removal.
    std::uint64_t addRemoteSettingsListener(std::function<void()> listener);
    void removeRemoteSettingsListener(std::uint64_t id);
    bool remoteSettingsReady() const { return remoteReady_; }
    // The remote value of `key` once arrived and present, else `fallback`.
    std::string getRemoteSettingValueAsString(std::string_view key, std::string_view fallback);

    // What this service received, in order.
    std::vector<RecordedEvent> recorded() const;

    void frameEnd() override;
    void shutdown() override { listeners_.clear(); }

private:
    void record(std::string_view kind, std::string name, EventFields fields);
    void warnIfNotStarted(std::string_view what);

    engine::Engine& engine_;
    bool initialized_ = false;
    double initializedAt_ = 0.0;
    long initializedFrame_ = 0;
    bool remoteReady_ = false;
    std::vector<std::pair<std::string, std::string>> remote_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> listeners_;
    std::uint64_t nextListener_ = 1;
};

} // namespace platform
