#pragma once
// The analytics sink: every plain named event of the game goes through Event(). It is made in the first
// scene, survives scene loads, and forwards events only once the analytics service's dependency check has
// succeeded; until then (or for good, when the check fails) an event is a debug line and nothing more.
#include "engine/engine.h"

#include <string>

namespace platform {
enum class DependencyStatus;
}

namespace rewards {

class firebasecall : public engine::Component {
public:
    // The sink: the first one that woke; empty when there is none.
    static engine::Ref<firebasecall> Instance();

    // Status of the dependency check; 7 (unavailable for an unspecified reason) until it answers.
    int dependencyStatus = 7;
    bool firebaseInitialized = false;

    void awake() override;

    // Writes "True"/"False" + " " + name as a debug line, and logs the event when the service is set up.
    void Event(const std::string& name);

private:
    void onDependencies(platform::DependencyStatus status);
};

} // namespace rewards
