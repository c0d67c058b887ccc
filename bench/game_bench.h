#pragma once
// What the benchmarks of the whole game share: a quiet engine over a folder of its own, and the frame of an
// empty scene that game frames are measured against.
#include "engine/engine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "temp_dir.h"

namespace engine::bench {

inline constexpr double kFrameDt = 1.0 / 60.0;

inline std::unique_ptr<engine::Engine> makeEngine(const std::filesystem::path& dir) {
    return std::make_unique<engine::Engine>(engine::EngineConfig{dir, 1, engine::LogLevel::Off});
}

// An engine's own untitled scene with nothing in it: the frame's fixed cost.
inline void BM_FrameEmptyScene(benchmark::State& state) {
    TempDir dir("pounce-bench-empty");
    auto e = makeEngine(dir.path());
    e->frame(kFrameDt);
    for (auto _ : state) e->frame(kFrameDt);
}

} // namespace engine::bench
