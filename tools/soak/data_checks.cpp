/*
 * Walks the data directory left by a kill and sorts each regular file by name into skipped, noted,
 * leftover, event log or cache file. The first matching name test wins, so their order is part of
 * the logic. Cache files are compared byte for byte with the versions in the rules, or parsed as
 * JSON when no rule names them. Findings gather in one DataCheck, and a problem with one file does
 * not stop the walk.
 */
#include "data_checks.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string_view>

namespace soak {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// SQLite keeps its write-ahead log, shared memory and rollback journal beside the database under
// these suffixes.
bool isStoreFile(const std::string& name) {
    return name == "profile.sqlite3" || name == "profile.sqlite3-wal" || name == "profile.sqlite3-shm" ||
           name == "profile.sqlite3-journal";
}

// Every line a JSON object; a last line without its newline is the kill's and only flagged.
void checkEvents(const fs::path& file, DataCheck& check) {
    const std::string text = slurp(file);
    std::string_view rest = text;
    std::size_t lineNo = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        ++lineNo;
        if (end == std::string_view::npos) {
            check.eventsTornTail = true;
            return;
        }
        rest.remove_prefix(end + 1);
        // With exceptions switched off a failed parse yields a discarded value, which is not an
        // object either, so one test catches broken lines and bare values such as 12. It also
        // rejects an empty line.
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (!parsed.is_object()) {
            check.torn.push_back(file.filename().string() + ": line " + std::to_string(lineNo) +
                                 " is not a whole event (" + std::to_string(line.size()) + " bytes)");
            // Stops at the first broken line, so a log adds at most one entry to torn and its tail
            // is then not looked at.
            return;
        }
    }
}

} // namespace

DataCheck checkDataDir(const fs::path& dir, const std::vector<CacheRule>& rules) {
    DataCheck check;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        const std::string relative = fs::relative(path, dir, ec).string();
        if (isStoreFile(name)) continue;
        if (name.find(".damaged-") != std::string::npos) {
            check.notes.push_back(relative + ": the game moved a damaged store aside");
            continue;
        }
        if (name.starts_with(".") && name.find(".tmp-") != std::string::npos) {
            ++check.leftovers;
            continue;
        }
        // Must come before the rules: a rule with an empty suffix matches every name that begins
        // with its prefix, and would report the set-aside copy as torn.
        if (name.ends_with(".unreadable")) {
            check.notes.push_back(relative + ": the game found this cache file unreadable");
            continue;
        }
        if (name == "events.jsonl") {
            checkEvents(path, check);
            continue;
        }
        bool ruled = false, known = false;
        const std::string body = slurp(path);
        // The length test keeps prefix and suffix from sharing characters: "a.png" begins with
        // "a.p" and ends with ".png", but its 5 characters are fewer than 3 + 4, so that rule does
        // not apply.
        for (const auto& r : rules)
            if (name.starts_with(r.prefix) && name.ends_with(r.suffix) && name.size() >= r.prefix.size() + r.suffix.size()) {
                ruled = true;
                known = known || r.versions.contains(body);
            }
        if (ruled) {
            ++check.cacheFiles;
            if (!known)
                check.torn.push_back(relative + ": " + std::to_string(body.size()) +
                                     " bytes that are none of the versions the server sent");
        } else if (name.ends_with(".json")) {
            ++check.cacheFiles;
            // Any complete JSON value passes here, not just an object; an empty file does not.
            if (nlohmann::json::parse(body, nullptr, false).is_discarded())
                check.torn.push_back(relative + ": not a whole JSON document (" + std::to_string(body.size()) + " bytes)");
        } else {
            check.notes.push_back(relative + ": no rule to check it by");
        }
    }
    if (ec) check.notes.push_back("listing " + dir.string() + ": " + ec.message());
    return check;
}

} // namespace soak
