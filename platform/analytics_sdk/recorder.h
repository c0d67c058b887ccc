#pragma once
// What the analytics, attribution and statistics stand-ins received, in one ordered list: every call gets
// the next index, so the driver can ask for "everything since K" across all services at once. The list in
// memory keeps the newest kMaxEvents (indexes stay absolute across drops, see engine/ring.h); every entry is
// also appended as one JSON line to `events.jsonl` in the data directory, which stays complete. The file is
// a copy for people and tools, and a file that cannot be written never stops the recording.
//
// The file is written through a buffer flushed at the end of every frame and when the engine ends, so a
// clean exit loses nothing, while a kill may lose the lines of the frame it interrupts (events are a record
// of what the services were told, not the player's progress: that is the store's, which commits at once).
//
// Main thread only, like the game code that calls the services: an entry carries the frame's clocks.
#include "engine/engine.h"
#include "engine/ring.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Writes `event`'s JSON line (as toJson(event), without the newline) to the end of `out`.
void appendJsonLine(const RecordedEvent& event, std::string& out);

// Appends lines to one file, opened on the first line and kept open, through a buffer of kBufferBytes that
// flush() writes out. The first failure (open or write) logs one error; later lines are not attempted.
class JsonLinesAppender {
public:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    JsonLinesAppender(std::filesystem::path file, engine::Log& log);

    // Appends `line` and a newline to the buffer; false when the file is not being written.
    bool append(std::string_view line);
    // Writes the buffered lines to the file; false when the file is not being written.
    bool flush();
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
class AnalyticsRecorder : public engine::System {
public:
    static constexpr std::string_view kFileName = "events.jsonl";
    // Events kept in memory; a long run drops the oldest (the file keeps them all).
    static constexpr std::size_t kMaxEvents = 100'000;

    explicit AnalyticsRecorder(engine::Engine& engine);
    ~AnalyticsRecorder() override;

    // Records one call with the current clocks and appends its line; the entry returned is valid until the
    // next record.
    const RecordedEvent& record(std::string_view service, std::string_view kind, std::string name,
                                EventFields fields = EventFields::object());

    // The entries kept, oldest first; events().first() is the index of the oldest.
    const engine::Ring<RecordedEvent>& events() const { return events_; }
    // Kept entries with index >= `index` (none when it is past the end).
    std::vector<RecordedEvent> since(std::size_t index) const;
    // Kept entries of one service (and kind, when given), in order.
    std::vector<RecordedEvent> of(std::string_view service, std::string_view kind = {}) const;
    // The index the next entry will get.
    std::size_t next() const { return events_.next(); }
    // Keeps at most `events` in memory from now on (kMaxEvents unless changed).
    void setCapacity(std::size_t events) { events_.setCapacity(events); }
    const JsonLinesAppender& file() const { return appender_; }
    // Writes the buffered lines to the file now (done at every frame end and when the engine ends).
    void flush() { appender_.flush(); }

    // Hears the JSON line of every event as it is recorded (a run's recording digests them).
    using LineObserver = std::function<void(std::string_view line)>;
    void setLineObserver(LineObserver observer) { lineObserver_ = std::move(observer); }

    void frameEnd() override { appender_.flush(); }
    void shutdown() override { appender_.flush(); }

private:
    engine::Engine& engine_;
    JsonLinesAppender appender_;
    engine::Ring<RecordedEvent> events_{kMaxEvents};
    std::string line_; // reused, so a record allocates no line
    LineObserver lineObserver_;
};

} // namespace platform
