/*
 * Binds three operation names to free functions that look up the calendar service of the current
 * engine on each call, so registering needs no calendar to exist yet and no reference to one is
 * kept.
 */
#include "platform/loading/operations.h"

#include "engine/engine.h"
#include "platform/loading/daily_reward_calendar.h"

namespace platform::loading {

namespace {
DailyRewardCalendar& calendar() { return engine::Engine::current().service<DailyRewardCalendar>(); }
bool claim() { return calendar().claim(); }
bool canClaim() { return calendar().canClaim(); }
int currentDay() { return calendar().currentDay(); }
} // namespace

void registerOperations(engine::Operations& ops) {
    ops.staticOp("DailyRewardCalendar.Claim", &claim);
    ops.staticOp("DailyRewardCalendar.CanClaim", &canClaim);
    ops.staticOp("DailyRewardCalendar.CurrentDay", &currentDay);
}

} // namespace platform::loading
