#pragma once
// Stand-in for the publisher's native statistics library, reached the way native code is: classes and
// methods by name, arguments as a list of plain values and object handles. It knows two classes: the
// initializer (scene reports, handler requests, a wait time) and a preference store of its own, never mixed
// with the game's key-value store. Every call is recorded (service "statistics", kind "call", named by the
// method) with its target, arguments and result, also a call that fails.
//
// The preference store lives on disk as a native one does: kPreferencesFile in the data directory holds what
// "apply" committed (a JSON object of ints), read when the library is first used, so what one run applied
// the next run reads. A file that cannot be read as such is moved aside (kept, with an error line) and the
// store starts empty; a commit that cannot be written stays in memory for this run, with an error line.
//
// A call the library does not have, or arguments of the wrong types, throws JavaCallError, as a missing
// native method does.
#include "engine/engine.h"
#include "platform/analytics_sdk/recorder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class JavaCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A handle to an object made by the native side.
struct JavaObject {
    std::string className;
    int id = 0;
    bool operator==(const JavaObject&) const = default;
};

// Arguments and results: nothing, a Java int, a Java long, a string or an object.
using JavaValue = std::variant<std::monostate, int, std::int64_t, std::string, JavaObject>;

class StatisticsLibrary {
public:
    static constexpr std::string_view kService = "statistics";
    static constexpr std::string_view kInitializerClass = "com.orbwell.LibraryInitializer";
    static constexpr std::string_view kPreferencesClass = "com.orbwell.pref.AppPreferences";
    static constexpr std::string_view kActivityClass = "android.app.Activity";
    static constexpr std::string_view kPreferencesFile = "statistics_preferences.json";

    explicit StatisticsLibrary(engine::Engine& engine);

    // The game's activity, which the library's calls take as their context.
    JavaObject currentActivity() const { return activity_; }

    // A static method of a library class; throws JavaCallError.
    JavaValue callStatic(std::string_view className, std::string_view method, const std::vector<JavaValue>& args);
    // A method of an object the library made; throws JavaCallError.
    JavaValue call(const JavaObject& target, std::string_view method, const std::vector<JavaValue>& args);

    // The library's preference store: committed values only (a put is committed by "apply").
    std::optional<int> preference(std::string_view key) const;
    // The last wait time received, if any.
    std::optional<std::int64_t> waitTime() const { return waitTime_; }

    std::vector<RecordedEvent> recorded() const;

private:
    JavaValue dispatchStatic(std::string_view className, std::string_view method, const std::vector<JavaValue>& args);
    JavaValue dispatch(const JavaObject& target, std::string_view method, const std::vector<JavaValue>& args);
    JavaValue record(std::string target, std::string_view method, const std::vector<JavaValue>& args, bool isStatic,
                     const std::function<JavaValue()>& run);
    void loadPreferences();
    void savePreferences() const;

    engine::Engine& engine_;
    JavaObject activity_;
    std::optional<JavaObject> initializer_;
    std::optional<JavaObject> preferences_;
    int nextId_ = 1;
    std::map<std::string, int, std::less<>> committed_;
    std::map<std::string, int, std::less<>> staged_;
    std::optional<std::int64_t> waitTime_;
};

// "com.orbwell.pref.AppPreferences@3", "\"text\"", "42", "42L", "null": how a value reads in errors and records.
std::string describe(const JavaValue& value);

} // namespace platform
