#pragma once
// The "GamePlay" scene (build index 2) built from the level data: the four level controllers, the HUD canvas
// with every screen, the player's animal with its follow camera, forty inactive level roots and the
// free-mode world. The level manager switches on the root of the stored level when the scene wakes.
#include "content/level_data.h"

#include <string_view>

namespace engine {
class Scene;
}

namespace content {

inline constexpr std::string_view kMenuSceneName = "MenuScene";
inline constexpr std::string_view kGamePlaySceneName = "GamePlay";

// Build index 2: the level or free-mode play of `data`.
void buildGamePlay(engine::Scene& scene, const GameData& data);

} // namespace content
