/*
 * Loads the game data once, registers the operations and scene builders with an engine and,
 * through boot, asks for the first scene. The shorter overloads pass their folder on to the ones
 * taking ContentSources, which do the work. The builders that need the data share one read-only
 * GameData.
 */
#include "content/game_content.h"

#include "ads/operations.h"
#include "content/gameplay_scene.h"
#include "content/level_data.h"
#include "content/scenes.h"
#include "engine/engine.h"
#include "level/operations.h"
#include "menus/operations.h"
#include "platform/loading/operations.h"
#include "profile/operations.h"
#include "promo/operations.h"
#include "rewards/operations.h"

#include <memory>

namespace content {

void install(engine::Engine& engine) { install(engine, dataDirectory()); }

void install(engine::Engine& engine, const std::filesystem::path& dataDir) { install(engine, ContentSources{dataDir, {}}); }

void install(engine::Engine& engine, const ContentSources& sources) {
    // The data first: a file with a mistake stops the game here, before anything is registered or built.
    auto data = std::make_shared<const GameData>(
        loadGameData(sources.dataDir.empty() ? dataDirectory() : sources.dataDir, sources.settingsFile));

    profile::registerOperations(engine.operations());
    rewards::registerOperations(engine.operations());
    level::registerOperations(engine.operations());
    menus::registerOperations(engine.operations());
    platform::loading::registerOperations(engine.operations());
    ads::registerOperations(engine.operations());
    promo::registerOperations(engine.operations());

    // Each lambda copies the shared_ptr, so the data outlives this call as long as a builder is
    // kept. The order of these calls sets the build index: Splash must stay first, since boot
    // loads index 0.
    engine.scenes().addToBuild("Splash", [data](engine::Scene& scene) { buildSplash(scene, *data); });
    engine.scenes().addToBuild(std::string(kMenuSceneName), [data](engine::Scene& scene) { buildMenuScene(scene, *data); });
    engine.scenes().addToBuild(std::string(kGamePlaySceneName),
                               [data](engine::Scene& scene) { buildGamePlay(scene, *data); });
    engine.scenes().addToBuild(std::string(kAdsTestSceneName), buildAdsTest);
}

void boot(engine::Engine& engine) { boot(engine, dataDirectory()); }

void boot(engine::Engine& engine, const std::filesystem::path& dataDir) { boot(engine, ContentSources{dataDir, {}}); }

void boot(engine::Engine& engine, const ContentSources& sources) {
    // Must precede the load, which needs index 0 registered; if the data throws, no load is
    // requested.
    install(engine, sources);
    engine.scenes().loadScene(0);
}

} // namespace content
