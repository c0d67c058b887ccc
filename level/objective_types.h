#pragma once
// The records and enumerations a level's content is made of: its ordered objectives, the prey it names
// for the completion tableau and the HUD counter its objectives drive. All 32-bit, as level data stores them.
#include "engine/game_object.h"
#include "engine/object.h"

#include <cstdint>
#include <vector>

namespace level {

enum class ObjectiveTypes : std::int32_t { Secure = 0, Kill = 1, Rescue = 2 };

enum class PointsBar : std::int32_t {
    None = 0,
    DefenceTowerCounter = 1,
    TratioryCounter = 2,
    PointsCounter = 3,
    ItembreakCounter = 4,
};

// The level's prey; SimpleKill marks a level that ends at a finish point.
enum class TargetAnimal : std::int32_t {
    Goat = 0,
    Rabbit = 1,
    Sheep = 2,
    SnowLeopard = 3,
    CivilianMan = 4,
    Professor = 5,
    Gazelle = 6,
    Crocodile = 7,
    Wolf = 8,
    Lion = 9,
    Befallow = 10,
    DinoSar = 11,
    Gorilla = 12,
    Bear = 13,
    Elephant = 14,
    SimpleKill = 15,
};

// A scene object that belongs to one objective: switched on when the objective becomes current.
struct AssociatedObject {
    bool DisableOnNext = false;      // switched off again when the next objective starts
    engine::Ref<engine::GameObject> AObject; // may be empty
};

struct Objective {
    ObjectiveTypes type = ObjectiveTypes::Secure;
    // For a Kill objective its length is the number of enemies to kill.
    std::vector<AssociatedObject> AsociatedObjects;
};

} // namespace level
