/*
 * Works out which reward day is due and whether the cool-down has passed, from two values in the
 * engine's store. The queries and claim all go through read, which checks the stored values afresh
 * on each call and may itself write a corrected stamp. claim then stores the next day and the
 * present time before it calls the listeners.
 */
#include "platform/loading/daily_reward_calendar.h"

#include "engine/engine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <exception>

namespace platform::loading {

namespace {

std::int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The whole text must be one number: "12x" leaves ptr short of the end and gives nothing, as do an
// empty text and a value too large for 64 bits.
std::optional<std::int64_t> parseStamp(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

} // namespace

DailyRewardCalendar::DailyRewardCalendar(engine::Engine& engine) : engine_(engine), clock_(systemSeconds) {}

void DailyRewardCalendar::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(systemSeconds); }

void DailyRewardCalendar::reportDamage(const std::string& what) {
    if (what == reported_) return;
    reported_ = what;
    engine_.log().error("daily-reward calendar: " + what + "; starting again at day 1");
}

DailyRewardCalendar::State DailyRewardCalendar::read(std::int64_t now) {
    engine::Prefs& prefs = engine_.prefs();
    State s;
    std::string damage;
    if (prefs.hasKey(kDayKey)) {
        const int day = prefs.getInt(kDayKey, INT_MIN); // another type reads as the fallback
        if (day >= 1 && day <= kDays) s.day = day;
        else damage = "stored day is not 1-7";
    }
    if (prefs.hasKey(kLastClaimKey)) {
        // A fallback holding one NUL character tells a missing string apart from a stored empty
        // one, which must count as damage. A stamp stored as an int is accepted too.
        const std::string noString(1, '\0');
        const std::string text = prefs.getString(kLastClaimKey, noString);
        const int asInt = prefs.getInt(kLastClaimKey, INT_MIN);
        if (text != noString) s.lastClaim = parseStamp(text);
        else if (asInt != INT_MIN) s.lastClaim = asInt;
        if (!s.lastClaim) damage = damage.empty() ? "stored claim time is not a number" : damage;
    }
    if (!damage.empty()) {
        reportDamage(damage);
        // The default state has no last claim, so after damage day 1 can be claimed at once.
        return State{};
    }
    reported_.clear();
    // With a last claim at 1000 and a clock at 400, the stamp becomes 400 and the full 86400
    // seconds run from there. Storing it keeps later calls from restarting the wait again.
    if (s.lastClaim && now < *s.lastClaim) {
        engine_.log().warning("daily-reward calendar: the clock reads before the last claim; the cool-down "
                              "starts again from now");
        s.lastClaim = now;
        prefs.setString(kLastClaimKey, std::to_string(now));
    }
    return s;
}

int DailyRewardCalendar::currentDay() { return read(clock_()).day; }

std::int64_t DailyRewardCalendar::secondsUntilClaim() {
    const std::int64_t now = clock_();
    const State s = read(now);
    if (!s.lastClaim) return 0;
    return std::max<std::int64_t>(0, *s.lastClaim + kCooldownSeconds - now);
}

bool DailyRewardCalendar::canClaim() { return secondsUntilClaim() == 0; }

bool DailyRewardCalendar::claim() {
    const std::int64_t now = clock_();
    const State s = read(now);
    if (s.lastClaim && now - *s.lastClaim < kCooldownSeconds) return false;
    // Recorded before anyone hears of it: a failure while granting must not leave the day claimable again.
    engine::Prefs& prefs = engine_.prefs();
    // Day 3 is followed by 4, and day 7 by 7 % 7 + 1 = 1.
    prefs.setInt(kDayKey, s.day % kDays + 1);
    prefs.setString(kLastClaimKey, std::to_string(now));
    reported_.clear(); // sound values again: new damage is worth a new line
    engine_.log().debug("daily reward claimed: day " + std::to_string(s.day));

    // Listeners may subscribe or unsubscribe while the event runs, so the loop walks a copy of the
    // ids; one added meanwhile first hears the next claim.
    std::vector<Subscription> ids;
    for (const auto& l : listeners_) ids.push_back(l.first);
    for (Subscription id : ids) {
        // A listener that unsubscribes another during the event keeps that one from hearing it.
        const auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; });
        if (it == listeners_.end()) continue;
        // A copy keeps the function alive if the listener unsubscribes itself or the vector
        // reallocates during the call.
        const Listener listener = it->second;
        try {
            listener(s.day);
        } catch (const std::exception& e) {
            engine_.log().error("daily-reward claim listener failed: " + std::string(e.what()));
        } catch (...) {
            engine_.log().error("daily-reward claim listener failed");
        }
    }
    return true;
}

DailyRewardCalendar::Subscription DailyRewardCalendar::subscribe(Listener listener) {
    // Ids start at 1, so 0 tells the caller that an empty function was not subscribed.
    if (!listener) return 0;
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

bool DailyRewardCalendar::unsubscribe(Subscription id) {
    return std::erase_if(listeners_, [&](const auto& l) { return l.first == id; }) > 0;
}

} // namespace platform::loading
