/*
 * Turns ad revenue given in millionths into a dollar amount and hands it to the attribution
 * service. The amount passes through single precision first and is then widened by way of its
 * decimal text, so the reported double shows the short number.
 */
#include "rewards/adjust_custom_event.h"

#include "platform/analytics_sdk/adjust.h"

#include <charconv>
#include <string>

namespace rewards {

namespace {
struct Registered {
    engine::Ref<AdjustCustomEvent> instance;
};

// The float's shortest decimal as a double: 1234 micros reads 0.001234, not 0.0012339999666.
double widenAsWritten(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If formatting fails, the plain widened float is reported instead.
    if (ec != std::errc()) return value;
    double out = value;
    std::from_chars(buffer, end, out);
    return out;
}
} // namespace

engine::Ref<AdjustCustomEvent> AdjustCustomEvent::Instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

void AdjustCustomEvent::awake() { engine().statics<Registered>().instance = this; }

float AdjustCustomEvent::usdOfMicros(std::int64_t valueMicros) {
    // 2,500,000 micros give 2.5. A float holds whole numbers exactly only up to 16,777,216, so
    // larger amounts may be rounded slightly.
    return static_cast<float>(valueMicros) / 1000000.0f;
}

void AdjustCustomEvent::SendAdmobRevEvent(std::int64_t valueMicros) {
    platform::AdjustAdRevenue revenue;
    revenue.source = "admob_sdk";
    revenue.revenue = widenAsWritten(usdOfMicros(valueMicros));
    revenue.currency = "USD";
    engine().service<platform::Adjust>().trackAdRevenue(revenue);
}

} // namespace rewards
