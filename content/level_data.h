#pragma once
// The level designer's data: the forty levels (content/data/levels.json) and the free-mode world
// (content/data/free_world.json), read into plain records and checked in full before anything is built.
// A file with a mistake is refused with a DataError whose text names the file, the level (or entry) and the
// field, e.g. "content/data/levels.json: level 7: objectives[1].count must be a positive integer, got -2",
// so the game never starts half-built.
//
// Entities of a level (enemies, triggers, props) carry ids, unique within the level; objectives link them by
// id. An entity linked by any objective starts switched off and appears when its objective becomes current.
//
// levels.json: {"levels": [40 levels in order]}, each level
//   level (1-40), statement, reward, time (0 in levels 1-5, else 30-3600 s), environment ("jungle"/"city",
//   "snow" from level 21), spawn {position [x,y,z], yaw}, target (a TargetAnimal name), counter (a PointsBar
//   name, default "None"), autoAttack (default true), cutSceneDelay (default 2 s),
//   objectives [{type "Secure"/"Kill"/"Rescue", count (Kill only: its number of targets), objects [{ref,
//   disableOnNext}]}], enemies [{id, kind, position, yaw, tag, health, hostile, wanderRadius,
//   detectionRadius, biteCooldown, attackingDistance, markable, isRabbit, isEatAtEnd, deathReplacement (the
//   kind left in its place), contactPoint [x,y,z], follow}], triggers [{id, kind "progress"/"wait"/"finish"/
//   "fail"/"fall"/"parking", position, yaw, size, tagGame (progress), parked (parking: the id of its "park"
//   enemy)}], props [{id, kind "breakable"/"tower"/"eatSpot"/"water"/"lieDown", position, yaw, hitCount and
//   materials (towers: one material per remaining hit)}], coins [[x,y,z]], arrow (an arrow over the animal
//   points at the level's "Enemy"), route (the id the minimap route leads to), tutorial [{title, text}],
//   intro {cam {position, yaw, pitch}, camDummie {position, yaw, pitch}, dontRotate, toEnable [ids],
//   toDisable [ids], disableThingDelay} (optional: the intro camera, the pose it takes, entities shown only
//   while the statement is up, and unlinked entities hidden then, disableThingDelay s after the start).
// free_world.json: runSeconds, spawnPoints [{position, yaw}], animals [{animal (= its index), kind, position,
//   yaw, health, hostile, wanderRadius, biteCooldown}], coins, props (breakable, water, lieDown), tryAnimals
//   [{animal, position, yaw, size}].
// Unknown fields are refused, so a misspelt one never falls back to its default unnoticed. Beyond each field,
// what the attack, the enemies and the triggers need of the placing is checked too (level_placement.cpp).
#include "content/roster_data.h"
#include "content/store_data.h"
#include "engine/math.h"
#include "level/objective_types.h"
#include "profile/game_rules.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace content {

class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kLevelCount = profile::rules::kLevelCount;
inline constexpr int kFirstSnowLevel = profile::rules::kFirstSnowLevel;
inline constexpr int kLastUntimedLevel = profile::rules::kLastUntimedLevel;
inline constexpr int kMinRosterSize = 9;    // the selection screen offers animals 0-8
inline constexpr std::size_t kMaxDataFileBytes = 4u << 20;
inline constexpr int kMaxDataDepth = 16;

// Tags the level content carries for the attack, the triggers and the pick-ups.
inline constexpr std::string_view kBreakableTag = "Props";
inline constexpr std::string_view kTowerTag = "Tower";
inline constexpr std::string_view kCoinTag = "coin";
inline constexpr std::string_view kFinishTag = "Finish";
inline constexpr std::string_view kFailTag = "Failed";
inline constexpr std::string_view kParkTag = "park";
inline constexpr std::string_view kRunnerTag = "Enemy"; // what the arrow points at
inline constexpr std::string_view kPlayerTag = "Player";
inline constexpr std::string_view kTryAnimalTag = "TryAnimal";
// Points a breakable prop is worth, and the running total above which points report progress outside free
// mode (a level that is not about points must never get there).
inline constexpr int kPropPoints = 40;
inline constexpr int kPointsForProgress = 1000;
inline constexpr std::size_t kMaxTutorialPages = 8;
// Layer of eating spots (the bodies that stay as action zones).
inline constexpr int kEatSpotLayer = 20;

struct Pose {
    engine::Vec3 position{0.0f};
    float yaw = 0.0f; // degrees about the vertical axis
};

enum class Environment { Jungle, City, Snow };

struct EnemyDef {
    std::string id;
    std::string kind; // what the figure is ("Goat", "Hunter", ...), also its object's name
    Pose pose;
    // "EatAble" (carried prey), "Enemy" (what the arrow points at), "Pet" (never harmed), "park" (led to a
    // parking spot) or "Untagged"
    std::string tag = "Untagged";
    float health = 100.0f;
    bool hostile = false; // attacks the player's animal
    float wanderRadius = 6.0f;
    float detectionRadius = 12.0f;   // a hostile one notices the animal this close
    float biteCooldown = 1.5f;       // seconds between its bites (each bite is the game's 20-point hit)
    float attackingDistance = 12.0f; // where the pounce fires
    bool markable = true;            // its marker can be shown (AIShowForAttack.ShowForElecticAttack)
    bool isRabbit = false;           // its death counts for nothing
    bool isEatAtEnd = false;         // its body stays as an eating spot
    std::string deathReplacement;    // what is left in its place at death (its kind); empty: the body
    std::optional<engine::Vec3> contactPoint; // where its bites land, local; the default sits at its mouth
    bool follow = false;             // follows the player's animal once it appears
};

enum class TriggerKind { Progress, Wait, Finish, Fail, Fall, Parking };

struct TriggerDef {
    std::string id;
    TriggerKind kind = TriggerKind::Progress;
    Pose pose;
    engine::Vec3 size{4.0f, 3.0f, 4.0f};
    std::string tagGame = "Player"; // progress volumes: the tag that reports
    std::string parked;             // parking spots: the id of the "park" enemy to bring there
};

enum class PropKind { Breakable, Tower, EatSpot, Water, LieDown };

struct PropDef {
    std::string id;
    PropKind kind = PropKind::Breakable;
    Pose pose;
    int hitCount = 2;                   // towers: hits counted before the one that destroys it
    std::vector<std::string> materials; // towers: the look at each remaining hit count, materials[hitCount-1] first
};

struct TutorialPage {
    std::string title;
    std::string text;
};

struct LinkDef {
    std::string ref;
    bool disableOnNext = false;
};

struct ObjectiveDef {
    level::ObjectiveTypes type = level::ObjectiveTypes::Secure;
    int count = 0; // Kill: targets to kill (the number of linked objects); 0 otherwise
    std::vector<LinkDef> objects;
};

// The intro camera's pose, and the pose it may take (CamDummie); pitch in degrees, positive looks down.
struct CameraPoseDef {
    Pose pose;
    float pitch = 0.0f;
};

// What the level shows while its statement is up (LevelIntro's Cam, CamDummie, ToEnable, ToDisable).
struct IntroDef {
    std::optional<CameraPoseDef> cam;
    std::optional<CameraPoseDef> camDummie;
    bool dontRotate = false;            // the camera takes camDummie's rotation
    std::vector<std::string> toEnable;  // ids shown at the start, hidden when play starts
    std::vector<std::string> toDisable; // ids of unlinked entities hidden during the intro
    float disableThingDelay = 0.0f;
};

struct LevelDef {
    int number = 0; // 1-40
    std::string statement;
    int reward = 0;
    int time = 0; // countdown seconds; 0 in the untimed levels
    Environment environment = Environment::Jungle;
    Pose spawn;
    level::TargetAnimal target = level::TargetAnimal::Goat;
    level::PointsBar counter = level::PointsBar::None;
    bool autoAttack = true;
    float cutSceneDelay = 2.0f;
    std::vector<ObjectiveDef> objectives;
    std::vector<EnemyDef> enemies;
    std::vector<TriggerDef> triggers;
    std::vector<PropDef> props;
    std::vector<engine::Vec3> coins;
    bool arrow = false;   // an arrow over the animal points at the level's "Enemy"
    std::string route;    // id the minimap route leads to; empty: no route
    std::vector<TutorialPage> tutorial; // the overlay shown until the tutorial is done
    IntroDef intro;

    // The entity of that id, or nothing.
    const EnemyDef* enemy(std::string_view id) const;
    const TriggerDef* trigger(std::string_view id) const;
    const PropDef* prop(std::string_view id) const;
    // Linked by some objective (so it starts switched off).
    bool isLinked(std::string_view id) const;
};

struct RoamingAnimalDef {
    int animal = 0; // animal number of the roster; the list index
    std::string kind;
    Pose pose;
    float health = 100.0f;
    bool hostile = true;
    float wanderRadius = 12.0f;
    float biteCooldown = 1.5f;
};

struct TryAnimalDef {
    int animal = 1; // the locked animal offered for a video
    Pose pose;
    engine::Vec3 size{4.0f, 3.0f, 4.0f};
};

struct FreeWorldDef {
    int runSeconds = 300; // length of a free-mode run
    std::vector<Pose> spawnPoints;
    std::vector<RoamingAnimalDef> animals; // index = animal number
    std::vector<engine::Vec3> coins;
    std::vector<PropDef> props; // breakable props, water and lie-down spots
    std::vector<TryAnimalDef> tryAnimals;
};

struct GameData {
    std::vector<LevelDef> levels; // index = level number - 1
    FreeWorldDef freeWorld;
    std::vector<AnimalDef> roster; // animals.json; index = animal number
    std::vector<StoreOfferDef> store; // store.json; index = offer number
    BuildSettings settings;           // settings.json
};

// Parses and checks levels.json text; `file` names it in errors. Throws DataError.
std::vector<LevelDef> parseLevels(std::string_view text, std::string_view file);
// Parses and checks free_world.json text; `file` names it in errors. Throws DataError.
FreeWorldDef parseFreeWorld(std::string_view text, std::string_view file);

// The folder of the data files: $POUNCE_CONTENT_DIR when set, else the data installed with the executable,
// found from the running executable's own place (<prefix>/bin/x -> <prefix>/share/pounce/data; a build tree
// keeps the same layout, with a link to the source tree's content/data).
std::filesystem::path dataDirectory();
// Reads and checks the files of `dir` (levels, free-mode world, roster, coin store, build settings). Throws DataError, also for a file that is missing or unreadable.
// `settingsFile`, when given, is put over settings.json (see parseSettings); errors in it name it.
GameData loadGameData(const std::filesystem::path& dir, const std::filesystem::path& settingsFile = {});

// Names used by the data files and the scene.
std::string_view environmentName(Environment e);
std::string_view targetAnimalName(level::TargetAnimal t);
std::string_view pointsBarName(level::PointsBar p);
std::string_view objectiveTypeName(level::ObjectiveTypes t);
std::string_view triggerKindName(TriggerKind k);
std::string_view propKindName(PropKind k);

} // namespace content
