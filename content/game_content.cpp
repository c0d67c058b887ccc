#include "content/game_content.h"

#include "content/scenes.h"
#include "engine/engine.h"
#include "profile/operations.h"

namespace content {

void install(engine::Engine& engine) {
    profile::registerOperations(engine.operations());
    engine.scenes().addToBuild("Splash", buildSplash);
}

void boot(engine::Engine& engine) {
    install(engine);
    engine.scenes().loadScene(0);
}

} // namespace content
