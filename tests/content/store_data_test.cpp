// The coin store's offers and the build settings: the shipped files load, and each kind of mistake is
// refused with a message naming the file, the entry and the field.
#include "content/level_data.h"
#include "content/store_data.h"

#include "temp_dir.h"

#include "refusal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using content::DataError;
using nlohmann::json;

namespace {

// These two paths are labels: the parsers put them at the front of a refusal, and nothing here
// opens them. The text to parse comes from shipped(), which reads from content::dataDirectory().
// loadGameData, given a folder, names the full path of the file in that folder instead, which is
// what the missing-file test compares with.
constexpr const char* kStore = "content/data/store.json";
constexpr const char* kSettings = "content/data/settings.json";

// Reads and parses the file anew on each call, so a test can edit the document it gets without
// touching what the next case sees. If the file cannot be opened the text stays empty and
// json::parse throws its own exception, not a DataError, so a broken setup does not pass for a
// refusal.
json shipped(const char* name) {
    std::ifstream in(content::dataDirectory() / name);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// Fixes the exception type to DataError and leaves the parser open, so the content functions and
// small adapting lambdas both fit as long as they take the text and then the label. The result is
// the message of the refusal; a text that is accepted gives an empty string, which the test of
// good addresses relies on.
template <class Parse>
std::string refusal(Parse parse, const std::string& text, const char* file) {
    return testing_support::refusal<DataError>(parse, text, file);
}

TEST(StoreData, TheShippedFilesLoad) {
    const content::GameData data = content::loadGameData(content::dataDirectory());
    // Without this check an empty store would pass, because the loop below starts at the second
    // offer and would have nothing to compare.
    ASSERT_FALSE(data.store.empty());
    // A bigger offer asks for more videos and pays more for each one, or nobody would take it.
    for (std::size_t i = 1; i < data.store.size(); ++i) {
        const auto& a = data.store[i - 1];
        const auto& b = data.store[i];
        EXPECT_GT(b.videos, a.videos) << "offer " << i;
        // Compares coins per video by cross-multiplying, so no division rounds a difference away.
        // With 3 videos for 200 coins and then 4 for 264, whole-number division gives 66 for both,
        // while 264 * 3 = 792 is less than 200 * 4 = 800 and the check fails. Equal rates pass.
        // With the limits of 100 videos and 1000000 coins a product stays within 100000000.
        EXPECT_GE(b.coins * a.videos, a.coins * b.videos) << "offer " << i;
    }
    // The shipped addresses are the menu's fallbacks, so a scene built without the data opens the same pages.
    const content::BuildSettings fallback;
    // A default-constructed BuildSettings carries its own copy of these values, so an address
    // changed in settings.json has to be changed in the defaults as well, or the comparison fails.
    EXPECT_EQ(data.settings.privacyPolicyUrl, fallback.privacyPolicyUrl);
    EXPECT_EQ(data.settings.storeDetailsUrl, fallback.storeDetailsUrl);
    EXPECT_EQ(data.settings.packageName, fallback.packageName);
    EXPECT_EQ(data.settings.developerPageUrl, fallback.developerPageUrl);
    // The ad accounts come from the file alone: the game holds none of its own.
    for (const auto* list : {&fallback.admob.bannerAdUnitIds, &fallback.admob.RectbannerAdUnitIds,
                             &fallback.admob.interstitalAdUnitIds, &fallback.admob.rewardAdUnitIds,
                             &fallback.admob.rewardInterstitialAdUnitIds})
        EXPECT_TRUE(list->empty());
    // The joined string is empty just when the three parts are, so one comparison covers them.
    EXPECT_EQ(fallback.appOpenAdUnitId + fallback.ironSourceAppKey + fallback.consentTestDeviceId, "");
    // The first element is written out as std::pair because the element type of the list is
    // deduced from it; the plain braces after it could not supply one. The pairs hold copies of
    // the strings, the shipped address first and the default second.
    for (const auto& [shippedUrl, own] : {std::pair{data.settings.promo.selfCrossPromo, fallback.promo.selfCrossPromo},
                                          {data.settings.promo.nativeAds, fallback.promo.nativeAds},
                                          {data.settings.promo.iconLink, fallback.promo.iconLink},
                                          {data.settings.promo.gameLink2, fallback.promo.gameLink2},
                                          {data.settings.promo.gameLink3, fallback.promo.gameLink3},
                                          {data.settings.promo.moreApps, fallback.promo.moreApps}})
        EXPECT_EQ(shippedUrl, own);
}

// Every case takes a good shipped file, makes one mistake in it and compares the whole message. An
// edit must therefore break a single rule, or the result depends on which one the parser checks
// first. The edits reach offer 4, so the shipped store needs at least five offers: indexing past
// the end of a nlohmann array fills it up with nulls, and another rule would then answer.
TEST(StoreData, MistakesAreRefusedNamingTheFileTheEntryAndTheField) {
    struct Broken {
        const char* what;
        const char* file;
        // Takes the document by reference so that the edit lands in the copy that is parsed.
        // std::function gives the lambdas, which each have a type of their own, one type to sit in
        // the table under.
        std::function<void(json&)> edit;
        std::string message;
    };
    // Expected messages begin with the label and a colon. After that a store message names the
    // offer by its zero-based index, as in "offer 1: videos", and a settings message gives a
    // dotted path with the list index in brackets, as in "ads.bannerAdUnitIds[0]".
    const std::string S = std::string(kStore) + ": ";
    const std::string B = std::string(kSettings) + ": ";
    // The cases for too many entries use well-formed entries one past the limit, 17 for 16 and 9
    // for 8, so that just the count can be refused. A masked value keeps its last four characters
    // and turns each earlier one into a star, so its length still shows: a key of ten characters
    // becomes six stars and four characters. A value that is not text, such as 7, is shown as it
    // is.
    const Broken cases[] = {
        {"no offers", kStore, [](json& s) { s["offers"] = json::array(); }, S + "offers must hold at least one offer"},
        {"too many offers", kStore, [](json& s) { s["offers"] = json::array(); for (int i = 0; i < 17; ++i) s["offers"].push_back({{"videos", 1}, {"coins", 1}}); },
         S + "offers must hold at most 16 entries, got 17"},
        {"offers missing", kStore, [](json& s) { s.erase("offers"); }, S + "offers is missing"},
        {"offer not an object", kStore, [](json& s) { s["offers"][1] = 5; },
         S + "offer 1: must be an offer (a JSON object), got 5"},
        {"missing videos", kStore, [](json& s) { s["offers"][1].erase("videos"); }, S + "offer 1: videos is missing"},
        {"unknown field", kStore, [](json& s) { s["offers"][3]["coin"] = 5; },
         S + "offer 3: coin is not a field of an offer (it takes videos, coins)"},
        {"zero videos", kStore, [](json& s) { s["offers"][0]["videos"] = 0; },
         S + "offer 0: videos must be an integer from 1 to 100, got 0"},
        {"negative coins", kStore, [](json& s) { s["offers"][2]["coins"] = -5; },
         S + "offer 2: coins must be an integer from 1 to 1000000, got -5"},
        {"zero coins", kStore, [](json& s) { s["offers"][4]["coins"] = 0; },
         S + "offer 4: coins must be an integer from 1 to 1000000, got 0"},
        {"fractional videos", kStore, [](json& s) { s["offers"][1]["videos"] = 2.5; },
         S + "offer 1: videos must be an integer from 1 to 100, got 2.5"},
        {"coins as text", kStore, [](json& s) { s["offers"][1]["coins"] = "500"; },
         S + "offer 1: coins must be an integer from 1 to 1000000, got \"500\""},

        {"missing key", kSettings, [](json& s) { s.erase("developerPageUrl"); }, B + "developerPageUrl is missing"},
        {"unknown key", kSettings, [](json& s) { s["privacyUrl"] = "https://a.example"; },
         B + "privacyUrl is not a field of the build settings (it takes privacyPolicyUrl, storeDetailsUrl, "
             "packageName, developerPageUrl, ads, promo)"},
        {"not text", kSettings, [](json& s) { s["packageName"] = 7; }, B + "packageName must be a string, got 7"},
        {"empty address", kSettings, [](json& s) { s["privacyPolicyUrl"] = ""; }, B + "privacyPolicyUrl must not be empty"},
        {"other scheme", kSettings, [](json& s) { s["privacyPolicyUrl"] = "javascript:alert(1)"; },
         B + "privacyPolicyUrl must be an http or https address, got \"javascript:alert(1)\""},
        {"no host", kSettings, [](json& s) { s["developerPageUrl"] = "https:///dev"; },
         B + "developerPageUrl must name a host after \"https://\", got \"https:///dev\""},
        {"space", kSettings, [](json& s) { s["developerPageUrl"] = "https://store.example/dev id"; },
         B + "developerPageUrl must not hold spaces or control characters, got \"https://store.example/dev id\""},
        {"control character", kSettings, [](json& s) { s["privacyPolicyUrl"] = "https://a.example/\npolicy"; },
         B + "privacyPolicyUrl must not hold spaces or control characters, got \"https://a.example/\\npolicy\""},
        {"user part", kSettings, [](json& s) { s["privacyPolicyUrl"] = "https://pounce.example@evil.example/"; },
         B + "privacyPolicyUrl must name its host with letters, digits, '-' and '.' only, got "
             "\"https://pounce.example@evil.example/\""},
        {"bad port", kSettings, [](json& s) { s["privacyPolicyUrl"] = "https://a.example:99999/"; },
         B + "privacyPolicyUrl must have a port from 1 to 65535 after its host, got \"https://a.example:99999/\""},
        {"store page with a query", kSettings, [](json& s) { s["storeDetailsUrl"] = "https://store.example/details?x=1"; },
         B + "storeDetailsUrl must not hold a query or a fragment (the package is added to it as \"?id=\"), got "
             "\"https://store.example/details?x=1\""},
        {"package segment starts with a digit", kSettings, [](json& s) { s["packageName"] = "com.1pounce"; },
         B + "packageName must be names of letters, digits and '_' joined by '.', each starting with a letter, got "
             "\"com.1pounce\""},
        {"package empty segment", kSettings, [](json& s) { s["packageName"] = "com..pounce"; },
         B + "packageName must be names of letters, digits and '_' joined by '.', each starting with a letter, got "
             "\"com..pounce\""},
        {"package with a dash", kSettings, [](json& s) { s["packageName"] = "com.pounce-game"; },
         B + "packageName must be names of letters, digits and '_' joined by '.', each starting with a letter, got "
             "\"com.pounce-game\""},

        // The ad accounts: a bad id is named by its place and shown masked, never in full.
        {"no ad accounts", kSettings, [](json& s) { s.erase("ads"); }, B + "ads is missing"},
        {"unknown ad field", kSettings, [](json& s) { s["ads"]["bannerIds"] = json::array(); },
         B + "ads.bannerIds is not a field of the ad accounts (it takes bannerAdUnitIds, RectbannerAdUnitIds, "
             "interstitalAdUnitIds, rewardAdUnitIds, rewardInterstitialAdUnitIds, appOpenAdUnitId, ironSourceAppKey, "
             "consentTestDeviceId)"},
        {"empty waterfall", kSettings, [](json& s) { s["ads"]["rewardAdUnitIds"] = json::array(); },
         B + "ads.rewardAdUnitIds must hold at least one ad unit id"},
        {"too many units", kSettings, [](json& s) { s["ads"]["interstitalAdUnitIds"] = json::array(); for (int i = 0; i < 9; ++i) s["ads"]["interstitalAdUnitIds"].push_back("ca-app-pub-0000000000000000/0000000000"); },
         B + "ads.interstitalAdUnitIds must hold at most 8 entries, got 9"},
        {"unit number one digit short", kSettings, [](json& s) { s["ads"]["interstitalAdUnitIds"][1] = "ca-app-pub-7302958146203571/815037294"; },
         B + "ads.interstitalAdUnitIds[1] must be an ad unit id of the form \"ca-app-pub-\" + 16 digits + \"/\" + 10 "
             "digits, got \"*********************************7294\" (masked)"},
        {"unit not text", kSettings, [](json& s) { s["ads"]["bannerAdUnitIds"][0] = 7; },
         B + "ads.bannerAdUnitIds[0] must be an ad unit id of the form \"ca-app-pub-\" + 16 digits + \"/\" + 10 digits, "
             "got 7"},
        {"app-open unit of another form", kSettings, [](json& s) { s["ads"]["appOpenAdUnitId"] = "ca-app-pub-7302958146203571~5917304862"; },
         B + "ads.appOpenAdUnitId must be an ad unit id of the form \"ca-app-pub-\" + 16 digits + \"/\" + 10 digits, "
             "got \"**********************************4862\" (masked)"},
        {"app key in capitals", kSettings, [](json& s) { s["ads"]["ironSourceAppKey"] = "1B2E4D6FA"; },
         B + "ads.ironSourceAppKey must be 9 lowercase hexadecimal characters, got \"*****D6FA\" (masked)"},
        {"app key too long", kSettings, [](json& s) { s["ads"]["ironSourceAppKey"] = "1b2e4d6fa0"; },
         B + "ads.ironSourceAppKey must be 9 lowercase hexadecimal characters, got \"******6fa0\" (masked)"},
        {"test device in lowercase", kSettings, [](json& s) { s["ads"]["consentTestDeviceId"] = "7c1fe10c99214614aee36bdd201c059d"; },
         B + "ads.consentTestDeviceId must be 32 uppercase hexadecimal characters, got "
             "\"****************************9f21\" (masked)"},
        {"test device missing", kSettings, [](json& s) { s["ads"].erase("consentTestDeviceId"); },
         B + "ads.consentTestDeviceId is missing"},

        // The promotion descriptors: one web address per placement.
        {"no promotion addresses", kSettings, [](json& s) { s.erase("promo"); }, B + "promo is missing"},
        {"placement missing", kSettings, [](json& s) { s["promo"].erase("gameLink3"); }, B + "promo.gameLink3 is missing"},
        {"unknown placement", kSettings, [](json& s) { s["promo"]["gameLink4"] = "https://a.example/d.json"; },
         B + "promo.gameLink4 is not a field of the promotion descriptor addresses (it takes selfCrossPromo, "
             "nativeAds, iconLink, gameLink2, gameLink3, moreApps)"},
        {"descriptor from a file", kSettings, [](json& s) { s["promo"]["moreApps"] = "file:///etc/passwd"; },
         B + "promo.moreApps must be an http or https address, got \"file:///etc/passwd\""},
        {"descriptor on another host through a user part", kSettings,
         [](json& s) { s["promo"]["nativeAds"] = "https://promo.example@evil.example/d.json"; },
         B + "promo.nativeAds must name its host with letters, digits, '-' and '.' only, got "
             "\"https://promo.example@evil.example/d.json\""},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as a std::string because two const char pointers would compare addresses, not
        // text. The answer picks both the shipped file and the parser, so label, document and
        // parser stay in step.
        const bool store = std::string(c.file) == kStore;
        json file = shipped(store ? "store.json" : "settings.json");
        c.edit(file);
        // The edited document is turned back into text, so the parser does the same work as on a
        // file. The line break in the control character case leaves dump() as an escape, becomes a
        // real line break again when parsed, and is escaped once more in the message. A mistake
        // that is accepted gives an empty message and fails the comparison below.
        const std::string message = store ? refusal(content::parseStore, file.dump(), c.file)
                                          : refusal(content::parseSettings, file.dump(), c.file);
        EXPECT_EQ(message, c.message);
    }
    // rfind with position 0 tests for a prefix, so just the label is fixed here and the wording
    // after it is left open. The first text breaks off inside a list and is not JSON; the second
    // is valid JSON but a list where the settings need an object.
    EXPECT_EQ(refusal(content::parseStore, "{\"offers\": [", kStore).rfind(S, 0), 0u);
    EXPECT_EQ(refusal(content::parseSettings, "[]", kSettings).rfind(B, 0), 0u);
}

// With no account built into the game, a settings file without one of them, or with one empty, never starts.
TEST(StoreData, EveryAdAccountMustBeInTheSettingsAndNotEmpty) {
    // Unlike the prefix in the test above, this one already includes "ads.", so the key can be
    // appended directly.
    const std::string B = std::string(kSettings) + ": ads.";
    for (const char* key : {"bannerAdUnitIds", "RectbannerAdUnitIds", "interstitalAdUnitIds", "rewardAdUnitIds",
                            "rewardInterstitialAdUnitIds", "appOpenAdUnitId", "ironSourceAppKey",
                            "consentTestDeviceId"}) {
        SCOPED_TRACE(key);
        json missing = shipped("settings.json");
        missing["ads"].erase(key);
        EXPECT_EQ(refusal(content::parseSettings, missing.dump(), kSettings), B + key + " is missing");
        json empty = shipped("settings.json");
        // The shipped value tells which kind of empty fits the key, a list or a string, and has to
        // be asked before the next line overwrites it. An empty value of the wrong kind would be
        // refused for its type and say nothing about emptiness.
        const bool list = empty["ads"][key].is_array();
        empty["ads"][key] = list ? json::array() : json("");
        EXPECT_EQ(refusal(content::parseSettings, empty.dump(), kSettings).rfind(B + key + " must ", 0), 0u);
        // Nor can a settings file given at start take one away.
        const std::string taken = refusal(
            [](const std::string& t, const char* f) {
                // The built-in text and its label come first, then the text laid over it with its
                // own label. The adapter brings this four-argument call down to the text and label
                // that refusal() passes.
                content::parseSettingsWithOverride(shipped("settings.json").dump(), kSettings, t, f);
            },
            json{{"ads", {{key, nullptr}}}}.dump(), "mine.json");
        // nlohmann reads a braced pair that starts with a string as an object member, so the text
        // given is an "ads" object with this key set to null. A merge that treats null as a
        // removal would lead to "is missing". The test asks for "must" under the name of the
        // override file, so the null itself has to be refused there.
        EXPECT_EQ(taken.rfind(std::string("mine.json: ads.") + key + " must ", 0), 0u) << taken;
    }
}

TEST(StoreData, AddressesAPlayerCanOpenAreAccepted) {
    for (const char* url : {"http://pounce.example", "HTTPS://Pounce.Example:8443/privacy", "https://a-b.example/p%20q",
                            "https://127.0.0.1/"}) {
        json s = shipped("settings.json");
        s["privacyPolicyUrl"] = url;
        // Shows the allowed side of the package rule: an underscore inside a name and a digit
        // after its first letter, where the table above refuses a name that starts with a digit.
        s["packageName"] = "org.pounce_games.v2";
        EXPECT_EQ(refusal(content::parseSettings, s.dump(), kSettings), "") << url;
    }
}

// The game does not start without its store and settings: each file is read like the others.
TEST(StoreData, AFolderWithoutTheStoreFileIsRefused) {
    testing_support::TempDir dir;
    // Copies the other data files so that store.json is the one thing lacking. A further file that
    // the loader comes to need belongs in this list too, or the refusal may name that file
    // instead.
    for (const char* name : {"levels.json", "free_world.json", "animals.json", "settings.json"})
        std::filesystem::copy(content::dataDirectory() / name, dir.path() / name);
    try {
        content::loadGameData(dir.path());
        // FAIL() records the failure and returns; by default it does not throw, so the handler
        // below sees what the loader threw. An exception of another type passes the handler by and
        // is reported by GoogleTest as a failure.
        FAIL() << "a folder without store.json was accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()).rfind((dir.path() / "store.json").string() + ": cannot be read", 0), 0u)
            << e.what();
    }
}

// A settings file given at start puts its keys over the built-in ones, objects key by key; anything the built-in
// file could not hold is refused naming that file and the key.
TEST(StoreData, ASettingsFileReplacesTheKeysItHoldsAndIsCheckedLikeTheBuiltInOne) {
    const std::string builtIn = shipped("settings.json").dump();
    // The built-in text parsed alone gives the values to expect for keys that the override leaves
    // out.
    const content::BuildSettings plain = content::parseSettings(builtIn, kSettings);
    const char* mine = "/tmp/mine.json";
    // The override holds one key of promo and one of ads. If it replaced those objects whole,
    // their other keys would be gone and the parse would be refused as incomplete, so reaching the
    // checks below already shows a merge inside them. The promo address also carries a port and a
    // query, which storeDetailsUrl may not have.
    const content::BuildSettings s = content::parseSettingsWithOverride(
        builtIn, kSettings,
        R"({"packageName":"org.other.game","promo":{"moreApps":"http://127.0.0.1:8080/more.json?x=1"},
            "ads":{"ironSourceAppKey":"0123456ab"}})",
        mine);
    EXPECT_EQ(s.packageName, "org.other.game");
    EXPECT_EQ(s.promo.moreApps, "http://127.0.0.1:8080/more.json?x=1");
    // What the file does not name stays, inside a merged object too.
    EXPECT_EQ(s.privacyPolicyUrl, plain.privacyPolicyUrl);
    EXPECT_EQ(s.promo.selfCrossPromo, plain.promo.selfCrossPromo);
    EXPECT_EQ(s.promo.gameLink3, plain.promo.gameLink3);
    EXPECT_EQ(s.ironSourceAppKey, "0123456ab");
    EXPECT_EQ(s.admob.rewardAdUnitIds, plain.admob.rewardAdUnitIds);
    EXPECT_EQ(s.appOpenAdUnitId, plain.appOpenAdUnitId);

    const std::string M = std::string(mine) + ": ";
    // Each text is refused under the override's label although the built-in file is good. Keys are
    // matched by exact case, so "moreapps" is unknown beside "moreApps". A string given for promo
    // is refused instead of replacing the object, and a single id given where a list belongs is
    // masked as a bad list entry would be.
    const std::pair<const char*, std::string> bad[] = {
        {R"({"privacyUrl":"https://a.example"})",
         M + "privacyUrl is not a field of the build settings (it takes privacyPolicyUrl, storeDetailsUrl, "
             "packageName, developerPageUrl, ads, promo)"},
        {R"({"promo":{"moreapps":"https://a.example/d.json"}})",
         M + "promo.moreapps is not a field of the promotion descriptor addresses (it takes selfCrossPromo, nativeAds, "
             "iconLink, gameLink2, gameLink3, moreApps)"},
        {R"({"packageName":7})", M + "packageName must be a string, got 7"},
        {R"({"promo":{"iconLink":"ftp://a.example/d.json"}})",
         M + "promo.iconLink must be an http or https address, got \"ftp://a.example/d.json\""},
        {R"({"promo":"https://a.example/d.json"})", M + "promo must be a JSON object of its keys, got a string"},
        {R"({"ads":{"rewardAdUnitIds":"ca-app-pub-7302958146203571/2063819475"}})",
         M + "ads.rewardAdUnitIds must be a list of ad unit ids, got \"**********************************9475\" (masked)"},
        {R"(["packageName"])", M + "must be a JSON object of settings, got [\"packageName\"]"},
    };
    for (const auto& [text, message] : bad) {
        SCOPED_TRACE(text);
        const std::string got = testing_support::refusal<DataError>(
            [&](const std::string& t, const char* f) { content::parseSettingsWithOverride(builtIn, kSettings, t, f); },
            text, mine);
        EXPECT_EQ(got, message);
    }
    // Not JSON at all: the file is named with where the text breaks.
    EXPECT_EQ(testing_support::refusal<DataError>(
                  [&](const std::string& t, const char* f) { content::parseSettingsWithOverride(builtIn, kSettings, t, f); },
                  "{\"promo\": {", mine)
                  .rfind(M, 0),
              0u);
}

} // namespace
