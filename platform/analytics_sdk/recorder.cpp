#include "platform/analytics_sdk/recorder.h"

#include "engine/engine.h"

#include <cerrno>
#include <cstring>

namespace platform {

EventFields toJson(const RecordedEvent& event) {
    EventFields j = EventFields::object();
    j["index"] = event.index;
    j["service"] = event.service;
    j["kind"] = event.kind;
    j["name"] = event.name;
    j["fields"] = event.fields;
    j["gameTime"] = event.gameTime;
    j["realTime"] = event.realTime;
    j["frame"] = event.frame;
    return j;
}

JsonLinesAppender::JsonLinesAppender(std::filesystem::path file, engine::Log& log)
    : path_(std::move(file)), log_(log) {}

void JsonLinesAppender::fail(const std::string& what, int error) {
    failed_ = true;
    file_.reset();
    log_.error("analytics: cannot " + what + " " + path_.string() + ": " + std::strerror(error) +
               "; events are kept in memory only");
}

bool JsonLinesAppender::append(std::string_view line) {
    if (failed_) return false;
    if (!file_) {
        errno = 0;
        file_.reset(std::fopen(path_.c_str(), "a"));
        if (!file_) {
            fail("open", errno ? errno : EIO);
            return false;
        }
    }
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() &&
                         std::fputc('\n', file_.get()) != EOF && std::fflush(file_.get()) == 0;
    if (!written) {
        fail("write", errno ? errno : EIO);
        return false;
    }
    return true;
}

AnalyticsRecorder::AnalyticsRecorder(engine::Engine& engine)
    : engine_(engine), appender_(engine.config().dataDir / kFileName, engine.log()) {}

const RecordedEvent& AnalyticsRecorder::record(std::string_view service, std::string_view kind, std::string name,
                                               EventFields fields) {
    RecordedEvent& e = events_.emplace_back();
    e.index = events_.size() - 1;
    e.service = service;
    e.kind = kind;
    e.name = std::move(name);
    e.fields = fields.is_object() ? std::move(fields) : EventFields::object();
    const auto& clock = engine_.time();
    e.gameTime = clock.time();
    e.realTime = clock.realtimeSinceStartup();
    e.frame = clock.frameCount();
    // Names and texts come from game data and scene objects; invalid UTF-8 is replaced rather than thrown.
    appender_.append(toJson(e).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return e;
}

std::vector<RecordedEvent> AnalyticsRecorder::since(std::size_t index) const {
    if (index >= events_.size()) return {};
    return {events_.begin() + static_cast<std::ptrdiff_t>(index), events_.end()};
}

std::vector<RecordedEvent> AnalyticsRecorder::of(std::string_view service, std::string_view kind) const {
    std::vector<RecordedEvent> out;
    for (const auto& e : events_)
        if (e.service == service && (kind.empty() || e.kind == kind)) out.push_back(e);
    return out;
}

} // namespace platform
