// The store's checkpoints run on a thread of their own while the main thread keeps writing.
#include "engine/log.h"
#include "engine/prefs.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often the journal has started over: the checkpoint sequence number of its header (big-endian at
// offset 12), which SQLite raises each time a fully checkpointed journal is reused from its start.
std::uint32_t journalRestarts(const fs::path& file) {
    std::ifstream in(file.string() + "-wal", std::ios::binary);
    unsigned char header[16] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
    return std::uint32_t{header[12]} << 24 | std::uint32_t{header[13]} << 16 | std::uint32_t{header[14]} << 8 |
           header[15];
}

TEST(PrefsThreadTest, UnderContinuousWritesTheJournalIsCheckpointedAndStartsOver) {
    const testing_support::TempDir dir;
    const fs::path file = dir.path() / "profile.sqlite3";
    constexpr int kKeys = 50;
    const std::string filler(1000, 'v');
    long writes = 0;
    {
        Log log{LogLevel::Off};
        Prefs prefs(file, log, PrefsOptions{.checkpointPages = 32, .journalLimitFactor = 2});
        const auto writeUntil = [&](auto done) {
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            while (!done() && Clock::now() < deadline) {
                ASSERT_TRUE(prefs.setString("k" + std::to_string(writes % kKeys), filler + std::to_string(writes)))
                    << prefs.lastError();
                ++writes;
            }
        };
        writeUntil([&] { return prefs.checkpointCount() >= 2; });
        ASSERT_GE(prefs.checkpointCount(), 2u) << "no checkpoint ran without a save";
        const long firstWrites = writes;
        const std::uint32_t restarts = journalRestarts(file);

        // The journal size on disk keeps its high-water mark, which a late thread on a loaded machine can raise
        // once; what shows that it is bounded is that it keeps starting over while the writes go on.
        const std::uint64_t checkpoints = prefs.checkpointCount();
        writeUntil([&] {
            return writes >= 11 * firstWrites && prefs.checkpointCount() >= checkpoints + 4 &&
                   journalRestarts(file) >= restarts + 2;
        });
        ASSERT_GE(prefs.checkpointCount(), checkpoints + 4);
        EXPECT_GE(journalRestarts(file), restarts + 2) << "the journal never started over";
        EXPECT_TRUE(prefs.allSaved());
    }
    Log log{LogLevel::Off};
    Prefs reopened(file, log);
    for (long last = writes - kKeys; last < writes; ++last)
        EXPECT_EQ(reopened.getString("k" + std::to_string(last % kKeys)), filler + std::to_string(last));
}

TEST(PrefsThreadTest, AStoreClosedWhileItsThreadCheckpointsLosesNothing) {
    const testing_support::TempDir dir;
    const fs::path file = dir.path() / "profile.sqlite3";
    for (int round = 0; round < 20; ++round) {
        Log log{LogLevel::Off};
        Prefs prefs(file, log, PrefsOptions{.checkpointPages = 2, .journalLimitFactor = 1});
        EXPECT_EQ(prefs.getInt("round", -1), round - 1);
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(prefs.setInt("n" + std::to_string(i), round * 100 + i));
        ASSERT_TRUE(prefs.setInt("round", round));
    }
    Log log{LogLevel::Off};
    Prefs prefs(file, log);
    EXPECT_EQ(prefs.getInt("round"), 19);
    EXPECT_EQ(prefs.getInt("n29"), 1929);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
} // namespace engine
