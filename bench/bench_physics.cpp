// Costs of the physics: queries among many colliders against few at the same density, a frame between them
// (the grid and the change tracking should keep them flat), destroying a crowd in one frame (linear), a fixed
// step with many moving triggers, and a raycast against a plain scan of every shape.
#include "bench_main.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using engine::Vec3;

std::filesystem::path benchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("pounce-bench-physics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// One collider per 4 square metres on the ground, 0.5 m spheres: a query of radius 2 meets about five.
constexpr float kAreaPerCollider = 4.0f;
constexpr float kQueryRadius = 2.0f;

struct World {
    std::unique_ptr<engine::Engine> engine;
    std::vector<engine::GameObject*> objects;
    float side = 0;
};

// `count` (a square number) colliders, one in each 2 m square of a lattice at a random spot: the same density
// everywhere, whatever the count.
World makeWorld(int count, bool triggers) {
    World w;
    w.engine = std::make_unique<engine::Engine>(engine::EngineConfig{benchDir(), 1, engine::LogLevel::Off});
    const int perSide = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    const float spacing = std::sqrt(kAreaPerCollider);
    w.side = spacing * static_cast<float>(perSide);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> jitter(0.0f, spacing);
    std::uniform_real_distribution<float> height(0.0f, 1.0f);
    for (int i = 0; i < perSide * perSide; ++i) {
        auto& o = w.engine->createObject("c");
        const float x = static_cast<float>(i % perSide) * spacing + jitter(rng);
        const float z = static_cast<float>(i / perSide) * spacing + jitter(rng);
        o.transform().setPosition({x, height(rng), z});
        auto& c = o.addComponent<engine::SphereCollider>();
        c.setRadius(0.5f);
        c.setTrigger(triggers);
        w.objects.push_back(&o);
    }
    w.engine->frame(0.02); // one step: shapes built and binned, cell size chosen
    return w;
}

// Query centres away from the edges, so both worlds give each query the same neighbourhood.
std::vector<Vec3> queryPoints(float side) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> inner(kQueryRadius + 0.5f, side - kQueryRadius - 0.5f);
    std::vector<Vec3> out;
    for (int i = 0; i < 1024; ++i) out.push_back({inner(rng), 0.5f, inner(rng)});
    return out;
}

// The first query after a frame in which 1% of the colliders moved (at least one): the frame's step syncs the
// movers, and the query must not look again at the colliders that stayed. Only the query is timed; the moves
// and the frame are the setting it runs in.
void overlapAfterFrame(benchmark::State& state, int count) {
    World w = makeWorld(count, false);
    auto& physics = w.engine->service<engine::Physics>();
    const auto points = queryPoints(w.side);
    const std::size_t n = w.objects.size();
    const std::size_t movers = std::max<std::size_t>(1, n / 100);
    std::vector<Vec3> home;
    for (auto* o : w.objects) home.push_back(o->transform().position());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> sway(-0.25f, 0.25f);
    std::vector<Vec3> offsets;
    for (int k = 0; k < 1024; ++k) offsets.push_back({sway(rng), 0.0f, sway(rng)});
    std::vector<engine::Collider*> found;
    std::size_t i = 0, next = 0, total = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < movers; ++k, ++next) // a little around home: the density stays as it was
            w.objects[next % n]->transform().setPosition(home[next % n] + offsets[next & 1023]);
        w.engine->frame(0.02);
        const auto start = std::chrono::steady_clock::now();
        total += physics.overlap(points[i++ & 1023], kQueryRadius, found);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(found.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["neighbours"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(overlapAfterFrame, 10000, 10000)->Name("overlap_10000")->UseManualTime();
BENCHMARK_CAPTURE(overlapAfterFrame, 100, 100)->Name("overlap_100")->UseManualTime();

// Destroying `count` objects, each with a collider and a body, in one frame: the whole crowd, a third of it
// triggers touching others (so exits are sent as they go). Timed per destroyed object: the destroys and the
// frame that carries them out.
void destroyInOneFrame(benchmark::State& state, int count) {
    for (auto _ : state) {
        World w;
        w.engine = std::make_unique<engine::Engine>(engine::EngineConfig{benchDir(), 1, engine::LogLevel::Off});
        const int perSide = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
        const float spacing = std::sqrt(kAreaPerCollider);
        std::mt19937 rng(21);
        std::uniform_real_distribution<float> jitter(0.0f, spacing);
        for (int k = 0; k < count; ++k) {
            auto& o = w.engine->createObject("d");
            o.transform().setPosition({static_cast<float>(k % perSide) * spacing + jitter(rng), 0.5f,
                                       static_cast<float>(k / perSide) * spacing + jitter(rng)});
            auto& c = o.addComponent<engine::SphereCollider>();
            c.setRadius(0.75f);
            c.setTrigger(k % 3 == 0);
            o.addComponent<engine::Rigidbody>().setKinematic(true);
            w.objects.push_back(&o);
        }
        w.engine->frame(0.02);
        const auto start = std::chrono::steady_clock::now();
        for (auto* o : w.objects) w.engine->destroy(*o);
        w.engine->frame(0.02);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / count);
    }
}

BENCHMARK_CAPTURE(destroyInOneFrame, 16000, 16000)->Name("destroy_16000")->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(destroyInOneFrame, 1000, 1000)->Name("destroy_1000")->UseManualTime()->Iterations(100);

// 1,024 trigger spheres wandering at walking speed: one frame holding one fixed step each iteration, moves
// included. The same frame with nothing moving is the baseline: what the static bookkeeping costs.
void triggerStep(benchmark::State& state, bool moving) {
    World w = makeWorld(1024, true);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
    std::vector<Vec3> velocity;
    for (std::size_t i = 0; i < w.objects.size(); ++i) velocity.push_back(Vec3(turn(rng), 0, turn(rng)) * 1.5f);
    for (auto _ : state) {
        if (moving)
            for (std::size_t i = 0; i < w.objects.size(); ++i) {
                auto& t = w.objects[i]->transform();
                Vec3 p = t.position() + velocity[i] * 0.02f;
                if (p.x < 0 || p.x > w.side) velocity[i].x = -velocity[i].x;
                if (p.z < 0 || p.z > w.side) velocity[i].z = -velocity[i].z;
                t.setPosition(p);
            }
        w.engine->frame(0.02);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w.objects.size()));
}

void BM_TriggerStep1kMoving(benchmark::State& state) { triggerStep(state, true); }
BENCHMARK(BM_TriggerStep1kMoving)->Unit(benchmark::kMicrosecond);

void BM_TriggerStep1kStill(benchmark::State& state) { triggerStep(state, false); }
BENCHMARK(BM_TriggerStep1kStill)->Unit(benchmark::kMicrosecond);

struct Ray {
    Vec3 origin, dir;
};

std::vector<Ray> rays(float side) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> along(0.0f, side);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::vector<Ray> out;
    for (int i = 0; i < 1024; ++i) {
        const float a = angle(rng);
        out.push_back({{along(rng), 0.5f, along(rng)}, glm::normalize(Vec3(std::cos(a), -0.02f, std::sin(a)))});
    }
    return out;
}

constexpr float kRayLength = 100.0f;

// A raycast of up to 100 m among 10,000 colliders.
void BM_Raycast10k(benchmark::State& state) {
    World w = makeWorld(10000, false);
    auto& physics = w.engine->service<engine::Physics>();
    const auto list = rays(w.side);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = list[i++ & 1023];
        const auto hit = physics.cast(r.origin, r.dir, kRayLength);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast10k);

// Baseline: the same rays tested against every one of the 10,000 shapes.
void BM_RaycastScan10k(benchmark::State& state) {
    World w = makeWorld(10000, false);
    std::vector<engine::shapes::Shape> shapes;
    for (auto* o : w.objects) shapes.push_back(o->getComponent<engine::Collider>()->worldShape());
    const auto list = rays(w.side);
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& r = list[i++ & 1023];
        float best = kRayLength;
        const engine::shapes::Shape* nearest = nullptr;
        for (const auto& s : shapes)
            if (auto h = engine::shapes::raycast(s, r.origin, r.dir, best); h && h->distance < best) {
                best = h->distance;
                nearest = &s;
            }
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_RaycastScan10k);

} // namespace

int main(int argc, char** argv) {
    const auto measured = engine::bench::runBenchmarks(argc, argv);
    if (!measured) return 1;
    // Manually timed runs carry suffixes ("/iterations:10/manual_time"); the goals name them plainly.
    std::map<std::string, double> nanoseconds;
    for (const auto& [name, ns] : *measured) nanoseconds[name.substr(0, name.find('/'))] = ns;
    // The last ratio reads as how many times the grid beats a scan.
    engine::bench::printRatios(nanoseconds, {
                                                {"overlap_10000", "overlap_100", 3.0},
                                                {"destroy_16000", "destroy_1000", 2.0},
                                                {"BM_TriggerStep1kMoving", "BM_TriggerStep1kStill", 0.0},
                                                {"BM_RaycastScan10k", "BM_Raycast10k", 0.0},
                                            });
    std::error_code ec;
    std::filesystem::remove_all(benchDir(), ec);
    return 0;
}
