/*
 * Answers calls made by class and method name on two objects, and keeps a small store of ints that
 * outlives the run. callStatic and call both go through record, which runs the matching dispatch
 * function and hands target, arguments and outcome to the recorder. A caller first gets an object
 * with getInstance, passing the current activity, then uses that handle in call. Puts gather in
 * staged_ until "apply" merges them into committed_, the map that lookups use and that is saved to
 * disk.
 */
#include "platform/analytics_sdk/statistics_library.h"

#include "engine/files.h"
#include "engine/json_guard.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>

namespace platform {

namespace {

constexpr std::size_t kMaxPreferencesBytes = 1u << 20;

// The values follow the order of the alternatives in JavaValue, because they are compared with
// variant::index(). Reordering or inserting an alternative there means changing them here too.
enum Slot : std::size_t { kNull = 0, kInt = 1, kLong = 2, kString = 3, kObject = 4 };

const char* javaTypeOf(std::size_t slot) {
    switch (slot) {
    case kInt: return "int";
    case kLong: return "long";
    case kString: return "String";
    case kObject: return "Object";
    default: return "null";
    }
}

// Builds the text for a missing-method error from the types actually passed: updateWaitTime called
// with an int reads "updateWaitTime(int)".
std::string signature(std::string_view method, const std::vector<JavaValue>& args) {
    std::string s(method);
    s += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += javaTypeOf(args[i].index());
    }
    return s + ')';
}

// Types must match exactly, with no widening: a list holding an int does not match {kLong}. The
// size check comes first, so the index below stays inside args.
bool matches(const std::vector<JavaValue>& args, std::initializer_list<std::size_t> slots) {
    if (args.size() != slots.size()) return false;
    std::size_t i = 0;
    for (std::size_t slot : slots)
        if (args[i++].index() != slot) return false;
    return true;
}

EventFields toField(const JavaValue& v) {
    switch (v.index()) {
    case kInt: return std::get<int>(v);
    case kLong: return std::get<std::int64_t>(v);
    case kString: return std::get<std::string>(v);
    case kObject: return describe(v);
    default: return nullptr;
    }
}

std::string handleName(const JavaObject& o) { return o.className + "@" + std::to_string(o.id); }

} // namespace

std::string describe(const JavaValue& value) {
    switch (value.index()) {
    case kInt: return std::to_string(std::get<int>(value));
    case kLong: return std::to_string(std::get<std::int64_t>(value)) + "L";
    case kString: return "\"" + std::get<std::string>(value) + "\"";
    case kObject: return handleName(std::get<JavaObject>(value));
    default: return "null";
    }
}

StatisticsLibrary::StatisticsLibrary(engine::Engine& engine) : engine_(engine) {
    // nextId_ starts at 1, so the activity is number 1 and the two library objects take 2 and 3 in
    // the order they are first requested.
    activity_ = {std::string(kActivityClass), nextId_++};
    loadPreferences();
}

void StatisticsLibrary::loadPreferences() {
    const engine::Files files(engine_);
    const std::string name(kPreferencesFile);
    if (!files.exists(name)) return;
    std::string problem;
    if (auto text = files.readText(name, kMaxPreferencesBytes); !text) {
        problem = text.error();
    } else {
        try {
            const auto root = engine::parseJsonGuarded(*text, kMaxPreferencesBytes, 2);
            if (!root.is_object()) throw engine::JsonError("not a JSON object");
            // Values gather in a local map that replaces committed_ only after every entry has
            // passed, so a bad entry late in the file leaves nothing half loaded.
            std::map<std::string, int, std::less<>> read;
            for (const auto& [key, value] : root.items()) {
                // The range is tested on the 64-bit value before narrowing: 2147483648 is refused,
                // not wrapped to a negative int. A fraction such as 1.5 fails the integer test.
                if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                    value.get<std::int64_t>() > std::numeric_limits<int>::max())
                    throw engine::JsonError("\"" + key + "\" is not an int");
                read[key] = value.get<int>();
            }
            committed_ = std::move(read);
            return;
        } catch (const engine::JsonError& e) {
            problem = e.what();
        }
    }
    // Kept for a look, never deleted; the store starts empty.
    std::error_code ec;
    const auto from = files.root() / name;
    auto aside = from;
    aside += ".damaged-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    // Given an error_code, rename reports failure instead of throwing, so construction goes on; ec
    // then picks the wording of the log line.
    std::filesystem::rename(from, aside, ec);
    engine_.log().error("statistics library: " + name + " cannot be read (" + problem + "); " +
                        (ec ? "it stays where it is" : "moved aside to " + aside.filename().string()) +
                        " and the preference store starts empty");
}

void StatisticsLibrary::savePreferences() const {
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : committed_) root[key] = value;
    if (auto written = engine::Files(engine_).writeText(std::string(kPreferencesFile), root.dump()); !written)
        engine_.log().error("statistics library: the preference store is kept for this run only: " + written.error());
}

// Arguments are turned into JSON before run, and the event is recorded after it, with the result
// if there is one or the error text. JavaCallError is rethrown so the caller still sees the
// failure; another exception type from run passes through without an event.
JavaValue StatisticsLibrary::record(std::string target, std::string_view method, const std::vector<JavaValue>& args,
                                    bool isStatic, const std::function<JavaValue()>& run) {
    EventFields fields = EventFields::object();
    fields["target"] = target;
    fields["static"] = isStatic;
    EventFields list = EventFields::array();
    for (const auto& a : args) list.push_back(toField(a));
    fields["args"] = std::move(list);
    auto& recorder = engine_.service<AnalyticsRecorder>();
    try {
        JavaValue result = run();
        if (!std::holds_alternative<std::monostate>(result)) fields["result"] = toField(result);
        recorder.record(kService, "call", std::string(method), std::move(fields));
        return result;
    } catch (const JavaCallError& e) {
        fields["error"] = e.what();
        recorder.record(kService, "call", std::string(method), std::move(fields));
        throw;
    }
}

JavaValue StatisticsLibrary::callStatic(std::string_view className, std::string_view method,
                                        const std::vector<JavaValue>& args) {
    return record(std::string(className), method, args, true, [&] { return dispatchStatic(className, method, args); });
}

JavaValue StatisticsLibrary::call(const JavaObject& target, std::string_view method,
                                  const std::vector<JavaValue>& args) {
    return record(handleName(target), method, args, false, [&] { return dispatch(target, method, args); });
}

JavaValue StatisticsLibrary::dispatchStatic(std::string_view className, std::string_view method,
                                            const std::vector<JavaValue>& args) {
    const bool initializer = className == kInitializerClass;
    if (!initializer && className != kPreferencesClass)
        throw JavaCallError("ClassNotFoundException: " + std::string(className));
    if (method != "getInstance" || !matches(args, {kObject}))
        throw JavaCallError("NoSuchMethodError: static " + std::string(className) + "." + signature(method, args));
    // Handles compare by class name and id, so an activity with another id is refused even if its
    // class name is right.
    if (std::get<JavaObject>(args[0]) != activity_)
        throw JavaCallError("IllegalArgumentException: getInstance needs the current activity, got " +
                            describe(args[0]));
    // Shared instances: every getInstance returns the same object.
    auto& slot = initializer ? initializer_ : preferences_;
    // Created on the first request with the next free id; dispatch later recognises the object by
    // comparing handles with this slot.
    if (!slot) slot = JavaObject{std::string(className), nextId_++};
    return *slot;
}

JavaValue StatisticsLibrary::dispatch(const JavaObject& target, std::string_view method,
                                      const std::vector<JavaValue>& args) {
    auto noSuchMethod = [&] {
        return JavaCallError("NoSuchMethodError: " + target.className + "." + signature(method, args));
    };
    // The slot is empty until getInstance has filled it, so it is tested before being
    // dereferenced. A handle that matches neither slot reaches the error at the end.
    if (initializer_ && target == *initializer_) {
        // Accepted without changing any state here; the call shows up only as a recorded event.
        if (method == "CurrentLoadedScene" && matches(args, {kObject, kString, kString, kString})) return {};
        if (method == "SetHandler" && matches(args, {kObject})) return {};
        if (method == "updateWaitTime" && matches(args, {kLong})) {
            waitTime_ = std::get<std::int64_t>(args[0]);
            return {};
        }
        throw noSuchMethod();
    }
    if (preferences_ && target == *preferences_) {
        if (method == "getInt" && matches(args, {kString, kInt})) {
            // Looks at committed_ alone: after putInt("a", 5) on an empty store, getInt("a", 0)
            // gives 0 until "apply", and 5 from then on.
            auto it = committed_.find(std::get<std::string>(args[0]));
            return it == committed_.end() ? std::get<int>(args[1]) : it->second;
        }
        if (method == "putInt" && matches(args, {kString, kInt})) {
            staged_[std::get<std::string>(args[0])] = std::get<int>(args[1]);
            return {};
        }
        if (method == "apply" && args.empty()) {
            // Merges rather than replaces, so committed keys without a staged value stay. A failed
            // save loses nothing for this run, since the values are already in committed_.
            for (auto& [k, v] : staged_) committed_[k] = v;
            staged_.clear();
            savePreferences();
            return {};
        }
        throw noSuchMethod();
    }
    throw JavaCallError("NullPointerException: " + handleName(target) + " is not an object of the library");
}

std::optional<int> StatisticsLibrary::preference(std::string_view key) const {
    auto it = committed_.find(key);
    if (it == committed_.end()) return std::nullopt;
    return it->second;
}

std::vector<RecordedEvent> StatisticsLibrary::recorded() const {
    return engine_.service<AnalyticsRecorder>().of(kService);
}

} // namespace platform
