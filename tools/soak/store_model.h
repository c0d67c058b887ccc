#pragma once
// What the soak knows of the profile store: the state the game acknowledged (every commit its store trace
// reported saved, see app/store_trace.h), the commits still in flight when it was killed, and the store
// file as a reader other than the game finds it. A kill may land anywhere, so the file must hold exactly the
// acknowledged state, or that state with the in-flight commits landed whole, in order.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace soak {

using Value = std::variant<int, float, std::string>;
using StoreState = std::map<std::string, Value, std::less<>>;

// Floats compare by their bits, so that a NaN equals itself and -0 differs from 0, as the store keeps them.
bool sameValue(const Value& a, const Value& b);
bool sameState(const StoreState& a, const StoreState& b);
std::string describe(const Value& value);

struct Change {
    std::string key;
    std::optional<Value> value; // none: deleted
};

struct Commit {
    std::uint64_t id = 0;
    std::vector<Change> changes;
};

void apply(StoreState& state, const Commit& commit);

// One run's store trace.
struct Trace {
    std::vector<Commit> announced; // every commit, in the order it was announced
    std::vector<Commit> saved;    // in the order they were saved
    std::vector<Commit> inFlight; // announced, no outcome: the kill came first
    std::size_t notSaved = 0;     // commits the store answered "not saved" (their keys go again later)
    bool tornTail = false;        // the last line was cut short by the kill
    std::vector<std::string> errors; // lines that do not read (a torn last line is not one)
};

// Reads trace text; never throws.
Trace readTrace(std::string_view text);

struct Verdict {
    std::size_t keysChecked = 0;
    // Keys whose acknowledged value (or deletion) the file lost: "key: acknowledged X, found Y".
    std::vector<std::string> lost;
    // Values in the file that neither an acknowledged nor an in-flight commit wrote.
    std::vector<std::string> unexplained;
    // In-flight commits that landed in part: one commit is all or nothing.
    std::size_t tornCommits = 0;
    // How many of the in-flight commits landed whole (0 to inFlight.size()); none when nothing matched.
    std::optional<std::size_t> landed;
    bool ok() const { return lost.empty() && unexplained.empty() && tornCommits == 0; }
};

// `acknowledged`: the state after every saved commit; `written`: every key ever written by a saved commit
// (so a value that came back from an older write counts as lost, not unexplained).
Verdict check(const StoreState& acknowledged, const std::vector<Commit>& inFlight, const StoreState& onDisk,
              const std::set<std::string, std::less<>>& written);

// The store file read without the game and without changing it.
struct StoreFile {
    bool exists = false;
    std::string integrity; // "ok", or what PRAGMA integrity_check (or opening the file) said
    StoreState state;
    std::vector<std::string> badEntries; // rows the game's store would not read as they are
};
StoreFile readStoreFile(const std::filesystem::path& file);

} // namespace soak
