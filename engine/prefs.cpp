#include "engine/prefs.h"

#include "engine/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

struct DbCloser {
    // close_v2 tolerates statements still alive, so member destruction order is never a leak or a crash.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;
using ValuePtr = std::unique_ptr<sqlite3_value, ValueFree>;

// Type tags stored in the `type` column; values on disk, never renumber.
enum class Tag : int { Int = 0, Float = 1, String = 2 };

// Opening may wait this long for another process (a second game instance, a user's sqlite shell) to
// release its lock. Writes afterwards do not wait for it: a locked file keeps them pending, not the frame.
constexpr int kOpenBusyTimeoutMs = 250;
// Once open, a write waits no longer than this for a lock: enough for the store's own checkpointer's brief
// holds on a loaded machine, far too short to stall a frame when another process holds the file.
constexpr int kWriteBusyTimeoutMs = 2;

// Checking whether the file was removed costs a stat(), a tenth of a write; writes that land in a removed
// file are still in memory and are rewritten when it is noticed, so a check per interval is enough.
constexpr auto kMoveCheckInterval = std::chrono::seconds(1);

// Before holding writes off, passes without the gate until one is this short, at most this many.
constexpr auto kShortPass = std::chrono::milliseconds(1);
constexpr int kCatchUpPasses = 3;

// Each commit writes one page of the table into the journal, and every journal byte is written to disk
// again when it is checkpointed: small pages cut both (the store's rows are a few dozen bytes). The disk's
// work of a checkpoint pass runs on some CPU, often the one the game runs on, so it shows in write latency.
// Takes effect when a file is created; an older file keeps its page size.
constexpr int kPageSize = 1024;

// A profile with thousands of bad entries must not flood the log; the rest are counted.
constexpr std::size_t kMaxNamedBadEntries = 20;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert = "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kCheckpoint = "PRAGMA wal_checkpoint(TRUNCATE)";

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
using ValueMap = std::unordered_map<std::string, PrefValue, StringHash, std::equal_to<>>;
using KeySet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// The file at the path exists but is not a store we can read: it gets moved aside, not reported.
struct DamagedFile {
    std::string reason;
};

// SQLITE_STATIC: every statement is stepped and reset before the bound text goes away. A null pointer
// would bind SQL NULL, so an empty view still points somewhere.
void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int err = db ? sqlite3_system_errno(db) : 0;
    if (err != 0 && (rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB)
        text += std::string(" (") + std::strerror(err) + ")";
    return text;
}

// Opening and inspecting a file: corruption means the file is damaged, anything else that no store can
// be used at this path.
[[noreturn]] void failOpen(sqlite3* db, int rc, const fs::path& file, std::string_view what) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        throw DamagedFile{std::string(what) + ": " + describe(db, rc)};
    throw StorageError("cannot open profile store " + file.string() + ": " + std::string(what) + ": " +
                       describe(db, rc));
}

StmtPtr prepare(sqlite3* db, const char* sql, const fs::path& file) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) failOpen(db, rc, file, sql);
    return stmt;
}

// Runs a statement that returns at most one row we care about; returns its first column as text.
std::string queryText(sqlite3* db, const char* sql, const fs::path& file) {
    StmtPtr stmt = prepare(db, sql, file);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) return columnText(stmt.get(), 0);
    if (rc != SQLITE_DONE) failOpen(db, rc, file, sql);
    return {};
}

// The table must be the one this code creates; anything else is another program's file.
void checkShape(sqlite3* db, const fs::path& file) {
    StmtPtr stmt = prepare(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('prefs')", file);
    struct Column {
        const char* name;
        const char* type;
        bool primary;
    };
    constexpr Column kExpected[] = {{"key", "TEXT", true}, {"type", "INTEGER", false}, {"value", "", false}};
    size_t count = 0;
    int rc = 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const std::string name = columnText(stmt.get(), 0);
        const std::string type = columnText(stmt.get(), 1);
        const bool primary = sqlite3_column_int(stmt.get(), 3) != 0;
        const bool notNull = sqlite3_column_int(stmt.get(), 2) != 0;
        if (count >= std::size(kExpected) || name != kExpected[count].name || type != kExpected[count].type ||
            primary != kExpected[count].primary || (name == "type" && !notNull))
            throw DamagedFile{"table 'prefs' has an unexpected column '" + name + "'"};
        ++count;
    }
    if (rc != SQLITE_DONE) failOpen(db, rc, file, "reading the table layout");
    if (count == 0) throw DamagedFile{"no 'prefs' table (another program's database?)"};
    if (count != std::size(kExpected)) throw DamagedFile{"table 'prefs' lacks columns"};
}

std::string numberText(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", number);
    std::string shown = text;
    if (std::isfinite(number) && shown.find_first_of(".e") == std::string::npos) shown += ".0";
    return shown;
}

const char* kindName(int kind) {
    switch (kind) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
    }
}

// One stored entry read as its tag says, or why it cannot be: a value of another kind is converted only
// when the entry's type holds it exactly (3.0 where an int belongs), otherwise the entry is dropped.
struct Decoded {
    std::optional<PrefValue> value;
    bool converted = false;
    std::string problem;
};

Decoded decode(sqlite3_stmt* stmt) {
    const int kind = sqlite3_column_type(stmt, 2);
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER || sqlite3_column_int64(stmt, 1) < 0 ||
        sqlite3_column_int64(stmt, 1) > static_cast<int>(Tag::String))
        return {std::nullopt, false, "has the unknown type tag '" + columnText(stmt, 1) + "'"};
    const auto tag = static_cast<Tag>(sqlite3_column_int(stmt, 1));
    const char* belongs = tag == Tag::Int ? "an int" : tag == Tag::Float ? "a float" : "a string";
    Decoded bad{std::nullopt, false, std::string("holds ") + kindName(kind) + " where " + belongs + " belongs"};
    switch (tag) {
    case Tag::Int:
        if (kind == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(stmt, 2);
            if (number >= INT_MIN && number <= INT_MAX) return {static_cast<int>(number)};
            bad.problem = "holds " + std::to_string(number) + ", beyond the range of an int";
        } else if (kind == SQLITE_FLOAT) {
            const double number = sqlite3_column_double(stmt, 2);
            bad.problem = "holds the real " + numberText(number) + " where an int belongs";
            if (number >= INT_MIN && number <= INT_MAX && std::trunc(number) == number)
                return {static_cast<int>(number), true, bad.problem};
        }
        return bad;
    case Tag::Float:
        if (kind == SQLITE_FLOAT) {
            const double number = sqlite3_column_double(stmt, 2);
            if (!std::isfinite(number) || std::fabs(number) <= FLT_MAX) return {static_cast<float>(number)};
            bad.problem = "holds " + numberText(number) + ", beyond the range of a float";
        } else if (kind == SQLITE_NULL) {
            return {std::numeric_limits<float>::quiet_NaN()}; // SQLite stores a NaN as NULL
        } else if (kind == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(stmt, 2);
            const auto real = static_cast<float>(number);
            bad.problem = "holds the integer " + std::to_string(number) + " where a float belongs";
            if (std::fabs(real) < 0x1p63f && static_cast<sqlite3_int64>(real) == number)
                return {real, true, bad.problem};
        }
        return bad;
    case Tag::String:
        if (kind == SQLITE_TEXT) return {columnText(stmt, 2)};
        return bad;
    }
    return bad;
}

std::string describeValue(const PrefValue& value) {
    if (const int* number = std::get_if<int>(&value)) return "the int " + std::to_string(*number);
    if (const float* real = std::get_if<float>(&value)) return "the float " + numberText(*real);
    return "a string";
}

// An entry the loader could not take as it stands.
struct BadEntry {
    std::optional<std::string> key; // empty when the key itself is not text
    ValuePtr rawKey;                // the key as stored, to delete a row whose key is not text
    std::string name;               // how the log names it
    std::optional<PrefValue> converted;
    std::string problem;
};

struct Loaded {
    ValueMap values;
    std::vector<BadEntry> bad;
};

Loaded loadValues(sqlite3* db, const fs::path& file) {
    StmtPtr stmt = prepare(db, "SELECT key, type, value FROM prefs", file);
    Loaded loaded;
    int rc = 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT) {
            BadEntry bad;
            bad.rawKey.reset(sqlite3_value_dup(sqlite3_column_value(stmt.get(), 0)));
            bad.name = "with a key of " + std::string(kindName(sqlite3_column_type(stmt.get(), 0))) + " (" +
                       std::to_string(sqlite3_column_bytes(stmt.get(), 0)) +
                       (sqlite3_column_bytes(stmt.get(), 0) == 1 ? " byte)" : " bytes)");
            bad.problem = "has a key that is not text";
            loaded.bad.push_back(std::move(bad));
            continue;
        }
        std::string key = columnText(stmt.get(), 0);
        Decoded decoded = decode(stmt.get());
        if (decoded.value && !decoded.converted) {
            loaded.values.emplace(std::move(key), std::move(*decoded.value));
            continue;
        }
        BadEntry bad;
        bad.name = "'" + key + "'";
        bad.key = std::move(key);
        bad.converted = std::move(decoded.value);
        bad.problem = std::move(decoded.problem);
        loaded.bad.push_back(std::move(bad));
    }
    if (rc != SQLITE_DONE) failOpen(db, rc, file, "reading entries");
    return loaded;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

fs::path withSuffix(fs::path path, std::string_view suffix) {
    path += std::string(suffix);
    return path;
}

constexpr std::string_view kSidecars[] = {"-wal", "-shm", "-journal"};

// A name beside `file` that nothing uses yet, for a damaged store or a copy of one.
fs::path unusedDamagedName(const fs::path& file) {
    const std::string stamp = timestamp();
    for (int n = 1;; ++n) {
        fs::path target = withSuffix(file, ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : ""));
        std::error_code ec;
        bool taken = fs::exists(fs::symlink_status(target, ec));
        for (std::string_view sidecar : kSidecars)
            taken = taken || fs::exists(fs::symlink_status(withSuffix(target, sidecar), ec));
        if (!taken) return target;
    }
}

// Renames the file and its journal files to a name nothing uses yet; the player's data is never deleted.
void moveAside(const fs::path& file, const std::string& reason, Log& log) {
    const fs::path target = unusedDamagedName(file);
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec)
        throw StorageError("profile store " + file.string() + " is damaged (" + reason + ") and cannot be moved to " +
                           target.string() + ": " + ec.message());
    // A journal left behind would be replayed into the fresh store, so failing to move one is fatal too.
    for (std::string_view sidecar : kSidecars) {
        const fs::path from = withSuffix(file, sidecar);
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, withSuffix(target, sidecar), ec);
        if (ec) throw StorageError("cannot move " + from.string() + " aside: " + ec.message());
    }
    log.error("profile store " + file.string() + " is damaged (" + reason + "); moved it to " + target.string() +
              " and started a fresh store");
}

// A consistent one-file copy of the store as it is now, journal included; returns its path. Page by page
// through the backup interface: VACUUM INTO rebuilds the file through an attached database, which fails on a
// header whose text encoding is out of range (a file SQLite otherwise reads), and that failure stayed on the
// main connection, so no later write of the session could be saved.
fs::path copyAside(sqlite3* db, const fs::path& file) {
    const fs::path target = unusedDamagedName(file);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr copy(raw);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", db, "main");
        if (!backup) {
            rc = sqlite3_errcode(copy.get());
        } else {
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    if (rc != SQLITE_OK) {
        const std::string reason = describe(copy.get(), rc);
        copy.reset();
        std::error_code ec;
        fs::remove(target, ec);
        fs::remove(withSuffix(target, "-journal"), ec);
        throw StorageError("cannot copy profile store " + file.string() + " to " + target.string() + ": " + reason);
    }
    return target;
}

struct Store {
    DbPtr db;
    StmtPtr upsert;
    StmtPtr erase;
    StmtPtr checkpoint;
};

struct Opened {
    Store store;
    Loaded loaded;
};

// Opens one connection and reads the file; throws DamagedFile when it is not a store of ours.
Opened openOnce(const fs::path& file, Log& log, const PrefsOptions& options) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        throw StorageError("cannot create profile store " + file.string() + ": " + describe(db.get(), rc));
    }
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        throw StorageError("cannot write profile store " + file.string() + ": the file is read-only");
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint a journal into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The full check: the quick one passes keys stored out of order, a file where one key has two rows and
    // every lookup may find either (a store this size checks in a millisecond or two).
    if (std::string check = queryText(db.get(), "PRAGMA integrity_check", file); check != "ok") {
        std::replace(check.begin(), check.end(), '\n', ' ');
        if (check.size() > 200) check = check.substr(0, 200) + "...";
        throw DamagedFile{"integrity_check: " + check};
    }
    Opened opened;
    if (queryText(db.get(), "SELECT count(*) FROM sqlite_schema", file) != "0") {
        checkShape(db.get(), file);
        opened.loaded = loadValues(db.get(), file);
    }

    queryText(db.get(), ("PRAGMA page_size=" + std::to_string(kPageSize)).c_str(), file);
    if (const std::string mode = queryText(db.get(), "PRAGMA journal_mode=WAL", file); mode != "wal")
        log.warning("profile store " + file.string() + " uses journal mode '" + mode + "' instead of wal");
    queryText(db.get(), "PRAGMA synchronous=NORMAL", file);
    if (options.maxPages > 0)
        queryText(db.get(), ("PRAGMA max_page_count=" + std::to_string(options.maxPages)).c_str(), file);
    queryText(db.get(), kCreateTable, file);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db.get(), kWriteBusyTimeoutMs);

    opened.store.upsert = prepare(db.get(), kUpsert, file);
    opened.store.erase = prepare(db.get(), kDelete, file);
    opened.store.checkpoint = prepare(db.get(), kCheckpoint, file);
    opened.store.db = std::move(db);
    return opened;
}

Opened openStore(const fs::path& file, Log& log, const PrefsOptions& options) {
    try {
        return openOnce(file, log, options);
    } catch (const DamagedFile& damaged) {
        moveAside(file, damaged.reason, log);
    }
    try {
        return openOnce(file, log, options);
    } catch (const DamagedFile& damaged) {
        throw StorageError("profile store " + file.string() + " is still unreadable after a fresh start: " +
                           damaged.reason);
    }
}

// Resets a statement on every exit path so it never holds a read transaction open.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() { sqlite3_reset(stmt); }
};

void bindValue(sqlite3_stmt* stmt, const PrefValue& value) {
    if (const int* number = std::get_if<int>(&value)) {
        sqlite3_bind_int(stmt, 2, static_cast<int>(Tag::Int));
        sqlite3_bind_int(stmt, 3, *number);
    } else if (const float* real = std::get_if<float>(&value)) {
        sqlite3_bind_int(stmt, 2, static_cast<int>(Tag::Float));
        sqlite3_bind_double(stmt, 3, static_cast<double>(*real));
    } else {
        sqlite3_bind_int(stmt, 2, static_cast<int>(Tag::String));
        bindText(stmt, 3, std::get<std::string>(value));
    }
}

// Lets the checkpointer hold the main thread's commits off for one pass. A plain mutex starves it: the main
// thread takes the lock again right after each commit, before the waiting thread has woken, so under
// continuous writing the pass began many milliseconds late with that much more journal to sync while the
// writes waited. So the main thread steps aside as soon as the checkpointer asks.
class Gate {
public:
    // The main thread, around each commit.
    std::unique_lock<std::mutex> forCommit() {
        if (wanted_.load(std::memory_order_acquire)) {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [this] { return !wanted_.load(std::memory_order_relaxed); });
        }
        return std::unique_lock(gate_);
    }

    // The checkpointer: runs `pass` with no commit in progress or starting.
    template <class Pass> auto hold(Pass&& pass) {
        wanted_.store(true, std::memory_order_release);
        struct Release {
            Gate& gate;
            ~Release() {
                {
                    std::lock_guard lock(gate.mutex_);
                    gate.wanted_.store(false, std::memory_order_relaxed);
                }
                gate.freed_.notify_all();
            }
        } release{*this};
        std::lock_guard held(gate_);
        return pass();
    }

private:
    std::mutex gate_;
    std::atomic<bool> wanted_{false}; // cleared under mutex_, so that a waiting commit cannot miss it
    std::mutex mutex_;
    std::condition_variable freed_;
};

// Checkpoints the journal on a thread of its own, with a connection of its own, so that no write on the
// main thread pays for copying pages and syncing the files. The main connection runs no automatic
// checkpoints; its commit hook tells this thread how long the journal has grown.
//
// A passive checkpoint never blocks a writer, but SQLite only restarts the journal from its beginning when
// a write begins after everything was copied, which continuous writing never allows. So once the journal
// is `limitPages` long, one pass runs while `gate` holds the main thread's writes off; a write waits for
// that one pass at most.
class Checkpointer {
public:
    Checkpointer(fs::path file, int pages, int limitPages)
        : file_(std::move(file)), pages_(pages), limitPages_(limitPages), thread_([this] { run(); }) {}

    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // The main thread holds it around each commit.
    Gate& gate() { return gate_; }
    // Held while a checkpoint runs, so that save() can checkpoint on the main thread after it.
    std::mutex& running() { return running_; }
    std::uint64_t completed() const { return completed_.load(std::memory_order_relaxed); }

    // SQLite's commit hook on the main connection: `pages` is the journal's length after a commit.
    static int onCommit(void* self, sqlite3*, const char*, int pages) {
        static_cast<Checkpointer*>(self)->committed(pages);
        return SQLITE_OK;
    }

private:
    // One pass when the journal reaches `pages_`: with no write during it, the next write starts the
    // journal over. The next pass comes only at the limit (writes kept coming), and then every `pages_`
    // while the journal still cannot start over (another process reading): passes compete with the writes
    // for the disk.
    void committed(int pages) {
        if (pages < pages_) {
            nextPass_ = pages_; // the journal started over
            return;
        }
        if (pages < nextPass_ || requested_.load(std::memory_order_relaxed)) return;
        nextPass_ = pages < limitPages_ ? limitPages_ : pages + pages_;
        {
            std::lock_guard lock(mutex_);
            requested_.store(true, std::memory_order_relaxed);
            journalPages_ = pages;
        }
        wake_.notify_one();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || requested_.load(std::memory_order_relaxed); });
            if (stop_) return;
            const int journalPages = journalPages_;
            lock.unlock();
            checkpoint(journalPages);
            lock.lock();
            requested_.store(false, std::memory_order_relaxed);
        }
    }

    // A connection per checkpoint: a store removed or replaced meanwhile is never recreated from here.
    void checkpoint(int journalPages) {
        const bool holdWrites = journalPages >= limitPages_;
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        const DbPtr db(raw);
        if (rc != SQLITE_OK) return;
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A connection learns that the file is in WAL mode from its first read; until then a checkpoint
        // does nothing.
        if (sqlite3_exec(db.get(), "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) return;
        std::lock_guard busy(running_);
        auto start = std::chrono::steady_clock::now();
        int logged = 0;
        int copied = 0;
        if (sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) != SQLITE_OK ||
            logged < 0)
            return;
        // `copied == logged` only speaks of the journal as it was when the pass began: writes meanwhile
        // left journal data that the pass under the gate would have to sync. Passes without the gate until
        // one is short, so that the writes wait for little.
        for (int i = 0; holdWrites && i < kCatchUpPasses && std::chrono::steady_clock::now() - start > kShortPass; ++i) {
            start = std::chrono::steady_clock::now();
            sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        }
        if (holdWrites) {
            if (gate_.hold([&] {
                    return sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
                }) != SQLITE_OK)
                return;
        }
        completed_.fetch_add(1, std::memory_order_relaxed);
    }

    const fs::path file_;
    const int pages_;
    const int limitPages_;
    Gate gate_;
    std::mutex running_;
    std::atomic<std::uint64_t> completed_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> requested_{false}; // written under mutex_, read without it on the main thread
    int journalPages_ = 0;               // guarded by mutex_
    int nextPass_ = pages_;              // main thread only
    bool stop_ = false;                  // guarded by mutex_
    std::thread thread_;                 // last: it starts running in the constructor
};

PrefsOptions checked(PrefsOptions options) {
    options.checkpointPages = std::max(options.checkpointPages, 1);
    options.journalLimitFactor = std::max(options.journalLimitFactor, 1);
    options.maxPages = std::max(options.maxPages, 0);
    return options;
}

} // namespace

// Not thread-safe: the game reads and writes its preferences from the main thread. Only the checkpoints
// run on a thread of their own (Checkpointer).
struct Prefs::Impl {
    const fs::path file;
    Log& log;
    const PrefsOptions options;
    Store store;
    std::unique_ptr<Checkpointer> checkpointer;
    ValueMap values;
    // Keys whose change the file does not hold yet: upserted from `values`, or deleted when absent there.
    KeySet pending;
    std::string lastError;
    std::uint64_t failedWrites = 0;
    bool outageLogged = false;
    // The file was removed or replaced: the next commit opens the path anew.
    bool reopen = false;
    std::chrono::steady_clock::time_point nextMoveCheck{};
    PrefsObserver* observer = nullptr;
    std::uint64_t commits = 0;

    Impl(fs::path path, Log& logRef, PrefsOptions chosen)
        : file(std::move(path)), log(logRef), options(checked(chosen)) {
        // SQLite would take an empty name as a throwaway temporary database.
        if (file.empty()) throw StorageError("no path given for the profile store");
        Opened opened = openStore(file, log, options);
        store = std::move(opened.store);
        values = std::move(opened.loaded.values);
        const long long limit = static_cast<long long>(options.checkpointPages) * options.journalLimitFactor;
        checkpointer = std::make_unique<Checkpointer>(file, options.checkpointPages,
                                                      static_cast<int>(std::min<long long>(limit, INT_MAX)));
        watchJournal();
        if (!opened.loaded.bad.empty()) repair(opened.loaded.bad);
    }

    ~Impl() {
        checkMoved();
        if (!retryPending())
            log.error(lastError + "; closing with " + std::to_string(pending.size()) + " unsaved change" +
                      (pending.size() == 1 ? "" : "s") + ", lost");
        if (store.db) sqlite3_wal_hook(store.db.get(), nullptr, nullptr);
        checkpointer.reset(); // before the main connection closes, so that it closes last and tidies the journal
    }

    void watchJournal() {
        // Replaces SQLite's automatic checkpoint, which would run inside a write on this thread.
        sqlite3_wal_hook(store.db.get(), &Checkpointer::onCommit, checkpointer.get());
    }

    // Keeps every readable key; entries of an unexpected type are converted or dropped one by one. The
    // file is repaired only once a copy of it is kept, so nothing is ever lost for the record.
    void repair(std::vector<BadEntry>& bad) {
        std::optional<fs::path> copy;
        try {
            copy = copyAside(store.db.get(), file);
        } catch (const StorageError& error) {
            log.error(std::string(error.what()) + "; its entries of an unexpected type are ignored but left in it");
        }
        if (copy)
            log.error("profile store " + file.string() + " holds " + std::to_string(bad.size()) + " entr" +
                      (bad.size() == 1 ? "y" : "ies") + " of an unexpected type; kept a copy of it at " +
                      copy->string() + " and repaired only those");
        for (std::size_t i = 0; i < bad.size(); ++i) {
            BadEntry& entry = bad[i];
            if (i < kMaxNamedBadEntries)
                log.error("profile store " + file.string() + ": entry " + entry.name + " " + entry.problem + "; " +
                          (entry.converted ? "kept it as " + describeValue(*entry.converted) : std::string("dropped it")));
            if (entry.converted) values.insert_or_assign(*entry.key, *entry.converted);
            if (!copy) continue;
            if (entry.key) {
                pending.insert(*entry.key);
            } else {
                const auto hold = checkpointer->gate().forCommit();
                sqlite3_stmt* stmt = store.erase.get();
                ResetOnExit reset{stmt};
                sqlite3_bind_value(stmt, 1, entry.rawKey.get());
                if (sqlite3_step(stmt) != SQLITE_DONE)
                    log.warning("cannot remove the entry " + entry.name + " from " + file.string() + ": " +
                                describe(store.db.get(), sqlite3_extended_errcode(store.db.get())));
            }
        }
        if (bad.size() > kMaxNamedBadEntries)
            log.error("profile store " + file.string() + ": " + std::to_string(bad.size() - kMaxNamedBadEntries) +
                      " more entries of an unexpected type");
        retryPending();
    }

    template <class T> T get(std::string_view key, T fallback) const {
        const auto it = values.find(key);
        if (it == values.end()) return fallback;
        const T* value = std::get_if<T>(&it->second);
        return value ? *value : fallback;
    }

    // Games set the same value every frame; when memory already holds it there is nothing to write.
    // Floats compare by bits, so -0.0 still replaces 0.0.
    template <class T, class V> bool unchanged(std::string_view key, const V& value) const {
        const auto it = values.find(key);
        const T* held = it == values.end() ? nullptr : std::get_if<T>(&it->second);
        if constexpr (std::is_same_v<T, float>)
            return held && std::bit_cast<std::uint32_t>(*held) == std::bit_cast<std::uint32_t>(value);
        else
            return held && *held == value;
    }

    // The slot for `key`, created when missing; the caller assigns it and then calls commit().
    PrefValue& slot(std::string_view key) {
        auto it = values.find(key);
        if (it == values.end()) it = values.emplace(std::string(key), PrefValue{}).first;
        return it->second;
    }

    // The answer to a write call about `key`: whether the file holds its change.
    bool answer(std::string_view key) {
        if (pending.find(key) == pending.end()) return true;
        ++failedWrites;
        return false;
    }

    // Tells the observer of the commit about to be tried, with the changes of `keys`; returns its number.
    template <class Keys> std::uint64_t announce(const Keys& keys) {
        if (!observer) return 0;
        std::vector<PrefChange> changes;
        for (const auto& key : keys) {
            const auto it = values.find(key);
            changes.push_back({std::string(key), it == values.end() ? std::nullopt : std::optional(it->second)});
        }
        observer->committing(++commits, changes);
        return commits;
    }
    void announced(std::uint64_t id, bool saved) {
        if (observer && id != 0) observer->committed(id, saved);
    }

    void markPending(std::string_view key) {
        if (pending.find(key) == pending.end()) pending.emplace(key);
    }

    // Writes the change of `key` (its value in memory, or its deletion when memory lacks it).
    bool commit(std::string_view key) {
        if (!pending.empty() || reopen) {
            markPending(key);
            retryPending();
            return answer(key);
        }
        const auto it = values.find(key);
        sqlite3_stmt* stmt = it == values.end() ? store.erase.get() : store.upsert.get();
        const std::uint64_t id = announce(std::array{key});
        int rc = 0;
        {
            const auto hold = checkpointer->gate().forCommit();
            ResetOnExit reset{stmt};
            bindText(stmt, 1, key);
            if (it != values.end()) bindValue(stmt, it->second);
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_DONE) {
            const std::string reason = describe(store.db.get(), rc);
            if (!sqlite3_get_autocommit(store.db.get())) sqlite3_exec(store.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            markPending(key);
            announced(id, false);
            failed("'" + std::string(key) + "'", reason);
            return answer(key);
        }
        const auto now = std::chrono::steady_clock::now();
        bool moved = false;
        if (now >= nextMoveCheck) {
            nextMoveCheck = now + kMoveCheckInterval;
            moved = checkMoved();
        }
        // A commit into a file that was removed is no save: the rewrite at the path is a commit of its own.
        announced(id, !moved);
        if (moved) retryPending();
        return answer(key);
    }

    bool erase(std::string_view key) {
        const auto it = values.find(key);
        if (it == values.end()) return answer(key); // memory mirrors the file, so there is nothing to delete
        values.erase(it);
        return commit(key);
    }

    bool eraseAll() {
        for (const auto& entry : values) markPending(entry.first);
        values.clear();
        if (retryPending()) return true;
        ++failedWrites;
        return false;
    }

    // One error line per outage (a full disk must not flood the log with a line per write); lastError
    // always holds the latest reason.
    void failed(const std::string& change, const std::string& reason) {
        lastError = "profile store " + file.string() + ": " + reason;
        if (outageLogged) return;
        outageLogged = true;
        log.error("cannot save " + change + " to profile store " + file.string() + ": " + reason +
                  "; kept in memory and retried at every frame end and at save");
    }

    // On POSIX a removed file stays writable through its open handle, so a successful write can still be a
    // lost one: when that happened, every key in memory is written anew at the path. Returns whether so.
    bool checkMoved() {
        int moved = 0;
        if (reopen || !store.db ||
            sqlite3_file_control(store.db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
            return false;
        failed("the store", "the file was removed or replaced while in use; writing it anew");
        reopen = true;
        for (const auto& entry : values) markPending(entry.first);
        return true;
    }

    // Commits every pending change in one transaction; never waits for another process's lock.
    bool retryPending() {
        if (pending.empty() && !reopen) return true;
        if (reopen) {
            try {
                store = {};
                store = openStore(file, log, options).store;
                watchJournal();
                reopen = false;
            } catch (const StorageError& error) {
                failed("the store", error.what());
                return false;
            }
        }
        sqlite3* db = store.db.get();
        bool ok = false;
        const std::uint64_t id = announce(pending);
        {
            const auto hold = checkpointer->gate().forCommit();
            ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            // Deletions first: on a full file the pages they free can take the upserts.
            for (const bool deletions : {true, false})
                for (auto key = pending.begin(); ok && key != pending.end(); ++key) {
                    const auto it = values.find(*key);
                    if ((it == values.end()) != deletions) continue;
                    sqlite3_stmt* stmt = deletions ? store.erase.get() : store.upsert.get();
                    ResetOnExit reset{stmt};
                    bindText(stmt, 1, *key);
                    if (!deletions) bindValue(stmt, it->second);
                    ok = sqlite3_step(stmt) == SQLITE_DONE;
                }
            ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!ok) {
                const std::string reason = describe(db, sqlite3_extended_errcode(db));
                if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                announced(id, false);
                failed(std::to_string(pending.size()) + " change" + (pending.size() == 1 ? "" : "s"), reason);
                return false;
            }
        }
        announced(id, true);
        if (outageLogged)
            log.info("profile store " + file.string() + " is written again (" + std::to_string(pending.size()) +
                     " pending change" + (pending.size() == 1 ? "" : "s") + " saved)");
        pending.clear();
        lastError.clear();
        outageLogged = false;
        return true;
    }

    void save() {
        checkMoved();
        if (!retryPending() || reopen) return;
        // After a checkpoint the background thread may still be running; this one truncates the journal.
        std::lock_guard busy(checkpointer->running());
        sqlite3_stmt* stmt = store.checkpoint.get();
        ResetOnExit reset{stmt};
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW)
            log.error("cannot checkpoint profile store " + file.string() + ": " + describe(store.db.get(), rc));
        else if (sqlite3_column_int(stmt, 0) != 0)
            log.warning("profile store " + file.string() + " is in use by another process; checkpoint deferred");
    }
};

Prefs::Prefs(std::filesystem::path file, Log& log, PrefsOptions options)
    : impl_(std::make_unique<Impl>(std::move(file), log, options)) {}

Prefs::~Prefs() = default;

int Prefs::getInt(std::string_view key, int fallback) const { return impl_->get<int>(key, fallback); }

float Prefs::getFloat(std::string_view key, float fallback) const { return impl_->get<float>(key, fallback); }

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
    const auto it = impl_->values.find(key);
    if (it != impl_->values.end())
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::string(fallback);
}

bool Prefs::setInt(std::string_view key, int value) {
    if (impl_->unchanged<int>(key, value)) return impl_->answer(key);
    impl_->slot(key) = value;
    return impl_->commit(key);
}

bool Prefs::setFloat(std::string_view key, float value) {
    if (impl_->unchanged<float>(key, value)) return impl_->answer(key);
    impl_->slot(key) = value;
    return impl_->commit(key);
}

bool Prefs::setString(std::string_view key, std::string_view value) {
    if (impl_->unchanged<std::string>(key, value)) return impl_->answer(key);
    PrefValue& slot = impl_->slot(key);
    // Assigning into the held string reuses its buffer when the key already holds a string.
    if (auto* text = std::get_if<std::string>(&slot))
        text->assign(value);
    else
        slot = std::string(value);
    return impl_->commit(key);
}

bool Prefs::hasKey(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

bool Prefs::deleteKey(std::string_view key) { return impl_->erase(key); }

bool Prefs::deleteAll() { return impl_->eraseAll(); }

bool Prefs::retryPending() { return impl_->retryPending(); }

void Prefs::save() { impl_->save(); }

std::size_t Prefs::pendingCount() const { return impl_->pending.size(); }

const std::string& Prefs::lastError() const { return impl_->lastError; }

std::uint64_t Prefs::failedWriteCount() const { return impl_->failedWrites; }

std::uint64_t Prefs::checkpointCount() const { return impl_->checkpointer ? impl_->checkpointer->completed() : 0; }

std::vector<PrefEntry> Prefs::entries() const {
    std::vector<PrefEntry> result;
    result.reserve(impl_->values.size());
    for (const auto& [key, value] : impl_->values) result.push_back(PrefEntry{key, value});
    std::sort(result.begin(), result.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return result;
}

void Prefs::setObserver(PrefsObserver* observer) { impl_->observer = observer; }

const std::filesystem::path& Prefs::file() const { return impl_->file; }

} // namespace engine
