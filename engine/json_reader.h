#pragma once
// The one checked reader of outside JSON (data files, driver requests, and every later parser of them):
// typed reads of an object's fields with their presence, types and ranges checked, unknown fields refused,
// and one form of error text that names where the value is and what is wrong with it:
//     "content/data/levels.json: level 7: objectives[1].count must be a positive integer, got -2"
//      ^origin                   ^entry   ^field path           ^what
// Parse the text with parseJsonGuarded (engine/json_guard.h) first: it bounds size and depth and refuses
// duplicate keys, so a field read here is the only one of its name.
//
// Names of enumerations read from data are kept in an EnumNames table made by enumNames(), which fails to
// compile unless the table lists every enumerator of the enumeration exactly once, in value order.
#include "engine/json_guard.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// A value that breaks the rules of its field; the text names the origin, the entry and the field.
class JsonFieldError : public JsonError {
public:
    using JsonError::JsonError;
};

// A short printable form of a value for error texts (invalid UTF-8 replaced, long values cut).
std::string shownJson(const nlohmann::json& value);
// A number as short as reads back the same: 0.5, 100000, 1.7976931348623157e+308.
std::string shownNumber(double value);
// "\"a\", \"b\", \"c\"".
std::string quotedList(const std::string_view* names, std::size_t count);

// Where a check is: "origin: entry: " before each failure, either part left out when empty.
class JsonPlace {
public:
    explicit JsonPlace(std::string origin, std::string entry = {})
        : origin_(std::move(origin)), entry_(std::move(entry)) {}

    // Throws JsonFieldError "origin: entry: field what" (an empty field is left out).
    [[noreturn]] void fail(std::string_view field, std::string_view what) const;
    void setEntry(std::string entry) { entry_ = std::move(entry); }
    const std::string& origin() const { return origin_; }
    const std::string& entry() const { return entry_; }

private:
    std::string origin_;
    std::string entry_;
};

template <class E, std::size_t N>
class EnumNames;

// What a string field may hold besides being a string.
struct JsonTextRules {
    bool allowEmpty = true;
    std::size_t maxLength = std::string::npos;
};

// The fields of one JSON object, read with their checks. `prefix` is the object's path within its entry
// ("spawn.", "objectives[1]."), so messages name the field as the author wrote it.
class JsonFields {
public:
    // Refuses a value that is not an object ("must be <what> (a JSON object)") and any field not in `known`.
    JsonFields(const nlohmann::json& node, const JsonPlace& place, std::string prefix, std::string_view what,
               std::initializer_list<std::string_view> known);
    JsonFields(const nlohmann::json& node, const JsonPlace& place, std::string prefix, std::string_view what,
               const std::vector<std::string>& known);

    bool has(std::string_view name) const { return node_.contains(name); }
    // The field's path for messages: prefix + name.
    std::string path(std::string_view name) const { return prefix_ + std::string(name); }
    const JsonPlace& place() const { return place_; }
    const nlohmann::json& node() const { return node_; }
    [[noreturn]] void fail(std::string_view name, std::string_view what) const { place_.fail(path(name), what); }

    // The raw field; fails "is missing" when absent.
    const nlohmann::json& required(std::string_view name) const;
    // The raw field, or nullptr when absent.
    const nlohmann::json* find(std::string_view name) const;

    // A JSON integer in [min, max] (a fraction, a string or an out-of-range value is refused).
    long long integer(std::string_view name, long long min, long long max) const;
    long long integer(std::string_view name, long long min, long long max, long long fallback) const;
    // A finite JSON number in [min, max].
    double number(std::string_view name, double min, double max) const;
    double number(std::string_view name, double min, double max, double fallback) const;
    // true or false; nothing (or `fallback`) when absent.
    std::optional<bool> boolean(std::string_view name) const;
    bool boolean(std::string_view name, bool fallback) const;

    using TextRules = JsonTextRules;
    std::string string(std::string_view name, TextRules rules) const;
    std::string string(std::string_view name) const { return string(name, TextRules{}); }
    std::string string(std::string_view name, std::string fallback, TextRules rules = {}) const;

    // One of `names`, as its index (`fallback` when absent).
    std::size_t choice(std::string_view name, const std::string_view* names, std::size_t count,
                       std::optional<std::size_t> fallback = std::nullopt) const;
    template <std::size_t N>
    std::size_t choice(std::string_view name, const std::array<std::string_view, N>& names,
                       std::optional<std::size_t> fallback = std::nullopt) const {
        return choice(name, names.data(), N, fallback);
    }
    template <class E, std::size_t N>
    E choice(std::string_view name, const EnumNames<E, N>& names,
             std::optional<std::type_identity_t<E>> fallback = std::nullopt) const {
        const auto fb = fallback ? std::optional<std::size_t>(static_cast<std::size_t>(*fallback)) : std::nullopt;
        return static_cast<E>(choice(name, names.names().data(), N, fb));
    }

    // A list field (empty when absent and `optional`), at most `maxItems` long.
    const nlohmann::json& array(std::string_view name, bool optional, std::size_t maxItems) const;

    // The texts of the range checks, shared with readers that check values of their own.
    static std::string integerRule(long long min, long long max, bool aboveMax = false);
    static std::string numberRule(double min, double max);

private:
    void checkKnown(std::string_view what, const std::string_view* known, std::size_t count) const;
    long long checkedInteger(std::string_view name, const nlohmann::json& v, long long min, long long max) const;
    double checkedNumber(std::string_view name, const nlohmann::json& v, double min, double max) const;

    const nlohmann::json& node_;
    const JsonPlace& place_;
    std::string prefix_;
};

// --- names of enumerations ------------------------------------------------------------------------------

template <class E>
struct EnumName {
    E value;
    std::string_view name;
};

namespace detail {
// Whether V is a named enumerator of its type: compilers print an unnamed value as a cast, "(Kind)16".
template <auto V>
consteval bool isNamedEnumerator() {
    const std::string_view f = __PRETTY_FUNCTION__;
    const auto at = f.find("V = ");
    if (at == std::string_view::npos || at + 4 >= f.size()) return false;
    const char c = f[at + 4];
    return c != '(' && c != '-' && !(c >= '0' && c <= '9');
}
} // namespace detail

// The data names of an enumeration whose enumerators run 0, 1, ... N-1, indexed by value.
template <class E, std::size_t N>
class EnumNames {
    static_assert(std::is_enum_v<E>);

public:
    consteval explicit EnumNames(const EnumName<E> (&entries)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            // A throw in a consteval evaluation stops the build: the table has drifted from the enumeration.
            if (static_cast<std::size_t>(entries[i].value) != i)
                throw "enumNames: entries must list the enumerators in value order, from 0";
            if (entries[i].name.empty()) throw "enumNames: a name is empty";
            for (std::size_t k = 0; k < i; ++k)
                if (entries[k].name == entries[i].name) throw "enumNames: a name is used twice";
            names_[i] = entries[i].name;
        }
        if (detail::isNamedEnumerator<static_cast<E>(N)>())
            throw "enumNames: the enumeration has more enumerators than the table names";
    }

    std::string_view name(E value) const { return names_.at(static_cast<std::size_t>(value)); }
    std::optional<E> find(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names_[i] == name) return static_cast<E>(i);
        return std::nullopt;
    }
    const std::array<std::string_view, N>& names() const { return names_; }
    static constexpr std::size_t size() { return N; }

private:
    std::array<std::string_view, N> names_{};
};

// enumNames<Kind>({{Kind::A, "a"}, {Kind::B, "b"}}): fails to compile unless every enumerator is named once.
template <class E, std::size_t N>
consteval EnumNames<E, N> enumNames(const EnumName<E> (&entries)[N]) {
    return EnumNames<E, N>(entries);
}

} // namespace engine
