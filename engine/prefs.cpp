#include "engine/prefs.h"

#include "engine/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <system_error>
#include <type_traits>
#include <unordered_map>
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
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Type tags stored in the `type` column; values on disk, never renumber.
enum class Tag : int { Int = 0, Float = 1, String = 2 };

// A write on the main thread waits this long for another process (a second game instance, a user's
// sqlite shell) to release its lock before the write is reported as failed and retried later.
constexpr int kBusyTimeoutMs = 250;

// Checking whether the file was removed costs a stat(), a tenth of a write; writes that land in a removed
// file are still in memory and are rewritten when it is noticed, so a check per interval is enough.
constexpr auto kMoveCheckInterval = std::chrono::seconds(1);

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert = "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kCheckpoint = "PRAGMA wal_checkpoint(TRUNCATE)";

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
using ValueMap = std::unordered_map<std::string, PrefValue, StringHash, std::equal_to<>>;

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

PrefValue readValue(sqlite3_stmt* stmt, const std::string& key) {
    const int tag = sqlite3_column_int(stmt, 1);
    const int kind = sqlite3_column_type(stmt, 2);
    if (sqlite3_column_type(stmt, 1) == SQLITE_INTEGER) {
        if (tag == static_cast<int>(Tag::Int) && kind == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(stmt, 2);
            if (number >= INT_MIN && number <= INT_MAX) return static_cast<int>(number);
        } else if (tag == static_cast<int>(Tag::Float) && kind == SQLITE_FLOAT) {
            const double number = sqlite3_column_double(stmt, 2);
            if (!std::isfinite(number) || std::fabs(number) <= FLT_MAX) return static_cast<float>(number);
        } else if (tag == static_cast<int>(Tag::Float) && kind == SQLITE_NULL) {
            return std::numeric_limits<float>::quiet_NaN(); // SQLite stores a NaN as NULL
        } else if (tag == static_cast<int>(Tag::String) && kind == SQLITE_TEXT) {
            return columnText(stmt, 2);
        }
    }
    throw DamagedFile{"entry '" + key + "' has a bad type or value"};
}

ValueMap loadValues(sqlite3* db, const fs::path& file) {
    StmtPtr stmt = prepare(db, "SELECT key, type, value FROM prefs", file);
    ValueMap values;
    int rc = 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT)
            throw DamagedFile{"an entry has a key that is not text"};
        std::string key = columnText(stmt.get(), 0);
        PrefValue value = readValue(stmt.get(), key);
        values.emplace(std::move(key), std::move(value));
    }
    if (rc != SQLITE_DONE) failOpen(db, rc, file, "reading entries");
    return values;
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

// Renames the file and its journal files to a name nothing uses yet; the player's data is never deleted.
void moveAside(const fs::path& file, const std::string& reason, Log& log) {
    const std::string stamp = timestamp();
    fs::path target;
    for (int n = 1;; ++n) {
        target = withSuffix(file, ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : ""));
        std::error_code ec;
        bool taken = fs::exists(fs::symlink_status(target, ec));
        for (std::string_view sidecar : kSidecars)
            taken = taken || fs::exists(fs::symlink_status(withSuffix(target, sidecar), ec));
        if (!taken) break;
    }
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

struct Store {
    DbPtr db;
    StmtPtr upsert;
    StmtPtr erase;
    StmtPtr eraseAll;
    StmtPtr checkpoint;
};

struct Opened {
    Store store;
    ValueMap values;
};

// Opens one connection and reads the file; throws DamagedFile when it is not a store of ours.
Opened openOnce(const fs::path& file, Log& log) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        throw StorageError("cannot create profile store " + file.string() + ": " + describe(db.get(), rc));
    }
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        throw StorageError("cannot write profile store " + file.string() + ": the file is read-only");
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint a journal into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    if (std::string check = queryText(db.get(), "PRAGMA quick_check", file); check != "ok") {
        std::replace(check.begin(), check.end(), '\n', ' ');
        if (check.size() > 200) check = check.substr(0, 200) + "...";
        throw DamagedFile{"quick_check: " + check};
    }
    Opened opened;
    if (queryText(db.get(), "SELECT count(*) FROM sqlite_schema", file) != "0") {
        checkShape(db.get(), file);
        opened.values = loadValues(db.get(), file);
    }

    if (const std::string mode = queryText(db.get(), "PRAGMA journal_mode=WAL", file); mode != "wal")
        log.warning("profile store " + file.string() + " uses journal mode '" + mode + "' instead of wal");
    queryText(db.get(), "PRAGMA synchronous=NORMAL", file);
    queryText(db.get(), kCreateTable, file);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    opened.store.upsert = prepare(db.get(), kUpsert, file);
    opened.store.erase = prepare(db.get(), kDelete, file);
    opened.store.eraseAll = prepare(db.get(), kDeleteAll, file);
    opened.store.checkpoint = prepare(db.get(), kCheckpoint, file);
    opened.store.db = std::move(db);
    return opened;
}

Opened openStore(const fs::path& file, Log& log) {
    try {
        return openOnce(file, log);
    } catch (const DamagedFile& damaged) {
        moveAside(file, damaged.reason, log);
    }
    try {
        return openOnce(file, log);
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

} // namespace

// Not thread-safe: the game reads and writes its preferences from the main thread.
struct Prefs::Impl {
    fs::path file;
    Log& log;
    Store store;
    ValueMap values;
    // After a failed write the file lags behind memory; the next write or save() rewrites it whole.
    bool inSync = true;
    bool reopen = false;
    std::chrono::steady_clock::time_point nextMoveCheck{};

    Impl(fs::path path, Log& logRef) : file(std::move(path)), log(logRef) {
        // SQLite would take an empty name as a throwaway temporary database.
        if (file.empty()) throw StorageError("no path given for the profile store");
        Opened opened = openStore(file, log);
        store = std::move(opened.store);
        values = std::move(opened.values);
    }

    template <class T> T get(std::string_view key, T fallback) const {
        const auto it = values.find(key);
        if (it == values.end()) return fallback;
        const T* value = std::get_if<T>(&it->second);
        return value ? *value : fallback;
    }

    // Games set the same value every frame; when the file already holds it there is nothing to write.
    // Floats compare by bits, so -0.0 still replaces 0.0.
    template <class T, class V> bool alreadyStored(std::string_view key, const V& value) const {
        if (!inSync) return false;
        const auto it = values.find(key);
        const T* held = it == values.end() ? nullptr : std::get_if<T>(&it->second);
        if constexpr (std::is_same_v<T, float>)
            return held && std::bit_cast<std::uint32_t>(*held) == std::bit_cast<std::uint32_t>(value);
        else
            return held && *held == value;
    }

    // The slot for `key`, created when missing; the caller assigns it and then calls persist().
    PrefValue& slot(std::string_view key) {
        auto it = values.find(key);
        if (it == values.end()) it = values.emplace(std::string(key), PrefValue{}).first;
        return it->second;
    }

    void persist(std::string_view key, const PrefValue& value) {
        if (!inSync) {
            resync();
            return;
        }
        sqlite3_stmt* stmt = store.upsert.get();
        ResetOnExit reset{stmt};
        bindText(stmt, 1, key);
        bindValue(stmt, value);
        finishWrite(sqlite3_step(stmt), key);
    }

    void erase(std::string_view key) {
        const auto it = values.find(key);
        if (it == values.end()) return; // memory mirrors the file, so there is nothing to delete on disk
        values.erase(it);
        if (!inSync) {
            resync();
            return;
        }
        sqlite3_stmt* stmt = store.erase.get();
        ResetOnExit reset{stmt};
        bindText(stmt, 1, key);
        finishWrite(sqlite3_step(stmt), key);
    }

    void eraseAll() {
        values.clear();
        if (!inSync) {
            resync();
            return;
        }
        ResetOnExit reset{store.eraseAll.get()};
        finishWrite(sqlite3_step(store.eraseAll.get()), {}, true);
    }

    void finishWrite(int rc, std::string_view key, bool allKeys = false) {
        if (rc != SQLITE_DONE) {
            std::string change = "the deletion of every key";
            if (!allKeys) change.assign("'").append(key).append("'");
            reportFailure("cannot write " + change + " to " + file.string() + ": " + describe(store.db.get(), rc) +
                          "; kept in memory and written at the next change, save or exit");
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextMoveCheck) {
            nextMoveCheck = now + kMoveCheckInterval;
            catchUp();
        }
    }

    // On POSIX a removed file stays writable through its open handle, so a successful write can still be a
    // lost one: detect that and rebuild the store at its path, then retry whatever an outage kept in memory.
    bool catchUp() {
        int moved = 0;
        if (inSync && sqlite3_file_control(store.db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
            moved) {
            reportFailure("profile store " + file.string() + " was removed or replaced while in use; writing it anew");
            reopen = true;
        }
        return inSync || resync();
    }

    // One line per outage: a full disk must not flood the log with a line per write.
    void reportFailure(std::string text) {
        if (inSync) log.error(std::move(text));
        inSync = false;
    }

    // Rewrites the whole store from memory in one transaction; returns whether the file is in sync again.
    bool resync() {
        if (reopen || !store.db) {
            try {
                store = {};
                store = openStore(file, log).store;
                reopen = false;
            } catch (const StorageError& error) {
                reportFailure(error.what());
                return false;
            }
        }
        sqlite3* db = store.db.get();
        bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok) {
            ResetOnExit reset{store.eraseAll.get()};
            ok = sqlite3_step(store.eraseAll.get()) == SQLITE_DONE;
        }
        for (auto it = values.begin(); ok && it != values.end(); ++it) {
            sqlite3_stmt* stmt = store.upsert.get();
            ResetOnExit reset{stmt};
            bindText(stmt, 1, it->first);
            bindValue(stmt, it->second);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            const std::string reason = describe(db, sqlite3_extended_errcode(db));
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            reportFailure("cannot rewrite profile store " + file.string() + ": " + reason);
            return false;
        }
        if (!inSync)
            log.info("profile store " + file.string() + " is written again (" + std::to_string(values.size()) +
                     " entries)");
        inSync = true;
        return true;
    }

    void save() {
        if (!catchUp()) return;
        sqlite3_stmt* stmt = store.checkpoint.get();
        ResetOnExit reset{stmt};
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW)
            log.error("cannot checkpoint profile store " + file.string() + ": " + describe(store.db.get(), rc));
        else if (sqlite3_column_int(stmt, 0) != 0)
            log.warning("profile store " + file.string() + " is in use by another process; checkpoint deferred");
    }
};

Prefs::Prefs(std::filesystem::path file, Log& log) : impl_(std::make_unique<Impl>(std::move(file), log)) {}

Prefs::~Prefs() {
    // Last chance for changes that an outage kept in memory only.
    impl_->catchUp();
}

int Prefs::getInt(std::string_view key, int fallback) const { return impl_->get<int>(key, fallback); }

float Prefs::getFloat(std::string_view key, float fallback) const { return impl_->get<float>(key, fallback); }

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
    const auto it = impl_->values.find(key);
    if (it != impl_->values.end())
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::string(fallback);
}

void Prefs::setInt(std::string_view key, int value) {
    if (impl_->alreadyStored<int>(key, value)) return;
    PrefValue& slot = impl_->slot(key);
    slot = value;
    impl_->persist(key, slot);
}

void Prefs::setFloat(std::string_view key, float value) {
    if (impl_->alreadyStored<float>(key, value)) return;
    PrefValue& slot = impl_->slot(key);
    slot = value;
    impl_->persist(key, slot);
}

void Prefs::setString(std::string_view key, std::string_view value) {
    if (impl_->alreadyStored<std::string>(key, value)) return;
    PrefValue& slot = impl_->slot(key);
    // Assigning into the held string reuses its buffer when the key already holds a string.
    if (auto* text = std::get_if<std::string>(&slot))
        text->assign(value);
    else
        slot = std::string(value);
    impl_->persist(key, slot);
}

bool Prefs::hasKey(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

void Prefs::deleteKey(std::string_view key) { impl_->erase(key); }

void Prefs::deleteAll() { impl_->eraseAll(); }

void Prefs::save() { impl_->save(); }

std::vector<PrefEntry> Prefs::entries() const {
    std::vector<PrefEntry> result;
    result.reserve(impl_->values.size());
    for (const auto& [key, value] : impl_->values) result.push_back(PrefEntry{key, value});
    std::sort(result.begin(), result.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return result;
}

const std::filesystem::path& Prefs::file() const { return impl_->file; }

} // namespace engine
