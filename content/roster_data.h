#pragma once
// The roster of playable big cats (content/data/animals.json), in carousel order: animal 0 is the one every
// player starts with. Checked in full like the level data; a mistake is refused with a DataError naming the
// file, the animal and the field, e.g. "content/data/animals.json: animal 4: stats[2] must be an integer
// from 0 to 100, got 140".
//
// animals.json: {"animals": [at least kMinRosterSize animals]}, each animal
//   name (shown on the screen), description (shown on the screen), price (coins, 0 or more), videos (the
//   rewarded videos that unlock it; 0: it cannot be unlocked by videos and offers a one-game try instead),
//   stats [kRosterStatCount integers 0-100: speed, strength, stamina, attack], abilities (names of
//   PlayerAbility, each at most once: "FireRing", "SnowRing", "FireBall", "StoneTrando", "Venom").
#include "menus/player_selection_manager.h"

#include <string>
#include <string_view>
#include <vector>

namespace content {

inline constexpr int kRosterStatCount = 4;
inline constexpr int kMaxRosterSize = 64;

struct AnimalDef {
    std::string name;
    std::string description;
    int price = 0;
    int videos = 0;
    std::vector<int> stats;
    std::vector<menus::PlayerAbility> abilities;
};

// Parses and checks animals.json text; `file` names it in errors. Throws DataError.
std::vector<AnimalDef> parseRoster(std::string_view text, std::string_view file);

// The selection screen's entries for the roster (display models are the scene's to attach).
std::vector<menus::PlayerProperties> playerProperties(const std::vector<AnimalDef>& roster);

std::string_view playerAbilityName(menus::PlayerAbility a);

} // namespace content
