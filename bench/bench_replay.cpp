// Recording a run against not recording it: the bot plays levels 1-40 headless both ways, the two kinds of
// run taking turns so that a machine busy with something else weighs on both alike, and the fastest of each
// counts. Then the recording is played again: how many simulated seconds a wall second replays. And a state
// hash of the scenes as the bot has them 200 s in (a level being played), against a frame of them.
#include "bench_main.h"

#include "app/autoplay.h"
#include "app/record.h"
#include "app/recording.h"
#include "app/replay.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/state_hash.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>

namespace {

using Wall = std::chrono::steady_clock;
constexpr int kRounds = 3;
constexpr double kRecordingGoal = 1.05;

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

// One bot run of levels 1-40 as `pounce autoplay [--record FILE]` makes it; its wall seconds.
double autoplaySeconds(const std::filesystem::path& record) {
    engine::bench::TempDir dir;
    engine::EngineConfig config;
    config.dataDir = dir.path();
    config.seed = 1;
    config.echoLevel = engine::LogLevel::Off;
    config.loopbackOnly = true;
    NullBuffer null;
    std::ostream out(&null);
    const auto start = Wall::now();
    {
        engine::Engine e(config);
        app::makeDeterministic(e, app::kAutoplayClockStart);
        app::Options options;
        options.mode = app::Mode::Autoplay;
        options.dataDir = dir.path();
        options.dataDirGiven = true;
        options.recordFile = record;
        std::unique_ptr<app::RunWatcher> watcher;
        if (!record.empty()) {
            app::addGameHashParts(e);
            watcher = std::make_unique<app::RunWatcher>(e);
            std::string why;
            if (!watcher->record(record, app::captureHeader(e, options, "autoplay", app::kAutoplayClockStart, 0), &why))
                std::fprintf(stderr, "bench_replay: %s\n", why.c_str());
        }
        app::playAutoplay(e, options, out);
        e.quit();
        if (watcher) watcher->finish();
    }
    return std::chrono::duration<double>(Wall::now() - start).count();
}

// What autoplay has loaded 200 s of play in, the session stopped there.
class HashScene {
public:
    HashScene() {
        engine::EngineConfig config;
        config.dataDir = dir_.path();
        config.echoLevel = engine::LogLevel::Off;
        config.loopbackOnly = true;
        engine_ = std::make_unique<engine::Engine>(config);
        app::addGameHashParts(*engine_);
        app::Options options;
        options.levels = {1, 5};
        app::AutoplayLimits limits;
        // The session ends once the game is asked to quit.
        limits.frame = [this](double dt) {
            engine_->frame(dt);
            if (engine_->time().realtimeSinceStartup() > 200.0 && !stopped_) {
                stopped_ = true;
                engine_->quit();
            }
        };
        NullBuffer null;
        std::ostream out(&null);
        app::playAutoplay(*engine_, options, out, limits);
    }
    engine::Engine& engine() { return *engine_; }

private:
    engine::bench::TempDir dir_;
    std::unique_ptr<engine::Engine> engine_;
    bool stopped_ = false;
};

HashScene& hashScene() {
    static HashScene scene;
    return scene;
}

void BM_StateHash(benchmark::State& state) {
    auto& hashes = hashScene().engine().service<engine::StateHashes>();
    for (auto _ : state) benchmark::DoNotOptimize(hashes.hash());
}
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);

void BM_FrameOfThatScene(benchmark::State& state) {
    auto& e = hashScene().engine();
    for (auto _ : state) e.frame(1.0 / 60);
}
BENCHMARK(BM_FrameOfThatScene)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    auto figures = engine::bench::runBenchmarks(argc, argv);
    if (!figures) return 1;
    engine::bench::TempDir dir;
    const auto file = dir.path() / "run.rec";
    double plain = 1e300, recording = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // Turn about, so neither kind always runs first on a warm or a cold machine.
        if (round % 2 == 0) {
            plain = std::min(plain, autoplaySeconds({}));
            recording = std::min(recording, autoplaySeconds(file));
        } else {
            recording = std::min(recording, autoplaySeconds(file));
            plain = std::min(plain, autoplaySeconds({}));
        }
    }
    (*figures)["AutoplayRecording"] = recording;
    (*figures)["Autoplay"] = plain;

    std::ifstream in(file);
    const app::Recording rec = app::readRecording(in, file.string());
    double best = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        const app::ReplayReport report = app::replay(rec, {});
        if (!report.same) std::fprintf(stderr, "bench_replay: the replay departs: %s\n", report.departure.c_str());
        best = std::max(best, report.simulatedSeconds / report.wallSeconds);
    }
    // Simulated seconds replayed per wall second: the replay's speed, reported without a goal.
    (*figures)["ReplaySimulatedSeconds"] = best;
    (*figures)["WallSecond"] = 1.0;
    std::printf("\nautoplay of levels 1-40: %.2f s plain, %.2f s recorded (fastest of %d each); recording %ld KiB\n",
                plain, recording, kRounds, static_cast<long>(std::filesystem::file_size(file) / 1024));
    engine::bench::printRatios(*figures, {{"AutoplayRecording", "Autoplay", kRecordingGoal},
                                          {"ReplaySimulatedSeconds", "WallSecond", 0},
                                          {"BM_StateHash", "BM_FrameOfThatScene", 0}});
    return 0;
}
