// Route planning and walking agents against plain baselines over the same layout.
#include "bench_main.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

#include <filesystem>
#include <memory>
#include <queue>
#include <vector>

namespace {

using engine::Vec3;
constexpr int kCells = 16;

// The wall fills x = 8 for z 0 to 13, so only cells (8, 14) and (8, 15) let a route through.
bool wall(int x, int z) { return x == kCells / 2 && z < kCells - 2; } // one long wall with a gap at the top

// Each caller gets its own engine, so one benchmark's mesh and agents are not there to slow the
// next. Echoed logging is off to keep console output out of the timings.
std::unique_ptr<engine::Engine> makeEngine() {
    engine::EngineConfig c;
    c.dataDir = std::filesystem::temp_directory_path() / "pounce-bench-nav";
    c.echoLevel = engine::LogLevel::Off;
    return std::make_unique<engine::Engine>(c);
}

// One unit box per open cell, 242 of the 256, so the planner gets the same cells that gridBfs
// searches.
void grid(platform::nav::NavMesh& mesh) {
    for (int x = 0; x < kCells; ++x)
        for (int z = 0; z < kCells; ++z)
            if (!wall(x, z)) mesh.addBox({1.0f * x, 1.0f * z}, {x + 1.0f, z + 1.0f}, 0.0f);
}

void calculatePath(benchmark::State& state) {
    auto e = makeEngine();
    auto& mesh = e->service<platform::nav::NavMesh>();
    grid(mesh);
    // This short query runs before the loop to keep the one-off linking out of the measured time.
    mesh.calculatePath({0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, platform::nav::kAllAreas); // links the regions once
    for (auto _ : state) {
        // Both ends lie in row z = 0 on opposite sides of the wall, which forces the detour
        // through the gap.
        auto p = mesh.calculatePath({0.5f, 0, 0.5f}, {kCells - 0.5f, 0, 0.5f}, platform::nav::kAllAreas);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(calculatePath);

// Breadth-first search over the same cells: the least any planner over this layout could do.
void gridBfs(benchmark::State& state) {
    for (auto _ : state) {
        // Holds each cell's predecessor, indexed x * kCells + z; -1 means not reached yet, so it
        // doubles as the visited set.
        std::vector<int> from(kCells * kCells, -1);
        std::queue<int> todo;
        todo.push(0);
        from[0] = 0;
        while (!todo.empty()) {
            const int c = todo.front();
            todo.pop();
            const int x = c / kCells, z = c % kCells;
            const int next[4][2] = {{x + 1, z}, {x - 1, z}, {x, z + 1}, {x, z - 1}};
            for (const auto& n : next)
                if (n[0] >= 0 && n[1] >= 0 && n[0] < kCells && n[1] < kCells && !wall(n[0], n[1]) &&
                    from[n[0] * kCells + n[1]] < 0) {
                    // Marked when queued, not when taken out, so no cell enters the queue twice.
                    from[n[0] * kCells + n[1]] = c;
                    todo.push(n[0] * kCells + n[1]);
                }
        }
        std::vector<int> route;
        // Walks back from cell (15, 0), index 240, to the start, giving 43 cells with the goal
        // first. It relies on the gap: an unreached goal would lead to index -1.
        for (int c = (kCells - 1) * kCells; c != 0; c = from[c]) route.push_back(c);
        benchmark::DoNotOptimize(route);
    }
}
BENCHMARK(gridBfs);

constexpr int kAgents = 100;

void agentsFrame(benchmark::State& state) {
    auto e = makeEngine();
    auto& mesh = e->service<platform::nav::NavMesh>();
    mesh.addBox({0, 0}, {1000, 1000}, 0.0f);
    std::vector<platform::nav::NavAgent*> agents;
    for (int i = 0; i < kAgents; ++i) {
        auto& o = e->createObject("agent");
        // Lanes are 9 apart and the last is at x = 892, inside the 1000-wide box.
        o.transform().setPosition({1.0f + i * 9.0f, 0, 1.0f});
        agents.push_back(&o.addComponent<platform::nav::NavAgent>());
        agents.back()->setDestination({1.0f + i * 9.0f, 0, 999.0f});
    }
    for (auto _ : state) e->frame(1.0 / 60.0);
}
BENCHMARK(agentsFrame);

// The same walk as plain arithmetic: each point steps towards its goal.
void plainWalk(benchmark::State& state) {
    std::vector<Vec3> at(kAgents), goal(kAgents);
    for (int i = 0; i < kAgents; ++i) at[i] = {1.0f + i * 9.0f, 0, 1.0f}, goal[i] = {1.0f + i * 9.0f, 0, 999.0f};
    for (auto _ : state) {
        for (int i = 0; i < kAgents; ++i) {
            const Vec3 d = goal[i] - at[i];
            const float len = glm::length(d);
            // A step is 3.5 / 60, about 0.058, cut to the remaining distance so a point never
            // overshoots. The threshold avoids dividing by zero on arrival.
            if (len > 1e-4f) at[i] += d * (std::min(len, 3.5f / 60.0f) / len);
        }
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(plainWalk);

} // namespace

int main(int argc, char** argv) {
    // The names must match the registered ones; a goal of 0 prints the ratio without judging it.
    return engine::bench::runWithRatios(argc, argv, {{"calculatePath", "gridBfs", 0}, {"agentsFrame", "plainWalk", 0}});
}
