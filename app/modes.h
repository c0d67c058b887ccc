#pragma once
// What each way of running pounce does, with its streams passed in so tests can run them in-process.
#include "app/options.h"
#include "content/game_content.h"

#include <iosfwd>
#include <memory>

namespace engine {
class Engine;
}

namespace app {

inline constexpr int kStartupFailed = 2;
inline constexpr int kGameFailed = 1;

// The data the options name: the level data and the settings put over the build's.
content::ContentSources contentSources(const Options& options);
// The engine over the chosen data directory, or nothing (with the reason on `err`) when it cannot start.
std::unique_ptr<engine::Engine> startEngine(const Options& options, std::ostream& err);
// The exit code once the game has quit: changes the store could not save are a failure, said on `err`.
int savedOrFailed(engine::Engine& engine, std::ostream& err);

// Boots the game, runs about five seconds of it headless at 60 fps and prints what ran. Returns the exit code.
int runSummary(const Options& options, std::ostream& out, std::ostream& err);
// The JSON-lines driver over `in` and `out` until the end of input or a quit. Returns the exit code.
int runDrive(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);
// Runs the mode chosen on the command line.
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace app
