// The start of the game through the driver: the splash starts analytics and hands over to the menu by
// itself; offline, the no-internet panel holds the game on the splash until a retry finds the network.
#include "../app/driver_fixture.h"

#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace {

class SplashFlowTest : public testing_support::DriverFixture {
protected:
    SplashFlowTest() { driver.boot(); }

    int prefInt(const std::string& key) {
        const json prefs = ok(R"({"cmd":"prefs"})")["prefs"];
        return prefs.contains(key) ? prefs[key]["value"].get<int>() : -1;
    }
};

TEST_F(SplashFlowTest, TheSplashStartsAnalyticsAndReachesTheMenuByItself) {
    ok(R"({"cmd":"device","reachable":true})");
    json r = ok(R"({"cmd":"step"})");
    EXPECT_EQ(r["scene"], "Splash");
    EXPECT_EQ(ok(R"({"cmd":"object","name":"loaderText"})")["text"], "0%");
    r = ok(R"({"cmd":"until","scene":"MenuScene","timeout":20})");
    EXPECT_EQ(r["reached"], true);
    // No app-open ad manager answers yet: the bar ran at an eleventh of its speed after the first second.
    EXPECT_GT(r["realtime"].get<double>(), 12.0);
    EXPECT_LT(r["realtime"].get<double>(), 13.0);
    EXPECT_EQ(prefInt("ComeFromSplash"), 1);

    bool initialised = false;
    const json events = ok(R"({"cmd":"events","since":0})");
    for (const auto& e : events["events"])
        if (e["service"] == "gameanalytics" && e["name"] == "Initialize") initialised = true;
    EXPECT_TRUE(initialised);
    const json log = ok(R"({"cmd":"log","since":0})");
    for (const auto& line : log["lines"])
        EXPECT_EQ(line["text"].get<std::string>().find("before initialize"), std::string::npos) << line.dump();
}

TEST_F(SplashFlowTest, OfflineTheGameFreezesBehindThePanelUntilARetryFindsTheNetwork) {
    ok(R"({"cmd":"device","reachable":false})");
    json r = ok(R"({"cmd":"advance","seconds":5.2})");
    EXPECT_EQ(r["timeScale"], 0.0);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"PanelToShow"})")["activeInHierarchy"], true);
    r = ok(R"({"cmd":"advance","seconds":20})");
    EXPECT_EQ(r["scene"], "Splash") << "the splash stands still behind the panel";

    ok(R"({"cmd":"click","name":"Retry"})");
    r = ok(R"({"cmd":"advance","seconds":0.2})");
    EXPECT_EQ(r["timeScale"], 0.0) << "still offline";
    EXPECT_EQ(ok(R"({"cmd":"object","name":"PanelToShow"})")["activeInHierarchy"], true);

    ok(R"({"cmd":"device","reachable":true})");
    ok(R"({"cmd":"click","name":"Retry"})");
    r = ok(R"({"cmd":"advance","seconds":0.2})");
    EXPECT_EQ(r["timeScale"], 1.0);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"PanelToShow"})")["activeInHierarchy"], false);
    EXPECT_EQ(ok(R"({"cmd":"until","scene":"MenuScene","timeout":20})")["reached"], true);
}

} // namespace
