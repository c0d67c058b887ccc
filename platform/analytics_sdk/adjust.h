#pragma once
// Stand-in for the attribution service: ad revenue records, each recorded (service "adjust", kind
// "ad_revenue", named by its source) in the AnalyticsRecorder. Main thread only: a network callback on
// another thread posts to the main thread first.
#include "engine/engine.h"
#include "platform/analytics_sdk/recorder.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AdjustAdRevenue {
    std::string source; // the reporting SDK, e.g. "admob_sdk"
    double revenue = 0.0;
    std::string currency;
    std::string adRevenueNetwork; // empty when not known
    std::string adRevenueUnit;
    std::string adRevenuePlacement;
};

class Adjust {
public:
    static constexpr std::string_view kService = "adjust";

    explicit Adjust(engine::Engine& engine) : engine_(engine) {}

    void trackAdRevenue(const AdjustAdRevenue& revenue);
    // The records tracked, in order.
    const std::vector<AdjustAdRevenue>& adRevenues() const { return revenues_; }
    std::vector<RecordedEvent> recorded() const;

private:
    engine::Engine& engine_;
    std::vector<AdjustAdRevenue> revenues_;
};

} // namespace platform
