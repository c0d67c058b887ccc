#pragma once
// The game's other files in the data directory after a kill. Cache files are written whole through a
// temporary file and a rename, so each must hold one complete version, old or new; the event log is
// appended at frame ends, so it may lose its last lines to a kill but never holds a broken line among
// whole ones.
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace soak {

// Cache files named `prefix`...`suffix` must hold exactly one of `versions` (what the server ever sent);
// where several rules name a file, one of them must know its contents.
struct CacheRule {
    std::string prefix;
    std::string suffix;
    std::set<std::string> versions;
};

struct DataCheck {
    std::size_t cacheFiles = 0;        // files checked as whole versions
    std::vector<std::string> torn;     // "file: why", one per torn file
    std::size_t leftovers = 0;         // temporaries of writes the kill cut short
    bool eventsTornTail = false;       // events.jsonl ends in a line the kill cut short
    std::vector<std::string> notes;    // what is worth a look but is no fault in itself
};

// The whole of `file` as bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& file);

// The store's own files are the store model's business and are skipped here. JSON files that no rule
// names must parse whole.
DataCheck checkDataDir(const std::filesystem::path& dir, const std::vector<CacheRule>& rules);

} // namespace soak
