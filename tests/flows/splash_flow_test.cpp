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
};

int appOpenShows(const json& ads) { return ads["shows"]["admob"]["app_open"].get<int>(); }

TEST_F(SplashFlowTest, TheSplashStartsAnalyticsAndReachesTheMenuByItself) {
    ok(R"({"cmd":"device","reachable":true})");
    json r = ok(R"({"cmd":"step"})");
    EXPECT_EQ(r["scene"], "Splash");
    EXPECT_EQ(ok(R"({"cmd":"object","name":"loaderText"})")["text"], "0%");
    r = ok(R"({"cmd":"until","scene":"MenuScene","timeout":20})");
    EXPECT_EQ(r["reached"], true);
    // The app-open ad was there within the first second: the bar ran at a third of its speed, and the ad
    // showed as soon as it loaded.
    EXPECT_GT(r["realtime"].get<double>(), 4.0);
    EXPECT_LT(r["realtime"].get<double>(), 5.0);
    EXPECT_EQ(appOpenShows(ok(R"({"cmd":"ads"})")), 1);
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

// The cold start by how the app-open unit answers: a late ad gives the bar its slow pace; one that lands before
// the bar's 30 % still shows, a later one is held for the next return to the foreground.
struct ColdStart {
    const char* what;
    const char* setting;
    int shownAtStart;
    int shownOnReturn; // after going to the background and back
};

class SplashColdStart : public SplashFlowTest, public testing::WithParamInterface<ColdStart> {};

TEST_P(SplashColdStart, ALateAppOpenAdSlowsTheBarAndShowsOnlyIfItLandsInTime) {
    const ColdStart& c = GetParam();
    ok(R"({"cmd":"device","reachable":true})");
    ok(c.setting);
    json r = ok(R"({"cmd":"until","scene":"MenuScene","timeout":20})");
    ASSERT_EQ(r["reached"], true);
    EXPECT_GT(r["realtime"].get<double>(), 12.0);
    EXPECT_LT(r["realtime"].get<double>(), 13.0);
    ok(R"({"cmd":"advance","seconds":2})");
    EXPECT_EQ(appOpenShows(ok(R"({"cmd":"ads"})")), c.shownAtStart);
    ok(R"({"cmd":"app","state":"background"})");
    ok(R"({"cmd":"step"})");
    ok(R"({"cmd":"app","state":"foreground"})");
    ok(R"({"cmd":"advance","seconds":2})");
    EXPECT_EQ(appOpenShows(ok(R"({"cmd":"ads"})")), c.shownOnReturn);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SplashColdStart,
    testing::Values(ColdStart{"no fill", R"({"cmd":"ads","network":"admob","format":"app_open","fill":false})", 0, 0},
                    ColdStart{"in time", R"({"cmd":"ads","network":"admob","format":"app_open","latency":2})", 1, 2},
                    ColdStart{"too late", R"({"cmd":"ads","network":"admob","format":"app_open","latency":6})", 0, 1}),
    [](const testing::TestParamInfo<ColdStart>& p) {
        std::string name = p.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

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
