/*
 * Turns the game's JSON data files into one GameData and refuses the first wrong value with a
 * DataError that says where it stands. loadGameData reads each file whole and passes its text,
 * with a label for messages, to that file's parser. Inside a parser a Place carries the file and
 * the current entry, and Fields reads one JSON object through it. LevelReader fills one level in a
 * fixed order, entities before objectives and objectives before the intro, because the later parts
 * refer to ids and links gathered earlier. Field errors are rethrown as DataErrors by the parse
 * functions, so a caller gets a complete result or none.
 */
#include "content/level_data.h"

#include "content/level_placement.h"

#include "engine/json_guard.h"
#include "engine/json_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>

namespace content {

using nlohmann::json;

namespace {

// Bounds each component read by readVec3, so sizes and contact points are held to it as well as
// positions. The limit itself is allowed: 5000 passes and 5000.5 fails.
constexpr float kMaxCoordinate = 5000.0f;
constexpr std::size_t kMaxTextLength = 400;
// The cap for lists read without a limit of their own. Objectives, objective links, tutorial
// pages, tower materials, roaming animals and free-mode coins pass their own.
constexpr std::size_t kMaxEntities = 200;

using level::ObjectiveTypes;
using level::PointsBar;
using level::TargetAnimal;

// Each table fails to compile unless it names every enumerator once, in order (engine/json_reader.h).
constexpr auto kTargetNames = engine::enumNames<TargetAnimal>({
    {TargetAnimal::Goat, "Goat"},           {TargetAnimal::Rabbit, "Rabbit"},
    {TargetAnimal::Sheep, "Sheep"},         {TargetAnimal::SnowLeopard, "SnowLeopard"},
    {TargetAnimal::CivilianMan, "CivilianMan"}, {TargetAnimal::Professor, "Professor"},
    {TargetAnimal::Gazelle, "Gazelle"},     {TargetAnimal::Crocodile, "Crocodile"},
    {TargetAnimal::Wolf, "Wolf"},           {TargetAnimal::Lion, "Lion"},
    {TargetAnimal::Befallow, "Befallow"},   {TargetAnimal::DinoSar, "DinoSar"},
    {TargetAnimal::Gorilla, "Gorilla"},     {TargetAnimal::Bear, "Bear"},
    {TargetAnimal::Elephant, "Elephant"},   {TargetAnimal::SimpleKill, "SimpleKill"},
});
// The spellings in these tables are the file format: choice() accepts them, and the name functions
// at the end return them. Changing one, even an odd one, makes data files that use the old
// spelling fail to load.
constexpr auto kCounterNames = engine::enumNames<PointsBar>({
    {PointsBar::None, "None"},
    {PointsBar::DefenceTowerCounter, "DefenceTowerCounter"},
    {PointsBar::TratioryCounter, "TratioryCounter"},
    {PointsBar::PointsCounter, "PointsCounter"},
    {PointsBar::ItembreakCounter, "ItembreakCounter"},
});
constexpr auto kObjectiveNames = engine::enumNames<ObjectiveTypes>(
    {{ObjectiveTypes::Secure, "Secure"}, {ObjectiveTypes::Kill, "Kill"}, {ObjectiveTypes::Rescue, "Rescue"}});
constexpr auto kEnvironmentNames = engine::enumNames<Environment>(
    {{Environment::Jungle, "jungle"}, {Environment::City, "city"}, {Environment::Snow, "snow"}});
constexpr auto kTriggerNames = engine::enumNames<TriggerKind>(
    {{TriggerKind::Progress, "progress"}, {TriggerKind::Wait, "wait"}, {TriggerKind::Finish, "finish"},
     {TriggerKind::Fail, "fail"}, {TriggerKind::Fall, "fall"}, {TriggerKind::Parking, "parking"}});
constexpr auto kPropNames = engine::enumNames<PropKind>(
    {{PropKind::Breakable, "breakable"}, {PropKind::Tower, "tower"}, {PropKind::EatSpot, "eatSpot"},
     {PropKind::Water, "water"}, {PropKind::LieDown, "lieDown"}});
// The first entry is the default, since readEntities falls back to index 0; a new tag belongs
// after it. checkKill compares with "Pet" by its spelling.
constexpr std::array<std::string_view, 5> kEnemyTags = {"Untagged", "EatAble", "Enemy", "Pet", "park"};
// Caps a tower's hitCount and also the length of its materials list, which has to be equal to it.
constexpr int kMaxTowerHits = 10;

using engine::shownJson;

// Where in a file a check is, so that every failure names the file, the entry and the field.
using Place = engine::JsonPlace;

// The fields of one JSON object, read with the shared checks plus the shapes of level data (texts, points,
// poses); `prefix` is the object's path in its entry.
class Fields : public engine::JsonFields {
public:
    // The prefix ends with its own dot, as in "enemies[2].", so that a field name can be added
    // directly to form the path shown in messages. An object at the top of its entry passes an
    // empty prefix. `what` is the noun those messages use, and `known` lists the field names the
    // object may have.
    Fields(const json& node, const Place& place, std::string prefix, std::string_view what,
           std::initializer_list<std::string_view> known)
        : JsonFields(node, place, std::move(prefix), what, known) {}

    using JsonFields::array;
    // An array field (empty when absent and optional), at most kMaxEntities long.
    const json& array(std::string_view name, bool optional) const { return array(name, optional, kMaxEntities); }

    // A text of at most kMaxTextLength characters, not empty unless `allowEmpty`.
    std::string text(std::string_view name, std::optional<std::string> fallback = std::nullopt,
                     bool allowEmpty = false) const {
        // The same rules serve ids and kinds as well as texts shown to the player. A fallback
        // makes the field optional; without one it has to be present.
        const engine::JsonTextRules rules{allowEmpty, kMaxTextLength};
        return fallback ? string(name, *fallback, rules) : string(name, rules);
    }

    // The fallback is returned as it is, without the range or sign checks that a value from the
    // file goes through.
    engine::Vec3 vec3(std::string_view name, std::optional<engine::Vec3> fallback = std::nullopt,
                      bool positive = false) const {
        if (!has(name)) {
            if (fallback) return *fallback;
            // Called on an absent field only for the error it raises; with no fallback there is
            // nothing to return.
            required(name);
        }
        return readVec3(required(name), place(), path(name), positive);
    }

    // The position is mandatory, while the yaw may be left out and is then 0. Full turns in either
    // direction are accepted and kept as written, so -90 is not turned into 270.
    Pose pose() const { return Pose{vec3("position"), static_cast<float>(number("yaw", -360.0, 360.0, 0.0))}; }

    // Static, so that lists of bare points such as the coins, which are not fields of a named
    // object, go through the same checks.
    static engine::Vec3 readVec3(const json& v, const Place& place, const std::string& path, bool positive) {
        const char* what = positive ? "must be a list of three positive numbers" : "must be a list of three numbers";
        if (!v.is_array() || v.size() != 3) place.fail(path, std::string(what) + ", got " + shownJson(v));
        engine::Vec3 out{0.0f};
        for (int i = 0; i < 3; ++i) {
            const json& c = v[static_cast<std::size_t>(i)];
            // Anything that is not a number becomes NaN, so the single finiteness test below
            // refuses strings, nulls and nested lists along with numbers that are not finite.
            const double d = c.is_number() ? c.get<double>() : std::nan("");
            if (!std::isfinite(d) || std::abs(d) > kMaxCoordinate || (positive && d <= 0.0))
                place.fail(path, std::string(what) + " within " + engine::shownNumber(kMaxCoordinate) + ", got " +
                                     shownJson(v));
            // Narrowed only after the range check, so the conversion to float cannot overflow.
            out[i] = static_cast<float>(d);
        }
        return out;
    }
};

// The index stays zero-based, as in the JSON list: the fourth coin is "coins[3]".
std::string indexed(std::string_view list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// Syntax, size and depth errors come out of the guarded parser without a file name, so it is put
// in front here. Field errors are a different type, already carry the name, and are converted by
// the callers instead.
json parseFile(std::string_view text, std::string_view file) {
    try {
        return engine::parseJsonGuarded(text, kMaxDataFileBytes, kMaxDataDepth);
    } catch (const engine::JsonError& e) {
        throw DataError(std::string(file) + ": " + e.what());
    }
}

// An empty id would pass, since all_of holds for an empty range. The callers read ids through
// text(), which refuses empty ones first.
bool validId(const std::string& id) {
    // The parameter is unsigned char because isalnum is undefined for negative values, which a
    // plain char can have for bytes outside ASCII.
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

// ----- levels.json -----

class LevelReader {
public:
    // Made for one level and read once. It keeps a reference to the JSON node, which must outlive
    // it. Until the level's number is confirmed, messages call the entry by its list position,
    // such as "levels[6]".
    LevelReader(const json& node, std::size_t index, std::string_view file)
        : node_(node), place_(std::string(file), indexed("levels", index)), index_(index) {}

    // The order of the steps is part of the checks. The counter is read before the objectives
    // because breakable props meet an objective only in a points level; the entities come before
    // whatever names an id; the checks on the whole level come last.
    LevelDef read() {
        // The number first, so that every later message names the level.
        if (!node_.is_object()) place_.fail("", "must be a level (a JSON object), got " + shownJson(node_));
        // The list position decides the number and the file only confirms it: the entry at index 0
        // must say 1 and the one at index 20 must say 21. A swapped, repeated or skipped level is
        // therefore caught at the first entry out of place.
        const int expected = static_cast<int>(index_) + 1;
        const auto number = node_.find("level");
        if (number == node_.end()) place_.fail("level", "is missing");
        if (!number->is_number_integer() || number->get<long long>() != expected)
            place_.fail("level", "must be " + std::to_string(expected) + " (levels are listed in order, 1 to " +
                                     std::to_string(kLevelCount) + "), got " + shownJson(*number));
        level_.number = expected;
        // From here on a message says "level 7" where it would have said "levels[6]".
        place_.setEntry("level " + std::to_string(level_.number));
        const Fields f(node_, place_, "", "a level", knownFields());

        level_.statement = f.text("statement");
        level_.reward = f.integer("reward", 1, 1'000'000);
        readTime(f);
        readEnvironment(f);
        level_.spawn = Fields(f.required("spawn"), place_, "spawn.", "a pose", {"position", "yaw"}).pose();
        level_.target = f.choice("target", kTargetNames);
        level_.counter = f.choice("counter", kCounterNames, PointsBar::None);
        level_.autoAttack = f.boolean("autoAttack", true);
        level_.cutSceneDelay = f.number("cutSceneDelay", 0.0f, 30.0f, 2.0f);

        // Fills ids_, against which the objective links, the route and the intro lists are
        // checked. Moved below any of them, it would make correct references look unknown.
        readEntities(f);
        const json& objectives = f.array("objectives", false, 20);
        if (objectives.empty()) place_.fail("objectives", "must hold at least one objective");
        for (std::size_t i = 0; i < objectives.size(); ++i)
            level_.objectives.push_back(readObjective(objectives[i], i));
        if (f.has("intro")) readIntro(f.required("intro"));
        level_.arrow = f.boolean("arrow", false);
        // Left out, the route is empty and names nothing; otherwise it has to be the id of an
        // entity of this level.
        level_.route = f.text("route", std::string());
        if (!level_.route.empty() && !ids_.count(level_.route))
            place_.fail("route", "names \"" + level_.route + "\", which is no enemy, trigger or prop of this level");
        level_.tutorial = readTutorial(f);

        checkLevel();
        checkPlacement(level_, place_);
        // Moves the result out, which leaves this reader spent; a second read() would not start
        // from an empty level.
        return std::move(level_);
    }

private:
    // The list is static because an initializer_list does not own its elements: the array behind
    // it lives only as long as the list object it was made for. Returning a local one would leave
    // the caller with a dangling array.
    static std::initializer_list<std::string_view> knownFields() {
        static const std::initializer_list<std::string_view> known = {
            "level",      "statement",     "reward",     "time",    "environment", "spawn", "target", "counter",
            "autoAttack", "cutSceneDelay", "objectives", "enemies", "triggers",    "props", "coins", "intro",
            "arrow",      "route",         "tutorial"};
        return known;
    }

    void readTime(const Fields& f) {
        if (level_.number <= kLastUntimedLevel) {
            // The wide range lets any positive number through to the next test, whose message
            // explains why the level has no time. The field may be left out, which counts as 0.
            level_.time = f.integer("time", 0, INT_MAX, 0);
            if (level_.time != 0)
                place_.fail("time", "must be 0: levels 1 to " + std::to_string(kLastUntimedLevel) +
                                        " are played without a countdown, got " + std::to_string(level_.time));
        } else {
            level_.time = f.integer("time", 30, 3600);
        }
    }

    void readEnvironment(const Fields& f) {
        const bool snow = level_.number >= kFirstSnowLevel;
        level_.environment = f.choice("environment", kEnvironmentNames);
        // Compares two booleans, so it refuses both mismatches: a snow environment before the snow
        // set, and a jungle or city within it. Level 20 with "snow" fails, and so does level 21
        // with "jungle".
        if (snow != (level_.environment == Environment::Snow))
            place_.fail("environment", snow ? "must be \"snow\" in the snow set (levels 21 to 40)"
                                            : "must be \"jungle\" or \"city\" in levels 1 to 20");
    }

    // After the objectives: what the intro may hide depends on what they link.
    void readIntro(const json& node) {
        const Fields f(node, place_, "intro.", "a level intro",
                       {"cam", "camDummie", "dontRotate", "toEnable", "toDisable", "disableThingDelay"});
        IntroDef& intro = level_.intro;
        // Pose holds only a yaw, so a camera's pitch is read beside it. It stops at 89 degrees
        // either way, short of looking straight up or down.
        const auto cameraPose = [&](std::string_view name) {
            const Fields c(f.required(name), place_, f.path(name) + ".", "a camera pose", {"position", "yaw", "pitch"});
            return CameraPoseDef{c.pose(), static_cast<float>(c.number("pitch", -89.0, 89.0, 0.0))};
        };
        if (f.has("cam")) intro.cam = cameraPose("cam");
        // The options build on one another: dontRotate needs camDummie, and camDummie needs cam.
        // Each is tested after the one it depends on has been read, so the message names the first
        // missing link.
        if (f.has("camDummie")) {
            if (!intro.cam)
                place_.fail(f.path("camDummie"), "is the pose of the intro camera, but the intro has no cam");
            intro.camDummie = cameraPose("camDummie");
        }
        intro.dontRotate = f.boolean("dontRotate", false);
        if (intro.dontRotate && !intro.camDummie)
            place_.fail(f.path("dontRotate"), "takes the rotation of camDummie, which the intro does not have");
        intro.disableThingDelay = f.number("disableThingDelay", 0.0f, 30.0f, 0.0f);

        // Shared by both calls of the lambda below, so an id in toEnable is refused in toDisable
        // as well as a second time in its own list. As toEnable is read first, a clash between the
        // two is reported in toDisable.
        std::set<std::string> listed;
        // Reads either list; `hides` is true for toDisable. The two differ in what they refuse:
        // the list that shows things may not name a trigger, and the list that hides things may
        // not name an entity linked by an objective.
        const auto ids = [&](std::string_view name, bool hides) {
            std::vector<std::string> out;
            const json& list = f.array(name, true);
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = f.path(indexed(name, i));
                if (!list[i].is_string())
                    place_.fail(at, "must be the id of an entity of this level, got " + shownJson(list[i]));
                const std::string id = list[i].get<std::string>();
                if (!ids_.count(id))
                    place_.fail(at, "names \"" + id + "\", which is no enemy, trigger or prop of this level");
                if (!listed.insert(id).second)
                    place_.fail(at, "names \"" + id + "\" a second time (an entity is in one intro list, once)");
                // A trigger shown in the intro would be live before the objectives are, and one hidden for good
                // (a finish) would leave the level without its end.
                if (!hides && level_.trigger(id))
                    place_.fail(at, "names \"" + id + "\", a trigger, which the intro must not show");
                // Shown again when play starts, a linked entity would come before its objective.
                if (hides && level_.isLinked(id))
                    place_.fail(at, "names \"" + id + "\", which an objective links (it appears with its objective)");
                out.push_back(id);
            }
            return out;
        };
        intro.toEnable = ids("toEnable", false);
        intro.toDisable = ids("toDisable", true);
    }

    // An absent list gives no pages, and buildTutorials then makes no overlay for the level. A
    // page that is present needs both its title and its text.
    std::vector<TutorialPage> readTutorial(const Fields& f) {
        std::vector<TutorialPage> pages;
        const json& list = f.array("tutorial", true, kMaxTutorialPages);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = indexed("tutorial", i);
            const Fields t(list[i], place_, at + ".", "a tutorial page", {"title", "text"});
            pages.push_back({t.text("title"), t.text("text")});
        }
        return pages;
    }

    // Checks the id and reserves it in one step. Enemies, triggers and props share one set,
    // because links, the route and the intro lists give a bare id without saying which kind of
    // entity it means.
    void claimId(const std::string& id, const std::string& path) {
        if (!validId(id)) place_.fail(path, "must use letters, digits, '_' and '-' only, got \"" + id + "\"");
        if (!ids_.insert(id).second) place_.fail(path, "\"" + id + "\" is used by another entity of this level");
    }

    // Reads enemies, then triggers, then props, so of two entities with the same id the later one
    // in that order is reported. Coins are bare points without ids, so nothing can link to them.
    void readEntities(const Fields& f) {
        const json& enemies = f.array("enemies", true);
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            const std::string at = indexed("enemies", i);
            const Fields e(enemies[i], place_, at + ".", "an enemy",
                           {"id", "kind", "position", "yaw", "tag", "health", "hostile", "wanderRadius",
                            "detectionRadius", "biteCooldown", "attackingDistance", "markable", "isRabbit",
                            "isEatAtEnd", "deathReplacement", "contactPoint", "follow"});
            EnemyDef s;
            s.id = e.text("id");
            claimId(s.id, e.path("id"));
            s.kind = e.text("kind");
            s.pose = e.pose();
            // choice() gives an index into the tag list here, which is turned back into the text
            // that is stored.
            s.tag = std::string(kEnemyTags[e.choice("tag", kEnemyTags, std::size_t{0})]);
            s.health = e.number("health", 1.0f, 100000.0f, 100.0f);
            s.hostile = e.boolean("hostile", false);
            s.wanderRadius = e.number("wanderRadius", 0.0f, 200.0f, 6.0f);
            s.detectionRadius = e.number("detectionRadius", 0.0f, 200.0f, 12.0f);
            s.biteCooldown = e.number("biteCooldown", 0.2f, 30.0f, 1.5f);
            // Tests whether the fields are present, not their values: a peaceful enemy fails even
            // if it spells out the default radius of 12. When both fields are there, the message
            // names biteCooldown.
            if ((e.has("detectionRadius") || e.has("biteCooldown")) && !s.hostile)
                place_.fail(e.path(e.has("biteCooldown") ? "biteCooldown" : "detectionRadius"),
                            "belongs to hostile enemies only (this one never attacks)");
            s.attackingDistance = e.number("attackingDistance", 0.5f, 100.0f, 12.0f);
            s.markable = e.boolean("markable", true);
            s.isRabbit = e.boolean("isRabbit", false);
            s.isEatAtEnd = e.boolean("isEatAtEnd", false);
            s.deathReplacement = e.text("deathReplacement", std::string());
            if (e.has("contactPoint")) s.contactPoint = e.vec3("contactPoint");
            s.follow = e.boolean("follow", false);
            level_.enemies.push_back(std::move(s));
        }
        const json& triggers = f.array("triggers", true);
        for (std::size_t i = 0; i < triggers.size(); ++i) {
            const std::string at = indexed("triggers", i);
            const Fields t(triggers[i], place_, at + ".", "a trigger",
                           {"id", "kind", "position", "yaw", "size", "tagGame", "parked"});
            TriggerDef s;
            s.id = t.text("id");
            claimId(s.id, t.path("id"));
            s.kind = t.choice("kind", kTriggerNames);
            s.pose = t.pose();
            s.size = t.vec3("size", engine::Vec3{4.0f, 3.0f, 4.0f}, true);
            if (t.has("tagGame") && s.kind != TriggerKind::Progress)
                place_.fail(t.path("tagGame"), "belongs to progress triggers only");
            // The fallback applies to every kind of trigger, so those that may not set tagGame
            // still carry the player's tag.
            s.tagGame = t.text("tagGame", std::string(kPlayerTag));
            // Compares two booleans, so one test covers both errors: a parking trigger without
            // `parked`, and any other trigger with it. The kind then picks the message.
            if (t.has("parked") != (s.kind == TriggerKind::Parking))
                place_.fail(t.path("parked"), s.kind == TriggerKind::Parking
                                                  ? "is missing (a parking spot names the \"park\" enemy brought there)"
                                                  : "belongs to parking triggers only");
            if (s.kind == TriggerKind::Parking) s.parked = t.text("parked");
            level_.triggers.push_back(std::move(s));
        }
        const json& props = f.array("props", true);
        for (std::size_t i = 0; i < props.size(); ++i) level_.props.push_back(readProp(props[i], place_, i, &ids_));
        const json& coins = f.array("coins", true);
        for (std::size_t i = 0; i < coins.size(); ++i)
            level_.coins.push_back(Fields::readVec3(coins[i], place_, indexed("coins", i), false));
    }

public:
    // Static and public because parseFreeWorld reads its props with it too, where there is no
    // level. `ids` collects the ids that must differ, and a null pointer skips that test. An id is
    // inserted as soon as it is read, so the second of two equal ones is reported.
    static PropDef readProp(const json& node, const Place& place, std::size_t i, std::set<std::string>* ids) {
        const std::string at = indexed("props", i);
        const Fields p(node, place, at + ".", "a prop", {"id", "kind", "position", "yaw", "hitCount", "materials"});
        PropDef s;
        s.id = p.text("id");
        if (!validId(s.id))
            place.fail(p.path("id"), "must use letters, digits, '_' and '-' only, got \"" + s.id + "\"");
        if (ids && !ids->insert(s.id).second)
            place.fail(p.path("id"), "\"" + s.id + "\" is used by another entity of this level");
        s.kind = p.choice("kind", kPropNames);
        s.pose = p.pose();
        // Refused by presence, so that a count or a material list on something that is not a tower
        // is reported and not silently ignored.
        for (const char* field : {"hitCount", "materials"})
            if (p.has(field) && s.kind != PropKind::Tower) place.fail(p.path(field), "belongs to towers only");
        // The default of 2 is also what other props end up holding. A tower that leaves the field
        // out needs exactly two materials, and one with hitCount 3 needs three.
        s.hitCount = static_cast<int>(p.integer("hitCount", 0, kMaxTowerHits, 2));
        // Optional for everything but towers. A tower with hitCount 0 still has to write the list,
        // as an empty one.
        const json& materials = p.array("materials", s.kind != PropKind::Tower, kMaxTowerHits);
        for (std::size_t k = 0; k < materials.size(); ++k) {
            if (!materials[k].is_string() || materials[k].get<std::string>().empty())
                place.fail(p.path(indexed("materials", k)), "must be the name of a material, got " + shownJson(materials[k]));
            s.materials.push_back(materials[k].get<std::string>());
        }
        // The tower takes materials[hitCount] after each counted hit, down to materials[0].
        if (s.kind == PropKind::Tower && s.materials.size() != static_cast<std::size_t>(s.hitCount))
            place.fail(p.path("materials"), "holds " + std::to_string(s.materials.size()) +
                                                (s.materials.size() == 1 ? " material" : " materials") + " but hitCount is " +
                                                std::to_string(s.hitCount) +
                                                " (a tower shows one material per remaining hit)");
        return s;
    }

private:
    // Reads the links before the count, since both checks at the end need them. An empty list of
    // objects gets through the loop but not through those checks: a Kill count is at least 1 and
    // cannot match zero links, and the other types find nothing that could meet them.
    ObjectiveDef readObjective(const json& node, std::size_t i) {
        const std::string at = indexed("objectives", i);
        const Fields o(node, place_, at + ".", "an objective", {"type", "count", "objects"});
        ObjectiveDef s;
        s.type = o.choice("type", kObjectiveNames);
        const json& links = o.array("objects", false, 60);
        for (std::size_t k = 0; k < links.size(); ++k) {
            const std::string linkAt = o.path(indexed("objects", k));
            const Fields l(links[k], place_, linkAt + ".", "an objective link", {"ref", "disableOnNext"});
            LinkDef link{l.text("ref"), l.boolean("disableOnNext", false)};
            // Only proves that the id exists; whether an entity of that kind suits the objective
            // is decided by the two checks below.
            if (!ids_.count(link.ref))
                place_.fail(l.path("ref"),
                            "names \"" + link.ref + "\", which is no enemy, trigger or prop of this level");
            s.objects.push_back(std::move(link));
        }
        if (s.type == level::ObjectiveTypes::Kill) {
            s.count = o.integer("count", 1, INT_MAX);
            checkKill(s, o);
        } else {
            if (o.has("count"))
                place_.fail(o.path("count"), "belongs to Kill objectives only (a " +
                                                 std::string(objectiveTypeName(s.type)) + " objective is met once)");
            checkProgressSource(s, o);
        }
        return s;
    }

    // Makes sure a Kill objective can be finished: as many targets as it counts, each of a kind
    // whose death counts. A count of 3 with two links fails before any target is looked at.
    void checkKill(const ObjectiveDef& s, const Fields& o) {
        if (static_cast<std::size_t>(s.count) != s.objects.size())
            place_.fail(o.path("count"), "is " + std::to_string(s.count) + " but " + std::to_string(s.objects.size()) +
                                             " targets are linked (a Kill objective links exactly its targets)");
        for (std::size_t k = 0; k < s.objects.size(); ++k) {
            const std::string path = o.path(indexed("objects", k)) + ".ref";
            const std::string& ref = s.objects[k].ref;
            const PropDef* prop = level_.prop(ref);
            // The remaining tests are about enemy fields, which a tower does not have.
            if (prop && prop->kind == PropKind::Tower) continue;
            const EnemyDef* enemy = level_.enemy(ref);
            // fail() throws, so the enemy is not null in the tests after this one.
            if (!enemy) place_.fail(path, "names \"" + ref + "\", which is neither an enemy nor a tower");
            if (enemy->isRabbit) place_.fail(path, "names \"" + ref + "\", whose death never counts (isRabbit)");
            if (!enemy->deathReplacement.empty())
                place_.fail(path, "names \"" + ref + "\", whose body is replaced at death, which never counts "
                                  "(deathReplacement)");
            if (!enemy->markable)
                place_.fail(path, "names \"" + ref + "\", which cannot be marked (markable is false), so the "
                                  "pounce never reaches it");
            if (enemy->tag == "Pet") place_.fail(path, "names \"" + ref + "\", a pet the animal never harms");
            // The set lasts for the whole level, because an enemy killed for one objective is no
            // longer there for a later one. It also catches the same enemy listed twice within one
            // objective.
            if (!killTargets_.insert(ref).second)
                place_.fail(path, "names \"" + ref + "\", already a target of an earlier Kill objective");
        }
    }

    // A Secure or Rescue objective is met by a progress report; one with nothing to report it never ends.
    void checkProgressSource(const ObjectiveDef& s, const Fields& o) {
        // One suitable link is enough, and the search returns at the first. The others may be
        // there only to appear with the objective, so they are not refused. Fail and fall triggers
        // do not count as a way to meet it.
        for (const auto& link : s.objects) {
            // A finish trigger ends the level itself, so an objective that leads there is met by arriving.
            if (const TriggerDef* t = level_.trigger(link.ref))
                if (t->kind == TriggerKind::Progress || t->kind == TriggerKind::Wait ||
                    t->kind == TriggerKind::Finish || t->kind == TriggerKind::Parking)
                    return;
            // The body of an enemy killed just before stays to be eaten, and the eating bar reports.
            if (const EnemyDef* e = level_.enemy(link.ref))
                if (e->isEatAtEnd) return;
            // Eating spots report in any level, but breakable props only where the level's counter
            // is PointsCounter. That is why read() takes the counter before the objectives.
            if (const PropDef* p = level_.prop(link.ref)) {
                if (p->kind == PropKind::EatSpot) return;
                if (p->kind == PropKind::Breakable && level_.counter == level::PointsBar::PointsCounter) return;
            }
        }
        place_.fail(o.path("objects"), "link nothing that can meet this " + std::string(objectiveTypeName(s.type)) +
                                           " objective (a progress, wait, finish or parking trigger, an eating "
                                           "spot, a body left to eat, or breakable props in a points level)");
    }

    // Holds the rules that span several parts of a level, so it runs after all of them have been
    // read. Each rule ties a setting to the thing that makes it work.
    void checkLevel() {
        // An unlinked progress or wait trigger would be live from the start and report progress for whichever
        // objective happens to be current.
        for (std::size_t i = 0; i < level_.triggers.size(); ++i) {
            const TriggerDef& t = level_.triggers[i];
            // These three kinds are meant to work from the start and may stand without a link.
            // Progress, wait and parking triggers have to appear with an objective.
            const bool live = t.kind == TriggerKind::Finish || t.kind == TriggerKind::Fail || t.kind == TriggerKind::Fall;
            if (!live && !level_.isLinked(t.id))
                place_.fail(indexed("triggers", i) + ".id", "\"" + t.id + "\" is a " +
                                                                std::string(triggerKindName(t.kind)) +
                                                                " trigger that no objective links");
        }
        const auto hasTrigger = [&](TriggerKind k) {
            return std::any_of(level_.triggers.begin(), level_.triggers.end(),
                               [&](const TriggerDef& t) { return t.kind == k; });
        };
        // The finish always completes with the SimpleKill tableau, so the two go together.
        if ((level_.target == level::TargetAnimal::SimpleKill) != hasTrigger(TriggerKind::Finish))
            place_.fail("target", level_.target == level::TargetAnimal::SimpleKill
                                      ? "is \"SimpleKill\", so the level needs a finish trigger to end at"
                                      : "must be \"SimpleKill\" in a level that ends at a finish trigger");
        if (level_.counter == level::PointsBar::DefenceTowerCounter) {
            const bool towerTargets =
                std::any_of(level_.objectives.begin(), level_.objectives.end(), [&](const ObjectiveDef& o) {
                    // Both conditions must hold in the same objective: a tower linked by a Secure
                    // or Rescue objective does not give the tower counter anything to count.
                    return o.type == level::ObjectiveTypes::Kill &&
                           std::any_of(o.objects.begin(), o.objects.end(), [&](const LinkDef& l) {
                               const PropDef* p = level_.prop(l.ref);
                               return p && p->kind == PropKind::Tower;
                           });
                });
            if (!towerTargets)
                place_.fail("counter", "is \"DefenceTowerCounter\" but no Kill objective targets a tower");
        }
        // A level with one objective fails here and one with two passes.
        if (level_.counter == level::PointsBar::TratioryCounter && level_.objectives.size() < 2)
            place_.fail(
                "counter",
                "is \"TratioryCounter\", which counts territories down: the level needs two objectives or more");
    }

    // A reference, not a copy: parseLevels keeps the parsed document alive while its readers run.
    const json& node_;
    Place place_;
    std::size_t index_;
    LevelDef level_;
    // Ids of the enemies, triggers and props read so far; complete once readEntities returns.
    std::set<std::string> ids_;
    // Enemies already claimed by a Kill objective, kept across all objectives of the level.
    std::set<std::string> killTargets_;
};

} // namespace

namespace {
// Returns a pointer into the list, or null when no entry has the id. The pointer is good only
// until the list changes, so callers should not keep it. A plain scan is enough for lists capped
// at a few hundred entries.
template <class T>
const T* withId(const std::vector<T>& list, std::string_view id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& entry) { return entry.id == id; });
    return it == list.end() ? nullptr : &*it;
}
} // namespace

const EnemyDef* LevelDef::enemy(std::string_view id) const { return withId(enemies, id); }
const TriggerDef* LevelDef::trigger(std::string_view id) const { return withId(triggers, id); }
const PropDef* LevelDef::prop(std::string_view id) const { return withId(props, id); }

// Sees only the objectives stored so far. While a level is being read, the answer is final only
// after the last objective has been added, which is why the intro and checkLevel come later.
bool LevelDef::isLinked(std::string_view id) const {
    for (const auto& o : objectives)
        for (const auto& l : o.objects)
            if (l.ref == id) return true;
    return false;
}

// The readers' field errors already name the file; they leave as DataErrors.
std::vector<LevelDef> parseLevels(std::string_view text, std::string_view file) try {
    const json root = parseFile(text, file);
    const Place top{std::string(file)};
    const Fields f(root, top, "", "a level file", {"levels"});
    // The cap is one above the real number, so a file with a single level too many reaches the
    // exact test below and its clearer message.
    const json& levels = f.array("levels", false, kLevelCount + 1);
    if (levels.size() != kLevelCount)
        top.fail("levels",
                 "must list all " + std::to_string(kLevelCount) + " levels, got " + std::to_string(levels.size()));
    std::vector<LevelDef> out;
    out.reserve(kLevelCount);
    // Each level gets a fresh reader, so ids have to differ only within a level and two levels may
    // use the same one.
    for (std::size_t i = 0; i < levels.size(); ++i) out.push_back(LevelReader(levels[i], i, file).read());
    return out;
} catch (const engine::JsonFieldError& e) {
    throw DataError(e.what());
}

// Reads in an order that later parts rely on: the number of roaming animals sets the range for the
// try-animal volumes. The function-level try covers the whole body, so a field error anywhere in
// it leaves as a DataError. The place changes as the lists are read, so its entry is cleared
// before going back to fields of the file itself.
FreeWorldDef parseFreeWorld(std::string_view text, std::string_view file) try {
    const json root = parseFile(text, file);
    Place place{std::string(file)};
    const Fields f(root, place, "", "a free-mode world",
                   {"runSeconds", "spawnPoints", "animals", "coins", "props", "tryAnimals"});
    FreeWorldDef w;
    w.runSeconds = f.integer("runSeconds", 30, 3600);

    const json& spawns = f.array("spawnPoints", false);
    if (spawns.empty()) place.fail("spawnPoints", "must hold at least one spawn point");
    for (std::size_t i = 0; i < spawns.size(); ++i) {
        place.setEntry(indexed("spawnPoints", i));
        w.spawnPoints.push_back(Fields(spawns[i], place, "", "a spawn point", {"position", "yaw"}).pose());
    }

    // The level manager switches off the roaming animal of the player's own number, so every number of the
    // roster must have exactly one, at its own index.
    place.setEntry("");
    const json& animals = f.array("animals", false, 64);
    if (animals.size() < static_cast<std::size_t>(kMinRosterSize))
        place.fail("animals", "must hold one roaming animal for each of the " + std::to_string(kMinRosterSize) +
                                  " animal numbers 0 to " + std::to_string(kMinRosterSize - 1) + ", got " +
                                  std::to_string(animals.size()));
    for (std::size_t i = 0; i < animals.size(); ++i) {
        place.setEntry(indexed("animals", i));
        const Fields a(animals[i], place, "", "a roaming animal",
                       {"animal", "kind", "position", "yaw", "health", "hostile", "wanderRadius", "biteCooldown"});
        RoamingAnimalDef s;
        s.animal = a.integer("animal", 0, INT_MAX);
        // The number repeats the list position, which makes a missing or misplaced animal visible:
        // the third entry must say 2. Together with the minimum length this gives each required
        // number exactly one animal.
        if (s.animal != static_cast<int>(i))
            place.fail("animal", "must be " + std::to_string(i) +
                                     " (roaming animals are listed by animal number), got " + std::to_string(s.animal));
        s.kind = a.text("kind");
        s.pose = a.pose();
        s.health = a.number("health", 1.0f, 100000.0f, 100.0f);
        // Roaming animals are hostile unless the file says otherwise, the opposite of a level's
        // enemies. Their biteCooldown is accepted whether or not they are hostile.
        s.hostile = a.boolean("hostile", true);
        s.wanderRadius = a.number("wanderRadius", 0.0f, 500.0f, 12.0f);
        s.biteCooldown = a.number("biteCooldown", 0.2f, 30.0f, 1.5f);
        w.animals.push_back(std::move(s));
    }

    // Without this, an error in the coins or props would be reported under the last roaming
    // animal.
    place.setEntry("");
    const json& coins = f.array("coins", true, 1000);
    for (std::size_t i = 0; i < coins.size(); ++i)
        w.coins.push_back(Fields::readVec3(coins[i], place, indexed("coins", i), false));

    // Starts empty, so the ids need to differ only among the props of the free world.
    std::set<std::string> ids;
    const json& props = f.array("props", true);
    for (std::size_t i = 0; i < props.size(); ++i) {
        PropDef p = LevelReader::readProp(props[i], place, i, &ids);
        // Eating reports progress to the objectives, which a free run does not have.
        if (p.kind != PropKind::Breakable && p.kind != PropKind::Water && p.kind != PropKind::LieDown)
            place.fail(indexed("props", i) + ".kind",
                       "must be \"breakable\", \"water\" or \"lieDown\" in the free-mode world");
        w.props.push_back(std::move(p));
    }

    const json& tries = f.array("tryAnimals", true);
    for (std::size_t i = 0; i < tries.size(); ++i) {
        place.setEntry(indexed("tryAnimals", i));
        const Fields t(tries[i], place, "", "a try-animal volume", {"animal", "position", "yaw", "size"});
        TryAnimalDef s;
        // Number 0 cannot be offered for a try, and the highest is the last roaming animal read
        // above: with 12 animals the range is 1 to 11.
        s.animal = t.integer("animal", 1, static_cast<int>(w.animals.size()) - 1);
        s.pose = t.pose();
        s.size = t.vec3("size", engine::Vec3{4.0f, 3.0f, 4.0f}, true);
        w.tryAnimals.push_back(s);
    }
    return w;
} catch (const engine::JsonFieldError& e) {
    throw DataError(e.what());
}

// A non-empty POUNCE_CONTENT_DIR wins and is returned as given. Otherwise the folder is found
// relative to the executable, so it does not depend on where the program is started from. Nothing
// here tests that the folder exists; a wrong one shows up when the first file is read.
std::filesystem::path dataDirectory() {
    if (const char* dir = std::getenv("POUNCE_CONTENT_DIR"); dir && *dir) return dir;
    std::error_code ec;
    // On Linux this link points at the running program. The error-code form is used so that a
    // system without it falls through to the next line and does not throw.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without /proc the executable's folder is unknown; the working directory is the best remaining guess.
    const auto bin = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    // Folds ".." by text alone, without touching the disk, so links in the path stay as they are;
    // labelOf resolves them when it needs the real folder.
    return (bin / POUNCE_DATA_FROM_BIN).lexically_normal();
}

namespace {
// The size is tested before anything is loaded, so an oversized file is turned away without being
// held in memory. The label, not the path, appears in the messages.
std::string readFile(const std::filesystem::path& path, const std::string& label) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw DataError(label + ": cannot be read: " + ec.message());
    if (size > kMaxDataFileBytes)
        throw DataError(label + ": is " + std::to_string(size) + " bytes, more than the " +
                        std::to_string(kMaxDataFileBytes) + " a data file may hold");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file is not stopped here: copying nothing
    // sets the failure state on the output stream and not on the input, so the parser receives an
    // empty text and reports it.
    if (!in && !in.eof()) throw DataError(label + ": cannot be read");
    return text.str();
}

// Files of a source tree (a build tree links to it) are named as the designer knows them; others by their
// full path.
std::string labelOf(const std::filesystem::path& dir, const char* name) {
    std::error_code ec;
    // Resolves links first, so a build tree that only links to the data folder is recognised as
    // the source folder it points to.
    const auto real = std::filesystem::canonical(dir, ec);
    // The folder names alone could match elsewhere, so the presence of level_data.cpp next to the
    // data folder is asked for as well.
    if (!ec && real.filename() == "data" && real.parent_path().filename() == "content" &&
        std::filesystem::exists(real.parent_path() / "level_data.cpp", ec))
        return std::string("content/data/") + name;
    return (dir / name).string();
}
} // namespace

// Loads the files one after another and stops at the first that fails. Each label is used twice,
// for errors in reading the file and for errors in its content, so both name it alike. An empty
// settingsFile means that the built-in settings are used alone.
GameData loadGameData(const std::filesystem::path& dir, const std::filesystem::path& settingsFile) {
    GameData data;
    const std::string levels = labelOf(dir, "levels.json");
    data.levels = parseLevels(readFile(dir / "levels.json", levels), levels);
    const std::string world = labelOf(dir, "free_world.json");
    data.freeWorld = parseFreeWorld(readFile(dir / "free_world.json", world), world);
    const std::string roster = labelOf(dir, "animals.json");
    data.roster = parseRoster(readFile(dir / "animals.json", roster), roster);
    const std::string store = labelOf(dir, "store.json");
    data.store = parseStore(readFile(dir / "store.json", store), store);
    const std::string settings = labelOf(dir, "settings.json");
    const std::string builtIn = readFile(dir / "settings.json", settings);
    if (settingsFile.empty()) {
        data.settings = parseSettings(builtIn, settings);
    } else {
        const std::string mine = settingsFile.string();
        // The built-in text is still needed here, since both texts go to the parser. Each comes
        // with its own name, so a message can tell the player's file from the built-in one.
        data.settings = parseSettingsWithOverride(builtIn, settings, readFile(settingsFile, mine), mine);
    }
    return data;
}

// These views point into tables that last as long as the program, so callers may keep them.
std::string_view environmentName(Environment e) { return kEnvironmentNames.name(e); }
std::string_view targetAnimalName(level::TargetAnimal t) { return kTargetNames.name(t); }
std::string_view pointsBarName(level::PointsBar p) { return kCounterNames.name(p); }
std::string_view objectiveTypeName(level::ObjectiveTypes t) { return kObjectiveNames.name(t); }
std::string_view triggerKindName(TriggerKind k) { return kTriggerNames.name(k); }
std::string_view propKindName(PropKind k) { return kPropNames.name(k); }

} // namespace content
