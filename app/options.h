#pragma once
// Command line of the pounce executable.
#include "engine/log.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace app {

enum class Mode { Summary, Play, Autoplay, Drive, Replay };

// Levels `first` to `last`, both included, 1-40.
struct LevelRange {
    int first = 1;
    int last = 40;
    bool operator==(const LevelRange&) const = default;
};

// "A-B" or a single level "A"; nothing (and the reason in `error`) for anything else, a level outside 1-40
// or a range that runs backwards.
std::optional<LevelRange> parseLevelRange(std::string_view text, std::string* error = nullptr);

struct Options {
    Mode mode = Mode::Summary;
    std::filesystem::path dataDir;
    bool dataDirGiven = false; // --data-dir was on the command line (autoplay otherwise plays in a throwaway one)
    std::filesystem::path contentDir; // the level data; empty: the installed data (content::dataDirectory())
    std::filesystem::path settingsFile; // settings put over the build's (--settings); empty: none
    bool offline = false;               // --offline: no network request leaves the game
    std::uint64_t seed = 1;
    engine::LogLevel logLevel = engine::LogLevel::Warning;
    // autoplay (and play without a window)
    LevelRange levels;
    bool freeMode = false; // free mode instead of levels
    int attempts = 1;      // tries of each level: a failed one is replayed from its fail screen
    // play: a picture of the window after that many seconds of play (frames of 1/60 s), then quit
    std::filesystem::path screenshot;
    double screenshotAfter = 3.0;
    bool window = false; // drive: with the window open (for screenshots); replay: in the window
    std::filesystem::path recordFile; // play, autoplay: write the run's recording there
    std::filesystem::path replayFile; // replay: the recording to play again
    int hashEvery = 0;                // > 0: a state hash on standard error after every that many frames
};

// $XDG_DATA_HOME/pounce, else $HOME/.local/share/pounce; nothing when neither gives an absolute path.
std::optional<std::filesystem::path> defaultDataDir();

struct ParsedOptions {
    std::optional<Options> options; // nothing when the program should end with `exitCode` (help, bad usage)
    int exitCode = 0;
};

// Parses the command line; help goes to `out`, usage errors to `err`.
ParsedOptions parseOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace app
