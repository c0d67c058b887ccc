#pragma once
// The game as content: every operation the scenes, the driver and the bot can reach, and the build's scenes.
namespace engine {
class Engine;
}

namespace content {

// Registers the game's operations and the scenes of the build (index 0 first) with `engine`.
void install(engine::Engine& engine);
// install(), then queues the load of build index 0; the scene is there after the next frame.
void boot(engine::Engine& engine);

} // namespace content
