#pragma once
// The soak: runs the game on one data directory, kills it with SIGKILL at random moments, restarts it, and
// after every kill checks the store file against what the game had acknowledged, the database's integrity
// and every cache file. Half the kills come at a random moment of the run (boot, play, idle frames), half
// right after the game announced a commit, so that many land while a write is in flight.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <iosfwd>
#include <vector>

#include "data_checks.h"

namespace soak {

class Script;

struct SoakOptions {
    std::filesystem::path pounce;   // the game's executable
    std::filesystem::path workDir;  // data/, the traces and the game's standard error go here
    int kills = 200;
    std::uint64_t seed = 1;
    double maxDelay = 2.0;          // seconds: the latest a random-moment kill comes after the start
    std::vector<std::string> extraArgs; // for pounce drive (a settings file, say)
    // Rules for the cache files of the data directory (what the promotion server sent).
    std::function<std::vector<CacheRule>()> cacheRules;
    // Before each start of the game (the promotion server publishes a new version, say).
    std::function<void(std::mt19937_64&)> beforeRun;
    // Files that are each whole but do not belong together (an icon of another game than its cached
    // descriptor lists at its place), one text each.
    std::function<std::vector<std::string>(const std::filesystem::path&)> mismatched;
    // Lines added to the closing counts.
    std::function<std::string()> report;
    // Actions added to the scripted play, with their weights.
    std::vector<std::pair<std::function<void(Script&)>, int>> actions;
    bool verbose = false;
    bool echo = false; // every driver command and reply to `out`
};

struct SoakCounts {
    long kills = 0, randomKills = 0, commitKills = 0;
    long runs = 0, exits = 0, hangs = 0;
    long acknowledgedWrites = 0, acknowledgedCommits = 0;
    long inFlightKills = 0, inFlightLanded = 0;
    long lostWrites = 0, unexplained = 0, tornCommits = 0;
    long tornFiles = 0, cacheChecks = 0, leftovers = 0, eventTails = 0;
    long integrityFailures = 0, traceErrors = 0;
    long loadChecks = 0;
    long mismatchedFiles = 0, mismatchKills = 0;
    bool clean() const {
        return lostWrites == 0 && unexplained == 0 && tornCommits == 0 && tornFiles == 0 && integrityFailures == 0 &&
               exits == 0 && hangs == 0 && traceErrors == 0 && mismatchedFiles == 0;
    }
};

// Runs the soak; findings and progress go to `out`. Throws std::runtime_error when it cannot run at all.
SoakCounts runSoak(const SoakOptions& options, std::ostream& out);

} // namespace soak
