// Autoplay as a load test: the bot plays levels 1-40 headless, timed against the game time it simulates, with
// the process's peak resident memory; then a frame of the busiest level in the middle of a fight, timed
// against a frame of an empty scene.
#include "bench_main.h"
#include "game_bench.h"

#include "app/autoplay.h"
#include "app/autoplay_bot.h"
#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "content/level_data.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "platform/npc/enemy_ai.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

using engine::bench::makeEngine;

constexpr double kDt = 1.0 / 60.0;
constexpr double kGameSecondsGoal = 2000.0; // simulated per wall second
constexpr double kPeakRssGoalMb = 100.0;
// A fight frame runs the HUD, the bot, the chase and the pounce over a full level; the empty frame is the
// engine's fixed cost alone (about 90 ns). The speed goal leaves a frame 1/60 s / 2000 = 8.3 us, about a
// hundred empty frames, and a fight frame must fit it too.
constexpr double kBusyFrameGoal = 100.0;
constexpr int kFightFrames = 3000;
const std::string kFightBenchmark = "BM_FrameBusiestLevelFight/iterations:" + std::to_string(kFightFrames);

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

// The level with the most enemies that fight back (then the most enemies of any kind).
int busiestLevel() {
    const auto data = content::loadGameData(content::dataDirectory());
    int best = 1;
    std::pair<std::size_t, std::size_t> most{0, 0};
    for (const auto& level : data.levels) {
        std::size_t hostile = 0;
        for (const auto& e : level.enemies) hostile += e.hostile ? 1 : 0;
        const std::pair<std::size_t, std::size_t> size{hostile, level.enemies.size()};
        if (size > most) {
            most = size;
            best = level.number;
        }
    }
    return best;
}

// The busiest level played by the bot up to the first fight: an enemy chasing or biting the animal, or the
// pounce's slow motion.
class Fight {
public:
    explicit Fight(int level) : level_(level) {}

    // Starts the level and plays until a fight is on; false when none came within the time.
    bool begin() {
        engine_.reset();
        engine_ = makeEngine(dir_.path());
        content::boot(*engine_);
        engine_->frame(kDt);
        profile::PrefsManager::SetGameMode(std::string(profile::rules::kLevelsMode));
        profile::PrefsManager::SetLevelMode(level_ >= profile::rules::kFirstSnowLevel ? 1 : 0);
        profile::PrefsManager::SetCurrentLevel(level_);
        engine_->scenes().loadScene(std::string(content::kGamePlaySceneName));
        engine_->frame(kDt);
        screen_ = std::make_unique<app::Screen>(*engine_);
        screen_->rescan();
        bot_ = std::make_unique<app::Bot>(*engine_, *screen_, 1);
        bot_->sceneStarted();
        for (int frame = 0; frame < 60 * 300; ++frame) {
            step();
            if (on()) return true;
        }
        return false;
    }

    void step() {
        bot_->beforeFrame();
        engine_->frame(kDt);
    }

    bool on() const {
        if (engine_->time().timeScale() > 0.0f && engine_->time().timeScale() < 0.99f) return true;
        for (auto* ai : engine_->findObjectsOfType<platform::npc::EnemyAi>())
            if (ai->state() == platform::npc::EnemyState::Chase || ai->state() == platform::npc::EnemyState::Attack)
                return true;
        return false;
    }

private:
    int level_;
    engine::bench::TempDir dir_{"pounce-bench-fight"};
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<app::Screen> screen_;
    std::unique_ptr<app::Bot> bot_;
};

void BM_FrameBusiestLevelFight(benchmark::State& state) {
    const int level = busiestLevel();
    state.SetLabel("level " + std::to_string(level));
    Fight fight(level);
    if (!fight.begin()) {
        state.SkipWithError("the bot met no fight in the busiest level");
        return;
    }
    int checks = 0;
    for (auto _ : state) {
        fight.step();
        // Looking for the fight's end costs more than the frame; look now and then, outside the timing.
        if (++checks % 30 == 0) {
            state.PauseTiming();
            if (!fight.on() && !fight.begin()) {
                state.ResumeTiming();
                state.SkipWithError("the bot met no fight in the busiest level");
                break;
            }
            state.ResumeTiming();
        }
    }
}
// A fixed count: the fight has to be set up again whenever it ends, which the timing leaves out.
BENCHMARK(BM_FrameBusiestLevelFight)->Iterations(kFightFrames);

using engine::bench::BM_FrameEmptyScene;
BENCHMARK(BM_FrameEmptyScene);

} // namespace

int main(int argc, char** argv) {
    // The session first, so the peak memory is the autoplay's.
    double wallSeconds = 0, gameSeconds = 0;
    {
        engine::bench::TempDir dir("pounce-bench-autoplay");
        auto e = makeEngine(dir.path());
        app::Options options;
        options.mode = app::Mode::Autoplay;
        options.levels = {1, 40};
        NullBuffer sink;
        std::ostream quiet(&sink);
        const auto start = std::chrono::steady_clock::now();
        const app::ResultTable table = app::playAutoplay(*e, options, quiet);
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds = table.gameSeconds();
        std::printf("%s\n", table.summary().c_str());
    }
    const double rss = peakRssMb();

    auto measured = engine::bench::runBenchmarks(argc, argv);
    if (!measured) return 1;
    auto figures = *measured;
    figures["autoplay_wall_seconds"] = wallSeconds;
    figures["per_2000_game_seconds"] = gameSeconds / kGameSecondsGoal;
    figures["peak_rss_mb"] = rss;
    figures["100_mb"] = kPeakRssGoalMb;
    engine::bench::printRatios(figures, {{"autoplay_wall_seconds", "per_2000_game_seconds", 1.0},
                                         {"peak_rss_mb", "100_mb", 1.0},
                                         {kFightBenchmark, "BM_FrameEmptyScene", kBusyFrameGoal}});
    return 0;
}
