#pragma once
// In-memory log of the engine: every line is kept (tests and the driver read them back) and also written
// through spdlog to standard error, so standard output stays free for the driver's replies.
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

    const std::vector<LogLine>& lines() const { return lines_; }
    // True when some line at `level` contains `fragment`; for tests and diagnostics.
    bool contains(std::string_view fragment, LogLevel level) const;
    void setEchoLevel(LogLevel level);
    void setFrame(long frame) { frame_ = frame; }

private:
    std::vector<LogLine> lines_;
    std::shared_ptr<spdlog::logger> sink_;
    long frame_ = 0;
};

} // namespace engine
