#pragma once
// `pounce drive --store-trace FILE`: one JSON line per commit of the profile store, appended as it happens.
//   {"commit":N,"changes":[{"key":K,"type":"int"|"float"|"string","value":V} or {"key":K,"deleted":true},...]}
// before commit N is tried, and {"commit":N,"saved":B} once the file answered. Each line is one write(2)
// to a file opened for appending, so a process killed at any moment leaves every line it finished and at
// most the last one cut short. A tool that kills the game (tools/soak) reads it to learn exactly which
// writes the game had reported saved, and which one was in flight.
#include "engine/prefs.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

namespace app {

class StoreTrace : public engine::PrefsObserver {
public:
    // Opens (creating or appending to) `file`; nothing, with the reason on `err`, when it cannot.
    static std::unique_ptr<StoreTrace> open(const std::filesystem::path& file, std::ostream& err);
    ~StoreTrace() override;
    StoreTrace(const StoreTrace&) = delete;
    StoreTrace& operator=(const StoreTrace&) = delete;

    void committing(std::uint64_t id, std::span<const engine::PrefChange> changes) override;
    void committed(std::uint64_t id, bool saved) override;

    // The line of a commit about to be tried, without its newline.
    static std::string commitLine(std::uint64_t id, std::span<const engine::PrefChange> changes);

private:
    StoreTrace(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
    void writeLine(std::string line);

    int fd_;
    std::filesystem::path file_;
    bool failed_ = false;
};

} // namespace app
