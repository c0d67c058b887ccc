#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace app {

namespace {
constexpr int kUsageError = 64; // EX_USAGE
} // namespace

std::optional<std::filesystem::path> defaultDataDir() {
    // Relative XDG_DATA_HOME values are ignored, as the base-directory convention says, so a stray XDG_DATA_HOME=foo does not land in the cwd.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "pounce";
    if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".local" / "share" / "pounce";
    return std::nullopt;
}

ParsedOptions parseOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App cli{"pounce: a 3D action game of big cats, with a headless driver for scripts and tests", "pounce"};
    // Common options may stand before or after the subcommand.
    cli.fallthrough();
    cli.require_subcommand(0, 1);

    std::string dataDir;
    std::uint64_t seed = 1;
    std::string logLevel = "warning";
    std::string contentDir;
    auto* dataDirOption = cli.add_option("--data-dir", dataDir,
                                         "Directory of the profile and other saved data (default "
                                         "$XDG_DATA_HOME/pounce, else ~/.local/share/pounce)");
    auto* contentDirOption =
        cli.add_option("--content-dir", contentDir,
                       "Directory of the level data to play instead of the installed data");
    cli.add_option("--seed", seed, "Seed of the game's random numbers")->capture_default_str();
    cli.add_option("--log-level", logLevel, "Lowest level of log lines written to standard error")
        ->capture_default_str()
        ->check([](const std::string& text) -> std::string {
            try {
                engine::parseLogLevel(text);
                return {};
            } catch (const std::invalid_argument& e) {
                return e.what();
            }
        });

    auto* play = cli.add_subcommand("play", "Play in a window (headless runs fall back to autoplay)");
    auto* autoplay = cli.add_subcommand("autoplay", "Play headless with a bot and print the progress");
    auto* drive =
        cli.add_subcommand("drive", "Read JSON commands on standard input, one a line; reply on standard output");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end with 0; every usage error with the one usage code, not CLI11's own numbers.
        const int code = cli.exit(e, out, err);
        return {std::nullopt, code == 0 ? 0 : kUsageError};
    }

    // An empty directory would quietly fall back to the default (or the current directory): refuse it.
    for (const auto& [option, value] :
         {std::pair{dataDirOption, &dataDir}, std::pair{contentDirOption, &contentDir}})
        if (option->count() > 0 && value->empty()) {
            err << "pounce: " << option->get_name() << " must name a directory, got an empty text\n";
            return {std::nullopt, kUsageError};
        }

    Options options;
    options.contentDir = contentDir;
    if (play->parsed()) options.mode = Mode::Play;
    else if (autoplay->parsed()) options.mode = Mode::Autoplay;
    else if (drive->parsed()) options.mode = Mode::Drive;
    options.seed = seed;
    options.logLevel = engine::parseLogLevel(logLevel);
    if (!dataDir.empty()) {
        options.dataDir = dataDir;
    } else if (auto fallback = defaultDataDir()) {
        options.dataDir = *fallback;
    } else {
        err << "pounce: no data directory: neither XDG_DATA_HOME nor HOME is set; give --data-dir DIR\n";
        return {std::nullopt, 2};
    }
    return {std::move(options), 0};
}

} // namespace app
