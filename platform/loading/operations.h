#pragma once
namespace engine {
class Operations;
}

namespace platform::loading {

// Registers the calendar's static operations ("DailyRewardCalendar.Claim", ".CanClaim", ".CurrentDay"),
// which its panel's buttons and the driver reach by name.
void registerOperations(engine::Operations& ops);

} // namespace platform::loading
