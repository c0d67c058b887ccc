// Costs of the physics: queries among many colliders against few at the same density (the grid should keep
// them flat), a fixed step with many moving triggers, and a raycast against a plain scan of every shape.
#include "bench_main.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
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

void overlapAmong(benchmark::State& state, int count) {
    World w = makeWorld(count, false);
    auto& physics = w.engine->service<engine::Physics>();
    const auto points = queryPoints(w.side);
    std::vector<engine::Collider*> found;
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        total += physics.overlap(points[i++ & 1023], kQueryRadius, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["neighbours"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

void BM_OverlapSphere10k(benchmark::State& state) { overlapAmong(state, 10000); }
BENCHMARK(BM_OverlapSphere10k);

void BM_OverlapSphere100(benchmark::State& state) { overlapAmong(state, 100); }
BENCHMARK(BM_OverlapSphere100);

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
    // The last ratio reads as how many times the grid beats a scan.
    const int rc = engine::bench::runWithRatios(argc, argv,
                                                {
                                                    {"BM_OverlapSphere10k", "BM_OverlapSphere100", 3.0},
                                                    {"BM_TriggerStep1kMoving", "BM_TriggerStep1kStill", 0.0},
                                                    {"BM_RaycastScan10k", "BM_Raycast10k", 0.0},
                                                });
    std::error_code ec;
    std::filesystem::remove_all(benchDir(), ec);
    return rc;
}
