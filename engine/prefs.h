#pragma once
// Persistent key-value store of ints, floats and strings. Reads come from an in-memory copy loaded at
// start; every write is committed to `profile.sqlite3` (WAL journal) at once, so a crash or a kill loses
// nothing that was written.
#include <filesystem>
#include <memory>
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

class Prefs {
public:
    // Opens or creates the store file. A file that is not a readable database is moved aside (kept, never
    // deleted), an error line is logged and a fresh store starts. Throws StorageError when no store can be
    // created at `file`.
    Prefs(std::filesystem::path file, Log& log);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // A read of a missing key, or of a key that holds another type, returns `fallback` and creates nothing.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // Writes are already durable; this also checkpoints the journal into the main file (pause and quit).
    void save();

    // Every entry, ordered by key.
    std::vector<PrefEntry> entries() const;
    const std::filesystem::path& file() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
