/*
 * Turns the command line into Options, or into an exit code when the program should stop. The
 * parser first fills local variables and checks each value alone; then come the rules that involve
 * several options or an empty text, mixed with copying the values into Options. The data directory
 * is settled last, from the option or the environment. Several rules ask whether an option was
 * given at all, which its value cannot tell because defaults fill it in.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace app {

namespace {
constexpr int kUsageError = 64; // EX_USAGE

// A whole decimal number of one to three digits, as a level number is written.
std::optional<int> levelNumber(std::string_view text) {
    // Three digits keep n at 999 or less, so the sum below cannot overflow. The empty test also
    // refuses the missing side of "5-" or "-5".
    if (text.empty() || text.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // For "40": 0 * 10 + 4 = 4, then 4 * 10 + 0 = 40. Leading zeros are accepted, so "007" is
        // 7.
        n = n * 10 + (c - '0');
    }
    return n;
}
} // namespace

// "3-10" gives {3, 10} and "5" gives {5, 5}. On failure the reason goes to `error` if it is not
// null; on success `error` is left as it was.
std::optional<LevelRange> parseLevelRange(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<LevelRange> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::string shown = "'" + std::string(text) + "'";
    const auto dash = text.find('-');
    // Without a dash the position is npos, and substr then takes the whole text. Only the first
    // dash splits: "1-2-3" leaves "2-3" for the last level, which levelNumber refuses.
    const auto first = levelNumber(text.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : levelNumber(text.substr(dash + 1));
    if (!first || !last) return fail("levels must be a level A or a range A-B, got " + shown);
    // Taken from LevelRange's own default, so the limit and the message follow that type when it
    // changes.
    constexpr int kLast = LevelRange{}.last;
    // The lower end is tested first, so "0-99" is reported for level 0.
    for (int n : {*first, *last})
        if (n < 1 || n > kLast)
            return fail("levels " + shown + ": level " + std::to_string(n) + " is not one of 1-" + std::to_string(kLast));
    if (*first > *last) return fail("levels " + shown + " runs backwards; write the lower level first");
    return LevelRange{*first, *last};
}

std::optional<std::filesystem::path> defaultDataDir() {
    // Relative XDG_DATA_HOME values are ignored, as the base-directory convention says, so a stray XDG_DATA_HOME=foo does not land in the cwd.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "pounce";
    // The same three tests as above: an unset, empty or relative HOME is passed over.
    if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".local" / "share" / "pounce";
    return std::nullopt;
}

// An empty `options` in the result means stop now with `exitCode`; this covers help as well as
// errors.
ParsedOptions parseOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App cli{"pounce: a 3D action game of big cats, with a headless driver for scripts and tests", "pounce"};
    // Common options may stand before or after the subcommand.
    cli.fallthrough();
    // At most one subcommand, so at most one parsed() below is true. With none, the mode keeps the
    // default of Options.
    cli.require_subcommand(0, 1);

    // The parser holds references to these variables and the ones declared further down, and
    // writes them during cli.parse, so they must stay alive until then. Options not given keep the
    // initial values.
    std::string dataDir;
    std::uint64_t seed = 1;
    std::string logLevel = "warning";
    std::string contentDir;
    std::string settingsFile;
    bool offline = false;
    // The handle is kept because its count() later tells an empty text that was given from an
    // option left out.
    auto* dataDirOption = cli.add_option("--data-dir", dataDir,
                                         "Directory of the profile and other saved data (default "
                                         "$XDG_DATA_HOME/pounce, else ~/.local/share/pounce)");
    auto* contentDirOption =
        cli.add_option("--content-dir", contentDir,
                       "Directory of the level data to play instead of the installed data");
    auto* settingsOption = cli.add_option(
        "--settings", settingsFile,
        "JSON file of build settings (the keys of the data's settings.json) replacing the built-in values");
    cli.add_flag("--offline", offline, "Play as if the device had no network: no request leaves the game");
    cli.add_option("--seed", seed, "Seed of the game's random numbers")->capture_default_str();
    cli.add_option("--log-level", logLevel, "Lowest level of log lines written to standard error")
        ->capture_default_str()
        ->check([](const std::string& text) -> std::string {
            // A check returns an empty string to accept and the error text to refuse, so the
            // exception is turned into its message here.
            try {
                engine::parseLogLevel(text);
                return {};
            } catch (const std::invalid_argument& e) {
                return e.what();
            }
        });

    int hashEvery = 0;
    // Both ends are allowed; 0 leaves the hashes off, as runDrive starts them only above 0.
    cli.add_option("--hash-every", hashEvery,
                   "Print a hash of the game's state on standard error after every N frames (0: never)")
        ->check(CLI::Range(0, 1'000'000));
    auto* play = cli.add_subcommand("play", "Play in a window (headless runs fall back to autoplay)");
    auto* autoplay = cli.add_subcommand("autoplay", "Play headless with a bot and print the progress");
    std::string levels = "1-40";
    bool freeMode = false;
    int attempts = 1;
    autoplay->add_option("--levels", levels, "Levels to play, A-B or one level A")
        ->capture_default_str()
        ->check([](const std::string& text) -> std::string {
            std::string error;
            return parseLevelRange(text, &error) ? std::string() : error;
        });
    autoplay->add_flag("--free", freeMode, "Hunt and collect in free mode until the time is up instead");
    autoplay->add_option("--attempts", attempts, "Tries of each level; a failed level is replayed")
        ->capture_default_str()
        ->check(CLI::Range(1, 100));
    std::string screenshot;
    double screenshotAfter = 3.0;
    play->add_option("--screenshot", screenshot, "Write the window as PNG to this file, then quit");
    play->add_option("--after", screenshotAfter, "Seconds of play before the screenshot")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 3600.0));
    std::string recordFile;
    // Both subcommands write the same variable, which cannot clash since only one of them can be
    // given.
    for (auto* sub : {play, autoplay})
        sub->add_option("--record", recordFile, "Write the run's recording to FILE, for pounce replay");
    auto* replay = cli.add_subcommand("replay", "Play a recorded run again headless and check that it repeats");
    std::string replayFile;
    bool replayWindow = false;
    replay->add_option("FILE", replayFile, "The recording (pounce play --record, pounce autoplay --record)")->required();
    replay->add_flag("--window", replayWindow, "Show the replay in the window");
    auto* drive =
        cli.add_subcommand("drive", "Read JSON commands on standard input, one a line; reply on standard output");
    bool driveWindow = false;
    drive->add_flag("--window", driveWindow, "Open the window too, so that the screenshot command works");

    try {
        // Asking for help also leaves by an exception, so the code below runs only for a complete,
        // valid command line.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end with 0; every usage error with the one usage code, not CLI11's own numbers.
        const int code = cli.exit(e, out, err);
        return {std::nullopt, code == 0 ? 0 : kUsageError};
    }

    // An empty directory would quietly fall back to the default (or the current directory): refuse it.
    for (const auto& [option, value] :
         {std::pair{dataDirOption, &dataDir}, std::pair{contentDirOption, &contentDir},
          std::pair{settingsOption, &settingsFile}})
        if (option->count() > 0 && value->empty()) {
            err << "pounce: " << option->get_name() << " must name a "
                << (option == settingsOption ? "file" : "directory") << ", got an empty text\n";
            return {std::nullopt, kUsageError};
        }

    Options options;
    options.contentDir = contentDir;
    options.settingsFile = settingsFile;
    options.offline = offline;
    if (play->parsed()) options.mode = Mode::Play;
    else if (autoplay->parsed()) options.mode = Mode::Autoplay;
    else if (drive->parsed()) options.mode = Mode::Drive;
    else if (replay->parsed()) options.mode = Mode::Replay;
    options.seed = seed;
    // The text is the default or has passed the check above, so it is parsed again here only for
    // its value.
    options.logLevel = engine::parseLogLevel(logLevel);
    // Goes by the count, because `levels` holds "1-40" even when nobody asked for it; --free alone
    // must not be refused.
    if (autoplay->parsed() && autoplay->count("--levels") > 0 && freeMode) {
        err << "pounce: autoplay: give --levels or --free, not both\n";
        return {std::nullopt, kUsageError};
    }
    // A given text has already passed the option's check, so the dereference otherwise depends on
    // the default "1-40" staying within LevelRange's limits.
    options.levels = *parseLevelRange(levels);
    options.freeMode = freeMode;
    options.attempts = attempts;
    // The default of 3.0 hides whether --after was given, so the count decides again.
    if (play->count("--after") > 0 && screenshot.empty()) {
        err << "pounce: play: --after goes with --screenshot FILE\n";
        return {std::nullopt, kUsageError};
    }
    options.screenshot = screenshot;
    options.screenshotAfter = screenshotAfter;
    // The two flags belong to different subcommands, so at most one of them is set.
    options.window = driveWindow || replayWindow;
    options.hashEvery = hashEvery;
    // Kept apart from the loop above because --record exists twice, once for each subcommand, with
    // one shared variable.
    if ((play->count("--record") > 0 || autoplay->count("--record") > 0) && recordFile.empty()) {
        err << "pounce: --record must name a file, got an empty text\n";
        return {std::nullopt, kUsageError};
    }
    if (play->count("--record") > 0 && !screenshot.empty()) {
        err << "pounce: play: --record and --screenshot do not go together\n";
        return {std::nullopt, kUsageError};
    }
    options.recordFile = recordFile;
    options.replayFile = replayFile;
    // dataDirGiven is set on this path alone, so a directory the user chose can be told from the
    // default one.
    if (!dataDir.empty()) {
        options.dataDir = dataDir;
        options.dataDirGiven = true;
    } else if (auto fallback = defaultDataDir()) {
        options.dataDir = *fallback;
    } else {
        // Reached only after the usage checks, so help and usage errors are answered even without
        // a usable directory. The code 2 equals kStartupFailed in app/modes.h, not the usage code.
        err << "pounce: no data directory: neither XDG_DATA_HOME nor HOME is set; give --data-dir DIR\n";
        return {std::nullopt, 2};
    }
    return {std::move(options), 0};
}

} // namespace app
