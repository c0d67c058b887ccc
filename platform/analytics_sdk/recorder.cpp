/*
 * Turns each recorded call into a numbered, time-stamped entry, keeps it in a bounded ring in
 * memory and mirrors it as one JSON line in a file. A record pushes the entry first, then formats
 * it into a reused string, hands that line to the file appender and last to the observer. The file
 * side may fail for good without affecting the other two. Queries read the ring alone, so they
 * cannot return entries it has dropped.
 */
#include "platform/analytics_sdk/recorder.h"

#include "engine/engine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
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

namespace {

// Names and texts come from game data and scene objects: plain ones are copied as they are, anything else
// goes through the JSON library, which escapes it and replaces invalid UTF-8 rather than throwing.
void appendString(std::string_view s, std::string& out) {
    // Bytes of 0x80 and up fail this test whether char is signed (negative) or unsigned (above
    // 0x7e), so non-ASCII text takes the library path.
    const bool plain =
        std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (plain) {
        out += '"';
        out += s;
        out += '"';
        return;
    }
    out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class Integer>
void appendInteger(Integer n, std::string& out) {
    // A 64-bit integer needs at most 20 characters. to_chars writes no terminator, so the returned
    // end pointer sets the length.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}

// As the JSON library writes doubles: the shortest form, a whole number with ".0", a non-finite one as null.
void appendDouble(double d, std::string& out) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
    out.append(buffer, end);
    // 3.0 comes out as "3" and becomes "3.0"; 1e+30 already has an 'e' and stays as it is.
    if (std::find_if(buffer, end, [](char c) { return c == '.' || c == 'e'; }) == end) out += ".0";
}

} // namespace

// The keys are written by hand in the order toJson() inserts them; a field added or moved in one
// must change in the other too.
void appendJsonLine(const RecordedEvent& e, std::string& out) {
    out += "{\"index\":";
    appendInteger(e.index, out);
    out += ",\"service\":";
    appendString(e.service, out);
    out += ",\"kind\":";
    appendString(e.kind, out);
    out += ",\"name\":";
    appendString(e.name, out);
    out += ",\"fields\":";
    // The serializer appends straight to `out`, which spares a temporary string for the fields.
    nlohmann::detail::serializer<EventFields> fields(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                                     nlohmann::json::error_handler_t::replace);
    fields.dump(e.fields, false, false, 0);
    out += ",\"gameTime\":";
    appendDouble(e.gameTime, out);
    out += ",\"realTime\":";
    appendDouble(e.realTime, out);
    out += ",\"frame\":";
    appendInteger(e.frame, out);
    out += '}';
}

JsonLinesAppender::JsonLinesAppender(std::filesystem::path file, engine::Log& log)
    : path_(std::move(file)), log_(log) {}

// The error number is passed in by value because closing the file here may change errno.
void JsonLinesAppender::fail(const std::string& what, int error) {
    failed_ = true;
    file_.reset();
    log_.error("analytics: cannot " + what + " " + path_.string() + ": " + std::strerror(error) +
               "; events are kept in memory only");
}

bool JsonLinesAppender::append(std::string_view line) {
    if (failed_) return false;
    if (!file_) {
        // Cleared so that a stale errno is not reported; EIO stands in when the failing call sets
        // none.
        errno = 0;
        file_.reset(std::fopen(path_.c_str(), "a"));
        if (!file_) {
            fail("open", errno ? errno : EIO);
            return false;
        }
        // Must come before the first write, as setvbuf requires.
        std::setvbuf(file_.get(), nullptr, _IOFBF, kBufferBytes);
    }
    errno = 0;
    // Success may mean only that the line is buffered; a full disk can first show up in flush().
    const bool written =
        std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() && std::fputc('\n', file_.get()) != EOF;
    if (!written) {
        fail("write", errno ? errno : EIO);
        return false;
    }
    return true;
}

bool JsonLinesAppender::flush() {
    if (failed_) return false;
    // No line has been appended yet, so there is nothing to write and no failure.
    if (!file_) return true;
    errno = 0;
    if (std::fflush(file_.get()) != 0) {
        fail("write", errno ? errno : EIO);
        return false;
    }
    return true;
}

AnalyticsRecorder::AnalyticsRecorder(engine::Engine& engine)
    : engine_(engine), appender_(engine.config().dataDir / kFileName, engine.log()) {}

// Flushing before the members go lets a last write error be logged, since the closer ignores
// fclose's result; the log must therefore outlive this object.
AnalyticsRecorder::~AnalyticsRecorder() { appender_.flush(); }

const RecordedEvent& AnalyticsRecorder::record(std::string_view service, std::string_view kind, std::string name,
                                               EventFields fields) {
    const auto& clock = engine_.time();
    // next() is read before the push, so it is the index this entry takes. Fields that are not a
    // JSON object are replaced by an empty one.
    RecordedEvent& e = events_.push(RecordedEvent{events_.next(), std::string(service), std::string(kind),
                                                  std::move(name),
                                                  fields.is_object() ? std::move(fields) : EventFields::object(),
                                                  clock.time(), clock.realtimeSinceStartup(), clock.frameCount()});
    line_.clear();
    appendJsonLine(e, line_);
    appender_.append(line_);
    // Runs even when the append failed. The view points into line_, which the next record
    // overwrites, so an observer must copy what it keeps.
    if (lineObserver_) lineObserver_(line_);
    return e;
}

std::vector<RecordedEvent> AnalyticsRecorder::since(std::size_t index) const {
    std::vector<RecordedEvent> out;
    // With entries 500 to 899 kept, since(20) starts at 500 and since(900) returns nothing.
    for (std::size_t i = std::max(index, events_.first()); i < events_.next(); ++i) out.push_back(*events_.find(i));
    return out;
}

std::vector<RecordedEvent> AnalyticsRecorder::of(std::string_view service, std::string_view kind) const {
    std::vector<RecordedEvent> out;
    for (const auto& e : events_)
        if (e.service == service && (kind.empty() || e.kind == kind)) out.push_back(e);
    return out;
}

} // namespace platform
