#pragma once
// Command line of the pounce executable.
#include "engine/log.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

enum class Mode { Summary, Play, Autoplay, Drive };

struct Options {
    Mode mode = Mode::Summary;
    std::filesystem::path dataDir;
    std::filesystem::path contentDir; // the level data; empty: the installed data (content::dataDirectory())
    std::uint64_t seed = 1;
    engine::LogLevel logLevel = engine::LogLevel::Warning;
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
