/*
 * Settles which variant of the network switch this run uses. Waking loads the stored value, then
 * either applies the local test value or, if no remote answer was ever taken, subscribes to the
 * analytics service. The first notification ends the subscription, stores the answer and refreshes
 * the class-wide variant.
 */
#include "rewards/ab_test_controller.h"

#include "platform/analytics_sdk/game_analytics.h"

namespace rewards {

namespace {
struct Switch {
    int noNetPlayId = 0;
};
} // namespace

int& ABTestController::NoNetPlayID() { return engine::Engine::current().statics<Switch>().noNetPlayId; }

// With the default key this is "ABTestNoNetPlayIdRecieved"; the spelling is part of the stored
// name, so changing it would make installations ask again.
std::string ABTestController::receivedFlagKey() const { return "ABTest" + GAKey_NoNetPlay + "IdRecieved"; }

void ABTestController::awake() {
    engine().scenes().dontDestroyOnLoad(gameObject());
    auto& prefs = engine().prefs();
    if (!prefs.hasKey(GAKey_NoNetPlay)) prefs.setInt(GAKey_NoNetPlay, 0);
    NoNetPlayID() = prefs.getInt(GAKey_NoNetPlay, 0);
    if (isTestingNoNetPlay) {
        // The test value applies to this run only: it is not stored, and returning here skips the
        // subscription.
        NoNetPlayID() = NoNetPlayTestID;
        return;
    }
    if (!prefs.hasKey(receivedFlagKey())) {
        engine::Ref<ABTestController> self(this);
        listener_ = engine().service<platform::GameAnalytics>().addRemoteSettingsListener([self] {
            if (self) self->onRemoteSettingsUpdated();
        });
        engine().log().debug("AB Testing " + GAKey_NoNetPlay + " Getting...");
    } else {
        engine().log().debug(receivedFlagKey());
        NoNetPlayID() = prefs.getInt(GAKey_NoNetPlay, 0);
    }
}

void ABTestController::onDestroy() {
    // A listener_ of 0 means there is no subscription to remove.
    if (listener_) engine().service<platform::GameAnalytics>().removeRemoteSettingsListener(listener_);
    listener_ = 0;
}

void ABTestController::onRemoteSettingsUpdated() {
    // Taken once per installation: later notifications of this run change nothing either.
    auto& analytics = engine().service<platform::GameAnalytics>();
    analytics.removeRemoteSettingsListener(listener_);
    listener_ = 0;
    auto& prefs = engine().prefs();
    prefs.setInt(receivedFlagKey(), 1);
    const std::string value = analytics.getRemoteSettingValueAsString(GAKey_NoNetPlay, "0");
    engine().log().debug("ABResult " + GAKey_NoNetPlay + " ID = " + value);
    // Another answer, such as "2", leaves the stored number alone, yet the received flag set above
    // still prevents a new request at later starts.
    if (value == "0") prefs.setInt(GAKey_NoNetPlay, 0);
    else if (value == "1") prefs.setInt(GAKey_NoNetPlay, 1);
    NoNetPlayID() = prefs.getInt(GAKey_NoNetPlay, 0);
}

} // namespace rewards
