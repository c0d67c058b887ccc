/*
 * Reads the fields of a JSON object with their types and ranges checked, and turns each failure
 * into a thrown JsonFieldError. Constructing a JsonFields first settles that the node is an object
 * with known fields only; the typed readers then look a field up, check it and return it, or fail
 * through the JsonPlace. A reader that returns has therefore accepted the value or used the
 * caller's fallback. Node and place are held by reference, so both must outlive the JsonFields.
 */
#include "engine/json_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

std::string shownJson(const nlohmann::json& value) {
    constexpr std::size_t kMax = 60;
    // The replace handler keeps dump from throwing on invalid UTF-8, which would hide the error
    // being reported.
    std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return s.size() > kMax ? s.substr(0, kMax - 3) + "..." : s;
}

std::string shownNumber(double value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the end pointer gives the length. The longest
    // shortest-form double takes 24 characters, so 32 are enough.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string quotedList(const std::string_view* names, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
    return s;
}

void JsonPlace::fail(std::string_view field, std::string_view what) const {
    std::string text = origin_;
    // The separator goes in only when something precedes it, so an empty origin leaves no leading
    // colon.
    const auto part = [&text](std::string_view p) {
        if (!text.empty()) text += ": ";
        text += p;
    };
    if (!entry_.empty()) part(entry_);
    if (!field.empty()) {
        part(field);
        text += " ";
    } else if (!text.empty()) {
        // With no field to name, the text follows a colon instead of a space, as in "origin:
        // entry: must be ...".
        text += ": ";
    }
    text += what;
    throw JsonFieldError(text);
}

namespace {

// A key as written when it is a plain name, else quoted, so an odd key cannot blur the message.
std::string keyText(const std::string& key) {
    // all_of is true for an empty range, so the empty key is ruled out first and is shown as a
    // pair of quotes.
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
    return plain ? key : shownJson(key);
}

// Either maximum counts as "no upper limit" for the wording only; checkedInteger still enforces
// it.
bool unbounded(long long max) { return max == INT_MAX || max == LLONG_MAX; }

} // namespace

JsonFields::JsonFields(const nlohmann::json& node, const JsonPlace& place, std::string prefix, std::string_view what,
                       std::initializer_list<std::string_view> known)
    : node_(node), place_(place), prefix_(std::move(prefix)) {
    checkKnown(what, known.begin(), known.size());
}

JsonFields::JsonFields(const nlohmann::json& node, const JsonPlace& place, std::string prefix, std::string_view what,
                       const std::vector<std::string>& known)
    : node_(node), place_(place), prefix_(std::move(prefix)) {
    // The views borrow the caller's strings, which is enough because checkKnown keeps nothing.
    const std::vector<std::string_view> views(known.begin(), known.end());
    checkKnown(what, views.data(), views.size());
}

void JsonFields::checkKnown(std::string_view what, const std::string_view* known, std::size_t count) const {
    if (!node_.is_object()) {
        std::string_view self = prefix_;
        // The object itself is at fault here, so "spawn." is reported as "spawn".
        if (!self.empty() && self.back() == '.') self.remove_suffix(1);
        place_.fail(self, "must be " + std::string(what) + " (a JSON object), got " + shownJson(node_));
    }
    for (const auto& [key, value] : node_.items()) {
        (void)value;
        if (std::find(known, known + count, key) != known + count) continue;
        std::string takes;
        for (std::size_t i = 0; i < count; ++i) takes += (i ? ", " : "") + std::string(known[i]);
        place_.fail(prefix_ + keyText(key), "is not a field of " + std::string(what) +
                                                (count ? " (it takes " + takes + ")" : " (it takes none)"));
    }
}

// Since fail never returns, the iterator is valid below it. The reference points into the node and
// lasts no longer than that.
const nlohmann::json& JsonFields::required(std::string_view name) const {
    auto it = node_.find(name);
    if (it == node_.end()) fail(name, "is missing");
    return *it;
}

// A field holding JSON null counts as present, so the readers refuse it by type instead of using
// their fallback.
const nlohmann::json* JsonFields::find(std::string_view name) const {
    auto it = node_.find(name);
    return it == node_.end() ? nullptr : &*it;
}

std::string JsonFields::integerRule(long long min, long long max, bool aboveMax) {
    // A value above the maximum needs the full range: for 3000000000 against INT_MAX, "must be a
    // positive integer" would not explain the refusal.
    if (unbounded(max) && !aboveMax) {
        if (min == 1) return "must be a positive integer";
        if (min == 0) return "must be an integer of 0 or more";
        return "must be an integer of " + std::to_string(min) + " or more";
    }
    return "must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
}

std::string JsonFields::numberRule(double min, double max) {
    if (max == std::numeric_limits<double>::max()) return "must be a number of " + shownNumber(min) + " or more";
    return "must be a number from " + shownNumber(min) + " to " + shownNumber(max);
}

long long JsonFields::checkedInteger(std::string_view name, const nlohmann::json& v, long long min,
                                     long long max) const {
    // This test comes first because is_number_integer is also true for unsigned values.
    if (v.is_number_unsigned()) {
        // Non-negative JSON integers arrive unsigned, so the minimum needs its own check here too.
        const auto u = v.get<std::uint64_t>();
        // Signs are tested before the casts, since a negative bound cast to unsigned becomes huge:
        // with min -5, the value 3 would seem too small.
        if (max >= 0 && u <= static_cast<std::uint64_t>(max) && (min <= 0 || u >= static_cast<std::uint64_t>(min)))
            return static_cast<long long>(u);
        const bool above = max < 0 || u > static_cast<std::uint64_t>(max);
        fail(name, integerRule(min, max, above) + ", got " + shownJson(v));
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= min && i <= max) return i;
        fail(name, integerRule(min, max, i > max) + ", got " + shownJson(v));
    }
    // Fractions land here along with strings and other types; even 1.0 is refused, as it is stored
    // as a float.
    fail(name, integerRule(min, max) + ", got " + shownJson(v));
}

double JsonFields::checkedNumber(std::string_view name, const nlohmann::json& v, double min, double max) const {
    // Anything but a number becomes NaN, so one test refuses it together with values out of range.
    // Integers are accepted and converted.
    const double d = v.is_number() ? v.get<double>() : std::nan("");
    if (!std::isfinite(d) || d < min || d > max) fail(name, numberRule(min, max) + ", got " + shownJson(v));
    return d;
}

long long JsonFields::integer(std::string_view name, long long min, long long max) const {
    return checkedInteger(name, required(name), min, max);
}

// The fallback is returned unchecked, so it may lie outside the range, for instance to mark an
// absent field.
long long JsonFields::integer(std::string_view name, long long min, long long max, long long fallback) const {
    const auto* v = find(name);
    return v ? checkedInteger(name, *v, min, max) : fallback;
}

double JsonFields::number(std::string_view name, double min, double max) const {
    return checkedNumber(name, required(name), min, max);
}

double JsonFields::number(std::string_view name, double min, double max, double fallback) const {
    const auto* v = find(name);
    return v ? checkedNumber(name, *v, min, max) : fallback;
}

// An empty result means absent, which callers can tell from false. A value of the wrong type fails
// even where the other overload has a fallback.
std::optional<bool> JsonFields::boolean(std::string_view name) const {
    const auto* v = find(name);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(name, "must be true or false, got " + shownJson(*v));
    return v->get<bool>();
}

bool JsonFields::boolean(std::string_view name, bool fallback) const { return boolean(name).value_or(fallback); }

std::string JsonFields::string(std::string_view name, TextRules rules) const {
    const auto& v = required(name);
    if (!v.is_string()) fail(name, "must be a string, got " + shownJson(v));
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() && !rules.allowEmpty) fail(name, "must not be empty");
    if (s.size() > rules.maxLength)
        fail(name, "must be at most " + std::to_string(rules.maxLength) + " characters long");
    return s;
}

// The fallback stands in only for an absent field and is not held to the rules; a present empty
// string is still read and checked.
std::string JsonFields::string(std::string_view name, std::string fallback, TextRules rules) const {
    return has(name) ? string(name, rules) : fallback;
}

std::size_t JsonFields::choice(std::string_view name, const std::string_view* names, std::size_t count,
                               std::optional<std::size_t> fallback) const {
    const auto* v = find(name);
    if (!v) {
        if (fallback) return *fallback;
        // The field is known to be absent, so this call throws "is missing" and v is not null
        // below.
        required(name);
    }
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        // Matching is exact, case included. The index returned follows the order of names, which
        // the enum overload relies on when it casts it back.
        for (std::size_t i = 0; i < count; ++i)
            if (names[i] == s) return i;
    }
    fail(name, "must be one of " + quotedList(names, count) + ", got " + shownJson(*v));
}

const nlohmann::json& JsonFields::array(std::string_view name, bool optional, std::size_t maxItems) const {
    // Static because it is returned by reference and has to outlive the call.
    static const nlohmann::json empty = nlohmann::json::array();
    const auto* v = find(name);
    if (!v) {
        if (optional) return empty;
        required(name);
    }
    // Only the list and its length are checked; the entries are left for the caller to check.
    if (!v->is_array()) fail(name, "must be a list, got " + shownJson(*v));
    if (v->size() > maxItems)
        fail(name, "must hold at most " + std::to_string(maxItems) + " entries, got " + std::to_string(v->size()));
    return *v;
}

} // namespace engine
