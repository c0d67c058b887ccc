/*
 * Turns each call on the service into a recorder event, with the private `record` as the one way
 * in. Only the dependency check is answered later: the request is queued with its due time and
 * frame, and `frameEnd` answers it with whatever status the config holds at that moment. The
 * collection switch is state for callers to read; events are recorded whether it is on or off.
 */
#include "platform/analytics_sdk/firebase_analytics.h"

#include <algorithm>

namespace platform {

const char* toString(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

FirebaseAnalytics::FirebaseAnalytics(engine::Engine& engine) : engine_(engine) {}

void FirebaseAnalytics::record(std::string_view kind, std::string name, EventFields fields) {
    engine_.service<AnalyticsRecorder>().record(kService, kind, std::move(name), std::move(fields));
}

void FirebaseAnalytics::checkAndFixDependencies(DependencyCallback onMainThread) {
    record("dependency_check", "CheckAndFixDependencies");
    const auto& clock = engine_.time();
    // A negative delay counts as zero. Asked at 10.0 s in frame 5 with a delay of 0.5, the answer
    // is due at 10.5 s and in frame 6 at the earliest.
    pending_.push_back({clock.realtimeSinceStartup() + std::max(0.0, config.answerAfterSeconds), clock.frameCount(),
                        std::move(onMainThread)});
}

void FirebaseAnalytics::frameEnd() {
    const auto& clock = engine_.time();
    // Due entries leave `pending_` before any callback runs, because a callback may ask for
    // another check, and that push would invalidate the iterators of a walk over the same vector.
    std::vector<Pending> due;
    std::erase_if(pending_, [&](Pending& p) {
        if (p.askedFrame >= clock.frameCount() || p.due > clock.realtimeSinceStartup()) return false;
        due.push_back(std::move(p));
        return true;
    });
    for (auto& p : due) {
        const DependencyStatus answer = config.dependencyAnswer;
        record("dependency_answer", toString(answer), {{"status", static_cast<int>(answer)}});
        // The answer is recorded even without a callback; calling an empty std::function would
        // throw.
        if (!p.callback) continue;
        try {
            p.callback(answer);
        } catch (const std::exception& e) {
            engine_.log().error(std::string("firebase: dependency callback failed: ") + e.what());
        }
    }
}

void FirebaseAnalytics::setAnalyticsCollectionEnabled(bool enabled) {
    collectionEnabled_ = enabled;
    record("collection", "SetAnalyticsCollectionEnabled", {{"enabled", enabled}});
}

void FirebaseAnalytics::setUserProperty(std::string_view name, std::string_view value) {
    record("user_property", std::string(name), {{"value", value}});
}

void FirebaseAnalytics::defaultInstance() {
    // Read before the flag is set, so "created" is true for the first call only.
    record("app", "DefaultInstance", {{"created", !appCreated_}});
    appCreated_ = true;
}

void FirebaseAnalytics::logEvent(std::string_view name, const std::vector<FirebaseParameter>& parameters) {
    EventFields fields = EventFields::object();
    if (!parameters.empty()) {
        EventFields params = EventFields::object();
        // The visit stores each value under its own type, so an integer stays an integer in the
        // JSON. A repeated name overwrites the earlier value but keeps its position.
        for (const auto& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
        fields["parameters"] = std::move(params);
    }
    record("event", std::string(name), std::move(fields));
}

std::vector<RecordedEvent> FirebaseAnalytics::recorded() const {
    return engine_.service<AnalyticsRecorder>().of(kService);
}

std::vector<std::string> FirebaseAnalytics::eventNames() const {
    std::vector<std::string> names;
    for (const auto& e : engine_.service<AnalyticsRecorder>().of(kService, "event")) names.push_back(e.name);
    return names;
}

} // namespace platform
