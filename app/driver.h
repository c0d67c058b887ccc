#pragma once
// The scripted driver: one JSON command a line in, exactly one JSON object a line out, in order. A failure
// is a reply ({"ok":false,"error":...}), never a crash, and the driver goes on with the next line.
//
// Commands live in a table (name -> accepted fields, handler), so that the commands of later subsystems are
// added with addCommand() from their own files; the "object" and "screen" replies grow the same way through
// addObjectInspector() and addScreenSection().
//
// Choices a script relies on: a field a command does not take is refused (a misspelt "frames" must not fall
// back to its default); a refused command runs no frame; "load" runs the frame that completes the load;
// "until scene" waits for the active scene; "object" of a name that is nowhere is ok with found false.
// "object" and "click" take an optional "child" path of child indices walked down from the named object
// (the first of that name, preferring one active in the hierarchy), for what is known by its position only.
#include "content/game_content.h"
#include "engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class GameObject;
} // namespace engine

namespace app {

// A command that cannot be carried out as given; its text becomes the reply's "error".
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replies keep their fields in the order they were added, so "ok" comes first.
using Reply = nlohmann::ordered_json;

// The fields of one command, read through the checked JSON reader: errors name the command and the field
// ("step: frames must be an integer from 0 to 1000000, got -1"), and fields the command does not take are
// refused when the request is made.
class Request {
public:
    Request(std::string command, const nlohmann::json& body, const std::vector<std::string>& accepted);
    Request(const Request&) = delete; // the fields refer to the place
    Request& operator=(const Request&) = delete;

    const std::string& command() const { return place_.entry(); }
    bool has(std::string_view field) const { return fields_.has(field); }
    // The raw field; throws when it is absent.
    const nlohmann::json& field(std::string_view field) const { return fields_.required(field); }
    // The checked reads of engine/json_reader.h (boolean, choice, array, ...).
    const engine::JsonFields& fields() const { return fields_; }

    // An integer field in [min, max], `fallback` when absent.
    long long integer(std::string_view field, long long fallback, long long min, long long max) const {
        return fields_.integer(field, min, max, fallback);
    }
    long long integer(std::string_view field, long long min, long long max) const {
        return fields_.integer(field, min, max);
    }
    // A finite number in [min, max], `fallback` when absent.
    double number(std::string_view field, double fallback, double min, double max) const {
        return fields_.number(field, min, max, fallback);
    }
    double number(std::string_view field, double min, double max) const { return fields_.number(field, min, max); }
    std::string string(std::string_view field) const { return fields_.string(field); }

    // Throws unless exactly one of `fields` is present; returns it.
    std::string oneOf(std::initializer_list<std::string_view> fields) const;
    // Throws CommandError "command: what".
    [[noreturn]] void fail(std::string_view what) const;

private:
    engine::JsonPlace place_;
    engine::JsonFields fields_;
};

class Driver {
public:
    using Handler = std::function<void(const Request&, Reply&)>;
    using ObjectInspector = std::function<void(const engine::GameObject&, Reply&)>;
    using ScreenSection = std::function<nlohmann::ordered_json(engine::Engine&)>;

    static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
    static constexpr int kMaxDepth = 64;
    // Bounds every stepping command by default, so that a typo in a script cannot hang the driver.
    static constexpr long long kMaxFrames = 1'000'000;
    static constexpr std::size_t kMaxLogLinesPerReply = 10'000;
    static constexpr std::size_t kMaxEntriesPerReply = 10'000;
    // A menu scene holds a few hundred UI objects; the bound keeps a runaway spawner from flooding a reply.
    static constexpr std::size_t kMaxUiEntries = 2'000;
    static constexpr double kDefaultDt = 1.0 / 60.0;
    static constexpr double kDefaultUntilTimeout = 10.0;
    // How close the time scale must come for `until timeScale` (eased changes approach their target slowly).
    static constexpr double kTimeScaleTolerance = 1e-3;

    explicit Driver(engine::Engine& engine);

    // Boots the game (build index 0) over the level data of `contentDir` (the installed data when empty) and
    // runs one frame, so that the splash scene is there for the first command.
    void boot(const std::filesystem::path& contentDir = {});
    // The same over `sources` (level data and a settings file put over the build's).
    void boot(const content::ContentSources& sources);

    // Runs one command line and returns its reply: one JSON object on one line, without the newline.
    std::string handle(std::string_view line);
    // The reply to a line that was refused before it could be read (the caller cut an over-long line).
    static std::string refuse(std::string_view error);

    // Set by "quit", or by the game asking the application to quit.
    bool quitRequested() const;
    double dt() const { return dt_; }
    // The most frames one command may run (kMaxFrames unless lowered, as the fuzz target does).
    long long frameLimit() const { return frameLimit_; }
    void setFrameLimit(long long frames) { frameLimit_ = frames > 0 ? frames : 1; }
    engine::Engine& engine() { return engine_; }

    // Adds or replaces command `name`; `fields` are the fields it accepts besides "cmd".
    void addCommand(std::string name, std::vector<std::string> fields, Handler handler);
    // Adds fields to the reply of "object" for a found object (text, fill, ...).
    void addObjectInspector(ObjectInspector inspector);
    // Adds (or replaces) the section `name` of the reply of "screen".
    void addScreenSection(std::string name, ScreenSection section);

    // Runs up to `frames` frames of dt(); stops early once a quit was requested. Returns the frames run.
    long long stepFrames(long long frames);
    // Adds frame, time, realtime, timeScale and scene to `reply`.
    void addFrameState(Reply& reply) const;

private:
    struct Command {
        std::vector<std::string> fields;
        Handler handler;
    };

    Reply dispatch(std::string_view line);
    void addBuiltinCommands();
    // click, and the UI fields of "object" and "screen" (driver_ui.cpp).
    void addUiCommands();
    // input, urls, device and app (driver_device.cpp).
    void addDeviceCommands();
    // ads: the simulated networks' answers and the ad side's state (driver_ads.cpp).
    void addAdsCommands();
    // What the promotion placements show, in the "object" reply (driver_promo.cpp).
    void addPromoInspectors();
    // Frames of dt() needed for `seconds` of real time, refused beyond frameLimit().
    long long framesFor(const Request& request, std::string_view field, double seconds) const;

    void step(const Request& request, Reply& reply);
    void advance(const Request& request, Reply& reply);
    void until(const Request& request, Reply& reply);
    void setDt(const Request& request, Reply& reply);
    void load(const Request& request, Reply& reply);
    void call(const Request& request, Reply& reply);
    void object(const Request& request, Reply& reply);
    void screen(const Request& request, Reply& reply);
    void prefs(const Request& request, Reply& reply);
    void setPrefs(const Request& request, Reply& reply);
    void log(const Request& request, Reply& reply);
    void quit(const Request& request, Reply& reply);

    // The first object named `name`, preferring one active in the hierarchy; nullptr when there is none.
    engine::GameObject* findObject(std::string_view name) const;
    // The request's "child" path of child indices (empty when absent); throws CommandError for a path that
    // is not a list of indices. Checked before any lookup, so the refusal does not depend on the scene.
    static std::vector<std::size_t> childPath(const Request& request);
    // The object `path` leads to from `base`, and in `label` how messages name it: "Number" (child [3,0] of
    // "7"). Throws CommandError for an index past its object's children.
    static engine::GameObject& followChildPath(const Request& request, const std::vector<std::size_t>& path,
                                               engine::GameObject& base, std::string* label = nullptr);
    // Clicks the button of the object the "child" path of `request` leads to from `name`; returns its name.
    std::string clickChild(const Request& request, const std::string& name);

    engine::Engine& engine_;
    double dt_ = kDefaultDt;
    long long frameLimit_ = kMaxFrames;
    std::map<std::string, Command, std::less<>> commands_;
    std::vector<ObjectInspector> inspectors_;
    std::vector<std::pair<std::string, ScreenSection>> sections_;
};

// Serves `in` line by line: one reply line on `out` per input line, flushed at once. Lines longer than
// Driver::kMaxLineBytes are refused without being held in memory. Stops at the end of input, when a quit was
// requested, or when `out` fails; returns false in that last case.
bool serve(Driver& driver, std::istream& in, std::ostream& out);

} // namespace app
