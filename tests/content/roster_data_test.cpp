// The roster file: the shipped one is accepted whole, and each kind of mistake is refused with a message
// naming the file, the animal and the field. The chosen animal's coat on the gameplay scene's player.
#include "content/game_content.h"
#include "content/level_data.h"
#include "content/roster_data.h"
#include "content/gameplay_scene.h"

#include "engine_fixture.h"
#include "platform/locomotion/material_switcher.h"
#include "profile/prefs_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using content::DataError;
using nlohmann::json;

namespace {

// Passed to parseRoster as the name of the source. Each message in the table of mistakes below
// starts with this same path written out, so a change here has to be made there too.
constexpr const char* kFile = "content/data/animals.json";

// Reads and parses the file anew on each call, so an edit made to one copy can't reach the next
// case. If the file can't be opened the text stays empty and json::parse throws, which fails the
// calling test.
json realRoster() {
    std::ifstream in(content::dataDirectory() / "animals.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// Turns the outcome of parseRoster into a string that can be compared: the DataError's text, or ""
// when the roster is accepted. An exception of another type isn't caught here and fails the test.
std::string refusal(const std::string& text) {
    try {
        content::parseRoster(text, kFile);
    } catch (const DataError& e) {
        return e.what();
    }
    return "";
}

TEST(RosterData, TheShippedRosterOffersEveryKindOfAnimal) {
    const auto roster = content::loadGameData(content::dataDirectory()).roster;
    // Ends the test on a short roster, because the lines below index elements 0 and 1 without
    // checking.
    ASSERT_GE(roster.size(), static_cast<std::size_t>(content::kMinRosterSize));
    EXPECT_EQ(roster[0].price, 0);
    bool tryOffer = false, videoOffer = false;
    // The conditional picks which flag to set: an animal with 0 videos sets tryOffer, one with,
    // say, 3 videos sets videoOffer. Counting starts at 1 because animal 0 is the free one checked
    // above.
    for (std::size_t i = 1; i < roster.size(); ++i) (roster[i].videos == 0 ? tryOffer : videoOffer) = true;
    EXPECT_TRUE(tryOffer && videoOffer);
    const auto entries = content::playerProperties(roster);
    // Must hold before entries[1] is read. The comparisons below rely on both lists having the
    // same order.
    ASSERT_EQ(entries.size(), roster.size());
    EXPECT_EQ(entries[1].PlayerName, roster[1].name);
    EXPECT_EQ(entries[1].Count, roster[1].videos);
    EXPECT_EQ(entries[1].SpecificationValue, roster[1].stats);
}

TEST(RosterData, MistakesAreRefusedNamingTheFileTheAnimalAndTheField) {
    // One row of the table: edit spoils a valid roster, message is how the refusal must begin, and
    // what labels the row in a failure report.
    struct Broken {
        const char* what;
        std::function<void(json&)> edit;
        std::string message;
    };
    // Positions in the messages count from 0, as in the edits: animals[4].stats[2] is reported as
    // "animal 4: stats[2]". The first row drops animals from the end until 8 are left, one below
    // the minimum of 9.
    const Broken cases[] = {
        {"too few", [](json& r) { while (r["animals"].size() > 8) r["animals"].erase(r["animals"].size() - 1); },
         "content/data/animals.json: animals must list at least 9 animals, got 8"},
        {"negative price", [](json& r) { r["animals"][3]["price"] = -1; },
         "content/data/animals.json: animal 3: price must be an integer from 0 to 10000000, got -1"},
        {"stat above 100", [](json& r) { r["animals"][4]["stats"][2] = 140; },
         "content/data/animals.json: animal 4: stats[2] must be an integer from 0 to 100, got 140"},
        {"stat below 0", [](json& r) { r["animals"][0]["stats"][0] = -3; },
         "content/data/animals.json: animal 0: stats[0] must be an integer from 0 to 100, got -3"},
        {"stat not a number", [](json& r) { r["animals"][1]["stats"][1] = "fast"; },
         "content/data/animals.json: animal 1: stats[1] must be an integer from 0 to 100, got \"fast\""},
        {"missing stat", [](json& r) { r["animals"][2]["stats"].erase(3); },
         "content/data/animals.json: animal 2: stats must hold 4 values (speed, strength, stamina, attack), got 3"},
        {"unknown ability", [](json& r) { r["animals"][5]["abilities"][0] = "Lightning"; },
         "content/data/animals.json: animal 5: abilities[0] must be one of \"FireRing\", \"SnowRing\", "
         "\"FireBall\", \"StoneTrando\", \"Venom\", got \"Lightning\""},
        {"ability twice", [](json& r) { r["animals"][6]["abilities"] = {"Venom", "Venom"}; },
         "content/data/animals.json: animal 6: abilities[1] names \"Venom\" a second time"},
        {"negative videos", [](json& r) { r["animals"][7]["videos"] = -2; },
         "content/data/animals.json: animal 7: videos must be an integer from 0 to 100, got -2"},
        {"empty name", [](json& r) { r["animals"][1]["name"] = ""; },
         "content/data/animals.json: animal 1: name must not be empty"},
        {"misspelt field", [](json& r) { r["animals"][2]["prise"] = 5; },
         "content/data/animals.json: animal 2: prise is not a field of an animal"},
        {"missing description", [](json& r) { r["animals"][8].erase("description"); },
         "content/data/animals.json: animal 8: description is missing"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the shipped roster leaves the edit as the sole mistake, provided that
        // roster is itself accepted; the last check of this test makes sure of that.
        json roster = realRoster();
        c.edit(roster);
        const std::string message = refusal(roster.dump());
        // Compares just the beginning, so a message may carry more text after the expected part.
        // If the roster is wrongly accepted the message is "", which matches no row.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }
    // Text that isn't complete JSON must be refused as a DataError too. Searching backwards from
    // position 0 gives 0 only if the message starts with the file name.
    EXPECT_EQ(refusal("{\"animals\": [").rfind(kFile, 0), 0u);
    EXPECT_EQ(refusal(realRoster().dump()), "");
}

class RosterLooksTest : public testing_support::EngineTest {
protected:
    RosterLooksTest() { content::install(engine()); }

    // Loads the gameplay scene again on each call, so a test stores its selection first and calls
    // this afterwards. The result is null both when nothing is tagged Player and when the player
    // has no switcher below it.
    platform::locomotion::MaterialSwitcher* playerLooks() {
        engine().scenes().loadScene(std::string(content::kGamePlaySceneName));
        stepFrames(2);
        auto* player = engine().findWithTag("Player");
        return player ? player->getComponentInChildren<platform::locomotion::MaterialSwitcher>() : nullptr;
    }
};

TEST_F(RosterLooksTest, ThePlayersAnimalWearsTheCoatOfTheChosenAnimal) {
    profile::PrefsManager::SetSelectedPlayerValue(4);
    auto* looks = playerLooks();
    ASSERT_NE(looks, nullptr); // what the reward for a tried-on look finds
    EXPECT_EQ(looks->variantCount(), static_cast<int>(content::loadGameData(content::dataDirectory()).roster.size()));
    EXPECT_EQ(looks->current(), 4);

    // A stored number with no animal behind it isn't moved to the nearest valid one: no coat is
    // chosen, which reads as -1, and a warning names the stored value.
    profile::PrefsManager::SetSelectedPlayerValue(99);
    looks = playerLooks();
    ASSERT_NE(looks, nullptr);
    EXPECT_EQ(looks->current(), -1);
    EXPECT_TRUE(engine().log().contains("stored SELECTEDPlayer is 99", engine::LogLevel::Warning));
}

} // namespace
