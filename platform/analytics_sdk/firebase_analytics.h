#pragma once
// Stand-in for the analytics service that takes plain named events: a dependency check answered on the
// main thread, collection switch, user properties, events with optional ordered parameters. Every call is
// recorded (service "firebase") in the AnalyticsRecorder. Main thread only: a network callback on another
// thread posts to the main thread first.
//
// The dependency answer is a task continued on the main thread: it is handed over at the end of a later
// frame (never the frame of the request), after `answerAfterSeconds` of real time. Doing it in the frame
// loop rather than on a worker keeps runs reproducible frame for frame.
#include "engine/engine.h"
#include "platform/analytics_sdk/recorder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};
const char* toString(DependencyStatus status);

// Plain data, so that it can come from the build's settings.
struct FirebaseConfig {
    DependencyStatus dependencyAnswer = DependencyStatus::Available;
    double answerAfterSeconds = 0.0; // real time
};

using FirebaseParameterValue = std::variant<std::string, double, std::int64_t>;
struct FirebaseParameter {
    std::string name;
    FirebaseParameterValue value;
};

class FirebaseAnalytics final : public engine::System {
public:
    static constexpr std::string_view kService = "firebase";

    explicit FirebaseAnalytics(engine::Engine& engine);

    FirebaseConfig config;

    using DependencyCallback = std::function<void(DependencyStatus)>;
    // Checks the service's dependencies; `onMainThread` gets config.dependencyAnswer at the end of a later
    // frame. An exception from it is logged as an error.
    void checkAndFixDependencies(DependencyCallback onMainThread);
    void setAnalyticsCollectionEnabled(bool enabled);
    bool analyticsCollectionEnabled() const { return collectionEnabled_; }
    void setUserProperty(std::string_view name, std::string_view value);
    // The default app of the service; the first call creates it.
    void defaultInstance();
    // One named event; parameters keep their order.
    void logEvent(std::string_view name, const std::vector<FirebaseParameter>& parameters = {});

    // What this service received, in order.
    std::vector<RecordedEvent> recorded() const;
    // Names of the events logged, in order (kind "event" only).
    std::vector<std::string> eventNames() const;

    void frameEnd() override;
    void shutdown() override { pending_.clear(); }

private:
    struct Pending {
        double due;
        long askedFrame;
        DependencyCallback callback;
    };
    void record(std::string_view kind, std::string name, EventFields fields = EventFields::object());

    engine::Engine& engine_;
    std::vector<Pending> pending_;
    bool collectionEnabled_ = true;
    bool appCreated_ = false;
};

} // namespace platform
