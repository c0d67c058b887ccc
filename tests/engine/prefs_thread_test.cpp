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

std::uintmax_t journalBytes(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file.string() + "-wal", ec);
    return ec ? 0 : size;
}

// The page size recorded in the database header (big-endian at offset 16; 1 stands for 65536).
std::uintmax_t pageSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[18] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const unsigned size = header[16] << 8 | header[17];
    return size == 1 ? 65536 : size;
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
        const std::uintmax_t firstJournal = journalBytes(file);

        const std::uint64_t checkpoints = prefs.checkpointCount();
        writeUntil([&] { return writes >= 11 * firstWrites && prefs.checkpointCount() >= checkpoints + 4; });
        ASSERT_GE(prefs.checkpointCount(), checkpoints + 4);
        // Each write adds at least a page to a journal that never starts over; one that does stays far
        // smaller, however late the thread runs on a loaded machine.
        const std::uintmax_t page = pageSize(file);
        ASSERT_GE(page, 512u);
        const auto grown = static_cast<std::uintmax_t>(writes - firstWrites) * page;
        EXPECT_LT(journalBytes(file), firstJournal + grown * 3 / 4) << "the journal grew with every write";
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
