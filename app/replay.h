#pragma once
// `pounce replay FILE [--window]`: a recorded run (app/recording.h) played again in a fresh data directory
// from its starting profile, with its inputs at their frames, the simulated networks drawing from the same
// seed and the recorded HTTP answers in place of the network. It checks, as it goes, every state hash, the
// event log at each hash, every network answer and probe, and at the end the profile and the whole event
// log; the first difference is reported with its frame, and the replay stops there.
#include "app/options.h"
#include "app/recording.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace engine {
class Engine;
}

namespace app {

inline constexpr int kReplayDeparts = 1;
inline constexpr int kRecordingRefused = 65; // EX_DATAERR

struct ReplayOptions {
    std::filesystem::path contentDir; // empty: the installed data
    engine::LogLevel logLevel = engine::LogLevel::Warning;
    bool window = false;
    int windowWidth = 1280, windowHeight = 720;
    int hashEvery = 0; // > 0: also print `hash <frame> <hash>` lines on hashOut
    std::ostream* hashOut = nullptr;
};

struct ReplayReport {
    bool same = false;     // every check held to the end line
    std::string departure; // where and how it departed, or why it could not run
    long frames = 0;
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;
    long events = 0;
};

// Plays `recording` again. Never throws for what the file says; a game failure is a departure.
ReplayReport replay(const Recording& recording, const ReplayOptions& options);

// The subcommand: reads options.replayFile, replays it, prints the verdict. 0 when the run repeated,
// kReplayDeparts when it departed, kRecordingRefused when the file cannot be read.
int runReplay(const Options& options, std::ostream& out, std::ostream& err);

} // namespace app
