// The profile file is outside input (a copied, edited or half-written profile.sqlite3). Whatever its bytes,
// opening the store must either refuse with a StorageError or give a usable store, and lose nothing:
// - a file moved aside is kept byte for byte; a copy kept before dropping bad entries holds every row;
// - when nothing was set aside, every row of the file is an entry of the store, with its value;
// - a write the store answers saved is there when the store is opened again.
#include "engine/log.h"
#include "engine/prefs.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& workDir() {
    static const fs::path dir = [] {
        // Memory-backed when the machine has it: the store syncs, and a disk would set the pace.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("pounce-profile-fuzz-" + std::to_string(::getpid()));
    }();
    return dir;
}

struct Row {
    int keyType = 0;
    std::string key;
    long long tag = 0;
    int valueType = 0;
    long long integer = 0;
    double real = 0;
    std::string text;
};

// The rows of a file as SQLite reads them, without the store's code; nullopt when it cannot be read.
std::optional<std::vector<Row>> readRows(const fs::path& file) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?immutable=1";
    std::optional<std::vector<Row>> rows;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK) {
            rows.emplace();
            int rc = 0;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                Row r;
                r.keyType = sqlite3_column_type(stmt, 0);
                if (r.keyType == SQLITE_TEXT)
                    r.key.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
                r.tag = sqlite3_column_type(stmt, 1) == SQLITE_INTEGER ? sqlite3_column_int64(stmt, 1) : -1;
                r.valueType = sqlite3_column_type(stmt, 2);
                r.integer = sqlite3_column_int64(stmt, 2);
                r.real = sqlite3_column_double(stmt, 2);
                if (r.valueType == SQLITE_TEXT)
                    r.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
                rows->push_back(std::move(r));
            }
            if (rc != SQLITE_DONE) rows.reset();
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return rows;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the store holds the row exactly as the file had it.
bool holds(const engine::Prefs& prefs, const Row& row) {
    if (row.keyType != SQLITE_TEXT || !prefs.hasKey(row.key)) return false;
    for (const auto& entry : prefs.entries()) {
        if (entry.key != row.key) continue;
        if (const int* i = std::get_if<int>(&entry.value)) return row.tag == 0 && row.valueType == SQLITE_INTEGER && *i == row.integer;
        if (const float* f = std::get_if<float>(&entry.value)) {
            if (row.tag != 1) return false;
            if (row.valueType == SQLITE_NULL) return std::isnan(*f);
            return row.valueType == SQLITE_FLOAT && *f == static_cast<float>(row.real);
        }
        return row.tag == 2 && row.valueType == SQLITE_TEXT && std::get<std::string>(entry.value) == row.text;
    }
    return false;
}

// Files the store set aside (a damaged file moved, or a copy), without their journal files.
std::vector<fs::path> setAside(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("profile.sqlite3.damaged-")) continue;
        if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
        found.push_back(e.path());
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path dir = workDir() / "data";
    const fs::path original = workDir() / "original.sqlite3";
    const fs::path file = dir / "profile.sqlite3";
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    fs::create_directories(dir);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const fs::path& p : {original, file}) std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    const auto rows = readRows(original);

    engine::Log log(engine::LogLevel::Off);
    bool saved = false;
    try {
        engine::Prefs prefs(file, log);
        const std::vector<fs::path> aside = setAside(dir);
        if (aside.empty()) {
            if (rows)
                for (const Row& row : *rows)
                    if (!holds(prefs, row)) std::abort();
        } else {
            bool kept = false;
            for (const fs::path& p : aside) {
                if (readFile(p) == bytes) kept = true;
                const auto copy = readRows(p);
                if (rows && copy && copy->size() == rows->size()) kept = true;
            }
            if (!kept) std::abort();
        }
        saved = prefs.setInt("fuzz.probe", 7);
        if (!saved && (prefs.allSaved() || prefs.lastError().empty())) std::abort();
    } catch (const engine::StorageError&) {
        // Refused: the bytes must still be where they were, or set aside whole.
        bool kept = readFile(file) == bytes;
        for (const fs::path& p : setAside(dir)) kept = kept || readFile(p) == bytes;
        if (!kept) std::abort();
        return 0;
    }
    if (saved) {
        engine::Prefs again(file, log);
        if (again.getInt("fuzz.probe", 0) != 7) std::abort();
    }
    return 0;
}
