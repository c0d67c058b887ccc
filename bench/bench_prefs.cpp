// The store's reads against a plain hash map, and its durable writes against the bare SQLite upsert it
// is built on: what the wrapper costs on top of what it cannot avoid. The latency of single writes shows
// whether any write still pays for a checkpoint of the journal (its slowest against its typical).
#include "bench/bench_main.h"
#include "engine/log.h"
#include "engine/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 1000;

// Names shaped like real settings, so hashing and comparing cost what they will in the game.
std::vector<std::string> makeKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back("settings.group" + std::to_string(i % 17) + ".option_" + std::to_string(i));
    return keys;
}

using engine::bench::TempDir;

// A store in a temporary directory holding the benchmark's key set.
struct FilledStore {
    FilledStore() : prefs(dir.path() / "profile.sqlite3", log) {
        for (int i = 0; i < kKeys; ++i) prefs.setInt(keys[static_cast<size_t>(i)], i);
    }
    TempDir dir{"bench_prefs"};
    engine::Log log{engine::LogLevel::Off};
    engine::Prefs prefs;
    const std::vector<std::string> keys = makeKeys();
    const std::vector<std::string_view> views{keys.begin(), keys.end()};
};

void storeRead(benchmark::State& state) {
    FilledStore store;
    const auto& views = store.views;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.prefs.getInt(views[next], -1));
        if (++next == views.size()) next = 0;
    }
}

void mapRead(benchmark::State& state) {
    const std::vector<std::string> keys = makeKeys();
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kKeys; ++i) map.emplace(keys[static_cast<size_t>(i)], i);
    size_t next = 0;
    for (auto _ : state) {
        const auto it = map.find(keys[next]);
        benchmark::DoNotOptimize(it == map.end() ? -1 : it->second);
        if (++next == keys.size()) next = 0;
    }
}

void storeWrite(benchmark::State& state) {
    FilledStore store;
    const auto& views = store.views;
    size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        if (!store.prefs.setInt(views[next], ++value)) state.SkipWithError(store.prefs.lastError().c_str());
        if (++next == views.size()) next = 0;
    }
}

// Percentiles of the last latency run, for the ratio line.
struct Latency {
    double p50 = 0;
    double p999 = 0;
};
Latency gWriteLatency;

// Each durable write timed on its own, enough of them for the journal to be checkpointed dozens of times.
void storeWriteLatency(benchmark::State& state) {
    FilledStore store;
    const auto& views = store.views;
    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    const std::uint64_t checkpointsBefore = store.prefs.checkpointCount();
    size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool saved = store.prefs.setInt(views[next], ++value);
        const auto end = std::chrono::steady_clock::now();
        if (!saved) state.SkipWithError(store.prefs.lastError().c_str());
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
        if (++next == views.size()) next = 0;
    }
    if (nanoseconds.empty()) return;
    std::sort(nanoseconds.begin(), nanoseconds.end());
    const auto at = [&](double fraction) {
        return nanoseconds[std::min(nanoseconds.size() - 1, static_cast<size_t>(fraction * nanoseconds.size()))];
    };
    gWriteLatency = {at(0.5), at(0.999)};
    state.counters["p50_us"] = at(0.5) / 1e3;
    state.counters["p999_us"] = at(0.999) / 1e3;
    state.counters["max_us"] = nanoseconds.back() / 1e3;
    // A goal met because no checkpoint ran would mean nothing.
    state.counters["checkpoints"] = static_cast<double>(store.prefs.checkpointCount() - checkpointsBefore);
    const fs::path wal = store.prefs.file().string() + "-wal";
    std::error_code ec;
    state.counters["journal_kb"] = static_cast<double>(fs::file_size(wal, ec)) / 1024.0;
}

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// The page size the store gives a file it creates, read from such a file.
int storePageSize() {
    TempDir dir{"bench_prefs"};
    const fs::path file = dir.path() / "probe.sqlite3";
    {
        engine::Log log{engine::LogLevel::Off};
        engine::Prefs prefs(file, log);
        prefs.setInt("probe", 1);
    }
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DbCloser> db(raw);
    sqlite3_stmt* rawStmt = nullptr;
    sqlite3_prepare_v2(db.get(), "PRAGMA page_size", -1, &rawStmt, nullptr);
    const std::unique_ptr<sqlite3_stmt, StmtFinalizer> stmt(rawStmt);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db.get()));
    return sqlite3_column_int(stmt.get(), 0);
}

// The same table, settings (page size included) and statement the store uses, with nothing around them.
// Its checkpoints run outside the timing, as the store's run on their own thread.
void sqliteUpsert(benchmark::State& state) {
    const std::string pageSize = "PRAGMA page_size=" + std::to_string(storePageSize());
    TempDir dir{"bench_prefs"};
    sqlite3* raw = nullptr;
    sqlite3_open_v2((dir.path() / "raw.sqlite3").c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, DbCloser> db(raw);
    exec(db.get(), pageSize.c_str());
    exec(db.get(), "PRAGMA journal_mode=WAL");
    exec(db.get(), "PRAGMA synchronous=NORMAL");
    exec(db.get(), "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID");
    sqlite3_wal_autocheckpoint(db.get(), 0);
    sqlite3_stmt* rawStmt = nullptr;
    sqlite3_prepare_v3(db.get(),
                       "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &rawStmt, nullptr);
    const std::unique_ptr<sqlite3_stmt, StmtFinalizer> stmt(rawStmt);
    const std::vector<std::string> keys = makeKeys();
    auto upsert = [&](const std::string& key, int value) {
        sqlite3_bind_text(stmt.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt.get(), 2, 0);
        sqlite3_bind_int(stmt.get(), 3, value);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db.get()));
        sqlite3_reset(stmt.get());
    };
    for (int i = 0; i < kKeys; ++i) upsert(keys[static_cast<size_t>(i)], i);
    size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        upsert(keys[next], ++value);
        if (++next == keys.size()) {
            next = 0;
            state.PauseTiming();
            exec(db.get(), "PRAGMA wal_checkpoint(PASSIVE)");
            state.ResumeTiming();
        }
    }
}

} // namespace

BENCHMARK(storeRead)->Name("store_read");
BENCHMARK(mapRead)->Name("unordered_map");
BENCHMARK(storeWrite)->Name("store_write");
BENCHMARK(sqliteUpsert)->Name("sqlite_upsert");
BENCHMARK(storeWriteLatency)->Name("store_write_latency")->Iterations(50'000)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    engine::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::map<std::string, double> nanoseconds = reporter.nanoseconds();
    if (gWriteLatency.p50 > 0) {
        nanoseconds["write_p999"] = gWriteLatency.p999;
        nanoseconds["write_p50"] = gWriteLatency.p50;
    }
    engine::bench::printRatios(nanoseconds, {{"store_read", "unordered_map", 3.0},
                                             {"store_write", "sqlite_upsert", 1.2},
                                             {"write_p999", "write_p50", 10.0}});
    return 0;
}
