/*
 * Checks the loader of the level and free-world data from both sides: damaged data must be refused
 * with an exact message, and the shipped data must load and keep its design rules. The refusal
 * tests copy the parsed shipped file, break it through a small edit, turn it back into text and
 * compare what the parser says with the expected wording. The cases therefore lean on the shipped
 * content, its ids and list positions included, and a change to a level can call for a change
 * here. The last tests load the shipped folder through loadGameData and look at the typed result
 * instead.
 */
#include "content/level_data.h"

#include "engine_fixture.h"

#include "refusal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

using content::DataError;
using nlohmann::json;

namespace {

// These two are labels handed to the parsers, which put them at the head of their messages. The
// text itself is read through content::dataDirectory(), so changing a label alters the expected
// messages and not which file is opened.
constexpr const char* kLevels = "content/data/levels.json";
constexpr const char* kWorld = "content/data/free_world.json";

// Copies the whole stream buffer in one go. A file that cannot be opened gives an empty string
// here, and the failure shows one step later, when json::parse throws on empty input.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parsed once, on the first call, and shared by the tests that follow. It is handed out as const
// so that a test has to copy it before editing; a change to the shared value would leak into later
// cases.
const json& realLevels() {
    static const json j = json::parse(readText(content::dataDirectory() / "levels.json"));
    return j;
}
// Same arrangement as realLevels: one parse, kept for the life of the program and copied by
// whoever wants to edit it.
const json& realWorld() {
    static const json j = json::parse(readText(content::dataDirectory() / "free_world.json"));
    return j;
}

// The message a parse of `text` is refused with, or "" when it is accepted.
template <class Parse>
std::string refusal(Parse parse, const std::string& text, const char* file) {
    // DataError is fixed here as the refusal type, so the callers pass just the parser, the text
    // and the file label.
    return testing_support::refusal<DataError>(parse, text, file);
}

// Takes the level number as the messages print it, counted from 1, while the JSON list counts from
// 0: levelOf(f, 7) is f["levels"][6]. This holds because the file lists its levels in order. The
// result is a reference into the file passed in, so writes through it change that copy. Numbers
// must stay within the list, as nothing here checks them.
json& levelOf(json& file, int number) { return file["levels"][number - 1]; }

// One row of a refusal table: `what` labels the case in a failure report, `edit` damages a fresh
// copy of the file, and `message` is the complete text expected back. An edit should break a
// single rule, because the comparison is with one message, and a second fault could be the one
// reported.
struct Broken {
    const char* what;
    std::function<void(json&)> edit;
    std::string message;
};

} // namespace

// Covers faults in single fields, in the links between objectives and entities, in the order and
// number of levels, and in the intro. To add a rule, add a row; the loop at the end needs no
// change.
TEST(LevelData, ABrokenLevelFileIsRefusedNamingTheFileTheLevelAndTheField) {
    const std::string L = std::string(kLevels) + ": ";
    // Levels are named by number and the lists inside them by index from 0, so the edit of
    // objectives[1] in level 7 is reported as "level 7: objectives[1]". When the number itself is
    // wrong it cannot serve as a name, and the index is used: levelOf(f, 5) edits entry 4, and the
    // message says levels[4].
    const Broken cases[] = {
        {"negative kill count", [](json& f) { levelOf(f, 7)["objectives"][1]["count"] = -2; },
         L + "level 7: objectives[1].count must be a positive integer, got -2"},
        {"count not matching its targets", [](json& f) { levelOf(f, 8)["objectives"][0]["count"] = 4; },
         L + "level 8: objectives[0].count is 4 but 3 targets are linked (a Kill objective links exactly its targets)"},
        {"misspelt field", [](json& f) { levelOf(f, 3)["spawn"]["yaww"] = 10; },
         L + "level 3: spawn.yaww is not a field of a pose (it takes position, yaw)"},
        {"missing statement", [](json& f) { levelOf(f, 4).erase("statement"); }, L + "level 4: statement is missing"},
        {"reward of the wrong type", [](json& f) { levelOf(f, 12)["reward"] = "lots"; },
         L + "level 12: reward must be an integer from 1 to 1000000, got \"lots\""},
        {"countdown in an untimed level", [](json& f) { levelOf(f, 3)["time"] = 60; },
         L + "level 3: time must be 0: levels 1 to 5 are played without a countdown, got 60"},
        {"no countdown from level 6", [](json& f) { levelOf(f, 6)["time"] = 0; },
         L + "level 6: time must be an integer from 30 to 3600, got 0"},
        {"unknown target animal", [](json& f) { levelOf(f, 16)["target"] = "Wolff"; },
         L + "level 16: target must be one of \"Goat\", \"Rabbit\", \"Sheep\", \"SnowLeopard\", \"CivilianMan\", "
             "\"Professor\", \"Gazelle\", \"Crocodile\", \"Wolf\", \"Lion\", \"Befallow\", \"DinoSar\", \"Gorilla\", "
             "\"Bear\", \"Elephant\", \"SimpleKill\", got \"Wolff\""},
        {"link to nothing", [](json& f) { levelOf(f, 8)["objectives"][0]["objects"][1]["ref"] = "wolf_z"; },
         L + "level 8: objectives[0].objects[1].ref names \"wolf_z\", which is no enemy, trigger or prop of this "
             "level"},
        {"kill objective on a trigger",
         [](json& f) { levelOf(f, 3)["objectives"][1]["objects"][0]["ref"] = "pasture_path"; },
         L + "level 3: objectives[1].objects[0].ref names \"pasture_path\", which is neither an enemy nor a tower"},
        {"kill objective on an uncounted animal",
         [](json& f) { levelOf(f, 2)["objectives"][0]["objects"][1]["ref"] = "hare"; },
         L + "level 2: objectives[0].objects[1].ref names \"hare\", whose death never counts (isRabbit)"},
        {"secure objective that nothing can meet",
         [](json& f) {
             // json::array makes the outer list an array whatever it holds. Bare braces are turned
             // into an object when every element is a pair starting with a string, so nested
             // one-element lists are easy to misjudge. The result here is [{"ref":"sheep_a"}].
             levelOf(f, 3)["objectives"][0]["objects"] = json::array({{{"ref", "sheep_a"}}});
         },
         L + "level 3: objectives[0].objects link nothing that can meet this Secure objective (a progress, wait, "
             "finish or parking trigger, an eating spot, a body left to eat, or breakable props in a points level)"},
        {"progress trigger no objective links",
         [](json& f) {
             // The whole list is replaced, so the stray trigger sits at index 0 as the message
             // expects, whatever level 1 held before.
             levelOf(f, 1)["triggers"] =
                 json::array({{{"id", "stray"}, {"kind", "progress"}, {"position", {1, 0, 1}}}});
         },
         L + "level 1: triggers[0].id \"stray\" is a progress trigger that no objective links"},
        {"finish level without its tableau", [](json& f) { levelOf(f, 9)["target"] = "Wolf"; },
         L + "level 9: target must be \"SimpleKill\" in a level that ends at a finish trigger"},
        {"tower counter without towers", [](json& f) { levelOf(f, 16)["counter"] = "DefenceTowerCounter"; },
         L + "level 16: counter is \"DefenceTowerCounter\" but no Kill objective targets a tower"},
        {"id used twice", [](json& f) { levelOf(f, 8)["enemies"][1]["id"] = "wolf_a"; },
         L + "level 8: enemies[1].id \"wolf_a\" is used by another entity of this level"},
        {"jungle in the snow set", [](json& f) { levelOf(f, 21)["environment"] = "jungle"; },
         L + "level 21: environment must be \"snow\" in the snow set (levels 21 to 40)"},
        {"short spawn position",
         [](json& f) {
             // Two plain numbers in braces become the array [0,0], not an object, since they are
             // not key and value pairs. The message prints the value in that same form.
             levelOf(f, 2)["spawn"]["position"] = {0, 0};
         },
         L + "level 2: spawn.position must be a list of three numbers, got [0,0]"},
        {"levels out of order", [](json& f) { levelOf(f, 5)["level"] = 6; },
         L + "levels[4]: level must be 5 (levels are listed in order, 1 to 40), got 6"},
        {"a level missing", [](json& f) { f["levels"].erase(39); }, L + "levels must list all 40 levels, got 39"},
        {"no objectives", [](json& f) { levelOf(f, 30)["objectives"] = json::array(); },
         L + "level 30: objectives must hold at least one objective"},
        {"intro showing nothing of the level", [](json& f) { levelOf(f, 1)["intro"]["toEnable"] = {"wolf"}; },
         L + "level 1: intro.toEnable[0] names \"wolf\", which is no enemy, trigger or prop of this level"},
        {"intro hiding a linked entity", [](json& f) { levelOf(f, 3)["intro"]["toDisable"] = {"pasture_path"}; },
         L + "level 3: intro.toDisable[0] names \"pasture_path\", which an objective links (it appears with its "
             "objective)"},
        {"intro showing a trigger", [](json& f) { levelOf(f, 3)["intro"]["toEnable"].push_back("pasture_path"); },
         L + "level 3: intro.toEnable[3] names \"pasture_path\", a trigger, which the intro must not show"},
        {"intro listing an entity twice", [](json& f) { levelOf(f, 2)["intro"]["toDisable"] = {"rabbit_b"}; },
         L + "level 2: intro.toDisable[0] names \"rabbit_b\" a second time (an entity is in one intro list, once)"},
        {"intro rotation without its pose", [](json& f) { levelOf(f, 2)["intro"]["dontRotate"] = true; },
         L + "level 2: intro.dontRotate takes the rotation of camDummie, which the intro does not have"},
        {"misspelt intro field", [](json& f) { levelOf(f, 1)["intro"]["camera"] = levelOf(f, 1)["intro"]["cam"]; },
         L + "level 1: intro.camera is not a field of a level intro (it takes cam, camDummie, dontRotate, toEnable, "
           "toDisable, disableThingDelay)"},
        {"intro camera looking up", [](json& f) { levelOf(f, 1)["intro"]["cam"]["pitch"] = 120; },
         L + "level 1: intro.cam.pitch must be a number from -89 to 89, got 120"},
    };
    // c.what is attached to each comparison, because all the rows share one line of code and a
    // failure would otherwise not tell which case it belongs to.
    for (const auto& c : cases) {
        // The copy is made inside the loop so that each edit starts from the shipped data. With
        // one copy for all rows the damage would pile up, and later rows would be refused for an
        // earlier fault.
        json file = realLevels();
        c.edit(file);
        // The edited value is dumped to text so that it goes through the same entry point as a
        // real file. A file that is wrongly accepted gives "", which differs from every message in
        // the table and so fails as well.
        EXPECT_EQ(refusal(content::parseLevels, file.dump(), kLevels), c.message) << c.what;
    }
}

// What the pounce, the enemies and the triggers need of the placing: a level that misplaces it could not be
// won by play, or would wait for a tag nothing carries, and is refused naming the level and the field.
TEST(LevelData, ALevelThatMisplacesWhatPlayNeedsIsRefusedNamingTheLevelAndTheField) {
    // Rows are built and run as in the test above; what differs is the kind of rule, which here
    // mostly relates several fields or entities of a level to one another.
    const std::string L = std::string(kLevels) + ": ";
    // Finds an enemy by id, so that a row does not depend on its place in the list. The return
    // type is spelled out as json& because plain deduction would return a copy, and the edit made
    // through it would be lost.
    const auto enemy = [](json& f, int level, const char* id) -> json& {
        for (auto& e : levelOf(f, level)["enemies"])
            if (e["id"] == id) return e;
        // A mistyped or renamed id stops the test with its name. Returning some default would let
        // the row run on unedited data and fail with a puzzling message.
        throw std::logic_error(std::string("no enemy ") + id);
    };
    // Rows that look up an enemy capture by reference to reach the helper above, which lives as
    // long as the table does. Where a message names an index, such as enemies[4] for "fawn" in
    // level 5, that index is the enemy's place in the shipped list, and reordering the list
    // changes it.
    const Broken cases[] = {
        {"kill target that cannot be marked", [&](json& f) { enemy(f, 8, "wolf_a")["markable"] = false; },
         L + "level 8: objectives[0].objects[0].ref names \"wolf_a\", which cannot be marked (markable is false), so "
             "the pounce never reaches it"},
        {"kill target replaced at death", [&](json& f) { enemy(f, 16, "bear_b")["deathReplacement"] = "Bear Hide"; },
         L + "level 16: objectives[0].objects[1].ref names \"bear_b\", whose body is replaced at death, which never "
             "counts (deathReplacement)"},
        {"tower short of materials", [](json& f) { levelOf(f, 11)["props"][1]["materials"] = {"TowerRuined"}; },
         L + "level 11: props[1].materials holds 1 material but hitCount is 2 (a tower shows one material per "
             "remaining hit)"},
        {"tower without materials", [](json& f) { levelOf(f, 27)["props"][2].erase("materials"); },
         L + "level 27: props[2].materials is missing"},
        {"materials on a crate", [](json& f) { levelOf(f, 19)["props"][0]["materials"] = {"Oak"}; },
         L + "level 19: props[0].materials belongs to towers only"},
        {"progress tag nothing carries", [](json& f) { levelOf(f, 3)["triggers"][0]["tagGame"] = "Plyer"; },
         L + "level 3: triggers[0].tagGame is \"Plyer\", which nothing in this level carries (the animal is "
             "\"Player\"; an enemy carries its tag)"},
        {"parking spot for a gorilla", [](json& f) { levelOf(f, 14)["triggers"][1]["parked"] = "gorilla_a"; },
         L + "level 14: triggers[1].parked names \"gorilla_a\", which is no enemy of this level tagged \"park\""},
        {"parking spot without its parked one", [](json& f) { levelOf(f, 14)["triggers"][1].erase("parked"); },
         L + "level 14: triggers[1].parked is missing (a parking spot names the \"park\" enemy brought there)"},
        {"park tag no spot reads",
         [&](json& f) {
             // Bound by reference, so both writes land in the file being edited. With plain auto
             // they would change a copy, and the shipped level would be parsed and accepted.
             auto& hare = enemy(f, 2, "hare");
             hare["tag"] = "park";
             hare["markable"] = false;
         },
         L + "level 2: enemies[2].tag is \"park\", which only a parking spot reads, and no parking trigger of this "
             "level names \"hare\""},
        {"pet that can be marked", [&](json& f) { enemy(f, 5, "fawn")["markable"] = true; },
         L + "level 5: enemies[4].markable must be false for a \"Pet\" enemy: the pounce on a marked one kills it"},
        {"pet that fights", [&](json& f) { enemy(f, 10, "calf")["hostile"] = true; },
         L + "level 10: enemies[3].hostile is true for a pet, which the animal can never fight back"},
        {"follower that fights", [&](json& f) { enemy(f, 14, "cub")["hostile"] = true; },
         L + "level 14: enemies[2].follow is true for a hostile enemy, which chases the animal instead"},
        {"bite rate on prey that never bites", [&](json& f) { enemy(f, 1, "goat")["biteCooldown"] = 1.0; },
         L + "level 1: enemies[0].biteCooldown belongs to hostile enemies only (this one never attacks)"},
        {"eating spot kept and replaced", [&](json& f) { enemy(f, 11, "lookout")["isEatAtEnd"] = true; },
         L + "level 11: enemies[0].deathReplacement swaps the body that isEatAtEnd keeps to be eaten"},
        {"body to eat amid a pack", [&](json& f) { enemy(f, 8, "wolf_a")["isEatAtEnd"] = true; },
         L + "level 8: enemies[0].isEatAtEnd leaves a body whose eating reports progress, so \"wolf_a\" must be the "
             "only target of a Kill objective whose next objective links it to be eaten"},
        {"eating spot no objective links",
         [](json& f) {
             // Replacing the list puts the eating spot at props[0]. Level 1's objectives are left
             // as they are, so none of them links the new id "snack", which is the rule under
             // test.
             levelOf(f, 1)["props"] = json::array({{{"id", "snack"}, {"kind", "eatSpot"}, {"position", {3, 0, 3}}}});
         },
         L + "level 1: props[0].id \"snack\" is an eating spot that no objective links: eating there would report "
             "progress for whichever objective is current"},
        {"fail volume over the spawn", [](json& f) { levelOf(f, 4)["triggers"][1]["position"] = {0, 0, -30}; },
         L + "level 4: triggers[1].position puts this fail volume over the spawn point, so the level fails as it "
             "starts"},
        {"fall volume over the finish", [](json& f) { levelOf(f, 17)["triggers"][3]["position"] = {0, 0, 58}; },
         L + "level 17: triggers[3].position puts this fall volume over trigger \"waterfall\", which the player "
             "could reach only by failing"},
        {"fall volume over a coin", [](json& f) { levelOf(f, 28)["triggers"][2]["position"] = {0, 0, 30}; },
         L + "level 28: triggers[2].position puts this fall volume over coins[10], which the player could reach only "
             "by failing"},
        {"second arrow target", [&](json& f) { enemy(f, 24, "wolf_b")["tag"] = "Enemy"; },
         L + "level 24: enemies[1].tag is \"Enemy\" a second time: the arrow and the scripted runs follow the first "
             "one found only"},
        {"arrow with nothing to point at", [](json& f) { levelOf(f, 8)["arrow"] = true; },
         L + "level 8: arrow is set, but no enemy of this level is tagged \"Enemy\" (the arrow points at it)"},
        {"arrow at a later target",
         [&](json& f) {
             // The tag comes along with the flag because the arrow points at the enemy tagged
             // "Enemy"; a level that sets arrow with no such enemy is refused with the message of
             // the row before. With both set, the parser gets as far as asking when "dino"
             // appears.
             enemy(f, 13, "dino")["tag"] = "Enemy";
             levelOf(f, 13)["arrow"] = true;
         },
         L + "level 13: arrow points at \"dino\", which appears only with objectives[1]: the arrow picks its target "
             "as play starts"},
        {"route to nowhere", [](json& f) { levelOf(f, 3)["route"] = "nowhere"; },
         L + "level 3: route names \"nowhere\", which is no enemy, trigger or prop of this level"},
        {"route into a fall", [](json& f) { levelOf(f, 9)["route"] = "gorge"; },
         L + "level 9: route leads to \"gorge\", a fall volume"},
        {"crates enough to report progress",
         [](json& f) {
             // The messages put a breakable prop at 40 points: 27 of them make 1080. The row adds
             // 23, so the expected total of 27 counts 4 that level 4 already holds. At 25 props
             // the sum would be exactly 1000, which is not above the limit. The numbered ids keep
             // the additions apart, since an id used twice is refused by a rule of its own.
             auto& props = levelOf(f, 4)["props"];
             for (int i = 0; i < 23; ++i)
                 props.push_back({{"id", "extra_" + std::to_string(i)}, {"kind", "breakable"},
                                  {"position", {-20, 0, -40 + 3 * i}}});
         },
         L + "level 4: props hold 27 breakable props, worth 1080 points: above 1000 they report progress in a level "
             "that does not count points"},
        {"points level that cannot reach its total",
         [](json& f) {
             // Turns the props at indexes 25 to 29 into water and leaves 25 breakable ones. That
             // is 25 * 40 = 1000 points, right on the boundary: a points level needs more than
             // 1000, so the exact total must still be refused.
             for (int i = 25; i < 30; ++i) levelOf(f, 19)["props"][static_cast<std::size_t>(i)]["kind"] = "water";
         },
         L + "level 19: props hold 25 breakable props, worth 1000 points, but a points level is met only above 1000"},
        {"tutorial page without its text", [](json& f) { levelOf(f, 1)["tutorial"][1].erase("text"); },
         L + "level 1: tutorial[1].text is missing"},
    };
    for (const auto& c : cases) {
        // As before, a fresh copy for each row keeps one edit from reaching the next.
        json file = realLevels();
        c.edit(file);
        EXPECT_EQ(refusal(content::parseLevels, file.dump(), kLevels), c.message) << c.what;
    }
}

// Covers two kinds of text that cannot be reached by editing a parsed value: an object cut off in
// the middle, and 40 nested arrays, which are valid JSON but deeper than the parser accepts.
TEST(LevelData, TextThatIsNotJsonOrTooDeepIsRefusedNamingTheFile) {
    for (const std::string& text : {std::string("{\"levels\": ["), std::string(40, '[') + std::string(40, ']')}) {
        const std::string message = refusal(content::parseLevels, text, kLevels);
        // rfind with position 0 can match at the very start and nowhere else, so this means
        // "begins with". The rest of the wording is left open. An accepted text fails too, since
        // "" does not begin with the label.
        EXPECT_EQ(message.rfind(std::string(kLevels) + ": ", 0), 0u) << message;
    }
}

// A field given twice would silently keep the last; the file is refused naming the key and where it is.
TEST(LevelData, AFieldGivenTwiceIsRefusedNamingItAndItsPlace) {
    // The duplicate has to be made in the text, because a json object holds one value for each
    // key. dump() without arguments writes no spaces, which is why the search below can look for
    // the key directly followed by its colon.
    std::string text = realLevels().dump();
    // The first hit belongs to the first level, which is why the expected message places the fault
    // at levels[0].
    const auto reward = text.find("\"reward\":");
    // Inserting at npos would throw, so a missing key ends the test here with a clear failure.
    ASSERT_NE(reward, std::string::npos);
    // Puts a second "reward" just before the real one, giving "reward":1,"reward":… in the same
    // object.
    text.insert(reward, "\"reward\":1,");
    EXPECT_EQ(refusal(content::parseLevels, text, kLevels),
              std::string(kLevels) + ": invalid JSON: the key \"reward\" is given twice in one object (at levels[0])");
    // Here the repeated key is in the outermost object, so the message has no "(at …)" part to
    // name a place inside the file.
    EXPECT_EQ(refusal(content::parseFreeWorld, R"({"runSeconds":300,"runSeconds":30})", kWorld),
              std::string(kWorld) + ": invalid JSON: the key \"runSeconds\" is given twice in one object");
}

// The same table method for the free world. Entries have no level number, so messages name them by
// list and index.
TEST(LevelData, ABrokenFreeWorldIsRefusedNamingTheEntryAndTheField) {
    const std::string W = std::string(kWorld) + ": ";
    const Broken cases[] = {
        {"animal out of its place", [](json& f) { f["animals"][3]["animal"] = 4; },
         W + "animals[3]: animal must be 3 (roaming animals are listed by animal number), got 4"},
        {"roster too short", [](json& f) { f["animals"] = json::array({f["animals"][0]}); },
         W + "animals must hold one roaming animal for each of the 9 animal numbers 0 to 8, got 1"},
        {"try volume for animal 0", [](json& f) { f["tryAnimals"][0]["animal"] = 0; },
         W + "tryAnimals[0]: animal must be an integer from 1 to 8, got 0"},
        {"eating spot in the free world", [](json& f) { f["props"][0]["kind"] = "eatSpot"; },
         W + "props[0].kind must be \"breakable\", \"water\" or \"lieDown\" in the free-mode world"},
        {"no spawn point", [](json& f) { f["spawnPoints"] = json::array(); },
         W + "spawnPoints must hold at least one spawn point"},
        {"coin off the map",
         [](json& f) {
             // 1e9 is a floating-point literal, so it is dumped as 1000000000.0, while the whole
             // numbers beside it stay 0. The expected message depends on that difference.
             f["coins"][2] = {1e9, 0, 0};
         },
         W + "coins[2] must be a list of three numbers within 5000, got [1000000000.0,0,0]"},
    };
    for (const auto& c : cases) {
        // Copied from realWorld this time and given to parseFreeWorld, with the label to match.
        json file = realWorld();
        c.edit(file);
        EXPECT_EQ(refusal(content::parseFreeWorld, file.dump(), kWorld), c.message) << c.what;
    }
}

TEST(LevelData, AMissingFileIsRefusedAndNothingIsLoaded) {
    testing_support::TempDir dir;
    // A try block is used because the message is checked as well as the type. An exception of
    // another type is not caught here and fails the test.
    try {
        content::loadGameData(dir.path());
        // Reached only when loading returned normally; FAIL then leaves the test at once.
        FAIL() << "an empty folder was accepted";
    } catch (const DataError& e) {
        // The path in the message is the one given to the loader, not the kLevels label. Only the
        // beginning is compared, so the reason that may follow "cannot be read" is free to vary.
        EXPECT_EQ(std::string(e.what()).rfind((dir.path() / "levels.json").string() + ": cannot be read", 0), 0u)
            << e.what();
    }
}

// The shipped levels as the designer meant them: the untimed start, growing rewards, the snow set, and
// every kind of level the game knows at least once.
TEST(LevelData, TheShippedLevelsLoadAndCoverEveryKindOfLevel) {
    const content::GameData data = content::loadGameData(content::dataDirectory());
    // This is an ASSERT because the code below indexes the list by level number, and a shorter
    // list would be read past its end.
    ASSERT_EQ(data.levels.size(), 40u);
    // Sets drop repeats, so after the loop their sizes tell how many different kinds the shipped
    // levels use.
    std::set<level::PointsBar> counters;
    std::set<level::ObjectiveTypes> types;
    std::set<content::TriggerKind> triggers;
    std::set<content::PropKind> props;
    std::set<level::TargetAnimal> targets;
    int largestKill = 0;
    for (const auto& l : data.levels) {
        SCOPED_TRACE("level " + std::to_string(l.number));
        // Comparing two conditions checks both directions: levels 1 to 5 must have no countdown,
        // and the later ones must have one. The environment check further down works the same way.
        EXPECT_EQ(l.time == 0, l.number <= 5);
        // Level 1 has nothing to be compared with. For level n the previous level is at index n -
        // 2, so level 2 looks at index 0. Equal rewards fail, as growth must be strict.
        if (l.number > 1) {
            EXPECT_GT(l.reward, data.levels[static_cast<std::size_t>(l.number - 2)].reward);
        }
        EXPECT_EQ(l.environment == content::Environment::Snow, l.number >= 21);
        counters.insert(l.counter);
        targets.insert(l.target);
        for (const auto& o : l.objectives) {
            types.insert(o.type);
            // The maximum is taken over the count of every objective, whatever its type.
            largestKill = std::max(largestKill, o.count);
        }
        for (const auto& t : l.triggers) triggers.insert(t.kind);
        for (const auto& p : l.props) props.insert(p.kind);
    }
    EXPECT_EQ(data.levels[18].counter, level::PointsBar::PointsCounter); // level 19 shows the points bar
    EXPECT_EQ(largestKill, 6);
    // These three sizes are exact, so a kind that drops out of the shipped levels, or a new one
    // that comes in, means changing the number here.
    EXPECT_EQ(types.size(), 3u);
    EXPECT_EQ(triggers.size(), 6u);
    EXPECT_EQ(props.size(), 5u);
    // Each value is looked up by itself so that a failure prints the name of the one that is
    // missing.
    for (auto c : {level::PointsBar::None, level::PointsBar::DefenceTowerCounter, level::PointsBar::TratioryCounter,
                   level::PointsBar::PointsCounter})
        EXPECT_TRUE(counters.count(c)) << content::pointsBarName(c);
    EXPECT_TRUE(targets.count(level::TargetAnimal::SimpleKill));
    // A lower bound, and SimpleKill is among the values counted, so at least 13 other targets must
    // appear.
    EXPECT_GE(targets.size(), 14u);
    EXPECT_GE(data.freeWorld.animals.size(), 9u);
}

// Levels get harder as a designer would have them: the first five teach the hunt with nothing fighting back;
// from level 6 every level has an enemy that does, and the later levels have stronger and quicker ones and
// fewer seconds for each task.
TEST(LevelData, TheShippedLevelsGetHarder) {
    const content::GameData data = content::loadGameData(content::dataDirectory());
    // The first three fields hold sums while the levels are walked and become averages at the end;
    // `levels` is the divisor.
    struct Span {
        float strongest = 0.0f;   // health of the strongest enemy, averaged over the span
        float quickest = 0.0f;    // seconds between bites of the quickest, averaged
        float secondsPerTask = 0.0f;
        int levels = 0;
    };
    // Both ends are included, so span(6, 15) covers ten levels. `from` must not exceed `to`, or
    // the averages divide by zero.
    const auto span = [&](int from, int to) {
        Span s;
        for (int n = from; n <= to; ++n) {
            const auto& l = data.levels[static_cast<std::size_t>(n - 1)];
            // 1e9 stands for "no hostile enemy seen yet". A level without one would add that value
            // to the sum and swamp the average, so the spans compared below begin at level 6, from
            // where each level is required to have a hostile enemy.
            float strongest = 0.0f, quickest = 1e9f;
            for (const auto& e : l.enemies) {
                // Health counts for every enemy, hostile or not, while the bite time below is
                // taken from hostile ones alone.
                strongest = std::max(strongest, e.health);
                if (e.hostile) quickest = std::min(quickest, e.biteCooldown);
            }
            int tasks = 0;
            // A Kill objective is as many tasks as its count, and any other type is one. Kill 3
            // plus one other objective makes 4 tasks, so 120 seconds would give 30 for each.
            for (const auto& o : l.objectives) tasks += o.type == level::ObjectiveTypes::Kill ? o.count : 1;
            s.strongest += strongest;
            s.quickest += quickest;
            s.secondsPerTask += static_cast<float>(l.time) / static_cast<float>(tasks);
            ++s.levels;
        }
        s.strongest /= static_cast<float>(s.levels);
        s.quickest /= static_cast<float>(s.levels);
        s.secondsPerTask /= static_cast<float>(s.levels);
        return s;
    };
    for (const auto& l : data.levels) {
        SCOPED_TRACE("level " + std::to_string(l.number));
        const bool fightsBack = std::any_of(l.enemies.begin(), l.enemies.end(), [](const auto& e) { return e.hostile; });
        // Works in both directions: a hostile enemy in levels 1 to 5 fails just as a level from 6
        // on without one does.
        EXPECT_EQ(fightsBack, l.number >= 6);
    }
    // Ten levels from each end of the timed part are compared, with 16 to 30 left out. Averages
    // let a single level be easier than its neighbours without failing the test.
    const Span early = span(6, 15), late = span(31, 40);
    EXPECT_GT(late.strongest, early.strongest);
    // A shorter time between bites is a quicker enemy, so harder means smaller here and in the
    // next line, but larger for health.
    EXPECT_LT(late.quickest, early.quickest);
    EXPECT_LT(late.secondsPerTask, early.secondsPerTask);
}
