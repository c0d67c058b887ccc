/*
 * Turns each log call into two records: one offered to an spdlog logger, which drops it below the
 * echo level, and one pushed into the in-memory ring whatever its level. Both start in write(),
 * which stamps the ring copy with the frame number last set. Level names are parsed and printed
 * here as well, with "warn" read as a second spelling of "warning".
 */
#include "engine/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace engine {

namespace {
spdlog::level::level_enum toSpd(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: return spdlog::level::off;
    }
    // Reached only by a value outside the enum.
    return spdlog::level::off;
}
} // namespace

LogLevel parseLogLevel(std::string_view text) {
    if (text == "debug") return LogLevel::Debug;
    if (text == "info") return LogLevel::Info;
    if (text == "warning" || text == "warn") return LogLevel::Warning;
    if (text == "error") return LogLevel::Error;
    if (text == "off") return LogLevel::Off;
    throw std::invalid_argument("unknown log level '" + std::string(text) +
                                "' (expected debug, info, warning, error or off)");
}

std::string_view toString(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
    }
    return "off";
}

Log::Log(LogLevel echoLevel) {
    // A private logger, not registered globally: two engines never share one.
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    sink_ = std::make_shared<spdlog::logger>("pounce", std::move(sink));
    sink_->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    // Must follow the creation of sink_, which setEchoLevel dereferences.
    setEchoLevel(echoLevel);
}

Log::~Log() = default;

void Log::setEchoLevel(LogLevel level) { sink_->set_level(toSpd(level)); }

void Log::write(LogLevel level, std::string text) {
    // The text goes in as an argument, not as the format string, so braces in a message are
    // printed as they are. This call also has to precede the move below, which empties `text`.
    sink_->log(toSpd(level), "{}", text);
    lines_.push(LogLine{level, std::move(text), frame_});
}

bool Log::contains(std::string_view fragment, LogLevel level) const {
    for (const auto& line : lines_)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

} // namespace engine
