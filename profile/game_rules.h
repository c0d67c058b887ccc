#pragma once
// The rules of the game that several folders share: the game modes as the profile stores them, the two level
// sets and what a stored level number plays, and saturating arithmetic for values that come from the profile
// or from a caller by name, so that no stored number can overflow into a wrong balance or a crash.
#include <cstdint>
#include <limits>
#include <string_view>

namespace profile::rules {

// "Mode" of the profile.
inline constexpr std::string_view kFreeMode = "free";
inline constexpr std::string_view kLevelsMode = "challange";

// Two sets of twenty numbered levels: "selectMode" 0 plays 1-20, 1 the snow set 21-40.
inline constexpr int kLevelsPerSet = 20;
inline constexpr int kLevelCount = 2 * kLevelsPerSet;
inline constexpr int kLastLevel = kLevelCount;
inline constexpr int kFirstSnowLevel = kLevelsPerSet + 1;
inline constexpr int kFirstSetMode = 0;
inline constexpr int kSnowSetMode = 1;
inline constexpr int kDesertSetMode = 2; // a third set that nothing unlocks yet
// Levels 1-5 are played without a countdown.
inline constexpr int kLastUntimedLevel = 5;

// The level a stored "LEVEL" plays: 1-40 as stored, anything beyond the last level plays the first one. A
// value of 0 or below names no level (the level manager reports it and the scene runs without one).
constexpr int levelPlayed(int stored) { return stored > kLastLevel ? 1 : stored; }
// Index of levelPlayed() among the level roots (number - 1), kept in range of an int for the lowest values.
constexpr int levelIndex(int stored) {
    const std::int64_t index = static_cast<std::int64_t>(levelPlayed(stored)) - 1;
    return index < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : static_cast<int>(index);
}
// The number of `level` within its set, as the complete event counts it (level 23 is 3 of the snow set).
constexpr int levelInSet(int level, int levelMode) {
    return levelMode == kSnowSetMode && level >= kFirstSnowLevel ? level - kLevelsPerSet : level;
}

// value + amount, held at the limits of a 32-bit int instead of wrapping.
constexpr std::int32_t addClamped(std::int32_t value, std::int64_t amount) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Both operands are within 64 bits' reach of each other only when amount is; hold it first.
    const std::int64_t held = amount > 2 * hi ? 2 * hi : (amount < 2 * lo ? 2 * lo : amount);
    const std::int64_t sum = static_cast<std::int64_t>(value) + held;
    return static_cast<std::int32_t>(sum > hi ? hi : (sum < lo ? lo : sum));
}

} // namespace profile::rules
