#pragma once
// JSON helpers shared by the driver's files: number conversions with range checks and short value texts.
#include "engine/json_reader.h"
#include "engine/ring.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace app::detail {

// The shortest decimal that reads back as the same float: 0.1f is sent as 0.1, not 0.10000000149011612.
inline double shortest(float f) {
    if (!std::isfinite(f)) return f;
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    double d = f;
    std::from_chars(buffer, end, d);
    return d;
}

// A short printable form of a value for error texts.
inline std::string show(const nlohmann::json& v) { return engine::shownJson(v); }

// A JSON integer that fits an int.
inline std::optional<int> asInt(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
    }
    return std::nullopt;
}

// A JSON number that fits a float.
inline std::optional<float> asFloat(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
}

// One page of `ring` from absolute index `since`, at most `max` entries, as `field`: [toJson(entry)...].
// Entries no longer in memory are skipped and their number given as "dropped" (only when there are any);
// "next" continues after the page, so a reader that falls behind resumes at the oldest entry kept.
template <class Reply, class T, class ToJson>
void addPage(Reply& reply, const char* field, const engine::Ring<T>& ring, std::size_t since, std::size_t max,
             ToJson toJson) {
    const std::size_t first = std::min(std::max(since, ring.first()), ring.next());
    const std::size_t last = first + std::min(max, ring.next() - first);
    auto out = Reply::array();
    for (std::size_t i = first; i < last; ++i) out.push_back(toJson(*ring.find(i)));
    reply[field] = std::move(out);
    reply["next"] = last;
    if (since < ring.first()) reply["dropped"] = ring.first() - since;
}

} // namespace app::detail
