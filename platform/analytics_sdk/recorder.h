#pragma once
// What the analytics, attribution and statistics stand-ins received, in one ordered list: every call gets
// the next index, so the driver can ask for "everything since K" across all services at once. Each entry is
// also appended as one JSON line to `events.jsonl` in the data directory; the file is a copy for people and
// tools, the list in memory is what tests and the driver read, and a file that cannot be written never
// stops the recording.
//
// Main thread only, like the game code that calls the services: an entry carries the frame's clocks.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class Log;
} // namespace engine

namespace platform {

// Field order is kept as given: some events have parameters whose order is part of the contract.
using EventFields = nlohmann::ordered_json;

struct RecordedEvent {
    std::size_t index = 0;
    std::string service; // "firebase", "gameanalytics", "adjust", "statistics", "game"
    std::string kind;    // per service: "event", "progression", "ad_revenue", "call", ...
    std::string name;
    EventFields fields = EventFields::object();
    double gameTime = 0.0;
    double realTime = 0.0;
    long frame = 0;
};

// The JSON line of an event: index, service, kind, name, fields, gameTime, realTime, frame.
EventFields toJson(const RecordedEvent& event);

// Appends lines to one file, opened on the first line and kept open; every line is flushed at once so a
// crash loses none. The first failure (open or write) logs one error; later lines are not attempted.
class JsonLinesAppender {
public:
    JsonLinesAppender(std::filesystem::path file, engine::Log& log);

    // Appends `line` and a newline; false when the file is not being written.
    bool append(std::string_view line);
    bool failed() const { return failed_; }
    const std::filesystem::path& path() const { return path_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void fail(const std::string& what, int error);

    std::filesystem::path path_;
    engine::Log& log_;
    std::unique_ptr<std::FILE, Closer> file_;
    bool failed_ = false;
};

// Engine service: engine.service<AnalyticsRecorder>().
class AnalyticsRecorder {
public:
    static constexpr std::string_view kFileName = "events.jsonl";

    explicit AnalyticsRecorder(engine::Engine& engine);

    // Records one call with the current clocks and appends its line; the entry returned is valid until the
    // next record.
    const RecordedEvent& record(std::string_view service, std::string_view kind, std::string name,
                                EventFields fields = EventFields::object());

    const std::vector<RecordedEvent>& events() const { return events_; }
    // Entries with index >= `index` (none when it is past the end).
    std::vector<RecordedEvent> since(std::size_t index) const;
    // Entries of one service (and kind, when given), in order.
    std::vector<RecordedEvent> of(std::string_view service, std::string_view kind = {}) const;
    // The index the next entry will get.
    std::size_t next() const { return events_.size(); }
    const JsonLinesAppender& file() const { return appender_; }

private:
    engine::Engine& engine_;
    JsonLinesAppender appender_;
    std::vector<RecordedEvent> events_;
};

} // namespace platform
