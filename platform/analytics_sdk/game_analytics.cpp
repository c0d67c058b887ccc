/*
 * Records progression, ad and error events under one service name and plays out a single delivery
 * of remote settings. `initialize` notes the time and frame from which `frameEnd` measures the
 * delay; once that has passed, the settings are copied from the config and the listeners are told.
 * Reads before then fall back to the caller's value. Events sent before `initialize` are still
 * recorded, with a warning in the log.
 */
#include "platform/analytics_sdk/game_analytics.h"

#include <algorithm>

namespace platform {

const char* toString(GAProgressionStatus v) {
    switch (v) {
    case GAProgressionStatus::Undefined: return "Undefined";
    case GAProgressionStatus::Start: return "Start";
    case GAProgressionStatus::Complete: return "Complete";
    case GAProgressionStatus::Fail: return "Fail";
    }
    return "Undefined";
}

const char* toString(GAAdAction v) {
    switch (v) {
    case GAAdAction::Undefined: return "Undefined";
    case GAAdAction::Clicked: return "Clicked";
    case GAAdAction::Show: return "Show";
    case GAAdAction::FailedShow: return "FailedShow";
    case GAAdAction::RewardReceived: return "RewardReceived";
    }
    return "Undefined";
}

const char* toString(GAAdType v) {
    switch (v) {
    case GAAdType::Undefined: return "Undefined";
    case GAAdType::Video: return "Video";
    case GAAdType::RewardedVideo: return "RewardedVideo";
    case GAAdType::Playable: return "Playable";
    case GAAdType::Interstitial: return "Interstitial";
    case GAAdType::OfferWall: return "OfferWall";
    case GAAdType::Banner: return "Banner";
    }
    return "Undefined";
}

const char* toString(GAErrorSeverity v) {
    switch (v) {
    case GAErrorSeverity::Undefined: return "Undefined";
    case GAErrorSeverity::Debug: return "Debug";
    case GAErrorSeverity::Info: return "Info";
    case GAErrorSeverity::Warning: return "Warning";
    case GAErrorSeverity::Error: return "Error";
    case GAErrorSeverity::Critical: return "Critical";
    }
    return "Undefined";
}

GameAnalytics::GameAnalytics(engine::Engine& engine) : engine_(engine) {}

void GameAnalytics::record(std::string_view kind, std::string name, EventFields fields) {
    engine_.service<AnalyticsRecorder>().record(kService, kind, std::move(name), std::move(fields));
}

void GameAnalytics::warnIfNotStarted(std::string_view what) {
    if (!initialized_) engine_.log().warning("gameanalytics: " + std::string(what) + " before initialize");
}

void GameAnalytics::initialize() {
    // Recorded ahead of the early return so that repeated calls show up too, with "first" false.
    // They leave the start time alone, so they cannot postpone the remote settings.
    record("initialize", "Initialize", {{"first", !initialized_}});
    if (initialized_) return;
    initialized_ = true;
    initializedAt_ = engine_.time().realtimeSinceStartup();
    initializedFrame_ = engine_.time().frameCount();
}

void GameAnalytics::newProgressionEvent(GAProgressionStatus status, std::string_view progression) {
    warnIfNotStarted("progression event");
    record("progression", std::string(progression), {{"status", toString(status)}});
}

void GameAnalytics::newAdEvent(GAAdAction action, GAAdType type, std::string_view network,
                               std::string_view placement) {
    warnIfNotStarted("ad event");
    // The placement serves as the event's name and is repeated among the fields, so a reader of
    // either finds it.
    record("ad", std::string(placement),
           {{"action", toString(action)}, {"adType", toString(type)}, {"network", network}, {"placement", placement}});
}

void GameAnalytics::newErrorEvent(GAErrorSeverity severity, std::string_view message) {
    warnIfNotStarted("error event");
    record("error", std::string(message), {{"severity", toString(severity)}});
}

std::uint64_t GameAnalytics::addRemoteSettingsListener(std::function<void()> listener) {
    // Registering does not replay an earlier arrival: a listener added once the settings are ready
    // is not called for them, so such a caller should check `remoteSettingsReady()` and read
    // directly.
    listeners_.emplace_back(nextListener_, std::move(listener));
    // Returns the id just stored and then advances. Ids start at 1 and are not reused after a
    // removal, so a stale id cannot remove someone else's listener.
    return nextListener_++;
}

void GameAnalytics::removeRemoteSettingsListener(std::uint64_t id) {
    std::erase_if(listeners_, [&](const auto& l) { return l.first == id; });
}

std::string GameAnalytics::getRemoteSettingValueAsString(std::string_view key, std::string_view fallback) {
    std::string value(fallback);
    bool found = false;
    if (remoteReady_) {
        // A linear search in the config's order; with a repeated key the first pair wins.
        auto it = std::find_if(remote_.begin(), remote_.end(), [&](const auto& kv) { return kv.first == key; });
        if (it != remote_.end()) {
            value = it->second;
            found = true;
        }
    }
    // "found" tells a remote value apart from a fallback that happens to have the same text.
    record("remote_read", std::string(key), {{"value", value}, {"found", found}});
    return value;
}

void GameAnalytics::frameEnd() {
    // `remoteReady_` is never reset, so the delivery happens at most once per instance.
    if (!initialized_ || remoteReady_ || !config.remoteSettingsAfterSeconds) return;
    const auto& clock = engine_.time();
    // Both conditions must hold. Started in frame 10 at 2.0 s with a delay of 1.5, the settings
    // arrive at the first frame end at or after 3.5 s; with a delay of 0 they still wait for frame
    // 11.
    if (clock.frameCount() <= initializedFrame_ ||
        clock.realtimeSinceStartup() < initializedAt_ + std::max(0.0, *config.remoteSettingsAfterSeconds))
        return;
    // The flag and the copy are set before the listeners run, so a listener that reads a setting
    // already gets the remote value.
    remoteReady_ = true;
    remote_ = config.remoteSettings;
    EventFields settings = EventFields::object();
    for (const auto& [k, v] : remote_) settings[k] = v;
    record("remote_settings", "RemoteSettingsUpdated", {{"settings", std::move(settings)}});
    // A listener may remove itself (or add another) while being told.
    const auto listeners = listeners_;
    // Walking the copy also means that a listener removed by an earlier one in this round is still
    // called, so whatever it captures must outlive the round.
    for (const auto& [id, listener] : listeners) {
        try {
            listener();
        } catch (const std::exception& e) {
            engine_.log().error(std::string("gameanalytics: remote settings listener failed: ") + e.what());
        }
    }
}

std::vector<RecordedEvent> GameAnalytics::recorded() const {
    return engine_.service<AnalyticsRecorder>().of(kService);
}

} // namespace platform
