#pragma once
// The remote A/B switch "NoNetPlay": 1 lets the game run without a network. The variant is taken from the
// analytics service's remote setting once per installation and kept in the store; every later start uses
// the stored value at once. A value that arrives late takes effect at the next start.
#include "engine/engine.h"

#include <cstdint>
#include <string>

namespace rewards {

class ABTestController : public engine::Component {
public:
    // The variant in force for this run (0 or 1); class-wide, 0 until a controller wakes.
    static int& NoNetPlayID();

    // Name of the remote setting and of its stored key.
    std::string GAKey_NoNetPlay = "NoNetPlay";
    bool isTestingNoNetPlay = false;
    int NoNetPlayTestID = 0;

    // "ABTest" + key + "IdRecieved": stored once a remote value has been received.
    std::string receivedFlagKey() const;

    void awake() override;
    void onDestroy() override;

private:
    void onRemoteSettingsUpdated();

    std::uint64_t listener_ = 0;
};

} // namespace rewards
