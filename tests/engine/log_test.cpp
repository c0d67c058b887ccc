// The in-memory log keeps a bounded ring: long runs hold the newest lines, and indexes stay those of every
// line ever written, so "since K" paging keeps its place across drops.
#include "engine/log.h"
#include "engine/ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Ring, KeepsTheNewestEntriesWithIndexesCountedFromTheFirstEverAdded) {
    engine::Ring<int> ring(3);
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.find(0), nullptr);
    // The values 0 to 40 get the indexes 0 to 4. With room for three, the last two pushes drop
    // indexes 0 and 1, leaving 20, 30 and 40.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ring.push(i * 10), i * 10);
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring.first(), 2u) << "two were dropped";
    EXPECT_EQ(ring.next(), 5u);
    EXPECT_EQ(std::vector<int>(ring.begin(), ring.end()), (std::vector<int>{20, 30, 40}));
    // Square brackets count from the oldest entry still held, while find takes the lasting index,
    // so ring[0] and find(2) are the same entry.
    EXPECT_EQ(ring[0], 20);
    EXPECT_EQ(ring.back(), 40);
    EXPECT_EQ(ring.find(1), nullptr) << "dropped";
    ASSERT_NE(ring.find(2), nullptr);
    EXPECT_EQ(*ring.find(4), 40);
    EXPECT_EQ(ring.find(5), nullptr) << "not there yet";

    // Shrinking keeps the newest entry, 40 at index 4, and the numbering goes on from there: the
    // next push gets index 5.
    ring.setCapacity(1);
    EXPECT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring.first(), 4u);
    ring.push(50);
    EXPECT_EQ(ring.first(), 5u);
    EXPECT_EQ(ring.next(), 6u);
    EXPECT_EQ(*ring.find(5), 50);
}

TEST(Log, KeepsItsNewestTenThousandLinesAndCountsEveryLine) {
    engine::Log log(engine::LogLevel::Off);
    const std::size_t total = engine::Log::kMaxLines + 5;
    for (std::size_t i = 0; i < total; ++i) log.info("line " + std::to_string(i));
    EXPECT_EQ(log.lines().size(), engine::Log::kMaxLines);
    EXPECT_EQ(log.lines().first(), 5u);
    EXPECT_EQ(log.lines().next(), total);
    EXPECT_EQ(log.lines().front().text, "line 5");
    EXPECT_EQ(log.lines().back().text, "line " + std::to_string(total - 1));
    EXPECT_FALSE(log.contains("line 0", engine::LogLevel::Info)) << "a dropped line is gone from memory";
    EXPECT_TRUE(log.contains("line 5", engine::LogLevel::Info));
}

} // namespace
