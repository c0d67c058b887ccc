/*
 * Feeds JSON texts to the guard and checks which are refused for size, depth, syntax or a repeated
 * key, and with what message. The depth count is tested directly through checkJsonLimits, which
 * returns a problem or nothing. The other tests go through parseJsonGuarded, which returns the
 * tree or throws engine::JsonError. Messages are matched by substring, and the tests share no
 * state.
 */
#include "engine/json_guard.h"

#include <gtest/gtest.h>

#include <string>

using engine::checkJsonLimits;
using engine::parseJsonGuarded;

namespace {

// nested(2) gives "[[]]": valid JSON whose depth is exactly the argument.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonGuard, DepthCountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string text;
        bool refused;
    };
    // Braces and brackets share one count: {"a":{"b":[[1]]}} reaches 2 + 2 = 4 and passes, and one
    // more bracket makes 5.
    const Case cases[] = {
        {nested(4), false},
        {nested(5), true},
        {R"({"a":{"b":[[1]]}})", false},
        {R"({"a":{"b":[[[1]]]}})", true},
        {R"(["[[[[[[[[", "{{{{{{"])", false},
        {R"(["\"[[[[[[", "\\"])", false}, // escaped quote stays inside the string
        {R"(["\\", [[[[[1]]]]]])", true}, // an escaped backslash ends before the quote
        {"]]]]]]]]" + nested(5), true},   // stray closers do not buy depth
        {R"(["\u005b[[[[[["])", false},
    };
    for (const auto& c : cases) {
        // The 1000-byte limit is far above these texts, so depth is the only possible reason for a
        // refusal.
        const auto problem = checkJsonLimits(c.text, 1000, 4);
        EXPECT_EQ(problem.has_value(), c.refused) << c.text;
        if (problem) {
            EXPECT_NE(problem->find("deeper than 4 levels"), std::string::npos) << *problem;
        }
    }
}

TEST(JsonGuard, ParsingRefusesSizeDepthAndSyntaxWithClearTexts) {
    // This text is exactly 11 bytes and 2 levels deep, so both limits are inclusive.
    EXPECT_EQ(parseJsonGuarded(R"({"a":[1,2]})", 11, 2)["a"][1], 2);
    struct Case {
        std::string text;
        std::string error;
    };
    // Byte positions count from 1: in {"a":[1,]} the unexpected bracket is byte 9. The NUL case
    // passes its length, since a plain C string would end at the NUL.
    const Case cases[] = {
        {R"({"a":[1,2]} )", "12 bytes is larger than the limit of 11 bytes"},
        {nested(3), "deeper than 2 levels at byte 3"},
        {R"({"a":[1,]})", "invalid JSON at byte 9: syntax error"},
        {"", "invalid JSON at byte 1"},
        {"1e999", "invalid JSON: number overflow"},
        {"{} {}", "invalid JSON at byte 4"},
        {std::string("{}\0{", 4), "invalid JSON at byte 3: a NUL byte"}, // the parser would stop at the NUL
    };
    for (const auto& c : cases) {
        try {
            parseJsonGuarded(c.text, 11, 2);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const engine::JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.text << " -> " << e.what();
            // The library's own message prefix must not leak into the text shown to users.
            EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
        }
    }
}

// nlohmann's parser would keep the last of two equal keys; a script's {"frames":1,"frames":3} must not run 3.
TEST(JsonGuard, AKeyGivenTwiceInOneObjectIsRefusedNamingItAndWhereTheObjectIs) {
    // In the second case another key and a nested object stand between the two "c" keys, so the
    // keys seen must be remembered for each open object. The path reads from the root: element 1,
    // member b, element 0.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"frames":1,"frames":3})", R"(the key "frames" is given twice in one object)"},
        {R"([{"a":1},{"b":[{"c":1,"d":{},"c":1}]}])", R"(the key "c" is given twice in one object (at [1].b[0]))"},
        {R"({"x":{"y":[0,{"k":null,"k":null}]}})", R"((at x.y[1]))"},
    };
    for (const auto& [text, error] : refused) {
        try {
            parseJsonGuarded(text, 1000, 8);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const engine::JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << text << " -> " << e.what();
        }
    }
    // The same key in different objects is no repeat, and the tree is the one the plain parser builds.
    for (const std::string text : {R"([{"a":1},{"a":2}])", R"({"a":{"a":[{"a":1}]},"b":"a"})", R"({"":1,"a":"x"})"})
        EXPECT_EQ(parseJsonGuarded(text, 1000, 8), nlohmann::json::parse(text)) << text;
}

TEST(JsonGuard, AHugelyNestedDocumentIsRefusedBeforeAnyTreeIsBuilt) {
    // The size limit below is the text's own length, two million bytes, so depth alone can refuse
    // it.
    const std::string deep = nested(1'000'000);
    EXPECT_THROW(parseJsonGuarded(deep, deep.size(), 64), engine::JsonError);
}

} // namespace
