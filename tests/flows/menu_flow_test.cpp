// The menus through the driver from a fresh profile, by clicks as a player makes them: the policy, the way to
// the first level and back to the level screen with the next level open; an animal bought with coins and
// another tried for one game; a good rating and each answer of the store's review; and the no-internet
// freeze in the menu with its retry.
#include "../app/driver_fixture.h"

#include "content/level_data.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "platform/locomotion/material_switcher.h"
#include "platform/store/store_review.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

class MenuFlowTest : public testing_support::DriverFixture {
protected:
    MenuFlowTest() {
        driver.boot();
        // A device that stays online unless a test takes it off: the host's network must not matter.
        ok(R"({"cmd":"device","reachable":true})");
    }

    json object(const std::string& name) { return ok(R"({"cmd":"object","name":")" + name + "\"}"); }
    bool shown(const std::string& name) { return object(name)["activeInHierarchy"] == true; }
    void click(const std::string& name) { ok(R"({"cmd":"click","name":")" + name + "\"}"); }
    void untilScene(const std::string& scene, double timeout) {
        const json r = ok(R"({"cmd":"until","scene":")" + scene + R"(","timeout":)" + std::to_string(timeout) + "}");
        ASSERT_EQ(r["reached"], true) << "no " << scene << " within " << timeout << " s";
        // The scene arrives at the end of a frame; its components start in the next.
        ok(R"({"cmd":"step"})");
    }
    // Read page by page: a boot through the splash records more events than one reply holds.
    std::vector<std::string> firebaseSince(long long since) {
        std::vector<std::string> names;
        for (;;) {
            const json page = ok(R"({"cmd":"events","since":)" + std::to_string(since) + "}");
            if (page["events"].empty()) return names;
            for (const auto& e : page["events"])
                if (e["service"] == "firebase") names.push_back(e["name"]);
            since = page["next"].get<long long>();
        }
    }
    int timesSent(const std::string& firebaseEvent) {
        int n = 0;
        for (const auto& name : firebaseSince(0)) n += name == firebaseEvent ? 1 : 0;
        return n;
    }
    bool sent(const std::string& firebaseEvent) { return timesSent(firebaseEvent) > 0; }
    // Where the next event will be: a reader past the end is brought back to it.
    long long eventsEnd() { return ok(R"({"cmd":"events","since":)" + std::to_string(LLONG_MAX) + "}")["next"]; }

    // The splash hands over to the menu, where a fresh profile is asked for the policy first.
    void reachMenuAndAcceptPolicy() {
        untilScene("MenuScene", 20);
        ASSERT_TRUE(shown("PrivacyDialog"));
        click("AcceptPolicy");
        EXPECT_FALSE(shown("PrivacyDialog"));
        EXPECT_EQ(prefInt("policy"), 1);
    }

    // Play, the level screen, the set, the level's button: the animal selection for that level.
    void chooseLevel(int set, int level) {
        click("PlayButtonClick");
        click("ModeSelection");
        ASSERT_TRUE(shown("levelSelectionCanvas"));
        click("ChallangeMode" + std::to_string(set));
        click(std::to_string(level));
        ASSERT_TRUE(shown("dogSelectionCanvas"));
        EXPECT_EQ(prefInt("LEVEL"), level);
    }

    // A level button's look is which of its children (by position) shows, and whether its own button opens.
    struct Look {
        bool passed, current, interactable;
    };
    Look lookOf(int level) {
        const std::string button = R"({"cmd":"object","name":")" + std::to_string(level) + "\"";
        const json own = ok(button + "}");
        EXPECT_EQ(own["activeInHierarchy"], true) << "level button " << level << " is not on screen";
        return {ok(button + R"(,"child":[0]})")["active"] == true, ok(button + R"(,"child":[1]})")["active"] == true,
                own["interactable"] == true};
    }
};

TEST_F(MenuFlowTest, AFreshProfilePlaysLevelOneFromTheMenusAndComesBackWithLevelTwoOpen) {
    reachMenuAndAcceptPolicy();
    click("PlayButtonClick");
    click("ModeSelection");
    click("ChallangeMode0");
    ASSERT_TRUE(shown("Levels0"));
    EXPECT_FALSE(shown("Levels1"));
    const Look first = lookOf(1), second = lookOf(2);
    EXPECT_TRUE(first.current && first.interactable && !first.passed);
    EXPECT_FALSE(second.current || second.interactable);

    click("1");
    ASSERT_TRUE(shown("dogSelectionCanvas"));
    const auto data = content::loadGameData(content::dataDirectory());
    EXPECT_EQ(object("Tiger_Name")["text"], data.roster.front().name);
    click("Play");
    EXPECT_TRUE(shown("LOADING"));
    untilScene("GamePlay", 15);

    // Won with a player's means, as the hunt teaches it: the tutorial closed, the target button, the marker.
    ASSERT_EQ(ok(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})")["reached"], true);
    EXPECT_EQ(object("objectiveTextMainStatment")["text"], data.levels.front().statement);
    click("ButtonClicked");
    click("DisableObjectivePanel");
    ok(R"({"cmd":"step","frames":2})");
    ok(R"({"cmd":"input","button":"DynamicPlayer"})");
    ok(R"({"cmd":"step","frames":2})");
    click("ButtonSetTarget");
    ASSERT_EQ(ok(R"({"cmd":"until","active":"AllButton","timeout":40})")["reached"], true);
    EXPECT_TRUE(sent("Complete_Mode_0_Level_1"));

    click("NextButtonEvent");
    untilScene("MenuScene", 10);
    EXPECT_TRUE(shown("levelSelectionCanvas"));
    EXPECT_FALSE(shown("menuCanvas"));
    EXPECT_EQ(prefInt("LEVEL"), 2);
    EXPECT_EQ(prefInt("UNLOCKLEVEL"), 2);
    EXPECT_EQ(prefInt("policy"), 1);
    EXPECT_FALSE(shown("PrivacyDialog")) << "the policy is asked for once";
    click("ChallangeMode0");
    const Look passed = lookOf(1), next = lookOf(2), later = lookOf(3);
    EXPECT_TRUE(passed.passed && !passed.current);
    EXPECT_TRUE(next.current && next.interactable && !next.passed);
    EXPECT_FALSE(later.current || later.interactable);
}

TEST_F(MenuFlowTest, AnAnimalIsBoughtWithCoinsAndAnotherIsTriedForOneGame) {
    const auto roster = content::loadGameData(content::dataDirectory()).roster;
    // Animal 1 is for sale and within the coins; animal 2 costs more than is left and asks for no videos, so it
    // offers a try.
    ASSERT_GE(roster.size(), 3u);
    ASSERT_GT(roster[1].videos, 0);
    ASSERT_EQ(roster[2].videos, 0);
    const int coins = roster[1].price + roster[2].price / 2;
    ASSERT_LT(coins - roster[1].price, roster[2].price);
    ok(R"({"cmd":"set_prefs","prefs":{"COINSEARNED":{"type":"int","value":)" + std::to_string(coins) + "}}}");
    reachMenuAndAcceptPolicy();
    chooseLevel(0, 1);

    click("nextBtn");
    EXPECT_EQ(object("Tiger_Name")["text"], roster[1].name);
    EXPECT_EQ(object("PriceText")["text"], std::to_string(roster[1].price));
    EXPECT_TRUE(shown("lockSprite"));
    EXPECT_FALSE(shown("Play"));
    EXPECT_TRUE(shown("UnlockButton")) << "an animal with videos to watch offers the unlock, not the try";
    EXPECT_FALSE(shown("tryButton"));
    click("unlockPlayerButton");
    EXPECT_EQ(prefInt("COINSEARNED"), coins - roster[1].price);
    EXPECT_EQ(prefInt("player1"), 1);
    EXPECT_TRUE(shown("successPannel"));
    EXPECT_TRUE(shown("Play"));
    EXPECT_FALSE(shown("lockSprite"));

    click("nextBtn");
    EXPECT_EQ(object("Tiger_Name")["text"], roster[2].name);
    click("unlockPlayerButton");
    EXPECT_TRUE(shown("notCash"));
    EXPECT_EQ(prefInt("COINSEARNED"), coins - roster[1].price) << "a purchase that cannot be paid takes nothing";
    EXPECT_NE(prefInt("player2"), 1);
    click("OffNoCash");

    // The try button plays the simulated ironSource rewarded video; watched to its end, it reports the reward.
    click("tryButton");
    EXPECT_FALSE(shown("UnlockPanel")) << "nothing is granted before the video has been watched";
    ASSERT_EQ(ok(R"({"cmd":"until","active":"UnlockPanel","timeout":5})")["reached"], true);
    EXPECT_EQ(ok(R"({"cmd":"ads"})")["shows"]["ironsource"]["rewarded"], 1);
    EXPECT_EQ(timesSent("Rewarded_Lion_On_Try_"), 1);
    EXPECT_EQ(prefInt("TryAnimal"), 1);
    EXPECT_EQ(prefInt("TryAnimalNo"), 2);
    click("OffUnlockPanel");
    untilScene("GamePlay", 15);

    // The tried animal is the one played, for this game only.
    const engine::GameObject* player = engine().findWithTag("Player");
    ASSERT_NE(player, nullptr);
    const auto* coat = player->getComponentInChildren<platform::locomotion::MaterialSwitcher>(true);
    ASSERT_NE(coat, nullptr);
    EXPECT_EQ(coat->current(), 2);
    EXPECT_EQ(prefInt("TryAnimal"), 0);
    EXPECT_NE(prefInt("player2"), 1);

    ok(R"({"cmd":"call","op":"UIManagerObject.RedirectHome","args":[]})");
    untilScene("MenuScene", 10);
    chooseLevel(0, 1);
    EXPECT_EQ(object("Tiger_Name")["text"], roster[1].name) << "the selection opens on the animal last bought";
    EXPECT_TRUE(shown("Play"));
    click("nextBtn");
    EXPECT_TRUE(shown("lockSprite")) << "the try is over";
    EXPECT_TRUE(shown("tryButton"));
    EXPECT_FALSE(shown("Play"));
}

// Four stars open the store's review. The device decides how the store answers; the game reports a failed step
// as its event and goes on, and only a flow that succeeded is put in front of the player.
TEST_F(MenuFlowTest, AGoodRatingAsksTheStoreForAReviewAndReportsEachWayItFails) {
    reachMenuAndAcceptPolicy();
    const auto& store = engine().service<platform::store::ReviewService>();
    struct Case {
        const char* review;
        std::vector<std::string> errors;
        int shown;
    };
    const Case cases[] = {
        {"NoError", {}, 1},
        {"ErrorRequestingFlow", {"RateUs_Error_ErrorRequestingFlow"}, 0},
        {"ErrorLaunchingFlow", {"RateUs_Error_Lunch_ErrorLaunchingFlow"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.review);
        const std::string review = c.review;
        EXPECT_EQ(ok(R"({"cmd":"device","review":")" + review + "\"}")["review"], review);
        // A fresh menu: the review is asked for when its object starts, once per scene.
        ok(R"({"cmd":"load","scene":"MenuScene"})");
        ok(R"({"cmd":"step"})");
        const long long since = eventsEnd();
        const int requests = store.requests(), launches = store.launches();
        click("star");
        ASSERT_TRUE(shown("RatePannel"));
        click("FillImage0.8");
        EXPECT_FALSE(shown("RatePannel"));
        EXPECT_TRUE(shown("ReviewObject"));
        ok(R"({"cmd":"step","frames":4})");

        std::vector<std::string> rating;
        for (const auto& name : firebaseSince(since))
            if (name.rfind("RateUs_", 0) == 0) rating.push_back(name);
        std::vector<std::string> expected{"RateUs_Stars_4", "RateUs_Pannel_Opened"};
        expected.insert(expected.end(), c.errors.begin(), c.errors.end());
        EXPECT_EQ(rating, expected);
        EXPECT_EQ(store.requests() - requests, 1);
        EXPECT_EQ(store.launches() - launches, c.shown);
        EXPECT_EQ(prefInt("RateUs"), 1);
        EXPECT_TRUE(shown("menuCanvas")) << "the menu goes on";
    }

    const json r = send(R"({"cmd":"device","review":"Later"})");
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["error"], "device: review must be one of \"NoError\", \"ErrorRequestingFlow\", "
                          "\"ErrorLaunchingFlow\", got \"Later\"");
    EXPECT_EQ(store.failure(), platform::store::ReviewErrorCode::ErrorLaunchingFlow) << "the last setting holds";
}

TEST_F(MenuFlowTest, OfflineTheMenuFreezesBehindThePanelUntilARetryFindsTheNetwork) {
    reachMenuAndAcceptPolicy();
    ok(R"({"cmd":"device","reachable":false})");
    json r = ok(R"({"cmd":"until","active":"PanelToShow","timeout":11})");
    ASSERT_EQ(r["reached"], true) << "the 10 s check finds the network gone";
    EXPECT_EQ(r["timeScale"], 0.0);
    EXPECT_EQ(r["scene"], "MenuScene");
    // The big cat behind the menu stands still while the game is frozen.
    const json before = object("MainMenuTiger")["position"];
    ok(R"({"cmd":"advance","seconds":12})");
    EXPECT_EQ(object("MainMenuTiger")["position"], before);
    EXPECT_TRUE(shown("PanelToShow"));

    click("Retry");
    r = ok(R"({"cmd":"advance","seconds":0.2})");
    EXPECT_EQ(r["timeScale"], 0.0) << "still offline";
    EXPECT_TRUE(shown("PanelToShow"));

    ok(R"({"cmd":"device","reachable":true})");
    click("Retry");
    r = ok(R"({"cmd":"advance","seconds":0.5})");
    EXPECT_EQ(r["timeScale"], 1.0);
    EXPECT_FALSE(shown("PanelToShow"));
    EXPECT_NE(object("MainMenuTiger")["position"], before) << "the menu runs again";
    click("PlayButtonClick");
    EXPECT_TRUE(shown("ModeSelection"));
}

} // namespace
