#pragma once
// The game as content: every operation the scenes, the driver and the bot can reach, and the build's scenes.
#include <filesystem>

namespace engine {
class Engine;
}

namespace content {

// Where the game's data comes from.
struct ContentSources {
    std::filesystem::path dataDir;      // the data files; empty: dataDirectory()
    std::filesystem::path settingsFile; // settings put over settings.json (pounce --settings FILE); empty: none
};

// Registers the game's operations and the scenes of the build (index 0 first) with `engine`, over the data
// files of `dataDir` (dataDirectory() when not given). A data file with a mistake throws DataError first.
void install(engine::Engine& engine);
void install(engine::Engine& engine, const std::filesystem::path& dataDir);
// install(), then queues the load of build index 0; the scene is there after the next frame.
void boot(engine::Engine& engine);
void boot(engine::Engine& engine, const std::filesystem::path& dataDir);
void install(engine::Engine& engine, const ContentSources& sources);
void boot(engine::Engine& engine, const ContentSources& sources);

} // namespace content
