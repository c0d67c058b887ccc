#pragma once
// Reports the revenue of every paid ad impression of the ad network's own handlers to the attribution
// service, in US dollars whatever currency the network names.
#include "engine/engine.h"

#include <cstdint>

namespace rewards {

class AdjustCustomEvent : public engine::Component {
public:
    // The reporter that woke last; empty when there is none.
    static engine::Ref<AdjustCustomEvent> Instance();

    void awake() override;

    // Tracks an ad revenue record from "admob_sdk" of `valueMicros` / 1,000,000 "USD".
    void SendAdmobRevEvent(std::int64_t valueMicros);
    // SendAdmobRevEvent for callers by name, whose integers are 32-bit.
    void sendAdmobRevEventByName(int valueMicros) { SendAdmobRevEvent(valueMicros); }

    // The amount reported for `valueMicros`, in single precision as the service's records take it.
    static float usdOfMicros(std::int64_t valueMicros);
};

} // namespace rewards
