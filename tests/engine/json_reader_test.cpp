// The checked reader every parser of outside JSON shares: each refusal names the origin, the entry and the
// field, and says what the field must be.
#include "engine/json_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>

namespace {

using engine::JsonFields;
using engine::JsonPlace;
using nlohmann::json;

// The enumerators take 0, 1 and 2, which makes 3 the nearest value without a name; the assertions
// below rely on that.
enum class Shade { Light, Dark, Void };
// The order of this table is also the order in which a refused choice lists the names: "light",
// "dark", "void".
constexpr auto kShadeNames =
    engine::enumNames<Shade>({{Shade::Light, "light"}, {Shade::Dark, "dark"}, {Shade::Void, "void"}});

// The names are tied to the enumeration at compile time; the check rests on telling named values from others.
static_assert(engine::detail::isNamedEnumerator<Shade::Void>());
static_assert(!engine::detail::isNamedEnumerator<static_cast<Shade>(3)>());
static_assert(kShadeNames.size() == 3);

// Returns the message of the JsonFieldError that the read throws, or an empty string when the read
// succeeds, so a case that wrongly passes shows up as a mismatch with its expected text. An
// exception of another type is not caught here and fails the test.
std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const engine::JsonFieldError& e) {
        return e.what();
    }
    return "";
}

TEST(JsonReader, EachReadRefusesAMissingWrongOrOutOfRangeFieldNamingWhereItIs) {
    // Apart from x, which is absent on purpose, the fields are there to be refused: 3000000000
    // lies above INT_MAX, 1.5 is not an integer, and "dim" is not one of the Shade names.
    const json node = json::parse(R"({"n":-2,"big":3000000000,"f":1.5,"s":"","b":"yes","k":"dim","l":[1,2,3],"o":{}})");
    const JsonPlace place("levels.json", "level 7");
    // The list must name each key of the node, since the constructor itself refuses a key that is
    // not in it, as the "driver" case shows. The prefix is put in front of field names, so x is
    // reported as objectives[1].x.
    const JsonFields f(node, place, "objectives[1].", "an objective", {"n", "big", "f", "s", "b", "k", "l", "o", "x"});
    const std::string at = "levels.json: level 7: objectives[1].";
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // The wording depends on the value as well as the bounds. From 1 to INT_MAX, -2 is told it
    // must be a positive integer, while 3000000000 breaks the upper bound and is told the full
    // range.
    const Case cases[] = {
        {[&] { f.integer("x", 0, 5); }, at + "x is missing"},
        {[&] { f.integer("n", 1, INT_MAX); }, at + "n must be a positive integer, got -2"},
        {[&] { f.integer("n", 0, LLONG_MAX); }, at + "n must be an integer of 0 or more, got -2"},
        {[&] { f.integer("big", 1, INT_MAX); }, at + "big must be an integer from 1 to 2147483647, got 3000000000"},
        {[&] { f.integer("big", -5, -1); }, at + "big must be an integer from -5 to -1, got 3000000000"},
        {[&] { f.integer("f", 0, 5); }, at + "f must be an integer from 0 to 5, got 1.5"},
        {[&] { f.number("s", 0.5, 2.0); }, at + "s must be a number from 0.5 to 2, got \"\""},
        {[&] { f.number("f", 2.0, std::numeric_limits<double>::max()); },
         at + "f must be a number of 2 or more, got 1.5"},
        {[&] { f.string("n"); }, at + "n must be a string, got -2"},
        {[&] { f.string("s", {.allowEmpty = false}); }, at + "s must not be empty"},
        {[&] { f.string("k", {.maxLength = 2}); }, at + "k must be at most 2 characters long"},
        {[&] { f.boolean("b", false); }, at + "b must be true or false, got \"yes\""},
        {[&] { f.choice("k", kShadeNames); }, at + "k must be one of \"light\", \"dark\", \"void\", got \"dim\""},
        {[&] { f.choice("n", kShadeNames); }, at + "n must be one of \"light\", \"dark\", \"void\", got -2"},
        {[&] { f.array("l", false, 2); }, at + "l must hold at most 2 entries, got 3"},
        {[&] { f.array("o", false, 9); }, at + "o must be a list, got {}"},
        {[&] { JsonFields(node["l"], place, "spawn.", "a pose", {}); },
         "levels.json: level 7: spawn must be a pose (a JSON object), got [1,2,3]"},
        {[&] { JsonFields(node, JsonPlace("driver", "step"), "", "this command", {"n"}); },
         "driver: step: b is not a field of this command (it takes n)"},
        {[&] { JsonFields(json::parse(R"({"a b":1})"), JsonPlace("", "click"), "", "this command", {}); },
         "click: \"a b\" is not a field of this command (it takes none)"},
        {[&] { JsonPlace("levels.json").fail("", "must list all 40 levels"); }, "levels.json: must list all 40 levels"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.read), c.message);
}

TEST(JsonReader, PresentFieldsAreReadAndAbsentOnesFallBack) {
    // The value of n is 2^64 - 1, one that no signed 64-bit integer can hold.
    const json node = json::parse(R"({"n":18446744073709551615,"i":-3,"f":2,"b":false,"k":"dark","s":"hi"})");
    const JsonPlace place("driver");
    const JsonFields f(node, place, "", "a command", {"n", "i", "f", "b", "k", "s"});
    EXPECT_EQ(f.integer("i", -3, 3), -3);
    // "missing" is not in the list of allowed fields either: the list is checked against the keys
    // present in the JSON, not against the names that are read.
    EXPECT_EQ(f.integer("missing", 0, 9, 4), 4);
    EXPECT_NE(refusal([&] { f.integer("n", 0, LLONG_MAX); }), "")
        << "an unsigned beyond the range is refused, not wrapped";
    EXPECT_EQ(f.number("f", 0, 5), 2.0) << "an integer is a number";
    EXPECT_EQ(f.number("missing", 0, 5, 0.5), 0.5);
    // Without a fallback the result is an optional, which keeps a field set to false apart from
    // one that is absent.
    EXPECT_EQ(f.boolean("b"), std::optional<bool>(false));
    EXPECT_EQ(f.boolean("missing"), std::nullopt);
    EXPECT_EQ(f.choice("k", kShadeNames), Shade::Dark);
    EXPECT_EQ(f.choice("missing", kShadeNames, Shade::Void), Shade::Void);
    EXPECT_EQ(kShadeNames.name(Shade::Light), "light");
    EXPECT_EQ(kShadeNames.find("void"), Shade::Void);
    EXPECT_EQ(f.string("s"), "hi");
    EXPECT_EQ(f.string("missing", "none"), "none");
    // With true as the second argument an absent list reads as an empty one instead of being
    // refused.
    EXPECT_TRUE(f.array("missing", true, 3).empty());
}

} // namespace
