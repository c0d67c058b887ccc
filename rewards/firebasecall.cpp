/*
 * Forwards named events to the analytics service once its dependency check has succeeded. Waking
 * registers the sink and starts the check; the answer either records a failure or finishes the
 * setup and opens the gate that Event() tests.
 */
#include "rewards/firebasecall.h"

#include "platform/analytics_sdk/firebase_analytics.h"

namespace rewards {

namespace {
struct Registered {
    engine::Ref<firebasecall> instance;
};
} // namespace

engine::Ref<firebasecall> firebasecall::Instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

void firebasecall::awake() {
    engine().scenes().dontDestroyOnLoad(gameObject());
    auto& registered = engine().statics<Registered>();
    // A later instance leaves the registration alone but still runs its own check.
    if (!registered.instance) registered.instance = this;
    // The answer may come after this sink is gone (a test tearing the scene down): then nobody takes it.
    engine::Ref<firebasecall> self(this);
    engine().service<platform::FirebaseAnalytics>().checkAndFixDependencies([self](platform::DependencyStatus s) {
        if (self) self->onDependencies(s);
    });
}

void firebasecall::onDependencies(platform::DependencyStatus status) {
    // Stored before the test so the status of a failed check can be read as well.
    dependencyStatus = static_cast<int>(status);
    auto& log = engine().log();
    if (status != platform::DependencyStatus::Available) {
        log.error(std::string("Could not resolve all Firebase dependencies: ") + platform::toString(status));
        return;
    }
    auto& service = engine().service<platform::FirebaseAnalytics>();
    log.debug("Enabling data collection.");
    service.setAnalyticsCollectionEnabled(true);
    log.debug("Set user properties.");
    service.setUserProperty("sign_up_method", "Google");
    // Raised only after collection and the user property are set, so events forwarded by Event()
    // come after that setup.
    firebaseInitialized = true;
    service.defaultInstance();
}

void firebasecall::Event(const std::string& name) {
    engine().log().debug(std::string(firebaseInitialized ? "True" : "False") + " " + name);
    // Events sent before the flag is set are not queued, so they are not delivered later.
    if (firebaseInitialized) engine().service<platform::FirebaseAnalytics>().logEvent(name);
}

} // namespace rewards
