// The descriptor parser and the store address: what a server sends is taken only in the documented form, and
// an application id can never change where the store button leads.
#include "promo/promo_descriptor.h"
#include "promo/promo_settings.h"
#include "promo/self_cross_promotion_handler.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using promo::parseDescriptor;

// nested(3) gives "[[[]]]". The brackets balance, so the text is valid JSON and only its depth can
// be the reason to refuse it.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Of the two lists only the Android one is read, and unknown keys such as "Other" and "Extra" do
// no harm. The order is that of the list, not of the titles.
TEST(PromoDescriptor, AValidDescriptorGivesVersionCountAndItemsInListOrder) {
    const auto d = promo::SelfCrossPromotionHandler::parseResponse(R"({"Version": 7, "Other": {"x": 1},
        "AppsList-iOS": [{"AppTitle": "ios only", "IconUrl": "", "Id": "com.ios.only"}],
        "AppsList-Android": [{"AppTitle": "Two", "IconUrl": "https://h/2.png", "Id": "com.b_2.two", "Extra": 5},
                             {"AppTitle": "One", "IconUrl": "https://h/1.png", "Id": "One"}]})");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->Version, 7);
    EXPECT_EQ(d->AppsCount, 2);
    ASSERT_EQ(d->Items.size(), 2u);
    EXPECT_EQ(d->Items[0].AppTitle, "Two");
    EXPECT_EQ(d->Items[0].IconUrl, "https://h/2.png");
    EXPECT_EQ(d->Items[0].Id, "com.b_2.two");
    EXPECT_EQ(d->Items[1].Id, "One");
    EXPECT_EQ(d->Items[1].index, 1);
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ(parseDescriptor(R"({"Version": 3.9, "AppsList-Android": []})")->Version, 3) << "read as an integer";
}

TEST(PromoDescriptor, AnythingElseGivesNoDescriptor) {
    const std::string app = R"({"AppTitle": "t", "IconUrl": "u", "Id": "com.a.b"})";
    std::string many = R"({"Version": 1, "AppsList-Android": [)";
    // Running up to and including kMaxApps makes one entry more than the limit, with a comma
    // before each but the first.
    for (int i = 0; i <= promo::settings::kMaxApps; ++i) many += (i ? "," : "") + app;
    many += "]}";
    // The padding alone is as long as the limit, so the whole text is over it. An unknown key is
    // otherwise accepted, which leaves the size as the only reason to refuse.
    const std::string huge = R"({"Version": 1, "AppsList-Android": [], "pad": ")" +
                             std::string(promo::settings::kMaxDescriptorBytes, 'x') + "\"}";
    // The two oversized versions differ in kind: 1e20 is read as a floating-point number, while
    // 4294967296 is 2^32 as an integer and would turn into 0 if cut to 32 bits.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "<html>502 Bad Gateway</html>"},
        {"cut off", R"({"Version": 1, "AppsList-Android": [)"},
        {"an array", "[" + app + "]"},
        {"no version", R"({"AppsList-Android": []})"},
        {"version as text", R"({"Version": "5", "AppsList-Android": []})"},
        {"version beyond int", R"({"Version": 1e20, "AppsList-Android": []})"},
        {"version beyond int as integer", R"({"Version": 4294967296, "AppsList-Android": []})"},
        {"no list", R"({"Version": 1, "AppsList-iOS": []})"},
        {"list not an array", R"({"Version": 1, "AppsList-Android": {"0": )" + app + "}}"},
        {"app not an object", R"({"Version": 1, "AppsList-Android": ["com.a.b"]})"},
        {"title a number", R"({"Version": 1, "AppsList-Android": [{"AppTitle": 1, "IconUrl": "u", "Id": "com.a.b"}]})"},
        {"id missing", R"({"Version": 1, "AppsList-Android": [{"AppTitle": "t", "IconUrl": "u"}]})"},
        {"id null", R"({"Version": 1, "AppsList-Android": [{"AppTitle": "t", "IconUrl": "u", "Id": null}]})"},
        {"key twice", R"({"Version": 1, "Version": 2, "AppsList-Android": []})"},
        {"too many apps", many},
        {"over the size limit", huge},
        {"nested too deep", R"({"Version": 1, "AppsList-Android": [], "x": )" + nested(40) + "}"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseDescriptor(c.text, &error).has_value()) << c.what;
        // A refusal has to give a reason as well, whichever check it fell at.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PromoDescriptor, AnAppWhoseIdIsNotAPackageNameIsLeftOutAndTheOthersKeepTheirPositions) {
    const std::string bad[] = {"com.a&b",   "com/a",  "com.a?x=1", "com.a#top", "com a",
                               "https://evil.example/x", "com.\xC3\xBC", "",       "com.a%2F", "com.a\nb"};
    for (const auto& id : bad) {
        nlohmann::json d = {{"Version", 2},
                            {"AppsList-Android",
                             {{{"AppTitle", "bad"}, {"IconUrl", "u0"}, {"Id", id}},
                              {{"AppTitle", "good"}, {"IconUrl", "u1"}, {"Id", "com.good.one"}}}}};
        // dump() escapes the line break and needs valid UTF-8, which the two bytes C3 BC are, so
        // each id reaches the parser as part of well-formed JSON.
        const auto parsed = parseDescriptor(d.dump());
        ASSERT_TRUE(parsed.has_value()) << id;
        // AppsCount counts the entries of the list, left-out ones included, so it can be larger
        // than Items.size() and must not be used as a bound for Items.
        EXPECT_EQ(parsed->AppsCount, 2) << id;
        ASSERT_EQ(parsed->Items.size(), 1u) << id;
        EXPECT_EQ(parsed->Items[0].Id, "com.good.one");
        EXPECT_EQ(parsed->Items[0].index, 1) << "the icon number stays the list position";
    }
}

TEST(PromoDescriptor, TheStorePageKeepsItsSchemeHostAndPathWhateverTheId) {
    EXPECT_EQ(promo::storePageUrl("https://store.example/store/apps/details", "com.maker.game_2"),
              "https://store.example/store/apps/details?id=com.maker.game_2");
    // Every character with a meaning in an address is escaped, "&" as %26 and "#" as %23 for
    // example, so the whole id stays the value of the one parameter.
    EXPECT_EQ(promo::storePageUrl("https://s.example/d", "a&b=c/d?e#f g"), "https://s.example/d?id=a%26b%3Dc%2Fd%3Fe%23f%20g");
    // Encoding goes byte by byte: the two bytes of one UTF-8 letter become two escapes, while "~",
    // "-", "." and "_" pass unchanged.
    EXPECT_EQ(promo::percentEncode("\xC3\xBC~-._"), "%C3%BC~-._");
}

} // namespace
