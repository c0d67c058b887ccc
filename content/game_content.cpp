#include "content/game_content.h"

#include "content/scenes.h"
#include "engine/engine.h"
#include "platform/loading/operations.h"
#include "profile/operations.h"
#include "rewards/operations.h"

namespace content {

void install(engine::Engine& engine) {
    profile::registerOperations(engine.operations());
    rewards::registerOperations(engine.operations());
    platform::loading::registerOperations(engine.operations());
    engine.scenes().addToBuild("Splash", buildSplash);
}

void boot(engine::Engine& engine) {
    install(engine);
    engine.scenes().loadScene(0);
}

} // namespace content
