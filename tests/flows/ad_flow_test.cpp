// Ads through the driver as a player meets them: the double reward of the complete screen when ironSource has
// nothing and the AdMob waterfall has a rewarded video; the interstitial and the banner of the result screen.
#include "../app/driver_fixture.h"

#include "content/level_data.h"
#include "engine/engine.h"
#include "platform/npc/enemy_ai.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

class AdFlowTest : public testing_support::DriverFixture {
protected:
    AdFlowTest() {
        driver.boot();
        ok(R"({"cmd":"device","reachable":true})");
    }

    std::vector<std::string> firebaseEvents(std::size_t since) {
        std::vector<std::string> out;
        const json reply = ok(R"({"cmd":"events","since":)" + std::to_string(since) + "}");
        for (const auto& e : reply["events"])
            if (e["service"] == "firebase" && e["kind"] == "event") out.push_back(e["name"]);
        return out;
    }
    std::size_t eventsNext() { return ok(R"({"cmd":"events","since":0})")["next"].get<std::size_t>(); }
    static int count(const std::vector<std::string>& names, const std::string& name) {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }

    // Level 1 with its statement closed, on `extraPrefs` (JSON members added to the level's prefs).
    void startLevelOne(const std::string& extraPrefs = "") {
        ok(R"({"cmd":"until","scene":"MenuScene","timeout":20})");
        ok(R"({"cmd":"set_prefs","prefs":{"Mode":{"type":"string","value":"challange"},
                "selectMode":{"type":"int","value":0},"LEVEL":{"type":"int","value":1},
                "COINSEARNED":{"type":"int","value":50})" + extraPrefs + "}}");
        ok(R"({"cmd":"load","scene":"GamePlay"})");
        ASSERT_EQ(ok(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})")["reached"], true);
        ok(R"({"cmd":"click","name":"DisableObjectivePanel"})");
        ok(R"({"cmd":"step"})");
    }

    // Level 1 from its statement to the complete screen's buttons, the goat killed as the level flow does it.
    void winLevelOne() {
        startLevelOne();
        auto* goat = engine().find("goat");
        ASSERT_NE(goat, nullptr);
        goat->getComponent<platform::npc::EnemyAi>()->damage(200.0f, true);
        ok(R"({"cmd":"call","op":"ObjectiveHandler.EnemyKilled","args":[]})");
        ASSERT_EQ(ok(R"({"cmd":"until","active":"AllButton","timeout":20})")["reached"], true);
    }
};

TEST_F(AdFlowTest, TheDoubleRewardComesFromTheAdMobWaterfallWhenIronSourceHasNothing) {
    ok(R"({"cmd":"ads","network":"ironsource","format":"interstitial","fill":false})");
    ok(R"({"cmd":"ads","network":"ironsource","format":"rewarded","fill":false})");
    winLevelOne();
    const int reward = content::loadGameData(content::dataDirectory()).levels.front().reward;
    ASSERT_EQ(prefInt("COINSEARNED"), 50 + reward);

    // The result screen's own interstitial comes from AdMob too, a moment after it opens; the player waits it out.
    ok(R"({"cmd":"advance","seconds":4})");
    json state = ok(R"({"cmd":"ads"})");
    EXPECT_EQ(state["shows"]["admob"]["interstitial"], 1);
    bool rectBanner = false, fullScreen = false;
    for (const auto& shown : state["onScreen"]) {
        rectBanner = rectBanner || shown["format"] == "rect_banner";
        fullScreen = fullScreen || shown.contains("remaining");
    }
    EXPECT_TRUE(rectBanner) << "the result screen carries the rectangle banner: " << state["onScreen"].dump();
    EXPECT_FALSE(fullScreen) << state["onScreen"].dump();

    const std::size_t since = eventsNext();
    const std::size_t toasts = ok(R"({"cmd":"toasts","since":0})")["next"].get<std::size_t>();
    ok(R"({"cmd":"click","name":"DoubleRewardBtn"})");
    ok(R"({"cmd":"advance","seconds":4})");
    ok(R"({"cmd":"advance","seconds":2})"); // nothing more comes

    // Paid once more, once.
    EXPECT_EQ(prefInt("COINSEARNED"), 50 + 2 * reward);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"rewradMoneyText0"})")["text"], std::to_string(2 * reward));
    EXPECT_EQ(ok(R"({"cmd":"object","name":"rewradMoneyText1"})")["text"], std::to_string(50 + 2 * reward));
    EXPECT_EQ(ok(R"({"cmd":"object","name":"DoubleRewardBtn"})")["activeInHierarchy"], false);

    const auto events = firebaseEvents(since);
    EXPECT_EQ(count(events, "Rewarded_Double_Requested"), 1);
    EXPECT_EQ(count(events, "Rewarded_Double_On_Complete"), 1);
    EXPECT_EQ(count(events, "AdmobRewarded0_Shown_"), 1) << "the waterfall's first unit played";
    EXPECT_EQ(count(events, "_Rewarded_rewardedadearned_AdmobRewarded0"), 1);
    const json shown = ok(R"({"cmd":"toasts","since":)" + std::to_string(toasts) + "}")["toasts"];
    ASSERT_EQ(shown.size(), 1u) << shown.dump();
    EXPECT_EQ(shown[0]["text"], "Congratulations! You got 2X Reward.");

    // The video played on AdMob, and ironSource was asked for an interstitial after it.
    state = ok(R"({"cmd":"ads"})");
    EXPECT_EQ(state["shows"]["admob"]["rewarded"], 1);
    EXPECT_EQ(state["shows"]["ironsource"]["rewarded"], 0);
    double videoAt = -1, interstitialAskedAt = -1;
    for (const auto& l : state["loads"]) {
        if (l["network"] == "admob" && l["format"] == "rewarded" && l["unit"] == 0) videoAt = l["time"].get<double>();
        if (l["network"] == "ironsource" && l["format"] == "interstitial") interstitialAskedAt = l["time"].get<double>();
    }
    EXPECT_GE(interstitialAskedAt, 0.0);
    EXPECT_GE(videoAt, 0.0) << "the played unit loaded its next video";
}

// An empty ability asks for a video; the one ironSource serves refills it, and the ability runs at once on
// its first fresh charge.
TEST_F(AdFlowTest, AnEmptyAbilityIsRefilledByARewardedVideo) {
    startLevelOne(R"(,"AbilityNo0":{"type":"int","value":0})");
    const std::size_t since = eventsNext();
    ok(R"({"cmd":"click","name":"fireEffectButton"})");
    ok(R"({"cmd":"advance","seconds":3})");
    EXPECT_EQ(prefInt("AbilityNo0"), 2);
    const json state = ok(R"({"cmd":"ads"})");
    EXPECT_EQ(state["shows"]["ironsource"]["rewarded"], 1);
    EXPECT_EQ(count(firebaseEvents(since), "IronSource_Rewarded_Show"), 1);
}

} // namespace
