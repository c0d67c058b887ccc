// The soak's judgement: what counts as acknowledged, lost, torn or unexplained, on small fixtures; and the
// whole tool against a game that acknowledges a write it never makes.
#include "data_checks.h"
#include "store_model.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace soak {
namespace {

namespace fs = std::filesystem;

Commit commit(std::uint64_t id, std::vector<Change> changes) { return Commit{id, std::move(changes)}; }

// Commit 1 is saved, 2 refused, 3 saved, 4 announced with no outcome, and 5 cut off inside a key.
// Only a last line may be broken without becoming an error, which is why the fifth sets tornTail
// and leaves errors empty.
TEST(SoakTraceTest, SavedInFlightAndRefusedCommitsAreToldApartAndATornLastLineIsTheKills) {
    // In a raw string the \n inside commit 4's value stays a two-character JSON escape, so it does
    // not split the line; the real line breaks are the ones typed here.
    const Trace trace = readTrace(R"({"commit":1,"changes":[{"key":"a","type":"int","value":1}]}
{"commit":1,"saved":true}
{"commit":2,"changes":[{"key":"b","type":"float","value":"nan"},{"key":"a","deleted":true}]}
{"commit":2,"saved":false}
{"commit":3,"changes":[{"key":"b","type":"float","value":0.5},{"key":"a","deleted":true}]}
{"commit":3,"saved":true}
{"commit":4,"changes":[{"key":"c","type":"string","value":"x\ny"}]}
{"commit":5,"changes":[{"key":"d","ty)");
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(trace.errors.empty()) << trace.errors.front();
    ASSERT_EQ(trace.saved.size(), 2u);
    // Commit 2 was refused and takes no place in saved, so index 1 is commit 3.
    EXPECT_EQ(trace.saved[1].id, 3u);
    ASSERT_EQ(trace.saved[1].changes.size(), 2u);
    EXPECT_FALSE(trace.saved[1].changes[1].value) << "a deletion";
    EXPECT_EQ(trace.notSaved, 1u);
    ASSERT_EQ(trace.inFlight.size(), 1u);
    EXPECT_TRUE(sameValue(*trace.inFlight[0].changes[0].value, Value{std::string("x\ny")}));
    EXPECT_TRUE(trace.tornTail);
    // Commits 1 to 4 count as announced whatever became of them; the torn fifth line does not.
    EXPECT_EQ(trace.announced.size(), 4u);

    const Trace bad = readTrace("{\"commit\":9,\"saved\":true}\nnot json\n");
    EXPECT_EQ(bad.errors.size(), 2u) << "an outcome of nothing announced, and a line that is no commit";
}

TEST(SoakValueTest, FloatsCompareByBitsWithEveryNanEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negating a NaN flips its sign bit, so comparing bits alone would call these two different.
    // Zero is the opposite case: 0.0f == -0.0f holds, yet the bits differ and the values must not
    // match.
    EXPECT_TRUE(sameValue(Value{nan}, Value{-nan}));
    EXPECT_FALSE(sameValue(Value{0.0f}, Value{-0.0f}));
    EXPECT_FALSE(sameValue(Value{1}, Value{1.0f}));
    EXPECT_TRUE(sameValue(Value{std::string("a")}, Value{std::string("a")}));
}

// One row of the table. The three counts are the expected sizes of the verdict's findings; landed
// is how many in-flight commits the file holds, and is empty when the file matches neither the
// acknowledged state nor that state with the commits applied.
struct CheckCase {
    const char* name;
    StoreState acknowledged;
    std::vector<Commit> inFlight;
    StoreState onDisk;
    std::size_t lost, unexplained, torn;
    std::optional<std::size_t> landed;
};

// GoogleTest finds this by argument type and prints the row's name where it would otherwise dump
// the object's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class SoakCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SoakCheckTest, TheFileHoldsTheAcknowledgedStateOrItWithTheInFlightCommitsWhole) {
    const CheckCase& c = GetParam();
    // The keys the game is known to have written. A wrong value under one of them is a lost write,
    // while a key outside the set, such as "stray" below, is unexplained.
    const std::set<std::string, std::less<>> written = {"coins", "level", "gone", "old"};
    const Verdict v = check(c.acknowledged, c.inFlight, c.onDisk, written);
    // Unlike a plain emptiness test, a count can differ while the list is empty (one expected,
    // none found), so front() needs the guard.
    EXPECT_EQ(v.lost.size(), c.lost) << (v.lost.empty() ? "" : v.lost.front());
    EXPECT_EQ(v.unexplained.size(), c.unexplained) << (v.unexplained.empty() ? "" : v.unexplained.front());
    EXPECT_EQ(v.tornCommits, c.torn);
    EXPECT_EQ(v.landed, c.landed);
}

// Two keys in one commit are the least that can land in part: from coins 10 and level 2, the file
// may show 10/2, 50/3 or, torn, 50/2.
const Commit kTwoKeys = commit(7, {{"coins", Value{50}}, {"level", Value{3}}});

// With 50/2 on disk each value is explained by itself, so nothing is lost or unexplained, but the
// pair fits no whole state: torn is 1 and landed is empty. The lambda turns row names into test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoakCheckTest,
    ::testing::Values(
        CheckCase{"Intact", {{"coins", 10}}, {}, {{"coins", 10}}, 0, 0, 0, 0},
        CheckCase{"InFlightCommitDidNotLand", {{"coins", 10}, {"level", 2}}, {kTwoKeys}, {{"coins", 10}, {"level", 2}}, 0, 0, 0, 0},
        CheckCase{"InFlightCommitLandedWhole", {{"coins", 10}, {"level", 2}}, {kTwoKeys}, {{"coins", 50}, {"level", 3}}, 0, 0, 0, 1},
        CheckCase{"InFlightCommitLandedInPart", {{"coins", 10}, {"level", 2}}, {kTwoKeys}, {{"coins", 50}, {"level", 2}}, 0, 0, 1, std::nullopt},
        CheckCase{"AcknowledgedKeyMissing", {{"coins", 10}, {"level", 2}}, {}, {{"level", 2}}, 1, 0, 0, std::nullopt},
        CheckCase{"OlderValueBack", {{"coins", 10}}, {}, {{"coins", 9}}, 1, 0, 0, std::nullopt},
        CheckCase{"AcknowledgedDeletionUndone", {}, {}, {{"gone", 1}}, 1, 0, 0, std::nullopt},
        CheckCase{"ValueNobodyWrote", {{"coins", 10}}, {}, {{"coins", 10}, {"stray", 1}}, 0, 1, 0, std::nullopt},
        CheckCase{"TypeChanged", {{"coins", 10}}, {}, {{"coins", 10.0f}}, 1, 0, 0, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SoakStoreFileTest, TheGamesStoreReadsBackExactlyAndADamagedFileFailsItsCheck) {
    const testing_support::TempDir dir("soak-store");
    const fs::path file = dir.path() / "profile.sqlite3";
    {
        // The log is declared before the preferences that use it and so outlives them; both are
        // gone at the closing brace, before the file is read back.
        engine::Log log{engine::LogLevel::Off};
        engine::Prefs prefs(file, log);
        prefs.setInt("coins", -3);
        prefs.setFloat("volume", 0.1f);
        prefs.setFloat("odd", std::numeric_limits<float>::quiet_NaN());
        // The explicit length keeps the zero byte and the b after it; built from the literal alone
        // the string would end after a.
        prefs.setString("name", std::string("a\0b", 3));
    }
    const StoreFile read = readStoreFile(file);
    EXPECT_EQ(read.integrity, "ok");
    EXPECT_TRUE(read.badEntries.empty());
    const StoreState expected = {{"coins", -3},
                                 {"name", std::string("a\0b", 3)},
                                 {"odd", std::numeric_limits<float>::quiet_NaN()},
                                 {"volume", 0.1f}};
    // The expected state holds a NaN, which is unequal to itself under ==, so the comparison goes
    // through sameState.
    EXPECT_TRUE(sameState(read.state, expected));

    EXPECT_FALSE(readStoreFile(dir.path() / "none").exists);
    // The stream is a temporary that closes at the end of the statement, so all 4096 bytes are
    // written before the next line reads them.
    std::ofstream(dir.path() / "junk", std::ios::binary) << std::string(4096, 'x');
    EXPECT_NE(readStoreFile(dir.path() / "junk").integrity, "ok");
}

TEST(SoakDataCheckTest, ACacheFileMustBeOneWholeVersionAndTheEventLogWholeLines) {
    const testing_support::TempDir dir("soak-data");
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(dir.path() / name, std::ios::binary) << body;
    };
    const std::vector<CacheRule> rules = {{"Promo_", ".png", {"PNG-v1", "PNG-v2"}}};
    // First round, nothing torn: one whole cache file, one store file to skip, one temporary, and
    // an event log whose last line lacks its newline.
    write("Promo_0.png", "PNG-v2");
    write("profile.sqlite3", "the store model's business");
    write(".Promo_1.png.tmp-abc", "PNG-");
    write("events.jsonl", "{\"a\":1}\n{\"b\":");
    DataCheck check = checkDataDir(dir.path(), rules);
    EXPECT_TRUE(check.torn.empty()) << check.torn.front();
    EXPECT_EQ(check.cacheFiles, 1u);
    EXPECT_EQ(check.leftovers, 1u);
    EXPECT_TRUE(check.eventsTornTail) << "the kill's cut of the last line is no torn file";

    write("Promo_1.png", "PNG-v");                          // cut short
    write("stats.json", "{\"sessions\":");                 // a JSON file no rule names
    write("events.jsonl", "{\"a\":1}\n{\"b\":{\"c\":1}\n"); // a cut line with more after it
    check = checkDataDir(dir.path(), rules);
    EXPECT_EQ(check.torn.size(), 3u);
    // Torn files are counted as checked too: Promo_0.png, Promo_1.png and stats.json. The event
    // log is not a cache file.
    EXPECT_EQ(check.cacheFiles, 3u);
}

#ifdef SOAK_TOOL
// The whole tool against a game that reports a write saved and never makes it.
TEST(SoakToolTest, AGameThatAcknowledgesAWriteItNeverMadeFailsTheSoak) {
    const testing_support::TempDir dir("soak-tool");
    const std::string command = std::string("'") + SOAK_TOOL + "' --pounce '" + FAKE_GAME + "' --kills 1 --seed 3 " +
                                "--max-delay 0.5 --work-dir '" + (dir.path() / "work").string() + "' > '" +
                                (dir.path() / "out.txt").string() + "' 2>&1";
    // std::system returns a wait status, not an exit code, so it has to be taken apart below.
    // Expecting exactly 1 also tells the tool's own verdict from the shell's 127 for a command it
    // cannot find.
    const int status = std::system(command.c_str());
    std::ifstream in(dir.path() / "out.txt");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("lost coins: acknowledged the int 7, found nothing"), std::string::npos) << out;
    EXPECT_EQ(out.find("lost writes: 0 "), std::string::npos) << out;
}
#endif

} // namespace
} // namespace soak
