// The analytics record against what it cannot avoid: an `events` call for the last 10 with many recorded
// against the same call with few (the reply must cost what it returns), and recording one event against a
// plain writer appending the event's line to a buffered file (what the memory list adds on top).
#include "app/driver.h"
#include "bench/bench_main.h"
#include "engine/engine.h"
#include "platform/analytics_sdk/recorder.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using engine::bench::TempDir;

// An event shaped like the game's: a level result with a few parameters.
platform::EventFields levelFields(int i) {
    return platform::EventFields{{"parameters", {{"level", i % 40 + 1}, {"mode", "challange"}, {"coins", 250}}}};
}

struct Game {
    Game() : engine(config(dir.path())), driver(engine) {}
    static engine::EngineConfig config(const fs::path& dir) {
        engine::EngineConfig c;
        c.dataDir = dir;
        c.echoLevel = engine::LogLevel::Off;
        return c;
    }
    platform::AnalyticsRecorder& recorder() { return engine.service<platform::AnalyticsRecorder>(); }

    TempDir dir{"bench_events"};
    engine::Engine engine;
    app::Driver driver;
};

// The same work at both sizes: one `events` call that returns the last 10.
void eventsTail10(benchmark::State& state, int recorded) {
    Game game;
    for (int i = 0; i < recorded; ++i) game.recorder().record("firebase", "event", "Level_Complete", levelFields(i));
    game.engine.frame(1.0 / 60.0);
    const std::string line = R"({"cmd":"events","since":)" + std::to_string(game.recorder().next() - 10) + "}";
    for (auto _ : state) benchmark::DoNotOptimize(game.driver.handle(line));
}
void eventsTail10At100(benchmark::State& state) { eventsTail10(state, 100); }
void eventsTail10At100000(benchmark::State& state) { eventsTail10(state, 100'000); }

void recordEvent(benchmark::State& state) {
    Game game;
    auto& recorder = game.recorder();
    // The callers' own arguments, made outside the measure in batches (pausing the clock for each one would
    // cost more than what is measured).
    std::vector<platform::EventFields> given(1024);
    std::size_t next = given.size();
    for (auto _ : state) {
        if (next == given.size()) {
            state.PauseTiming();
            for (auto& f : given) f = levelFields(7);
            next = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(&recorder.record("firebase", "event", "Level_Complete", std::move(given[next++])));
    }
}

// A plain JSON-lines writer of the same event: its line made and appended to a file with the same buffer,
// no list in memory. What recording adds on top of this is the entry kept for the driver and the tests (the
// per-event flush it once added made it 5 to 10 times this).
void bufferedAppend(benchmark::State& state, bool lineReady) {
    TempDir dir{"bench_events"};
    Game game;
    game.recorder().record("firebase", "event", "Level_Complete", levelFields(7));
    const platform::RecordedEvent event = game.recorder().events().back();
    std::string line;
    platform::appendJsonLine(event, line);
    std::FILE* file = std::fopen((dir.path() / "plain.jsonl").c_str(), "a");
    if (!file) throw std::runtime_error("cannot open the baseline file");
    std::setvbuf(file, nullptr, _IOFBF, platform::JsonLinesAppender::kBufferBytes);
    for (auto _ : state) {
        if (!lineReady) {
            line.clear();
            platform::appendJsonLine(event, line);
        }
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
    }
    std::fclose(file);
}
void bufferedAppendOfTheEvent(benchmark::State& state) { bufferedAppend(state, false); }
// Only the write of a line made beforehand: reported, to show what the line's making costs.
void bufferedWriteOfAReadyLine(benchmark::State& state) { bufferedAppend(state, true); }

} // namespace

BENCHMARK(eventsTail10At100)->Name("events_tail10_at_100");
BENCHMARK(eventsTail10At100000)->Name("events_tail10_at_100000");
BENCHMARK(recordEvent)->Name("record_event");
BENCHMARK(bufferedAppendOfTheEvent)->Name("buffered_append");
BENCHMARK(bufferedWriteOfAReadyLine)->Name("buffered_write_ready_line");

int main(int argc, char** argv) {
    return engine::bench::runWithRatios(argc, argv,
                                        {{"events_tail10_at_100000", "events_tail10_at_100", 2.0},
                                         {"record_event", "buffered_append", 2.0},
                                         {"record_event", "buffered_write_ready_line", 0.0}});
}
