#pragma once
// Files: the persistent data directory. Paths are relative and stay inside it: downloaded descriptors name
// cache files, so every path is outside input and is checked (absolute paths, "..", symlinks out) before
// anything is opened. Writes go to a temporary file in the same directory, are flushed to disk and then
// renamed over the target, so a crash leaves either the old or the new content, never half of one.
//
// Files keeps no mutable state: one instance may be used from any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Engine;

// A value or the text of what went wrong (which path, and why).
template <class T>
class FileResult {
public:
    FileResult(T value) : value_(std::move(value)) {}
    static FileResult failure(std::string error) { return FileResult(std::nullopt, std::move(error)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // The value; only when ok().
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    const T* operator->() const { return &*value_; }
    const std::string& error() const { return error_; }

private:
    FileResult(std::nullopt_t, std::string error) : error_(std::move(error)) {}
    std::optional<T> value_;
    std::string error_;
};

template <>
class FileResult<void> {
public:
    FileResult() = default;
    static FileResult failure(std::string error) {
        FileResult r;
        r.error_ = std::move(error);
        r.ok_ = false;
        return r;
    }
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    bool ok_ = true;
    std::string error_;
};

struct FileEntry {
    std::string name;
    bool directory = false;
    std::uintmax_t size = 0; // bytes, for regular files
    bool operator==(const FileEntry&) const = default;
};

class Files {
public:
    // Reads refuse files larger than this unless told otherwise.
    static constexpr std::size_t kDefaultReadLimit = 64u << 20;

    // Over the engine's data directory (config().dataDir).
    explicit Files(Engine& engine);
    // Over `root`, which must exist; throws std::filesystem::filesystem_error when it does not.
    explicit Files(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }

    // The absolute path `relative` names inside the root, with symlinks resolved; an error for an empty or
    // absolute path, one that climbs out with "..", or one whose existing part leads out through a symlink.
    FileResult<std::filesystem::path> resolve(std::string_view relative) const;

    // Whole contents of a regular file of at most `limit` bytes.
    FileResult<std::string> readText(std::string_view path, std::size_t limit = kDefaultReadLimit) const;
    FileResult<std::vector<std::uint8_t>> readBytes(std::string_view path,
                                                    std::size_t limit = kDefaultReadLimit) const;

    // How far a write must reach before it returns. Both are atomic (old or new content, never part of
    // either); a cache, which can be fetched again, skips flushing the directory, so a crash just after may
    // bring back the old file.
    enum class Durability { Durable, Cache };

    // Atomically replaces (or creates) the file, making its parent directories as needed.
    FileResult<void> writeText(std::string_view path, std::string_view text,
                               Durability durability = Durability::Durable) const;
    FileResult<void> writeBytes(std::string_view path, std::span<const std::uint8_t> bytes,
                                Durability durability = Durability::Durable) const;

    // True when the path is valid and names an existing file or directory.
    bool exists(std::string_view path) const;
    // Deletes a file, or a directory with everything in it; deleting what is not there succeeds.
    FileResult<void> remove(std::string_view path) const;
    // Entries of a directory ("" is the root) sorted by name, without the temporary files of writes.
    FileResult<std::vector<FileEntry>> list(std::string_view directory = "") const;
    // Makes the directory and its missing parents.
    FileResult<void> createDirectories(std::string_view path) const;

private:
    FileResult<void> writeAtomically(std::string_view path, const void* data, std::size_t size,
                                     Durability durability) const;
    template <class Buffer>
    FileResult<Buffer> readAll(std::string_view path, std::size_t limit) const;

    std::filesystem::path root_; // canonical
};

} // namespace engine
