/*
 * Turns lines of JSON into calls on the engine and writes an answer for each. serve() cuts the
 * input into lines and passes them to handle(), which wraps dispatch() so that exceptions become
 * error replies. dispatch() finds the handler in the command table, builds a Request that checks
 * the fields, and lets the handler fill the Reply. The constructor fills that table, and
 * addCommand() can extend it or replace entries. Handlers share the engine and the frame length
 * dt_, which stepFrames() and framesFor() both use, so frame counts and frames run agree.
 */
#include "app/driver.h"

#include "app/driver_json.h"
#include "content/game_content.h"
#include "engine/engine.h"
#include "engine/json_guard.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace app {

namespace {

using detail::show;

// The indent of -1 prints without line breaks, which serve() relies on to keep a reply to one
// line.
template <class J>
std::string dumpLine(const J& j) {
    // Replacing invalid UTF-8 (a damaged store, a log line) keeps the reply valid JSON instead of throwing.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string formatNumber(double x) { return engine::shownNumber(x); }

} // namespace

// --- Request ------------------------------------------------------------------------------------------------

Request::Request(std::string command, const nlohmann::json& body, const std::vector<std::string>& accepted)
    : place_("", std::move(command)), fields_(body, place_, "", "this command", accepted) {}

void Request::fail(std::string_view what) const { throw CommandError(command() + ": " + std::string(what)); }

// An empty `found` means no field has been seen yet. The loop builds the full list of names as it
// goes, because the message for "none given" needs them all.
std::string Request::oneOf(std::initializer_list<std::string_view> fields) const {
    std::string found;
    std::string names;
    for (auto f : fields) {
        names += (names.empty() ? "" : ", ") + std::string(f);
        if (!has(f)) continue;
        if (!found.empty()) fail("give only one of " + found + " and " + std::string(f));
        found = f;
    }
    if (found.empty()) fail("needs one of " + names);
    return found;
}

// --- Driver -------------------------------------------------------------------------------------------------

Driver::Driver(engine::Engine& engine) : engine_(engine) {
    addBuiltinCommands();
    addUiCommands();
    addDeviceCommands();
    addAdsCommands();
    addPromoInspectors();
}

void Driver::boot(const std::filesystem::path& contentDir) { boot(content::ContentSources{contentDir, {}}); }

void Driver::boot(const content::ContentSources& sources) {
    content::boot(engine_, sources);
    engine_.frame(dt_);
}

bool Driver::quitRequested() const { return engine_.quitRequested(); }

void Driver::addCommand(std::string name, std::vector<std::string> fields, Handler handler) {
    // "cmd" is in the body of every command, so it has to be among the accepted fields or the
    // Request would refuse it as unknown.
    fields.insert(fields.begin(), "cmd");
    commands_.insert_or_assign(std::move(name), Command{std::move(fields), std::move(handler)});
}

void Driver::addObjectInspector(ObjectInspector inspector) { inspectors_.push_back(std::move(inspector)); }

void Driver::addScreenSection(std::string name, ScreenSection section) {
    // A replaced section keeps its place in the list; a new one goes to the end.
    for (auto& [existing, current] : sections_)
        if (existing == name) {
            current = std::move(section);
            return;
        }
    sections_.emplace_back(std::move(name), std::move(section));
}

// Quit is tested before each frame, so the frame that raises it still counts. A count of zero or
// less runs nothing and returns 0.
long long Driver::stepFrames(long long frames) {
    long long run = 0;
    for (; run < frames && !engine_.quitRequested(); ++run) engine_.frame(dt_);
    return run;
}

void Driver::addFrameState(Reply& reply) const {
    const auto& clock = engine_.time();
    reply["frame"] = clock.frameCount();
    reply["time"] = clock.time();
    reply["realtime"] = clock.realtimeSinceStartup();
    reply["timeScale"] = detail::shortest(clock.timeScale());
    reply["scene"] = engine_.scenes().activeScene().name();
    if (engine_.quitRequested()) reply["quit"] = true;
}

// Rounds up to whole frames: at dt 1/60, 0.02 s is 1.2 frames and gives 2. Negative seconds give
// 0.
long long Driver::framesFor(const Request& request, std::string_view field, double seconds) const {
    // The tolerance keeps 1.0 s at 1/60 s from rounding up to 61 frames.
    const double frames = std::max(0.0, std::ceil(seconds / dt_ - 1e-6));
    // Compared as a double before the cast, since converting a value too large for long long is
    // undefined.
    if (frames > static_cast<double>(frameLimit_))
        throw CommandError(request.command() + ": " + std::string(field) + " " + formatNumber(seconds) + " s at dt " +
                           formatNumber(dt_) + " s is more than " + std::to_string(frameLimit_) +
                           " frames, the most one command runs");
    return static_cast<long long>(frames);
}

Reply Driver::dispatch(std::string_view line) {
    const nlohmann::json body = engine::parseJsonGuarded(line, kMaxLineBytes, kMaxDepth);
    if (!body.is_object()) throw CommandError("a command is a JSON object, got " + show(body));
    auto cmd = body.find("cmd");
    if (cmd == body.end()) throw CommandError("the command has no \"cmd\"");
    if (!cmd->is_string()) throw CommandError("\"cmd\" must be a string, got " + show(*cmd));
    const auto& name = cmd->get_ref<const std::string&>();

    auto it = commands_.find(name);
    if (it == commands_.end()) {
        std::string known;
        for (const auto& [n, c] : commands_) known += (known.empty() ? "" : ", ") + n;
        throw CommandError("unknown command " + show(*cmd) + " (commands: " + known + ")");
    }
    // Unknown fields are refused (by the request): a misspelt "frames" must not silently fall back to its default.
    const Command command = it->second;
    // Built before the handler runs, so a refused field leaves the engine untouched. `command` is
    // a copy, so it outlives a handler that replaces its own table entry.
    const Request request(name, body, command.fields);
    Reply reply;
    reply["ok"] = true;
    command.handler(request, reply);
    return reply;
}

std::string Driver::refuse(std::string_view error) {
    Reply reply;
    reply["ok"] = false;
    reply["error"] = error;
    return dumpLine(reply);
}

std::string Driver::handle(std::string_view line) {
    std::string error;
    try {
        return dumpLine(dispatch(line));
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the command failed with an unknown exception";
    }
    // Building the refusal allocates and can throw as well, so a fixed text is the fallback.
    try {
        return refuse(error);
    } catch (...) {
        return R"({"ok":false,"error":"the reply could not be written"})";
    }
}

// Reads the stream buffer directly, so the stream's own eof and fail flags are not consulted. Quit
// is checked between lines only, so the line that requests it still gets its reply.
bool serve(Driver& driver, std::istream& in, std::ostream& out) {
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return true;
    std::string line;
    while (!driver.quitRequested()) {
        line.clear();
        std::size_t length = 0;
        bool any = false;
        bool ended = false;
        for (;;) {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                ended = true;
                break;
            }
            // Tells a last line without a newline from a plain end of input: "a\nb" gets two
            // replies, "a\n" gets one. An empty line counts as a line and is answered too.
            any = true;
            if (c == '\n') break;
            // Past the limit the rest of the line is counted and dropped, never held.
            if (++length <= Driver::kMaxLineBytes) line.push_back(static_cast<char>(c));
        }
        if (ended && !any) break;
        if (length > Driver::kMaxLineBytes)
            out << Driver::refuse("a line of " + std::to_string(length) + " bytes is longer than the limit of " +
                                  std::to_string(Driver::kMaxLineBytes) + " bytes");
        else
            out << driver.handle(line);
        // Flushed per reply, so that a script waiting for the answer before sending its next line
        // does not stall.
        out << '\n' << std::flush;
        if (!out) return false;
        if (ended) break;
    }
    return true;
}

} // namespace app
