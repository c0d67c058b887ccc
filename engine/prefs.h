#pragma once
// Persistent key-value store of ints, floats and strings. Reads come from an in-memory copy loaded at
// start; every write is committed to `profile.sqlite3` (WAL journal) at once, so a crash or a kill loses
// nothing whose write reported it saved. A write that cannot be committed (another process holds the
// file's lock, the disk is full) is kept pending in memory, visible to reads, and retried at every frame
// end and at save(); it never waits for another process. The journal is checkpointed into the main file by
// a background thread, so no write pays for it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Log;

// The store could not be opened or created at all (for example an unwritable directory).
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using PrefValue = std::variant<int, float, std::string>;

struct PrefEntry {
    std::string key;
    PrefValue value;
};

// One key of a commit: its new value, or none when the commit deletes it.
struct PrefChange {
    std::string key;
    std::optional<PrefValue> value;
};

// Hears each commit of the store as it is tried and how it ended, for tools that kill the game and then
// check that whatever it reported saved is in the file. Called on the thread that writes.
class PrefsObserver {
public:
    virtual ~PrefsObserver() = default;
    // Before commit `id` is tried: every change it carries, applied together or not at all.
    virtual void committing(std::uint64_t id, std::span<const PrefChange> changes) = 0;
    // Once the file answered: `saved` when it holds the changes of commit `id`, false when they stay pending.
    virtual void committed(std::uint64_t id, bool saved) = 0;
};

struct PrefsOptions {
    // Journal size, in pages, at which the background thread checkpoints it into the main file (4 MiB
    // with the 1 KiB pages of a store this code creates).
    int checkpointPages = 4000;
    // A journal this many times checkpointPages long is brought back to its start even while writes keep
    // coming, at the price of one short wait of a write (continuous writing never lets it catch up alone).
    int journalLimitFactor = 4;
    // Largest main file, in pages, 0 for none: past it a write fails as on a full disk (tests use it).
    int maxPages = 0;
};

class Prefs {
public:
    // Opens or creates the store file. A file that is not a readable database is moved aside (kept, never
    // deleted), an error line is logged and a fresh store starts. Entries of an unexpected type are dropped
    // (or converted where no information is lost) one by one, each named in an error line, after a copy of
    // the file was kept aside. Throws StorageError when no store can be created at `file`.
    Prefs(std::filesystem::path file, Log& log, PrefsOptions options = {});
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // A read of a missing key, or of a key that holds another type, returns `fallback` and creates nothing.
    // Reads see pending writes.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    // Each write returns true when the change is in the file (durable), false when it is kept pending
    // in memory (see lastError()). Writing the value a key already holds writes nothing and answers
    // whether that key is saved.
    bool setInt(std::string_view key, int value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    bool deleteKey(std::string_view key);
    // Deletes every key this store holds, one by one: rows another process added meanwhile are its own.
    bool deleteAll();

    // Commits every pending change, without waiting for another process's lock; returns allSaved().
    // Does nothing when nothing is pending. The engine calls it at every frame end.
    bool retryPending();
    // retryPending(), then checkpoints the journal into the main file (pause, quit, engine end).
    void save();

    // Changed keys that the file does not hold yet; 0 when every write is saved.
    std::size_t pendingCount() const;
    bool allSaved() const { return pendingCount() == 0; }
    // Why the pending changes could not be committed; empty when every write is saved.
    const std::string& lastError() const;
    // Write calls answered "not saved" since the store opened; a caller compares two readings to learn
    // whether anything it ran failed to save.
    std::uint64_t failedWriteCount() const;
    // Checkpoints the background thread has completed since the store opened.
    std::uint64_t checkpointCount() const;

    // Tells `observer` (nullptr: nobody) of every commit from now on; it must outlive the store or be
    // replaced first.
    void setObserver(PrefsObserver* observer);

    // Every entry, ordered by key.
    std::vector<PrefEntry> entries() const;
    const std::filesystem::path& file() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
