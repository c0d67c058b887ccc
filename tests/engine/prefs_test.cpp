/*
 * Exercises Prefs, a store of int, float and string values in an SQLite file, and checks both what
 * it returns and what is left on disk. The usual path is to write, let the Prefs go out of scope
 * so that it closes, then open the same file again and read. Damage tests alter the file through
 * helpers that bypass Prefs, then expect a copy kept beside it and an error in the log. LockHolder
 * takes the write lock on a second connection, which leaves changes pending in memory until a
 * retry succeeds. Most tests use a temporary directory of their own, and the last one goes through
 * the engine's frame loop.
 */
#include "engine/prefs.h"

#include "engine/log.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, without an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed before the function returns and
    // SQLite can open it straight away.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on the file with a plain connection; `keepWal` leaves the change in the -wal file.
void rawExec(const fs::path& path, const char* sql, bool keepWal = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The last connection to close normally copies the journal into the file and deletes it. This
    // switch stops that, so the change exists only in the -wal file.
    if (keepWal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message, so SQLite must free it; freeing null does nothing.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Exact comparison: -0.0 must stay -0.0; any NaN matches any NaN since SQLite cannot keep a payload.
bool sameValue(const PrefValue& a, const PrefValue& b) {
    // The stored type counts as part of the value: an int 2 and a float 2.0f are different.
    if (a.index() != b.index()) return false;
    if (const float* x = std::get_if<float>(&a)) {
        const float y = std::get<float>(b);
        if (std::isnan(*x) || std::isnan(y)) return std::isnan(*x) && std::isnan(y);
        // Compares bits, because 0.0f == -0.0f is true although the sign bit differs.
        return std::memcmp(x, &y, sizeof y) == 0;
    }
    return a == b;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "prefs_test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the directory's real name is in pattern only after
        // this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "profile.sqlite3";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Files the store moved aside, without their -wal/-shm companions.
    std::vector<fs::path> damagedCopies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // A store moved aside can bring its journal files along; counting them would make one
            // incident look like several.
            if (name.find(".damaged-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm"))
                found.push_back(entry.path());
        }
        return found;
    }

    fs::path dir;
    fs::path file;
    // Error lines still reach lines() at level Off, which is how the tests below can read them.
    Log log{LogLevel::Off};
};

TEST_F(PrefsTest, ReadsOfMissingKeysReturnFallbackAndCreateNothing) {
    {
        Prefs prefs(file, log);
        EXPECT_EQ(prefs.getInt("lives", 3), 3);
        EXPECT_EQ(prefs.getFloat("volume", 0.5f), 0.5f);
        EXPECT_EQ(prefs.getString("name", "guest"), "guest");
        EXPECT_EQ(prefs.getInt("lives"), 0);
        EXPECT_EQ(prefs.getString("name"), "");
        EXPECT_FALSE(prefs.hasKey("lives"));
        EXPECT_TRUE(prefs.entries().empty());
        // Deleting a key that was never set must be as quiet as reading one: no row, no log line.
        prefs.deleteKey("lives");
    }
    Prefs reopened(file, log);
    EXPECT_TRUE(reopened.entries().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, ReadOfAnotherTypeReturnsFallbackAndKeepsTheValue) {
    {
        Prefs prefs(file, log);
        prefs.setInt("level", 4);
        // No conversion takes place: the int 4 is not offered as 4.0f, the caller gets the
        // fallback.
        EXPECT_EQ(prefs.getFloat("level", 1.5f), 1.5f);
        EXPECT_EQ(prefs.getString("level", "x"), "x");
        // The two mismatched reads above have neither changed nor removed the value.
        EXPECT_EQ(prefs.getInt("level", 9), 4);

        prefs.setString("level", "forest"); // a write may change the type
        EXPECT_EQ(prefs.getInt("level", 9), 9);
        prefs.setFloat("gamma", 2.2f);
        EXPECT_EQ(prefs.getInt("gamma", 1), 1);
    }
    Prefs reopened(file, log);
    EXPECT_EQ(reopened.getString("level"), "forest");
    EXPECT_EQ(reopened.getInt("level", 9), 9);
    EXPECT_EQ(reopened.getFloat("gamma"), 2.2f);
}

TEST_F(PrefsTest, KeysAreCaseSensitive) {
    {
        Prefs prefs(file, log);
        prefs.setInt("Volume", 1);
        prefs.setInt("volume", 2);
        EXPECT_FALSE(prefs.hasKey("VOLUME"));
    }
    // The on-disk key must not fold case either, or the second upsert would have replaced the first.
    Prefs reopened(file, log);
    EXPECT_EQ(reopened.getInt("Volume"), 1);
    EXPECT_EQ(reopened.getInt("volume"), 2);
    EXPECT_EQ(reopened.entries().size(), 2u);
}

TEST_F(PrefsTest, EveryValueSurvivesReopenExactlyAndEntriesAreSorted) {
    // Deliberately unsorted, with values at the edges of each type. Strings that contain a NUL are
    // built with an explicit length, since a plain literal would end at the NUL, and the 100000
    // characters are far more than one 4096-byte page holds.
    const std::vector<PrefEntry> written = {
        {"z.int.max", INT_MAX},
        {"a.int.min", INT_MIN},
        {"", 7}, // the empty key is a key like any other
        {"f.negative.zero", -0.0f},
        {"f.infinity", std::numeric_limits<float>::infinity()},
        {"f.nan", std::numeric_limits<float>::quiet_NaN()},
        {"f.denormal", std::numeric_limits<float>::denorm_min()},
        {"f.tenth", 0.1f},
        {"s.empty", std::string()},
        {"s.nul", std::string("a\0b", 3)},
        {"s.utf8", std::string("caf\xc3\xa9 \xe2\x9c\x93")},
        {"s.long", std::string(100000, 'q')},
        {std::string("k\0ey", 4), 1},
    };
    {
        Prefs prefs(file, log);
        // A store that skips writes of an equal value must not judge equality by == here, or the
        // file would keep the positive zero.
        prefs.setFloat("f.negative.zero", 0.0f); // equal to -0.0 by ==, yet must be replaced
        for (const auto& [key, value] : written) {
            if (const int* number = std::get_if<int>(&value)) prefs.setInt(key, *number);
            else if (const float* real = std::get_if<float>(&value)) prefs.setFloat(key, *real);
            else prefs.setString(key, std::get<std::string>(value));
        }
        // Null views are still empty strings, as key and as value.
        prefs.setString("s.empty", std::string_view());
        // A null view must land on the existing "" entry. A separate entry for it would show in
        // the size check below.
        prefs.setInt(std::string_view(), 7);
    }
    Prefs reopened(file, log);
    std::vector<PrefEntry> expected = written;
    // std::string orders by unsigned bytes, so the empty key comes first and "k\0ey" falls between
    // the f and s keys. The loop below compares by position and therefore checks the order of
    // entries() as well.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    const std::vector<PrefEntry> read = reopened.entries();
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].key, expected[i].key);
        EXPECT_TRUE(sameValue(read[i].value, expected[i].value)) << "key '" << expected[i].key << "'";
    }
    // Infinity, NaN and embedded NULs are legitimate values, not damage to report.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, DeletesArePersisted) {
    {
        Prefs prefs(file, log);
        prefs.setInt("a", 1);
        prefs.setFloat("b", 2.0f);
        prefs.setString("c", "3");
        prefs.deleteKey("b");
        EXPECT_FALSE(prefs.hasKey("b"));
    }
    {
        Prefs prefs(file, log);
        ASSERT_EQ(prefs.entries().size(), 2u);
        EXPECT_FALSE(prefs.hasKey("b"));
        EXPECT_EQ(prefs.getString("c"), "3");
        prefs.deleteAll();
        EXPECT_TRUE(prefs.entries().empty());
        prefs.setInt("after", 5);
        prefs.save();
        // The store is still open here, so the journal exists but has been cut to zero length.
        // file_size would throw if the file were gone.
        EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u) << "save() checkpoints the journal into the file";
    }
    Prefs prefs(file, log);
    ASSERT_EQ(prefs.entries().size(), 1u);
    EXPECT_EQ(prefs.getInt("after"), 5);
}

// One way to damage a store: make receives the path and leaves a damaged file there. The name
// becomes part of the test's name.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

std::string garbage(size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    // A generator with a fixed start gives the same bytes on every run. Unsigned overflow wraps by
    // definition, and the shift skips the low bits, which repeat after short periods.
    for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    return bytes;
}

// A store written by Prefs itself, then altered behind its back.
void validStore(const fs::path& path, int entries = 3) {
    // With the default count the store holds key0 to key2, number and ratio. PrefsBadEntryTest
    // lists exactly these entries, so a change here must be made there too. The store closes on
    // return, before any caller alters the file.
    Log quiet{LogLevel::Off};
    Prefs prefs(path, quiet);
    for (int i = 0; i < entries; ++i) prefs.setString("key" + std::to_string(i), std::string(100, 'v'));
    prefs.setInt("number", 1);
    prefs.setFloat("ratio", 0.5f);
}

// The cases run from bytes that are no database at all to files SQLite can open but Prefs cannot
// use. The truncated header needs its explicit length of 18 because the signature itself ends in a
// NUL.
const DamageCase kDamageCases[] = {
    {"GarbageBytes", [](const fs::path& p) { writeBytes(p, garbage(5000)); }},
    {"TruncatedHeader", [](const fs::path& p) { writeBytes(p, std::string("SQLite format 3\0\x10\x00", 18)); }},
    {"AnotherProgramsDatabase",
     [](const fs::path& p) {
         // A sound database that belongs to something else: it must be moved aside whole, not have
         // a prefs table added to it.
         rawExec(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
     }},
    {"PrefsTableOfAnotherShape",
     [](const fs::path& p) {
         // The table has the right name but lacks the type column, so its values cannot be told
         // apart by type.
         rawExec(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value); INSERT INTO prefs VALUES('a', 1)");
     }},
    {"KeysOutOfOrder",
     [](const fs::path& p) {
         validStore(p);
         std::string bytes = readBytes(p);
         std::size_t found = 0;
         // Every copy of the key, in case a stale one lies in free space: "zey0" is stored before keys it sorts after.
         for (auto at = bytes.find("key0"); at != std::string::npos; at = bytes.find("key0", at), ++found) bytes[at] = 'z';
         // Without a match the file would stay valid and the case would test nothing.
         ASSERT_GT(found, 0u);
         writeBytes(p, bytes);
     }},
    {"CorruptPage",
     [](const fs::path& p) {
         // 200 values of 100 characters come to at least 20000 bytes, enough for the third page of
         // 4096 to exist in full, which the assertion below confirms.
         validStore(p, 200);
         std::string bytes = readBytes(p);
         ASSERT_GT(bytes.size(), 4096u * 3);
         // Replaces bytes 8192 to 12287. The header on the first page stays whole, so the file
         // still looks like a database and the damage shows only when its contents are examined.
         bytes.replace(4096 * 2, 4096, garbage(4096)); // a page of the table's b-tree
         writeBytes(p, bytes);
     }},
};

class PrefsDamageTest : public PrefsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PrefsDamageTest, DamagedFileIsMovedAsideIntactAndAFreshStoreStarts) {
    GetParam().make(file);
    // Read after the damage and before Prefs opens the file, because opening is what moves it.
    const std::string original = readBytes(file);
    const fs::path wal = fs::path(file.string() + "-wal");
    const bool hadWal = fs::exists(wal) && fs::file_size(wal) > 0;
    const std::string originalWal = hadWal ? readBytes(wal) : std::string();

    {
        Prefs prefs(file, log);
        // Nothing is salvaged from a file judged damaged as a whole; contrast PrefsBadEntryTest,
        // where single entries are dropped.
        EXPECT_TRUE(prefs.entries().empty());
        prefs.setInt("fresh", 1);
    }

    const std::vector<fs::path> copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readBytes(copies[0]), original);
    if (hadWal) {
        // A journal belongs to its database, and data may exist only there, so it has to travel
        // with the copy under the matching name.
        EXPECT_EQ(readBytes(copies[0].string() + "-wal"), originalWal);
    }
    // One line has to be enough for a user to find the data: it names both the original path and
    // the copy's.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(file.string()), std::string::npos) << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find(copies[0].string()), std::string::npos) << log.lines()[0].text;

    Prefs reopened(file, log);
    EXPECT_EQ(reopened.getInt("fresh"), 1);
    // The replacement is a valid store, so opening it again adds no second line.
    EXPECT_EQ(log.lines().size(), 1u);
}

std::string caseName(const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, PrefsDamageTest, ::testing::ValuesIn(kDamageCases), caseName);

TEST_F(PrefsTest, EmptyFileIsANewStore) {
    // SQLite treats a file of zero bytes as a new database, so this must not count as damage.
    writeBytes(file, "");
    {
        Prefs prefs(file, log);
        EXPECT_TRUE(prefs.entries().empty());
        prefs.setInt("a", 1);
    }
    Prefs reopened(file, log);
    EXPECT_EQ(reopened.getInt("a"), 1);
    EXPECT_TRUE(damagedCopies().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    for (const char* bytes : {"first garbage", "second garbage", "third garbage"}) {
        // Each round overwrites the fresh store left by the round before, so the same path is
        // found damaged three times.
        writeBytes(file, std::string(bytes) + std::string(600, '#'));
        Prefs prefs(file, log);
    }
    std::vector<std::string> kept;
    for (const auto& copy : damagedCopies()) kept.push_back(readBytes(copy).substr(0, 6));
    // Directory order is unspecified, so the six-character prefixes are sorted before they are
    // compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first ", "second", "third "}));
}

TEST_F(PrefsTest, UncreatableStoreThrowsStorageErrorNamingThePath) {
    writeBytes(dir / "plain-file", "x");
    // Root ignores permission bits, so a regular file stands in for an unwritable directory.
    for (const fs::path& path : {dir / "plain-file" / "profile.sqlite3", dir / "missing" / "profile.sqlite3"}) {
        // The first path has a regular file as its parent and the second has no parent at all, so
        // Prefs is also shown not to create missing directories.
        try {
            Prefs prefs(path, log);
            ADD_FAILURE() << "no StorageError for " << path;
        } catch (const StorageError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
        }
    }
    // A store that cannot be created is a different matter from a damaged one, and nothing may be
    // moved aside for it.
    EXPECT_TRUE(damagedCopies().empty());
}

TEST_F(PrefsTest, RemovedFileIsWrittenAnewFromMemory) {
    // Noticed at save() or at the latest when the store closes, even between periodic checks.
    for (const bool viaSave : {true, false}) {
        SCOPED_TRACE(viaSave ? "save" : "close");
        {
            Prefs prefs(file, log);
            prefs.setInt("a", 1);
            // On POSIX systems an open connection keeps working on files whose names are gone, so
            // the next write reports no error and the loss has to be noticed some other way.
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
            EXPECT_NO_THROW(prefs.setInt("b", 2));
            EXPECT_EQ(prefs.getInt("b"), 2);
            if (viaSave) {
                prefs.save();
                EXPECT_TRUE(log.contains(file.string(), LogLevel::Error));
            }
        }
        EXPECT_TRUE(log.contains(file.string(), LogLevel::Error));
        Prefs reopened(file, log);
        // The file that held this entry was removed, so it can only have come back from the values
        // kept in memory.
        EXPECT_EQ(reopened.getInt("a"), 1);
        EXPECT_EQ(reopened.getInt("b"), 2);
        fs::remove(file);
    }
}

// Another process's connection holding the write lock, as a second game or a sqlite shell would.
class LockHolder {
public:
    explicit LockHolder(const fs::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        // Takes the write lock at once rather than at the first write. In a store that uses a
        // write-ahead journal, readers are not blocked by it.
        exec("BEGIN EXCLUSIVE");
    }
    ~LockHolder() {
        // Called directly rather than through exec(), because after a test's own COMMIT no
        // transaction is left and the error must not count as a failure.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    // A copy would roll back and close the same connection a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    void exec(const char* sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

private:
    sqlite3* db_ = nullptr;
};

TEST_F(PrefsTest, WritesToALockedFileStayPendingAndLandLaterWithoutTouchingOtherRows) {
    Prefs prefs(file, log);
    ASSERT_TRUE(prefs.setInt("a", 1));
    ASSERT_TRUE(prefs.setInt("gone", 1));
    {
        LockHolder other(file);
        // Part of the holder's open transaction, so no other connection sees the row before the
        // COMMIT below.
        other.exec("INSERT INTO prefs VALUES('theirs', 0, 5)");
        EXPECT_FALSE(prefs.setInt("b", 2));
        EXPECT_FALSE(prefs.deleteKey("gone"));
        EXPECT_FALSE(prefs.setInt("b", 2)) << "setting the pending value again is still not saved";
        EXPECT_TRUE(prefs.setInt("a", 1)) << "a key the file already holds is saved";
        EXPECT_EQ(prefs.getInt("b"), 2);
        EXPECT_FALSE(prefs.hasKey("gone"));
        // Pending counts keys, the new value of b and the removal of gone, while
        // failedWriteCount() counts calls: b, gone and b again make 3. Setting a to the value it
        // already has adds to neither.
        EXPECT_EQ(prefs.pendingCount(), 2u);
        EXPECT_FALSE(prefs.allSaved());
        EXPECT_EQ(prefs.failedWriteCount(), 3u);
        EXPECT_NE(prefs.lastError().find("locked"), std::string::npos) << prefs.lastError();
        EXPECT_NE(prefs.lastError().find(file.string()), std::string::npos) << prefs.lastError();
        EXPECT_FALSE(prefs.retryPending()) << "the lock is still held";
        ASSERT_EQ(log.lines().size(), 1u) << "one error per outage, not one per write";
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_NE(log.lines()[0].text.find("'b'"), std::string::npos) << log.lines()[0].text;
        other.exec("COMMIT");
    }
    EXPECT_TRUE(prefs.retryPending());
    EXPECT_TRUE(prefs.allSaved());
    EXPECT_EQ(prefs.lastError(), "");
    EXPECT_TRUE(prefs.setInt("c", 3));

    Log second{LogLevel::Off};
    // A second store on the same file shows what is really on disk, where asking prefs would only
    // show its memory.
    Prefs reader(file, second);
    EXPECT_EQ(reader.getInt("a"), 1);
    EXPECT_EQ(reader.getInt("b"), 2);
    EXPECT_EQ(reader.getInt("c"), 3);
    EXPECT_FALSE(reader.hasKey("gone"));
    // The retry may write only the pending keys. Rewriting the whole table from memory would erase
    // this row.
    EXPECT_EQ(reader.getInt("theirs"), 5) << "a row another process committed survives the retry";
}

// What an observer hears, as text: "3 begin a=1 -gone" then "3 saved" (or "3 pending").
struct RecordingObserver : PrefsObserver {
    std::vector<std::string> heard;
    void committing(std::uint64_t id, std::span<const PrefChange> changes) override {
        std::vector<std::string> parts;
        // A change without a value is a deletion. std::get<int> throws for the other types, so
        // tests with this observer may store only ints.
        for (const auto& change : changes)
            parts.push_back(change.value ? change.key + "=" + std::to_string(std::get<int>(*change.value))
                                         : "-" + change.key);
        // Sorted so that the expected text does not depend on the order of changes within a
        // commit.
        std::sort(parts.begin(), parts.end());
        std::string line = std::to_string(id) + " begin";
        for (const auto& part : parts) line += " " + part;
        heard.push_back(line);
    }
    void committed(std::uint64_t id, bool saved) override {
        heard.push_back(std::to_string(id) + (saved ? " saved" : " pending"));
    }
};

TEST_F(PrefsTest, TheObserverHearsEachCommitBeforeItIsTriedAndWhetherItWasSaved) {
    Prefs prefs(file, log);
    RecordingObserver observer;
    prefs.setObserver(&observer);
    prefs.setInt("a", 1);
    prefs.setInt("a", 1); // unchanged: no commit
    prefs.setInt("gone", 2);
    {
        LockHolder other(file);
        prefs.setInt("b", 3);
        prefs.deleteKey("gone");
    }
    prefs.retryPending();
    // The observer is declared after prefs and so is destroyed first; prefs must not keep a
    // pointer to it. The write below also shows that nothing more is heard.
    prefs.setObserver(nullptr);
    prefs.setInt("c", 4);
    // The pending keys go again in one commit with the write that joined them; the retry carries both.
    const std::vector<std::string> expected = {"1 begin a=1",         "1 saved",   "2 begin gone=2", "2 saved",
                                               "3 begin b=3",         "3 pending", "4 begin -gone b=3",
                                               "4 pending",           "5 begin -gone b=3", "5 saved"};
    // Numbers are used up by failed attempts as well: 3 and 4 end as pending, and the retry is a
    // new commit, 5.
    EXPECT_EQ(observer.heard, expected);
}

// First column of the first row, as text; never checkpoints, so a journal stays where it is.
std::string rawQuery(const fs::path& path, const std::string& sql) {
    // On any failure, or when there is no row, the result is an explanatory text, so a comparison
    // with an expected value fails and shows the reason.
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Read-only, so a missing file is an error rather than a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            result = sqlite3_column_text(stmt, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed in both
    // cases.
    sqlite3_close(db);
    return result;
}

std::string dumpTable(const fs::path& path) {
    // quote() keeps storage types apart, so the number 3, the text '3' and a blob give different
    // dumps. The sorted subquery lets two files be compared whatever their physical layout.
    return rawQuery(path, "SELECT group_concat(quote(key) || ':' || quote(type) || ':' || quote(value), ' ') "
                          "FROM (SELECT * FROM prefs ORDER BY key)");
}

TEST_F(PrefsTest, AFullFileKeepsTheWritePendingUntilDeletionsMakeRoom) {
    Prefs prefs(file, log, PrefsOptions{.maxPages = 12});
    const std::string big(3000, 'x');
    int saved = 0;
    while (saved < 100 && prefs.setString("big" + std::to_string(saved), big)) ++saved;
    // 100 values of 3000 characters need about 300 KB, while 12 pages of 4096 bytes hold about 49
    // KB, so the loop has to stop early.
    ASSERT_LT(saved, 100) << "the size limit never filled the file";
    // The counter rises only after a success, so it now holds the number of the write that failed.
    const std::string overflow = "big" + std::to_string(saved);
    EXPECT_EQ(prefs.getString(overflow), big);
    EXPECT_EQ(prefs.pendingCount(), 1u);
    EXPECT_NE(prefs.lastError().find("full"), std::string::npos) << prefs.lastError();
    EXPECT_FALSE(prefs.retryPending());
    EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM prefs WHERE key = '" + overflow + "'"), "0");

    // The deletions go into the same retry, ahead of the pending write, and make room for it.
    prefs.deleteKey("big0");
    prefs.deleteKey("big1");
    // Only the third deletion is required to report success; the first two may still leave too
    // little room for the pending value.
    EXPECT_TRUE(prefs.deleteKey("big2"));
    EXPECT_TRUE(prefs.allSaved());
    EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM prefs WHERE key = '" + overflow + "'"), "1");
    EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM prefs WHERE key IN ('big0', 'big1', 'big2')"), "0");
}

TEST_F(PrefsTest, ChangesStillPendingWhenTheStoreClosesAreNamedInTheLog) {
    { Prefs create(file, log); }
    {
        // Declared before prefs and so destroyed after it: the lock is still held while the store
        // closes, and its last attempt to write must fail.
        LockHolder other(file);
        Prefs prefs(file, log); // opening only reads, so another process's write lock does not stop it
        EXPECT_FALSE(prefs.setString("name", "Tig"));
        prefs.save();
        EXPECT_FALSE(prefs.allSaved());
    }
    EXPECT_TRUE(log.contains("closing with 1 unsaved change", LogLevel::Error));
    // The value is truly lost at this point, which is why the log has to name it.
    EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM prefs"), "0");
}

struct BadEntryCase {
    const char* name;
    const char* sql;  // run behind the store's back on a valid store
    const char* named; // how the error line names the entry
    const char* key;  // the entry's key, or null when the key itself is bad
    std::optional<PrefValue> kept; // what a read sees afterwards; empty when the entry is dropped
    bool inJournal = false;
    bool unknownTextEncoding = false; // the header's text encoding field out of range, which SQLite reads as UTF-8
};

void PrintTo(const BadEntryCase& bad, std::ostream* out) { *out << bad.name; }

// A value of the wrong storage type is kept only if the conversion is exact. 3.0 becomes 3 and 2
// becomes 2.0f, but 3.5 has a fraction, 4294967296 is 2^32, 16777217 is 2^24 + 1 and has no float
// of its own, and 1e300 exceeds the largest float.
const BadEntryCase kBadEntryCases[] = {
    {"WholeRealInAnInt", "UPDATE prefs SET value = 3.0 WHERE key = 'number'", "'number'", "number", 3},
    {"FractionInAnInt", "UPDATE prefs SET value = 3.5 WHERE key = 'number'", "'number'", "number", {}},
    {"TextInAnInt", "UPDATE prefs SET value = 'seven' WHERE key = 'number'", "'number'", "number", {}},
    {"NullInAnInt", "UPDATE prefs SET value = NULL WHERE key = 'number'", "'number'", "number", {}},
    {"IntegerBeyondAnInt", "UPDATE prefs SET value = 4294967296 WHERE key = 'number'", "'number'", "number", {}},
    {"IntegerInAFloat", "UPDATE prefs SET value = 2 WHERE key = 'ratio'", "'ratio'", "ratio", 2.0f},
    {"IntegerTooPreciseForAFloat", "UPDATE prefs SET value = 16777217 WHERE key = 'ratio'", "'ratio'", "ratio", {}},
    {"RealBeyondAFloat", "UPDATE prefs SET value = 1e300 WHERE key = 'ratio'", "'ratio'", "ratio", {}},
    {"TextInAFloat", "UPDATE prefs SET value = 'half' WHERE key = 'ratio'", "'ratio'", "ratio", {}},
    {"BlobInAString", "UPDATE prefs SET value = x'00ff' WHERE key = 'key0'", "'key0'", "key0", {}},
    {"NumberInAString", "UPDATE prefs SET value = 12 WHERE key = 'key0'", "'key0'", "key0", {}},
    {"UnknownTypeTagStillInTheJournal", "PRAGMA journal_mode=WAL; UPDATE prefs SET type = 7 WHERE key = 'number'",
     "'number'", "number", {}, true},
    {"KeyThatIsNotText", "INSERT INTO prefs VALUES(x'6b6579', 0, 1)", "with a key of a blob", nullptr, {}},
    {"TextInAnIntOfAFileOfUnknownTextEncoding", "UPDATE prefs SET value = 'seven' WHERE key = 'number'", "'number'",
     "number", {}, false, true},
};

class PrefsBadEntryTest : public PrefsTest, public ::testing::WithParamInterface<BadEntryCase> {};

TEST_P(PrefsBadEntryTest, OnlyTheBadEntryGoesAndACopyOfTheFileIsKept) {
    const BadEntryCase& bad = GetParam();
    validStore(file);
    rawExec(file, bad.sql, bad.inJournal);
    if (bad.unknownTextEncoding) {
        std::string bytes = readBytes(file);
        // The text encoding is a big-endian 32-bit number at offset 56 of the header. SQLite
        // defines 1 to 3, so 4 is the first value past the range.
        bytes.replace(56, 4, std::string("\0\0\0\4", 4));
        writeBytes(file, bytes);
    }
    // Taken before Prefs opens the file, since opening already repairs it.
    const std::string before = dumpTable(file);
    std::map<std::string, PrefValue> expected = {{"key0", std::string(100, 'v')}, {"key1", std::string(100, 'v')},
                                                 {"key2", std::string(100, 'v')}, {"number", 1},
                                                 {"ratio", 0.5f}};
    if (bad.key) expected.erase(bad.key);
    // emplace leaves an existing key alone, so the erase above must come first. For the case with
    // a null key all five original entries remain, because its SQL adds a row instead of changing
    // one.
    if (bad.key && bad.kept) expected.emplace(bad.key, *bad.kept);
    auto checkEntries = [&](const Prefs& prefs) {
        const std::vector<PrefEntry> read = prefs.entries();
        // Keys are unique, so equal sizes and every key being expected mean that the two sets
        // match.
        ASSERT_EQ(read.size(), expected.size());
        for (const PrefEntry& entry : read) {
            ASSERT_TRUE(expected.contains(entry.key)) << entry.key;
            EXPECT_TRUE(sameValue(entry.value, expected.at(entry.key))) << entry.key;
        }
    };

    {
        Prefs prefs(file, log);
        checkEntries(prefs);
        // The repair has reached the file by the time the constructor returns; nothing is left
        // pending.
        EXPECT_TRUE(prefs.allSaved());
    }
    const std::vector<fs::path> copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    // Compares contents, not bytes, so it also covers the case whose change was only in the
    // journal.
    EXPECT_EQ(dumpTable(copies[0]), before) << "the copy holds the store as it was, bad entry included";
    EXPECT_TRUE(log.contains(copies[0].string(), LogLevel::Error));
    EXPECT_TRUE(log.contains(std::string("entry ") + bad.named, LogLevel::Error));
    EXPECT_NE(dumpTable(file), before) << "the file itself is repaired";

    // Has a log of its own, because the first one already contains the errors. A repair that did
    // not last would be reported again here and leave a second copy.
    Log quiet{LogLevel::Info};
    Prefs reopened(file, quiet);
    checkEntries(reopened);
    EXPECT_TRUE(quiet.lines().empty()) << quiet.lines().front().text;
    EXPECT_EQ(damagedCopies().size(), 1u);
}

std::string badEntryName(const ::testing::TestParamInfo<BadEntryCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, PrefsBadEntryTest, ::testing::ValuesIn(kBadEntryCases), badEntryName);

// The engine retries at every frame end; frames keep running while another process holds the lock.
class PrefsFrameTest : public testing_support::EngineTest {};

TEST_F(PrefsFrameTest, FramesRunWhileTheFileIsLockedAndTheNextFrameEndSavesThePendingWrite) {
    Prefs& prefs = engine().prefs();
    const fs::path file = prefs.file();
    {
        LockHolder other(file);
        EXPECT_FALSE(prefs.setInt("coins", 7));
        // Each of these frame ends retries and fails, and the frame count must advance regardless.
        stepFrames(3);
        EXPECT_EQ(engine().time().frameCount(), 3);
        EXPECT_FALSE(prefs.allSaved());
        EXPECT_EQ(prefs.getInt("coins"), 7);
        other.exec("COMMIT");
    }
    // The test never calls retryPending() itself; the end of this one frame has to do it.
    stepFrames(1);
    EXPECT_TRUE(prefs.allSaved());
    EXPECT_EQ(rawQuery(file, "SELECT value FROM prefs WHERE key = 'coins'"), "7");
}

} // namespace
} // namespace engine
