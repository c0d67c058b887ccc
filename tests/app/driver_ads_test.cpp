// The driver's ads command over the booted game: settings that reach the simulated networks (a format's, or one
// unit's of the waterfall), refusals that change nothing, and the state read from outside (what each handler
// holds, what is on screen, every load with its time, so the back-off shows).
#include "driver_fixture.h"

#include "content/level_data.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

namespace admob = platform::admob;
namespace is = platform::ironsource;

class DriverAdsTest : public testing_support::DriverFixture {
protected:
    DriverAdsTest() {
        driver.boot();
        ok(R"({"cmd":"device","reachable":true})");
    }

    admob::AdMobSdk& admobSdk() { return engine().service<admob::AdMobSdk>(); }
    std::string rewardedUnit(std::size_t i) {
        return content::loadGameData(content::dataDirectory()).settings.admob.rewardAdUnitIds.at(i);
    }
};

TEST_F(DriverAdsTest, MistakesAreRefusedAndChangeNothing) {
    const admob::UnitBehaviour before = admobSdk().behaviour(admob::AdFormat::Rewarded);
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {R"({"cmd":"ads","network":"admob"})", "ads: network goes with a setting (fill, latency, outcome or paid)"},
        {R"({"cmd":"ads","unit":1})", "ads: unit goes with a setting"},
        {R"({"cmd":"ads","fill":true})", "ads: a setting needs network (\"ironsource\" or \"admob\")"},
        {R"({"cmd":"ads","network":"admob","fill":true})", "ads: a setting needs format"},
        {R"({"cmd":"ads","network":"max","format":"rewarded","fill":true})",
         "ads: network must be one of \"ironsource\", \"admob\", got \"max\""},
        {R"({"cmd":"ads","network":"admob","format":"video","fill":true})", "ads: format must be one of \"banner\""},
        {R"({"cmd":"ads","network":"ironsource","format":"banner","fill":true})",
         "ads: ironSource serves interstitial and rewarded only, got \"banner\""},
        {R"({"cmd":"ads","network":"ironsource","format":"rewarded","unit":0,"fill":true})",
         "ads: unit narrows an AdMob setting"},
        {R"({"cmd":"ads","network":"admob","format":"rewarded","unit":3,"fill":false})",
         "ads: unit must be an integer from 0 to 2, got 3"},
        {R"({"cmd":"ads","network":"admob","format":"rewarded","fill":"no"})", "ads: fill must be true or false, got \"no\""},
        {R"({"cmd":"ads","network":"admob","format":"rewarded","latency":-1})", "ads: latency must be a number from 0 to 3600"},
        {R"({"cmd":"ads","network":"admob","format":"rewarded","outcome":"skip"})",
         "ads: outcome must be one of \"complete\", \"close_early\", \"fail_show\", got \"skip\""},
        {R"({"cmd":"ads","network":"admob","format":"rewarded","paid":1.5})", "ads: paid must be an integer from 0 to"},
        {R"({"cmd":"ads","network":"admob","format":"rewarded","fill":false,"since":0})",
         "ads: since goes with reading the state"},
        {R"({"cmd":"ads","network":"admob","format":"rewarded","fills":false})", "fills is not a field of this command"},
    };
    for (const Case& c : cases) refused(c.line, c.error);
    const admob::UnitBehaviour after = admobSdk().behaviour(admob::AdFormat::Rewarded, rewardedUnit(2));
    EXPECT_EQ(after.fill, before.fill);
    EXPECT_EQ(after.latency, before.latency);
}

TEST_F(DriverAdsTest, ASettingChangesOnlyWhatItNamesFromNowOn) {
    // One unit of the waterfall: its neighbours keep the format's answer.
    json r = ok(R"({"cmd":"ads","network":"admob","format":"rewarded","unit":1,"fill":false,"latency":2})");
    EXPECT_EQ(r["unit"], 1);
    EXPECT_EQ(r["fill"], false);
    EXPECT_EQ(r["latency"], 2.0);
    EXPECT_EQ(r["outcome"], "complete");
    EXPECT_FALSE(admobSdk().behaviour(admob::AdFormat::Rewarded, rewardedUnit(1)).fill);
    EXPECT_TRUE(admobSdk().behaviour(admob::AdFormat::Rewarded, rewardedUnit(0)).fill);
    EXPECT_TRUE(admobSdk().behaviour(admob::AdFormat::Rewarded, rewardedUnit(2)).fill);

    // A later setting keeps what an earlier one of the same format set.
    ok(R"({"cmd":"ads","network":"ironsource","format":"interstitial","paid":0})");
    r = ok(R"({"cmd":"ads","network":"ironsource","format":"interstitial","outcome":"close_early"})");
    EXPECT_EQ(r["paid"], 0);
    EXPECT_EQ(r["outcome"], "close_early");
    const auto b = engine().service<is::IronSourceSdk>().behaviour(is::AdFormat::Interstitial);
    EXPECT_EQ(b.paidMicros, 0);
    EXPECT_EQ(b.outcome, admob::Outcome::CloseEarly);
    EXPECT_EQ(engine().service<is::IronSourceSdk>().behaviour(is::AdFormat::Rewarded).outcome, admob::Outcome::Complete);
}

TEST_F(DriverAdsTest, TheStateShowsTheHandlersTheScreenAndEveryLoadWithItsTime) {
    // ironSource's interstitial never fills: its retries come 2, 4 and 8 s of game time apart.
    ok(R"({"cmd":"ads","network":"ironsource","format":"interstitial","fill":false})");
    // The second rewarded unit never fills either: the waterfall shows it unready beside the others.
    ok(R"({"cmd":"ads","network":"admob","format":"rewarded","unit":1,"fill":false})");
    ok(R"({"cmd":"advance","seconds":16})");
    const json state = ok(R"({"cmd":"ads"})");

    std::vector<double> retries;
    bool admobRewardedLoad = false;
    for (const auto& l : state["loads"]) {
        if (l["network"] == "ironsource" && l["format"] == "interstitial") retries.push_back(l["time"].get<double>());
        if (l["network"] == "admob" && l["format"] == "rewarded" && l["unit"] == 2) admobRewardedLoad = true;
    }
    ASSERT_GE(retries.size(), 4u);
    // Each retry waits its delay after the failure, which comes one answer's latency (and a frame or two) after
    // the load.
    const double latency = engine().service<is::IronSourceSdk>().behaviour(is::AdFormat::Interstitial).latency;
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_NEAR(retries[i] - retries[i - 1] - latency, 2 << (i - 1), 0.2) << "retry " << i;
    EXPECT_TRUE(admobRewardedLoad) << state["loads"].dump();

    std::vector<bool> rewardedReady;
    bool ironSourceRewarded = false;
    for (const auto& h : state["handlers"]) {
        if (h["network"] == "admob" && h["format"] == "rewarded") rewardedReady.push_back(h["ready"].get<bool>());
        if (h["network"] == "ironsource" && h["format"] == "rewarded") ironSourceRewarded = h["ready"].get<bool>();
        if (h["network"] == "ironsource" && h["format"] == "interstitial") {
            EXPECT_EQ(h["ready"], false);
        }
    }
    EXPECT_EQ(rewardedReady, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(ironSourceRewarded);
    // The menu shows no banner, and no full-screen ad is up 16 s in (the app-open one has closed).
    EXPECT_TRUE(state["onScreen"].empty()) << state["onScreen"].dump();
    EXPECT_EQ(state["shows"]["admob"]["app_open"], 1);

    // Reading goes on from where the last page ended.
    const json rest = ok(R"({"cmd":"ads","since":)" + std::to_string(state["next"].get<std::size_t>()) + "}");
    EXPECT_TRUE(rest["loads"].empty());
}

} // namespace
