/*
 * Keeps each ad revenue record twice: whole in a list that is never trimmed here, and as a
 * recorder event, so `recorded()` can return fewer entries than `adRevenues()` once the recorder
 * has dropped old events.
 */
#include "platform/analytics_sdk/adjust.h"

namespace platform {

void Adjust::trackAdRevenue(const AdjustAdRevenue& r) {
    revenues_.push_back(r);
    engine_.service<AnalyticsRecorder>().record(kService, "ad_revenue", r.source,
                                                {{"revenue", r.revenue},
                                                 {"currency", r.currency},
                                                 {"network", r.adRevenueNetwork},
                                                 {"unit", r.adRevenueUnit},
                                                 {"placement", r.adRevenuePlacement}});
}

std::vector<RecordedEvent> Adjust::recorded() const { return engine_.service<AnalyticsRecorder>().of(kService); }

} // namespace platform
