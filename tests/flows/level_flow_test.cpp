// A level from the profile to its pay-out, driven as a player would through the driver: the menus' choice
// in the profile, the gameplay scene, the typed statement, the kill, the complete screen and the next level.
#include "../app/driver_fixture.h"

#include "content/level_data.h"
#include "engine/engine.h"
#include "platform/npc/enemy_ai.h"

#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace {

class LevelFlowTest : public testing_support::DriverFixture {
protected:
    LevelFlowTest() {
        driver.boot();
        // A device that stays online: the no-internet blocker would freeze a level on a host without a network.
        ok(R"({"cmd":"device","reachable":true})");
    }

    bool sent(const std::string& firebaseEvent) {
        const json reply = ok(R"({"cmd":"events","since":0})");
        for (const auto& e : reply["events"])
            if (e["service"] == "firebase" && e["name"] == firebaseEvent) return true;
        return false;
    }
};

TEST_F(LevelFlowTest, LevelOneFromTheStatementToThePayoutAndTheNextLevel) {
    const auto level1 = content::loadGameData(content::dataDirectory()).levels.front();
    ok(R"({"cmd":"set_prefs","prefs":{"Mode":{"type":"string","value":"challange"},
            "selectMode":{"type":"int","value":0},"LEVEL":{"type":"int","value":1},
            "COINSEARNED":{"type":"int","value":50}}})");
    ok(R"({"cmd":"load","scene":"GamePlay"})");

    // The statement is typed, then time stands still until the player closes it.
    json r = ok(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})");
    ASSERT_EQ(r["reached"], true);
    EXPECT_EQ(r["timeScale"], 0.0);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"objectiveTextMainStatment"})")["text"], level1.statement);
    EXPECT_TRUE(sent("Start_Mode_0_Level_1"));
    // The intro looks at the prey through its own camera.
    EXPECT_EQ(ok(R"({"cmd":"object","name":"Level1Camera"})")["activeInHierarchy"], true);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"goat"})")["activeInHierarchy"], true);

    ok(R"({"cmd":"click","name":"DisableObjectivePanel"})");
    r = ok(R"({"cmd":"step","frames":1})");
    EXPECT_EQ(r["timeScale"], 1.0);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"Level1Camera"})")["activeInHierarchy"], false);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"goat"})")["activeInHierarchy"], true);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"fadeImage"})")["activeInHierarchy"], false);

    // The kill: the goat's AI takes the pounce's blow, and its death reaches the objectives by name as the
    // enemy's death routine reports it.
    auto* goatObject = engine().find("goat");
    ASSERT_NE(goatObject, nullptr);
    auto* goat = goatObject->getComponent<platform::npc::EnemyAi>();
    ASSERT_NE(goat, nullptr);
    goat->damage(200.0f, true);
    EXPECT_TRUE(goat->isDead());
    ok(R"({"cmd":"call","op":"ObjectiveHandler.EnemyKilled","args":[]})");

    // The last objective met: the complete screen 6 s later, then the count-up ends with time frozen.
    const double killedAt = engine().time().time();
    r = ok(R"({"cmd":"until","active":"levelCompleteMenu","timeout":10})");
    ASSERT_EQ(r["reached"], true);
    EXPECT_NEAR(r["time"].get<double>() - killedAt, 6.0, 0.05);
    EXPECT_TRUE(sent("Complete_Mode_0_Level_1"));
    r = ok(R"({"cmd":"until","active":"AllButton","timeout":10})");
    ASSERT_EQ(r["reached"], true);
    EXPECT_EQ(r["timeScale"], 0.0);
    EXPECT_EQ(ok(R"({"cmd":"object","name":"rewradMoneyText0"})")["text"], std::to_string(level1.reward));
    EXPECT_EQ(ok(R"({"cmd":"object","name":"rewradMoneyText1"})")["text"], std::to_string(50 + level1.reward));

    // Paid and unlocked in the profile, so it survives whatever comes next.
    EXPECT_EQ(prefInt("COINSEARNED"), 50 + level1.reward);
    EXPECT_EQ(prefInt("UNLOCKLEVEL"), 2);

    ok(R"({"cmd":"click","name":"NextButtonEvent"})");
    r = ok(R"({"cmd":"until","scene":"MenuScene","timeout":10})");
    ASSERT_EQ(r["reached"], true);
    EXPECT_EQ(r["timeScale"], 1.0);
    EXPECT_EQ(prefInt("LEVEL"), 2);
    EXPECT_EQ(prefInt("ComeForSelection"), 1);
}

} // namespace
