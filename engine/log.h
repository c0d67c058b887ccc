#pragma once
// In-memory log of the engine: the newest kMaxLines lines are kept (tests and the driver read them back, by
// index across drops: see engine/ring.h) and every line is also written through spdlog to standard error, so
// standard output stays free for the driver's replies.
#include "engine/ring.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog { class logger; }

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error, Off };

struct LogLine {
    LogLevel level;
    std::string text;
    long frame;
};

// Parses "debug", "info", "warning"/"warn", "error", "off"; throws std::invalid_argument otherwise.
LogLevel parseLogLevel(std::string_view text);
std::string_view toString(LogLevel level);

class Log {
public:
    // Lines kept in memory; a long run drops the oldest (standard error has them all).
    static constexpr std::size_t kMaxLines = 10'000;

    // `echoLevel` is the lowest level written to standard error; every line is kept in memory regardless.
    explicit Log(LogLevel echoLevel = LogLevel::Warning);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void debug(std::string text) { write(LogLevel::Debug, std::move(text)); }
    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }
    void write(LogLevel level, std::string text);

    // The lines kept, oldest first; lines().next() is the index the next line gets.
    const Ring<LogLine>& lines() const { return lines_; }
    // Keeps at most `lines` from now on (kMaxLines unless changed).
    void setCapacity(std::size_t lines) { lines_.setCapacity(lines); }
    // True when some kept line at `level` contains `fragment`; for tests and diagnostics.
    bool contains(std::string_view fragment, LogLevel level) const;
    void setEchoLevel(LogLevel level);
    void setFrame(long frame) { frame_ = frame; }

private:
    Ring<LogLine> lines_{kMaxLines};
    std::shared_ptr<spdlog::logger> sink_;
    long frame_ = 0;
};

} // namespace engine
