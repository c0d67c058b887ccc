#pragma once
// Runs that repeat exactly, and their recording (app/recording.h has the file's form).
//
// A run repeats when its seed, data, settings, starting profile and outside inputs are the same and nothing
// else from outside reaches it: the simulated networks draw from their seeded randoms and answer at frame
// ends in lockstep, HTTP results are handed over at the end of their request's frame, and the daily-reward
// calendar reads a clock that starts at a given second and runs on the game's real-time clock.
#include "app/options.h"
#include "app/recording.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

namespace engine {
class Engine;
}
namespace platform::admob {
struct NetworkAnswer;
}

namespace app {

// The calendar's first second in an autoplay run: the same on every run, so its profile is too.
inline constexpr std::int64_t kAutoplayClockStart = 1'700'000'000;
// Frames between two state hashes of a recording when --hash-every does not say.
inline constexpr int kRecordHashEvery = 300;

// Asks `engine` for a run that repeats (see above), the calendar starting at `clockStart`.
void makeDeterministic(engine::Engine& engine, std::int64_t clockStart);
// The game's own parts of the state hash: health, life, objectives, coins, towers, counters, texts, fills.
void addGameHashParts(engine::Engine& engine);

// The header of a run about to start in `engine` (after it was made, before the game boots): the options,
// the device's memory, the data files' digests, the networks' settings, the profile and the data files.
Header captureHeader(engine::Engine& engine, const Options& options, std::string mode, std::int64_t clockStart,
                     int hashEvery);
// Digests of every file of the game data directory `dir` (by path within it).
std::map<std::string, std::string> contentDigests(const std::filesystem::path& dir);
// The profile as the store holds it now.
Profile currentProfile(engine::Engine& engine);
// Applies the networks' settings of a header to `engine`'s simulated networks.
void applyNetworks(engine::Engine& engine, const nlohmann::json& networks, bool autoEnd);

// A simulated network's answer as a recording holds it (the unit as its digest).
nlohmann::ordered_json answerJson(const platform::admob::NetworkAnswer& answer);

// Watches a run: writes its recording when given a file, and prints a state hash every N frames when
// asked (`hash <frame> <hash>` lines). Install with engine.setOutsideWatcher (done by the constructor; the
// destructor takes it away).
class RunWatcher final : public engine::OutsideWatcher {
public:
    explicit RunWatcher(engine::Engine& engine);
    ~RunWatcher() override;
    RunWatcher(const RunWatcher&) = delete;
    RunWatcher& operator=(const RunWatcher&) = delete;

    // Starts the recording with `header`; false (with the reason) when the file cannot be written.
    bool record(const std::filesystem::path& file, const Header& header, std::string* error);
    // Prints the state hash after every `every` frames on `out` (0: never).
    void printHashes(int every, std::ostream* out);
    // The run is over (the game has quit): writes the end line and closes the file. False when a write failed.
    bool finish(std::string* error = nullptr);

    void outside(const engine::OutsideEvent& event) override;
    void beforeFrame(double realDt) override;
    void afterFrame() override;

    long events() const { return events_; }
    std::string logDigest() const;

private:
    void line(const nlohmann::ordered_json& json);
    void flushRun();
    void writeOut();
    nlohmann::ordered_json targetOf(const engine::Component* target) const;
    const std::string& quoted(const std::string& name); // a name as a JSON string, made once

    engine::Engine& engine_;
    std::mutex mutex_; // the buffer and the run; networks answer on their worker threads
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string buffer_;
    bool failed_ = false;
    std::string error_;
    int recordEvery_ = 0;
    int printEvery_ = 0;
    std::ostream* printOut_ = nullptr;
    std::atomic<long> frame_{0}; // the frame running or last run
    long runStart_ = 0;
    long runCount_ = 0;
    double runDt_ = 0.0;
    long events_ = 0;
    std::uint64_t log_ = 0xcbf29ce484222325ull;
    std::map<std::string, std::string, std::less<>> quoted_;
};

// Hashes of event lines, as a RunWatcher keeps them: FNV-1a over each line and its newline.
std::uint64_t digestLine(std::uint64_t digest, std::string_view line);

} // namespace app
