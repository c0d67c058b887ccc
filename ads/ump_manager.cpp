/*
 * Runs the consent sequence as a chain of callbacks: start() updates the consent information,
 * LoadForm(true) fetches a form and shows it if required, and a show that ends without error loads
 * one more through LoadForm(false). Each callback posts its work to the engine and looks the
 * component up again through its Ref there, since it may be gone by then.
 */
#include "ads/ump_manager.h"

#include "platform/ads_sdk/admob_sdk.h"

namespace ads {

namespace admob = platform::admob;

void UmpManager::start() {
    if (testDeviceHashedId.empty()) {
        engine().log().error("UmpManager: the setting ads.consentTestDeviceId is empty; consent is not asked");
        return;
    }
    admob::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    parameters.debugSettings.geography = admob::DebugGeography::Eea;
    parameters.debugSettings.testDeviceHashedIds = {testDeviceHashedId};
    engine::Engine& e = engine();
    engine::Ref<UmpManager> self(this);
    e.service<admob::AdMobSdk>().requestConsentInfoUpdate(parameters, [&e, self](std::optional<admob::FormError> error) {
        e.post([&e, self, error] {
            UmpManager* ump = self.get();
            if (!ump || error) return;
            if (e.service<admob::AdMobSdk>().isConsentFormAvailable()) ump->LoadForm(true);
        });
    });
}

void UmpManager::LoadForm(bool showIfRequired) {
    engine::Engine& e = engine();
    engine::Ref<UmpManager> self(this);
    e.service<admob::AdMobSdk>().loadConsentForm(
        [&e, self, showIfRequired](std::shared_ptr<admob::ConsentForm> form, std::optional<admob::FormError> error) {
            // The form is captured by value, so the shared pointer keeps it alive until the posted
            // work runs.
            e.post([&e, self, showIfRequired, form, error] {
                UmpManager* ump = self.get();
                if (!ump || error || !form) return;
                ump->_consentForm = form;
                // The form is already stored at this point, so it is kept even when it is not
                // shown. After a show, LoadForm(false) always returns here, which stops the
                // sequence from looping.
                if (!showIfRequired || e.service<admob::AdMobSdk>().consentStatus() != admob::ConsentStatus::Required)
                    return;
                form->show([&e, self](std::optional<admob::FormError> shown) {
                    e.post([self, shown] {
                        // A fresh form is kept for later; showing it again at once would ask twice.
                        if (UmpManager* u = self.get(); u && !shown) u->LoadForm(false);
                    });
                });
            });
        });
}

} // namespace ads
