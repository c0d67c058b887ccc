// What a hostile enemy costs per frame as their number grows. Each one looks for its target by tag every
// frame, so the cost of a tag lookup decides whether a frame of enemies grows in step with their number.
#include "bench_main.h"

#include "engine/engine.h"
#include "platform/npc/enemy_ai.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

constexpr double kDt = 1.0 / 60.0;
// Every run updates this many enemies per iteration (10 enemies for 100 frames, 1,000 for one), so the
// times compare as the cost of one enemy's frame.
constexpr int kEnemyFrames = 1000;

std::filesystem::path benchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("pounce-bench-npc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// `n` hostile enemies wandering on a grid, far enough apart that their boxes never meet, and the player far
// beyond their sight: each looks for it every frame and never finds it close enough.
std::unique_ptr<engine::Engine> world(int n) {
    auto e = std::make_unique<engine::Engine>(engine::EngineConfig{benchDir(), 1, engine::LogLevel::Off});
    auto& player = e->createObject("Player");
    player.setTag("Player");
    player.transform().setPosition({-1000.0f, 0.0f, -1000.0f});
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int i = 0; i < n; ++i) {
        auto& o = e->createObject("Enemy");
        o.setTag("Enemy");
        o.transform().setPosition({30.0f * static_cast<float>(i % side), 0.0f, 30.0f * static_cast<float>(i / side)});
        o.addComponent<platform::npc::EnemyAi>();
    }
    for (int i = 0; i < 60; ++i) e->frame(kDt); // started, wandering
    return e;
}

template <int N>
void hostileEnemies(benchmark::State& state) {
    auto e = world(N);
    const int frames = kEnemyFrames / N;
    for (auto _ : state)
        for (int f = 0; f < frames; ++f) e->frame(kDt);
    state.SetItemsProcessed(state.iterations() * kEnemyFrames);
}
BENCHMARK(hostileEnemies<10>)->Name("enemies_10");
BENCHMARK(hostileEnemies<1000>)->Name("enemies_1000");

} // namespace

int main(int argc, char** argv) {
    return engine::bench::runWithRatios(argc, argv, {{"enemies_1000", "enemies_10", 2.0}});
}
