// The first level played through the driver with a player's means only: the tutorial overlay and its close
// button, the HUD's bars and ability counts, an ability's cooldown meter, the target button, the marker it
// shows over the goat (and where it is drawn), the tap on it, the pounce's slow motion and the win. Everything
// a script or a window needs to see of the hunt comes through "screen" and "object".
#include "../app/driver_fixture.h"

#include "content/level_data.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>

using nlohmann::json;

namespace {

class HuntFlowTest : public testing_support::DriverFixture {
protected:
    HuntFlowTest() {
        driver.boot();
        // A device that stays online: the no-internet blocker would freeze a level on a host without a network.
        ok(R"({"cmd":"device","reachable":true})");
    }

    json object(const std::string& name, const std::string& childPath = "") {
        return ok(R"({"cmd":"object","name":")" + name + "\"" + (childPath.empty() ? "" : ",\"child\":" + childPath) +
                  "}");
    }
    // One field of the "object" reply of `name` (null when the reply has none).
    json field(const std::string& name, const std::string& key) {
        const json reply = object(name);
        return reply.contains(key) ? reply[key] : json();
    }
    // The texts of the UI objects on screen.
    std::set<std::string> screenTexts() {
        std::set<std::string> out;
        const json reply = ok(R"({"cmd":"screen"})");
        for (const auto& o : reply["ui"]["objects"])
            if (o.contains("text")) out.insert(o["text"].get<std::string>());
        return out;
    }
};

TEST_F(HuntFlowTest, TheFirstLevelIsWonWithTheTargetButtonAndAMarkerTapAsTheTutorialTeaches) {
    const auto level1 = content::loadGameData(content::dataDirectory()).levels.front();
    ok(R"({"cmd":"set_prefs","prefs":{"Mode":{"type":"string","value":"challange"},
            "selectMode":{"type":"int","value":0},"LEVEL":{"type":"int","value":1}}})");
    ok(R"({"cmd":"load","scene":"GamePlay"})");
    ASSERT_EQ(ok(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})")["reached"], true);

    // The tutorial overlay shows its pages over the statement until the player closes it.
    auto texts = screenTexts();
    for (const auto& page : level1.tutorial) {
        EXPECT_TRUE(texts.count(page.title)) << page.title;
        EXPECT_TRUE(texts.count(page.text)) << page.title;
    }
    ok(R"({"cmd":"click","name":"ButtonClicked"})");
    EXPECT_EQ(field("TutorialOverlay", "activeInHierarchy"), false);
    ok(R"({"cmd":"click","name":"DisableObjectivePanel"})");
    ok(R"({"cmd":"step","frames":2})");

    // The bars are full, and every ability shows its one charge of a fresh profile.
    EXPECT_EQ(field("healthBar", "fill"), 1.0);
    EXPECT_EQ(field("staminaBar", "fill"), 1.0);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(field("AllAbilityCount" + std::to_string(slot), "text"), "1") << slot;

    // An ability used: its count drops to the video offer, its button locks and its meter drains.
    ok(R"({"cmd":"click","name":"VenomEffectValue"})");
    ok(R"({"cmd":"advance","seconds":1})");
    EXPECT_EQ(field("AllAbilityCount3", "text"), "AD");
    EXPECT_EQ(field("VenomEffectValue", "interactable"), false);
    EXPECT_EQ(field("VenomEffectValueOverlay", "activeInHierarchy"), true);
    const json fill = field("VenomEffectValueOverlay", "fill");
    ASSERT_TRUE(fill.is_number()) << "the cooldown meter is a fill";
    EXPECT_LT(fill.get<double>(), 0.8);
    EXPECT_GT(fill.get<double>(), 0.6);

    // The goat is ahead: the target button shows its marker, drawn over it on screen.
    EXPECT_EQ(field("hudShow", "activeInHierarchy"), false);
    ok(R"({"cmd":"input","button":"DynamicPlayer"})");
    ok(R"({"cmd":"step","frames":2})");
    const json marker = object("ButtonSetTarget");
    ASSERT_EQ(marker["activeInHierarchy"], true);
    EXPECT_EQ(marker["interactable"], true);
    ASSERT_TRUE(marker.contains("marker")) << marker.dump();
    ASSERT_TRUE(marker["marker"].contains("viewport")) << marker.dump();
    EXPECT_EQ(marker["marker"]["onScreen"], true);
    const double x = marker["marker"]["viewport"][0], y = marker["marker"]["viewport"][1];
    EXPECT_GT(x, 0.3);
    EXPECT_LT(x, 0.7);
    EXPECT_GT(y, 0.5) << "above the middle: the goat stands ahead, the marker over its head";
    EXPECT_TRUE(object("goat").contains("minimap"));

    // The tap: the animal runs at the goat, leaps and time slows; the kill completes the level.
    ok(R"({"cmd":"click","name":"ButtonSetTarget"})");
    json r = ok(R"({"cmd":"until","timeScale":0.25,"timeout":10})");
    ASSERT_EQ(r["reached"], true);
    r = ok(R"({"cmd":"until","active":"levelCompleteMenu","timeout":30})");
    ASSERT_EQ(r["reached"], true);
}

} // namespace
