// The consent service of the simulated network.
#include "platform/ads_sdk/admob_sdk.h"

#include "platform/ads_sdk/admob_core.h"

#include <algorithm>
#include <mutex>

namespace platform::admob {

using detail::Core;

std::string_view toString(ConsentStatus status) {
    switch (status) {
    case ConsentStatus::Unknown: return "Unknown";
    case ConsentStatus::NotRequired: return "NotRequired";
    case ConsentStatus::Required: return "Required";
    case ConsentStatus::Obtained: return "Obtained";
    }
    return "Unknown";
}

// ---- ConsentForm ----

void ConsentForm::show(FormCallback done) {
    // The form holds the network weakly, so a form that outlives it shows nothing and does not
    // call back.
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    // Copied at the call, so changing the behaviour before the answer runs does not affect this
    // form.
    const ConsentBehaviour b = core->consent;
    core->worker.after(b.latency, [self = core_, b, done = std::move(done)] {
        auto c = self.lock();
        if (!c) return;
        // A failed show leaves both the status and the count of shown forms as they were.
        if (!b.showError.empty()) {
            if (done) done(FormError{2, b.showError});
            return;
        }
        {
            std::lock_guard l(c->mutex);
            ++c->formsShown;
            // A player who declines stays at Required, so the form can be asked for again. Under
            // any other status the form adds to the count and changes nothing else.
            if (c->consentStatus == ConsentStatus::Required && b.userConsents)
                c->consentStatus = ConsentStatus::Obtained;
        }
        if (done) done(std::nullopt);
    });
}

void AdMobSdk::requestConsentInfoUpdate(const ConsentRequestParameters& parameters, FormCallback done) {
    std::lock_guard lock(core_->mutex);
    const ConsentBehaviour b = core_->consent;
    core_->worker.after(b.latency, [self = std::weak_ptr<Core>(core_), b, parameters, done = std::move(done)] {
        auto c = self.lock();
        if (!c) return;
        if (!b.updateError.empty()) {
            if (done) done(FormError{1, b.updateError});
            return;
        }
        const auto& debug = parameters.debugSettings;
        // The debug geography counts only for a device whose hashed id is on the test list; any
        // other device keeps the region given by inEea.
        const bool listed = std::find(debug.testDeviceHashedIds.begin(), debug.testDeviceHashedIds.end(),
                                      b.deviceHashedId) != debug.testDeviceHashedIds.end();
        bool eea = b.inEea;
        if (listed && debug.geography == DebugGeography::Eea) eea = true;
        if (listed && debug.geography == DebugGeography::NotEea) eea = false;
        {
            std::lock_guard l(c->mutex);
            // Set outside the EEA as well: it records that an update succeeded, not that consent
            // is needed.
            c->consentUpdated = true;
            c->consentInEea = eea;
            // Inside the EEA an Obtained consent survives further updates. Outside it the status
            // is overwritten: Obtained, then an update with eea false, gives NotRequired, and a
            // later one with eea true gives Required, so the player is asked again.
            if (!eea)
                c->consentStatus = ConsentStatus::NotRequired;
            else if (c->consentStatus != ConsentStatus::Obtained)
                c->consentStatus = ConsentStatus::Required;
        }
        if (done) done(std::nullopt);
    });
}

ConsentStatus AdMobSdk::consentStatus() const {
    std::lock_guard lock(core_->mutex);
    return core_->consentStatus;
}

bool AdMobSdk::isConsentFormAvailable() const {
    std::lock_guard lock(core_->mutex);
    // False until one update has succeeded, whatever formAvailable says; a failed update does not
    // count.
    return core_->consentUpdated && core_->consent.formAvailable;
}

void AdMobSdk::loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
    std::lock_guard lock(core_->mutex);
    const ConsentBehaviour b = core_->consent;
    const std::uint64_t id = core_->nextId++;
    core_->worker.after(b.latency, [self = std::weak_ptr<Core>(core_), b, id, done = std::move(done)] {
        if (!done) return;
        // A load error wins over a missing form, and the codes 3 and 4 let the caller tell the two
        // apart.
        if (!b.loadError.empty()) return done(nullptr, FormError{3, b.loadError});
        if (!b.formAvailable) return done(nullptr, FormError{4, "No consent form is available."});
        done(std::shared_ptr<ConsentForm>(new ConsentForm(self, id)), std::nullopt);
    });
}

void AdMobSdk::setConsentBehaviour(ConsentBehaviour behaviour) {
    std::lock_guard lock(core_->mutex);
    core_->consent = std::move(behaviour);
}

ConsentBehaviour AdMobSdk::consentBehaviour() const {
    std::lock_guard lock(core_->mutex);
    return core_->consent;
}

int AdMobSdk::consentFormsShown() const {
    std::lock_guard lock(core_->mutex);
    return core_->formsShown;
}

} // namespace platform::admob
