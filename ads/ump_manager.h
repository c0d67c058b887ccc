#pragma once
// Asks for the player's advertising consent through the ad network's consent form when the form is
// required. Nothing waits for it: ads are requested in parallel, and any error ends the sequence quietly.
#include "engine/engine.h"

#include <memory>
#include <string>

namespace platform::admob {
class ConsentForm;
}

namespace ads {

class UmpManager : public engine::Component {
public:
    // The hashed identifier of the test device placed in the EEA, placed from the build's settings. Empty:
    // consent is not asked (an error line says so).
    std::string testDeviceHashedId;
    std::shared_ptr<platform::admob::ConsentForm> _consentForm; // the form last loaded, kept

    void start() override;

private:
    // Loads a form; `showIfRequired` shows it when consent is required (not for the one kept after a show).
    void LoadForm(bool showIfRequired);
};

} // namespace ads
