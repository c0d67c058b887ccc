#pragma once
// The daily-reward calendar: seven days of rewards, one claim per 24 hours, day 1 again after day 7. What
// the player has claimed is kept in the engine's store under keys of its own; the game hears of a claim
// through the claim event, with the day number.
//
// The store is the player's profile, so its values are outside input: a day out of range or a stamp that
// is not a number starts the calendar over at day 1 (logged, and left in the store until the next claim
// replaces it). A clock found behind the last claim restarts the cool-down from now, so setting the clock
// back never gives a second claim, and a stamp from the far future cannot lock the calendar for good.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class Engine;
}

namespace platform::loading {

class DailyRewardCalendar {
public:
    using Clock = std::function<std::int64_t()>; // seconds since the epoch
    using Listener = std::function<void(int day)>;
    using Subscription = std::uint64_t;          // 0 is none

    static constexpr int kDays = 7;
    static constexpr std::int64_t kCooldownSeconds = 24 * 60 * 60;
    static constexpr std::string_view kDayKey = "DailyRewardCalendar.NextDay";        // int, 1-7
    static constexpr std::string_view kLastClaimKey = "DailyRewardCalendar.LastClaim"; // decimal seconds

    explicit DailyRewardCalendar(engine::Engine& engine);

    // The clock the cool-down is measured on; an empty function restores the system clock.
    void setClock(Clock clock);

    // The day the next claim gives, 1-7.
    int currentDay();
    bool canClaim();
    // Seconds of cool-down left; 0 when a claim is possible.
    std::int64_t secondsUntilClaim();
    // Claims the current day: records it, then raises the claim event with the day. During the cool-down
    // does nothing and returns false.
    bool claim();

    // Listeners run in the order subscribed; one that throws is logged and the others still run.
    Subscription subscribe(Listener listener);
    // Returns whether that subscription was there.
    bool unsubscribe(Subscription id);

private:
    struct State {
        int day = 1;
        std::optional<std::int64_t> lastClaim;
    };
    State read(std::int64_t now);
    void reportDamage(const std::string& what);

    engine::Engine& engine_;
    Clock clock_;
    std::vector<std::pair<Subscription, Listener>> listeners_;
    Subscription nextId_ = 1;
    std::string reported_; // the damage last logged, so a broken value is reported once, not every frame
};

} // namespace platform::loading
