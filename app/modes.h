#pragma once
// What each way of running pounce does, with its streams passed in so tests can run them in-process.
#include "app/options.h"

#include <iosfwd>

namespace app {

// Boots the game, runs about five seconds of it headless at 60 fps and prints what ran. Returns the exit code.
int runSummary(const Options& options, std::ostream& out, std::ostream& err);
// The JSON-lines driver over `in` and `out` until the end of input or a quit. Returns the exit code.
int runDrive(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);
// Runs the mode chosen on the command line.
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace app
