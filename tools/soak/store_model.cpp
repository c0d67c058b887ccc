/*
 * Turns a store trace and a store file into comparable states and judges whether the second can
 * follow from the first. readTrace pairs each announced commit with its later outcome line and
 * leaves those without one in flight. readStoreFile loads the same kind of key-to-value map
 * straight from SQLite. check then replays the in-flight commits one by one on the acknowledged
 * state and looks for a step equal to the file, falling back to a key-by-key report. Absent keys
 * take part in the comparison, so deletions are tested as well as values.
 */
#include "store_model.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace soak {

namespace {

using nlohmann::json;

// Takes the type from the tag, not from how the number is written: value 3 tagged "float" becomes
// 3.0f, while 3.0 tagged "int" is refused. JSON has no literal for NaN or the infinities, so these
// are accepted as strings. An empty result means the entry does not read; the caller must not
// store it as a change, where an empty value means a deletion.
std::optional<Value> valueOf(const json& entry) {
    const auto type = entry.find("type");
    const auto value = entry.find("value");
    if (type == entry.end() || value == entry.end() || !type->is_string()) return std::nullopt;
    if (*type == "int" && value->is_number_integer()) {
        const auto n = value->get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
        return Value{static_cast<int>(n)};
    }
    if (*type == "float") {
        if (value->is_number()) return Value{static_cast<float>(value->get<double>())};
        if (*value == "nan") return Value{std::numeric_limits<float>::quiet_NaN()};
        if (*value == "inf") return Value{std::numeric_limits<float>::infinity()};
        if (*value == "-inf") return Value{-std::numeric_limits<float>::infinity()};
        return std::nullopt;
    }
    if (*type == "string" && value->is_string()) return Value{value->get<std::string>()};
    return std::nullopt;
}

// Expects the caller to have checked that "commit" is an unsigned number and "changes" an array,
// because indexing a const json with a missing key is undefined. One unreadable change rejects the
// whole commit, since a partial one would give a wrong expected state.
std::optional<Commit> commitOf(const json& line) {
    Commit commit;
    commit.id = line["commit"].get<std::uint64_t>();
    for (const auto& entry : line["changes"]) {
        if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string()) return std::nullopt;
        Change change{entry["key"].get<std::string>(), std::nullopt};
        // The marker must be exactly true: an entry with "deleted": false is refused even if it
        // also carries a value.
        if (entry.contains("deleted")) {
            if (entry["deleted"] != true) return std::nullopt;
        } else if (!(change.value = valueOf(entry))) {
            return std::nullopt;
        }
        commit.changes.push_back(std::move(change));
    }
    return commit;
}

std::string shown(const StoreState& state, std::string_view key) {
    const auto it = state.find(key);
    return it == state.end() ? "nothing" : describe(it->second);
}

const Value* find(const StoreState& state, std::string_view key) {
    const auto it = state.find(key);
    return it == state.end() ? nullptr : &it->second;
}

// Two absent values count as equal; absent against present does not.
bool same(const Value* a, const Value* b) { return (!a && !b) || (a && b && sameValue(*a, *b)); }

} // namespace

bool sameValue(const Value& a, const Value& b) {
    // Values of different types differ even when numerically equal, such as int 1 and float 1.
    // This test also makes the std::get<float>(b) below sure to find a float.
    if (a.index() != b.index()) return false;
    // The extra NaN test makes NaNs with different payload bits equal. It is needed because a NaN
    // read back from a NULL column is a fresh quiet NaN, whatever its bits were before.
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b)) ||
               (std::isnan(*f) && std::isnan(std::get<float>(b)));
    return a == b;
}

bool sameState(const StoreState& a, const StoreState& b) {
    if (a.size() != b.size()) return false;
    // Both maps are sorted by key, so walking them in step pairs equal keys; the size check above
    // keeps j in range.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !sameValue(i->second, j->second)) return false;
    return true;
}

std::string describe(const Value& value) {
    if (const int* i = std::get_if<int>(&value)) return "the int " + std::to_string(*i);
    if (const float* f = std::get_if<float>(&value)) return "the float " + json(static_cast<double>(*f)).dump();
    const auto& s = std::get<std::string>(value);
    // Cutting at 60 bytes can split a UTF-8 sequence, and dump throws on invalid UTF-8 by default;
    // the replace handler substitutes the broken bytes instead.
    return "the string " + json(s.size() > 60 ? s.substr(0, 60) + "..." : s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Changes are applied in list order, so the last one for a key wins. Deleting a key that is absent
// does nothing.
void apply(StoreState& state, const Commit& commit) {
    for (const auto& change : commit.changes) {
        if (change.value) state.insert_or_assign(change.key, *change.value);
        else if (const auto it = state.find(change.key); it != state.end()) state.erase(it);
    }
}

Trace readTrace(std::string_view text) {
    Trace trace;
    // Holds the commits still waiting for an outcome; an entry leaves when its outcome is read, so
    // a second outcome for it is reported as an error.
    std::map<std::uint64_t, Commit> announced;
    std::vector<std::uint64_t> order;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            trace.tornTail = true; // the kill cut the last line short; that commit never began
            break;
        }
        const std::string_view line = text.substr(0, end);
        // The line is dropped from the text before it is examined, so every continue below moves
        // on to the next one.
        text.remove_prefix(end + 1);
        ++lineNo;
        // With exceptions turned off, malformed input gives a discarded value, which is not an
        // object and so fails the next test.
        const json parsed = json::parse(line, nullptr, false);
        auto fail = [&](const std::string& why) {
            trace.errors.push_back("line " + std::to_string(lineNo) + ": " + why);
        };
        if (!parsed.is_object() || !parsed.contains("commit") || !parsed["commit"].is_number_unsigned()) {
            fail("not a commit line");
            continue;
        }
        const auto id = parsed["commit"].get<std::uint64_t>();
        if (parsed.contains("changes")) {
            if (!parsed["changes"].is_array()) {
                fail("changes is not a list");
                continue;
            }
            auto commit = commitOf(parsed);
            if (!commit) {
                fail("a change does not read");
                continue;
            }
            if (announced.contains(id)) {
                fail("commit " + std::to_string(id) + " announced twice");
                continue;
            }
            // The copy has to come first, as the next statement moves the commit into the map.
            trace.announced.push_back(*commit);
            announced.emplace(id, std::move(*commit));
            order.push_back(id);
        } else if (parsed.contains("saved") && parsed["saved"].is_boolean()) {
            const auto it = announced.find(id);
            if (it == announced.end()) {
                fail("outcome of commit " + std::to_string(id) + ", which was never announced");
                continue;
            }
            if (parsed["saved"].get<bool>()) trace.saved.push_back(std::move(it->second));
            else ++trace.notSaved;
            announced.erase(it);
        } else {
            fail("neither changes nor an outcome");
        }
    }
    // Walks the announcement order rather than the map, which is sorted by id: if 7 and then 5
    // were announced and both are open, inFlight is 7, 5. check replays them in that order.
    for (const auto id : order)
        if (const auto it = announced.find(id); it != announced.end()) trace.inFlight.push_back(std::move(it->second));
    return trace;
}

Verdict check(const StoreState& acknowledged, const std::vector<Commit>& inFlight, const StoreState& onDisk,
              const std::set<std::string, std::less<>>& written) {
    Verdict verdict;
    // Candidate i is the acknowledged state with the first i in-flight commits applied. Two
    // commits give three candidates, and the index of the match is the number that landed.
    std::vector<StoreState> candidates{acknowledged};
    for (const auto& commit : inFlight) {
        candidates.push_back(candidates.back());
        apply(candidates.back(), commit);
    }
    std::set<std::string, std::less<>> keys;
    for (const auto& state : candidates)
        for (const auto& [key, value] : state) keys.insert(key);
    for (const auto& [key, value] : onDisk) keys.insert(key);
    verdict.keysChecked = keys.size();

    // The lowest match wins, so a commit that changes nothing in the state is not counted as
    // landed when it comes last.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (sameState(candidates[i], onDisk)) {
            verdict.landed = i;
            return verdict;
        }
    // Nothing matched whole: name each key that fits no candidate; if every key fits one, a commit was torn.
    for (const auto& key : keys) {
        const Value* found = find(onDisk, key);
        bool fits = false;
        for (const auto& state : candidates) fits = fits || same(find(state, key), found);
        if (fits) continue;
        const std::string text = key + ": acknowledged " + shown(acknowledged, key) + ", found " + shown(onDisk, key);
        // The choice goes by key, not by value. A key that a saved commit deleted is absent from
        // the acknowledged state, but if it turns up in the file again, written still places it
        // under lost.
        if (acknowledged.contains(key) || written.contains(key)) verdict.lost.push_back(text);
        else verdict.unexplained.push_back(text);
    }
    // Say a and b are both 1 and an in-flight commit sets both to 2. A file with a=2 and b=1
    // matches no candidate whole, yet each key fits one, so this is reached. The value is a flag:
    // it stays 1 however many commits were in flight.
    if (verdict.lost.empty() && verdict.unexplained.empty()) verdict.tornCommits = 1;
    return verdict;
}

StoreFile readStoreFile(const std::filesystem::path& file) {
    StoreFile result;
    std::error_code ec;
    result.exists = std::filesystem::exists(file, ec);
    if (!result.exists) {
        result.integrity = "ok";
        return result;
    }
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Ownership is taken before rc is checked, because a failed open usually still returns a
    // handle that must be closed and that holds the error text.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK) {
        result.integrity = std::string("cannot open: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return result;
    }
    // The journal stays as the kill left it, for the game to find.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), 2000);
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr);
        return std::unique_ptr<sqlite3_stmt, Finalizer>(stmt);
    };
    auto text = [](sqlite3_stmt* s, int column) {
        // The text is fetched before its byte count, so the count refers to the UTF-8 form. Using
        // the count keeps embedded zero bytes; a NULL column gives an empty string.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
    };
    {
        auto stmt = prepare("PRAGMA integrity_check");
        if (!stmt) {
            result.integrity = sqlite3_errmsg(db.get());
            return result;
        }
        // A sound database answers with the single row "ok". Otherwise the problem rows, and any
        // error that ended the stepping, are joined with "; ", and the function returns with the
        // state still empty.
        int step = 0;
        while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW)
            result.integrity += (result.integrity.empty() ? "" : "; ") + text(stmt.get(), 0);
        if (step != SQLITE_DONE) result.integrity += (result.integrity.empty() ? "" : "; ") + std::string(sqlite3_errmsg(db.get()));
        if (result.integrity != "ok") return result;
    }
    auto stmt = prepare("SELECT key, type, value FROM prefs");
    if (!stmt) return result; // no table yet: an empty store
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const std::string key = text(stmt.get(), 0);
        // A type column that is not an integer becomes -1, which matches no branch below, so the
        // row ends up in badEntries.
        const int type = sqlite3_column_type(stmt.get(), 1) == SQLITE_INTEGER ? sqlite3_column_int(stmt.get(), 1) : -1;
        // The storage class is read before the value is fetched, since SQLite leaves it undefined
        // after a type conversion.
        const int kind = sqlite3_column_type(stmt.get(), 2);
        // The tags 0, 1 and 2 stand for int, float and string, and the storage class must agree
        // with the tag. An integer outside the int range, such as 2147483648, skips the continue
        // and is listed as a bad entry.
        if (type == 0 && kind == SQLITE_INTEGER) {
            const auto n = sqlite3_column_int64(stmt.get(), 2);
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
                result.state.emplace(key, static_cast<int>(n));
                continue;
            }
        } else if (type == 1 && (kind == SQLITE_FLOAT || kind == SQLITE_NULL)) {
            // The store keeps a NaN as NULL.
            result.state.emplace(key, kind == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                          : static_cast<float>(sqlite3_column_double(stmt.get(), 2)));
            continue;
        } else if (type == 2 && kind == SQLITE_TEXT) {
            result.state.emplace(key, text(stmt.get(), 2));
            continue;
        }
        result.badEntries.push_back(key);
    }
    return result;
}

} // namespace soak
