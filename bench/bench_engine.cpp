// Costs of the engine's frame machinery against the plain code it replaces.
#include "bench_main.h"

#include "engine/engine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <queue>
#include <unistd.h>

namespace {

std::filesystem::path benchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("pounce-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::unique_ptr<engine::Engine> makeEngine() {
    return std::make_unique<engine::Engine>(engine::EngineConfig{benchDir(), 1, engine::LogLevel::Off});
}

constexpr int kComponents = 10000;
constexpr double kDt = 1.0 / 60.0;

struct EmptyUpdate : engine::Component {
    void update() override {}
};

// 10,000 components with an empty update(), one frame each iteration.
void BM_Frame10kComponents(benchmark::State& state) {
    auto e = makeEngine();
    for (int i = 0; i < kComponents; ++i) e->createObject("c").addComponent<EmptyUpdate>();
    e->frame(kDt);
    for (auto _ : state) e->frame(kDt);
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_Frame10kComponents);

struct Plain {
    virtual ~Plain() = default;
    virtual void update() {}
};
// As large as the component, so both loops walk the same amount of memory.
struct PlainImpl : Plain {
    void update() override { benchmark::ClobberMemory(); }
    char payload[sizeof(EmptyUpdate) - sizeof(Plain)] = {};
};

// Baseline: a plain loop of 10,000 virtual calls over heap objects. The compiler must really make the calls
// (it would otherwise guess the one derived type and inline it), as the engine's loop cannot know the types.
__attribute__((optimize("no-devirtualize", "no-devirtualize-speculatively"))) void BM_VirtualLoop10k(
    benchmark::State& state) {
    std::vector<std::shared_ptr<Plain>> items;
    for (int i = 0; i < kComponents; ++i) items.push_back(std::make_shared<PlainImpl>());
    for (auto _ : state)
        for (auto& p : items) p->update();
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_VirtualLoop10k);

// 10,000 pending delayed calls, each repeating every 10 s: about 17 fall due per frame.
constexpr int kCalls = 10000;
constexpr double kPeriod = 10.0;

struct Ticker : engine::Component {
    long ticks = 0;
    void Tick() { ++ticks; }
};

void BM_Frame10kDelayedCalls(benchmark::State& state) {
    auto e = makeEngine();
    e->operations().type<Ticker>("Ticker").op("Tick", &Ticker::Tick);
    auto& t = e->createObject("t").addComponent<Ticker>();
    for (int i = 0; i < kCalls; ++i)
        t.invokeRepeating("Tick", static_cast<float>(kPeriod * i / kCalls), static_cast<float>(kPeriod));
    e->frame(kDt);
    for (auto _ : state) e->frame(kDt);
    benchmark::DoNotOptimize(t.ticks);
}
BENCHMARK(BM_Frame10kDelayedCalls);

// Baseline: a binary heap of the same 10,000 (due, callback) entries doing the same pops and pushes.
void BM_BinaryHeap10k(benchmark::State& state) {
    struct Entry {
        double due;
        unsigned long seq;
        void (*fn)(long&);
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    long ticks = 0;
    unsigned long seq = 0;
    auto tick = +[](long& n) { ++n; };
    for (int i = 0; i < kCalls; ++i) heap.push(Entry{kPeriod * i / kCalls, seq++, tick});
    double now = 0;
    for (auto _ : state) {
        now += kDt;
        while (heap.top().due <= now) {
            Entry e = heap.top();
            heap.pop();
            e.fn(ticks);
            e.due += kPeriod;
            e.seq = seq++;
            heap.push(e);
        }
    }
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_BinaryHeap10k);

// 1,000 routines, each waiting on scaled timers of 0.1-1.0 s in a loop.
struct Waiter : engine::Component {
    long wakes = 0;
    engine::Routine loop(double period) {
        while (true) {
            co_await engine::seconds(period);
            ++wakes;
        }
    }
};

void BM_Frame1kRoutines(benchmark::State& state) {
    auto e = makeEngine();
    auto& w = e->createObject("w").addComponent<Waiter>();
    for (int i = 0; i < 1000; ++i) w.startRoutine(w.loop(0.1 + 0.9 * i / 1000.0));
    e->frame(kDt);
    for (auto _ : state) e->frame(kDt);
    benchmark::DoNotOptimize(w.wakes);
}
BENCHMARK(BM_Frame1kRoutines);

// An empty frame: the fixed cost the routine figure sits on.
void BM_EmptyFrame(benchmark::State& state) {
    auto e = makeEngine();
    e->frame(kDt);
    for (auto _ : state) e->frame(kDt);
}
BENCHMARK(BM_EmptyFrame);

} // namespace

int main(int argc, char** argv) {
    const int rc = engine::bench::runWithRatios(argc, argv,
                                        {
                                            {"BM_Frame10kComponents", "BM_VirtualLoop10k", 2.0},
                                            {"BM_Frame10kDelayedCalls", "BM_BinaryHeap10k", 2.0},
                                            {"BM_Frame1kRoutines", "BM_EmptyFrame", 0.0},
                                        });
    std::error_code ec;
    std::filesystem::remove_all(benchDir(), ec);
    return rc;
}
