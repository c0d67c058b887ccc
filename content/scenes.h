#pragma once
#include <string>
#include <string_view>

namespace engine {
class GameObject;
class Scene;
} // namespace engine

namespace content {

struct GameData;
// Build index 0: the start-up scene, home of the persistent services (the ad services on `data`'s accounts).
void buildSplash(engine::Scene& scene, const GameData& data);

// Build index 1: the main menu, the level selection and the animal selection of `data`'s roster and store.
void buildMenuScene(engine::Scene& scene, const GameData& data);

// The ads test screen, after the game's scenes in the build and reached from none of them.
inline constexpr std::string_view kAdsTestSceneName = "AdsTest";
void buildAdsTest(engine::Scene& scene);

// A loading screen (a canvas root named `name`): when it first shows, its bar fills and `sceneName` loads
// behind it; `appOpen` paces it for a cold-start app-open ad, as the splash's.
engine::GameObject& buildLoadingScreen(engine::Scene& scene, const std::string& name, const std::string& sceneName,
                                       bool appOpen);

} // namespace content
