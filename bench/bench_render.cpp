// The window's cost on the busiest level to draw (most enemies, props and coins), 1280x720:
//   - the renderer's own CPU time per frame, building the draw list (walk, looks, culling, batching), with
//     the GL driver left out; the goal is under 2 ms, printed as a ratio to a 2 ms budget;
//   - draw calls per frame and frames per second in the window, under a virtual display with Mesa's
//     software renderer when Xvfb is installed (reported, no goal: it measures the driver more than us).
#include "bench_main.h"

#include "app/driver.h"
#include "content/game_content.h"
#include "content/level_data.h"
#include "engine/engine.h"
#include "render/scene_renderer.h"
#include "render/window.h"
#include "tests/render/xvfb_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kBudgetNs = 2e6;
constexpr int kWindowFrames = 120;

int busiestLevel() {
    const auto data = content::loadGameData(content::dataDirectory());
    int best = 1;
    std::size_t most = 0;
    for (const auto& level : data.levels) {
        const std::size_t things = level.enemies.size() + level.props.size() + level.coins.size();
        if (things > most) {
            most = things;
            best = level.number;
        }
    }
    return best;
}

// The game booted and the level started as a player starts it, two seconds in.
struct Level {
    engine::bench::TempDir dir{"pounce-bench-render"};
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<app::Driver> driver;
    int number = busiestLevel();

    Level() {
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{dir.path(), 1, engine::LogLevel::Off});
        driver = std::make_unique<app::Driver>(*engine);
        driver->boot();
        for (const std::string& line :
             {std::string(R"({"cmd":"until","scene":"MenuScene","timeout":30})"),
              R"({"cmd":"set_prefs","prefs":{"Mode":{"type":"string","value":"challange"},"selectMode":{"type":"int","value":0},"LEVEL":{"type":"int","value":)" +
                  std::to_string(number) + "}}}",
              std::string(R"({"cmd":"load","scene":"GamePlay"})"),
              std::string(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})"),
              std::string(R"({"cmd":"click","name":"DisableObjectivePanel"})"), std::string(R"({"cmd":"step","frames":120})")})
            driver->handle(line);
    }
};

Level& busiest() {
    static Level l;
    return l;
}

void BM_RenderBuildBusiestLevel(benchmark::State& state) {
    render::SceneRenderer renderer(*busiest().engine);
    std::size_t drawn = 0;
    for (auto _ : state) drawn = renderer.build(kWidth, kHeight).objectsDrawn;
    state.counters["objects"] = static_cast<double>(drawn);
    state.counters["looks"] = static_cast<double>(renderer.drawList().batches.size());
}
BENCHMARK(BM_RenderBuildBusiestLevel)->Unit(benchmark::kMicrosecond);

struct WindowFigures {
    bool measured = false;
    std::string why;
    double fps = 0;
    int drawCalls = 0;
};

WindowFigures measureWindow() {
    WindowFigures f;
    if (testing_support::VirtualDisplay::get(&f.why).empty()) return f;
    Level& l = busiest();
    render::Window window(*l.engine, render::WindowOptions{kWidth, kHeight, false, false, "pounce bench"});
    if (!window.open(&f.why)) return f;
    window.frame(1.0 / 60); // the looks reach the GPU once
    const auto start = std::chrono::steady_clock::now();
    int total = 0;
    for (int i = 0; i < kWindowFrames; ++i) {
        window.frame(1.0 / 60);
        total += window.sceneRenderer().drawCalls();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.measured = true;
    f.fps = kWindowFrames / seconds;
    f.drawCalls = total / kWindowFrames;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const auto measured = engine::bench::runBenchmarks(argc, argv);
    if (!measured) return 1;

    const WindowFigures w = measureWindow();
    std::printf("\nbusiest level to draw: %d\n", busiest().number);
    if (w.measured)
        std::printf("window at %dx%d (Xvfb, software GL): %.1f frames per second, %d draw calls per frame\n", kWidth,
                    kHeight, w.fps, w.drawCalls);
    else
        std::printf("window not measured: %s\n", w.why.c_str());
    auto figures = *measured;
    figures["2_ms"] = kBudgetNs;
    engine::bench::printRatios(figures, {{"BM_RenderBuildBusiestLevel", "2_ms", 1.0}});
    return 0;
}
