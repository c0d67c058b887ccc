// The driver's built-in commands: time, scenes, operations, objects, the store and the log.
#include "app/driver.h"

#include "app/driver_json.h"
#include "engine/engine.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace app {

namespace {

using detail::asFloat;
using detail::asInt;
using detail::shortest;
using detail::show;

// Serves as "no upper limit" where a range must be given; being the largest finite double, it
// still leaves infinity out.
constexpr double kHuge = std::numeric_limits<double>::max();

nlohmann::ordered_json toJson(const engine::Vec3& v) { return {shortest(v.x), shortest(v.y), shortest(v.z)}; }

// Tries each alternative in turn, keeping the JSON type in step with the value's: an int stays an
// integer and a float goes out as a number through `shortest`.
nlohmann::ordered_json toJson(const engine::Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return shortest(*f);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    // Reached when none of the types above is held, as with the empty value; `call` leaves that
    // one out of its reply before converting.
    return nullptr;
}

// Produces the {"type", "value"} form that set_prefs reads, so an entry shown by `prefs` can be
// handed back. The tag keeps an int and a float apart even when their numbers are equal.
nlohmann::ordered_json toJson(const engine::PrefValue& v) {
    nlohmann::ordered_json entry;
    if (auto* i = std::get_if<int>(&v)) {
        entry["type"] = "int";
        entry["value"] = *i;
    } else if (auto* f = std::get_if<float>(&v)) {
        entry["type"] = "float";
        entry["value"] = shortest(*f);
    } else {
        entry["type"] = "string";
        entry["value"] = std::get<std::string>(v);
    }
    return entry;
}

// JSON integers become int, other numbers float, as the operation table expects.
engine::Value toValue(const nlohmann::json& v, std::size_t index) {
    // Messages count arguments from 1, so args[0] is "argument 1".
    const std::string where = "call: argument " + std::to_string(index + 1);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) return v.get<std::string>();
    // The written form decides the type: 2 becomes an int and 2.0 a float. An integer too large
    // for an int is refused, not turned into a float.
    if (v.is_number_integer()) {
        if (auto i = asInt(v)) return *i;
        throw CommandError(where + " does not fit an int: " + show(v));
    }
    if (v.is_number_float()) {
        if (auto f = asFloat(v)) return *f;
        throw CommandError(where + " does not fit a float: " + show(v));
    }
    throw CommandError(where + " must be an int, a float, a bool or a string, got " + show(v));
}

// Writes only the first `length` indices, which must not exceed the path's size: [2,0,5] with a
// length of 2 gives "[2,0]".
std::string pathText(const std::vector<std::size_t>& path, std::size_t length) {
    std::string text = "[";
    for (std::size_t i = 0; i < length; ++i) text += (i ? "," : "") + std::to_string(path[i]);
    return text + "]";
}

std::string childCount(std::size_t n) {
    return n == 0 ? "no children" : n == 1 ? "1 child" : std::to_string(n) + " children";
}

} // namespace

// Returns the first object of that name that is active in the hierarchy, across the loaded scenes
// in order. Failing that, it returns the first inactive one, or null if no object has the name.
// The scene keeps ownership of the result.
engine::GameObject* Driver::findObject(std::string_view name) const {
    engine::GameObject* inactive = nullptr;
    for (const engine::Scene* scene : engine_.scenes().loadedScenes())
        for (const auto& object : scene->objects()) {
            if (object->destroyed() || object->name() != name) continue;
            if (object->activeInHierarchy()) return object.get();
            // Only the first inactive match is remembered, and the search goes on, since a later
            // object or scene may still hold an active one.
            if (!inactive) inactive = object.get();
        }
    return inactive;
}

// Checks only the form of the path; whether each index exists is known only in `followChildPath`,
// as it walks. Without the field the path is empty, which means the named object itself.
std::vector<std::size_t> Driver::childPath(const Request& request) {
    std::vector<std::size_t> out;
    if (!request.has("child")) return out;
    const auto& path = request.field("child");
    if (!path.is_array()) request.fail("child must be a list of child indices, got " + show(path));
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto& v = path[i];
        // The JSON parser stores whole numbers of 0 or more as unsigned, so this one test turns
        // down -1, 1.5 and text alike.
        if (v.is_number_unsigned()) out.push_back(static_cast<std::size_t>(v.get<std::uint64_t>()));
        else request.fail("child[" + std::to_string(i) + "] must be an integer of 0 or more, got " + show(v));
    }
    return out;
}

// Goes down one level per index: [1,0] takes the second child of `base`, then that child's first.
// An empty path returns `base`. `label` may be null and is written only when the whole path was
// followed.
engine::GameObject& Driver::followChildPath(const Request& request, const std::vector<std::size_t>& path,
                                            engine::GameObject& base, std::string* label) {
    std::string atLabel = "\"" + base.name() + "\"";
    engine::GameObject* at = &base;
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        const auto& children = at->transform().children();
        // The check comes before the index is used, and its message names the object reached so
        // far, so the caller learns at which depth the path went wrong.
        if (path[depth] >= children.size())
            request.fail("child[" + std::to_string(depth) + "] is " + std::to_string(path[depth]) + ", but " + atLabel +
                         " has " + childCount(children.size()));
        at = &children[path[depth]]->gameObject();
        // `depth + 1` includes the step just taken, so the label gives the path from `base` to
        // this object, not just its place under its parent.
        atLabel = "\"" + at->name() + "\" (child " + pathText(path, depth + 1) + " of \"" + base.name() + "\")";
    }
    if (label) *label = atLabel;
    return *at;
}

void Driver::addBuiltinCommands() {
    // Wraps a member function as a command handler. The handler holds `this`, so the Driver must
    // stay alive and in place as long as its commands can run.
    auto bind = [this](void (Driver::*method)(const Request&, Reply&)) {
        return [this, method](const Request& request, Reply& reply) { (this->*method)(request, reply); };
    };
    addCommand("step", {"frames"}, bind(&Driver::step));
    addCommand("advance", {"seconds"}, bind(&Driver::advance));
    addCommand("until", {"active", "scene", "timeScale", "timeout"}, bind(&Driver::until));
    addCommand("set_dt", {"dt"}, bind(&Driver::setDt));
    addCommand("load", {"scene"}, bind(&Driver::load));
    addCommand("call", {"op", "args"}, bind(&Driver::call));
    addCommand("object", {"name", "child"}, bind(&Driver::object));
    addCommand("screen", {}, bind(&Driver::screen));
    addCommand("prefs", {}, bind(&Driver::prefs));
    addCommand("set_prefs", {"prefs"}, bind(&Driver::setPrefs));
    addCommand("log", {"since"}, bind(&Driver::log));
    addCommand("quit", {}, bind(&Driver::quit));
}

void Driver::step(const Request& request, Reply& reply) {
    // One frame when the field is absent; 0 runs none and just reports the state.
    stepFrames(request.integer("frames", 1, 0, frameLimit_));
    addFrameState(reply);
}

void Driver::advance(const Request& request, Reply& reply) {
    // Whole frames of dt until at least `seconds` of real time have passed.
    stepFrames(framesFor(request, "seconds", request.number("seconds", 0.0, kHuge)));
    addFrameState(reply);
}

void Driver::until(const Request& request, Reply& reply) {
    // One request waits for one condition; `oneOf` names the field that was given, and the
    // branches below read its value.
    const std::string what = request.oneOf({"active", "scene", "timeScale"});
    const long long limit = framesFor(request, "timeout", request.number("timeout", kDefaultUntilTimeout, 0.0, kHuge));
    std::function<bool()> holds;
    if (what == "timeScale") {
        const double target = request.number("timeScale", 0.0, kHuge);
        // Compared with a tolerance, because a time scale reached by float arithmetic may differ
        // slightly from the number in the request.
        holds = [this, target] { return std::fabs(engine_.time().timeScale() - target) <= kTimeScaleTolerance; };
    } else if (what == "scene") {
        // The name is captured by value, once, so each later test needs no further look at the
        // request.
        holds = [this, name = request.string("scene")] { return engine_.scenes().activeScene().name() == name; };
    } else {
        holds = [this, name = request.string("active")] { return engine_.find(name) != nullptr; };
    }
    // Tested before the first frame, so a condition that already holds costs no game time, and a
    // timeout of 0 simply asks whether it holds now.
    bool reached = holds();
    // Running out of frames or a quit request ends the wait without an error; the caller must look
    // at `reached`. If the condition comes true in the second of five allowed frames, only two are
    // run.
    for (long long i = 0; !reached && i < limit && !engine_.quitRequested(); ++i) {
        engine_.frame(dt_);
        reached = holds();
    }
    addFrameState(reply);
    reply["reached"] = reached;
}

void Driver::setDt(const Request& request, Reply& reply) {
    // No frame is longer than the engine's maximum frame time: beyond it game time stands still anyway, and
    // huge frames break what runs on real time (a looping sound's position, waits).
    const float max = engine_.time().maximumDeltaTime();
    // The range is left wide here because 0 itself must be refused while the maximum is allowed;
    // the test below draws that line.
    const double dt = request.number("dt", -kHuge, kHuge);
    if (dt <= 0.0 || dt > static_cast<double>(max))
        request.fail("dt must be more than 0 and at most " + engine::shownNumber(shortest(max)) +
                     " s (the engine's maximum frame time), got " + show(request.field("dt")));
    // Holds for later frames until it is set again.
    dt_ = dt;
    reply["dt"] = dt_;
}

void Driver::load(const Request& request, Reply& reply) {
    // A string is taken as a scene name even if it holds digits: "2" is a name, 2 a build index.
    const auto& scene = request.field("scene");
    engine::SceneRef ref;
    if (scene.is_string()) ref = scene.get<std::string>();
    else if (auto index = asInt(scene)) ref = *index;
    else throw CommandError("load: scene must be a scene name or a build index, got " + show(scene));
    engine_.scenes().loadScene(ref);
    // A load completes at the end of a frame; run it so the reply (and the next command) sees the new scene.
    stepFrames(1);
    addFrameState(reply);
}

void Driver::call(const Request& request, Reply& reply) {
    const std::string op = request.string("op");
    std::vector<engine::Value> args;
    if (request.has("args")) {
        const auto& list = request.field("args");
        if (!list.is_array()) throw CommandError("call: args must be an array, got " + show(list));
        for (std::size_t i = 0; i < list.size(); ++i) args.push_back(toValue(list[i], i));
    }
    engine::Value result;
    // The count is taken before the operation and compared after it, so only failures during this
    // call are blamed on it, not earlier ones.
    const std::uint64_t failedWrites = engine_.prefs().failedWriteCount();
    try {
        result = engine_.operations().call(engine_, op, args);
    } catch (const engine::OperationError&) {
        // Passed on unchanged. This handler has to stand ahead of the general one below, which
        // would otherwise wrap the error in "failed:".
        throw;
    } catch (const std::exception& e) {
        throw CommandError(op + " failed: " + e.what());
    }
    // The operation has already run, so this error does not mean that nothing happened: its
    // effects stay and only its result is dropped.
    if (engine_.prefs().failedWriteCount() != failedWrites)
        throw CommandError(op + " ran, but what it wrote to the store is not saved: " + engine_.prefs().lastError() +
                           " (kept in memory and retried at every frame end)");
    // An operation that returns nothing leaves `result` out, so a script can tell that from a
    // value.
    if (!std::holds_alternative<std::monostate>(result)) reply["result"] = toJson(result);
}

void Driver::object(const Request& request, Reply& reply) {
    const std::string name = request.string("name");
    // Read before the lookup, so a malformed path is an error even when no object has the name.
    const auto path = childPath(request);
    engine::GameObject* base = findObject(name);
    // A missing object is a normal answer, found = false, while a child index that does not exist
    // is an error.
    reply["found"] = base != nullptr;
    if (!base) return;
    const engine::GameObject* found = &followChildPath(request, path, *base);
    reply["name"] = found->name();
    reply["scene"] = found->scene().name();
    // The object's own switch; the next field also counts its parents, so an active object under
    // an inactive parent shows true here and false there.
    reply["active"] = found->activeSelf();
    reply["activeInHierarchy"] = found->activeInHierarchy();
    reply["tag"] = found->tag();
    reply["layer"] = found->layer();
    reply["position"] = toJson(found->transform().position());
    auto children = nlohmann::ordered_json::array();
    for (const auto* child : found->transform().children()) children.push_back(child->gameObject().name());
    reply["children"] = std::move(children);
    // Run last, each adding to the same reply, and given the object the path led to, not the named
    // base.
    for (const auto& inspect : inspectors_) inspect(*found, reply);
}

void Driver::screen(const Request&, Reply& reply) {
    reply["scene"] = engine_.scenes().activeScene().name();
    reply["timeScale"] = shortest(engine_.time().timeScale());
    auto scenes = nlohmann::ordered_json::array();
    for (const engine::Scene* scene : engine_.scenes().loadedScenes()) {
        auto roots = nlohmann::ordered_json::array();
        // Inactive and destroyed roots are left out, but their scene is still listed, with an
        // empty `roots` if nothing remains.
        for (const auto* root : scene->rootObjects())
            if (root->activeInHierarchy() && !root->destroyed()) roots.push_back(root->name());
        scenes.push_back({{"name", scene->name()}, {"buildIndex", scene->buildIndex()}, {"roots", std::move(roots)}});
    }
    reply["scenes"] = std::move(scenes);
    // Each section is stored under its own name after the built-in fields, so one named "scene",
    // "timeScale" or "scenes" would replace that field.
    for (const auto& [name, section] : sections_) reply[name] = section(engine_);
}

void Driver::prefs(const Request&, Reply& reply) {
    // The store's keys are unique, so each is appended as it is: looking each up first (operator[] of an
    // ordered object) would make the reply grow with the square of the key count.
    auto all = nlohmann::ordered_json::object();
    auto& members = all.get_ref<nlohmann::ordered_json::object_t&>();
    const auto entries = engine_.prefs().entries();
    // The number of entries is known, so the list is sized once and does not move its members as
    // it grows.
    members.reserve(entries.size());
    for (const auto& entry : entries) members.emplace_back(entry.key, toJson(entry.value));
    reply["prefs"] = std::move(all);
}

void Driver::setPrefs(const Request& request, Reply& reply) {
    const auto& given = request.field("prefs");
    if (!given.is_object()) throw CommandError("set_prefs: prefs must be an object, got " + show(given));

    // Every entry is checked before the first write, so a bad entry writes nothing.
    std::vector<engine::PrefEntry> writes;
    for (const auto& [key, entry] : given.items()) {
        const std::string where = "set_prefs: " + show(key);
        if (!entry.is_object()) throw CommandError(where + " must be {\"type\":..,\"value\":..}, got " + show(entry));
        for (const auto& [field, v] : entry.items())
            if (field != "type" && field != "value") throw CommandError(where + " has an unknown field " + show(field));
        if (!entry.contains("type")) throw CommandError(where + " has no type");
        if (!entry.contains("value")) throw CommandError(where + " has no value");
        // Safe to read only after the two checks above, since [] on a const JSON object requires
        // the key to exist.
        const auto& type = entry["type"];
        const auto& value = entry["value"];
        // A type that is not a string, such as 3, equals none of these names and ends in the last
        // branch with its own message.
        if (type == "int") {
            auto i = asInt(value);
            if (!i) throw CommandError(where + ": value must be an int, got " + show(value));
            writes.push_back({key, *i});
        } else if (type == "float") {
            auto f = asFloat(value);
            if (!f) throw CommandError(where + ": value must be a float, got " + show(value));
            writes.push_back({key, *f});
        } else if (type == "string") {
            if (!value.is_string()) throw CommandError(where + ": value must be a string, got " + show(value));
            writes.push_back({key, value.get<std::string>()});
        } else {
            throw CommandError(where + ": type must be \"int\", \"float\" or \"string\", got " + show(type));
        }
    }

    auto& store = engine_.prefs();
    auto written = nlohmann::ordered_json::object();
    // True until a write fails, so an empty object writes nothing and succeeds with an empty
    // `prefs`.
    bool saved = true;
    for (const auto& [key, value] : writes) {
        // The setter stands to the left of && on purpose: with `saved` first, one failed write
        // would skip all the writes after it.
        if (auto* i = std::get_if<int>(&value)) saved = store.setInt(key, *i) && saved;
        else if (auto* f = std::get_if<float>(&value)) saved = store.setFloat(key, *f) && saved;
        else saved = store.setString(key, std::get<std::string>(value)) && saved;
        written[key] = toJson(value);
    }
    // Checked after the loop, so every entry has been handed to the store by the time the error is
    // raised.
    if (!saved)
        throw CommandError("set_prefs: not saved: " + store.lastError() +
                           " (kept in memory, so reads see it, and retried at every frame end)");
    reply["prefs"] = std::move(written);
}

void Driver::log(const Request& request, Reply& reply) {
    // Long runs can log a lot: a reply carries a bounded page and `next` continues from there.
    const auto since = static_cast<std::size_t>(request.integer("since", 0, 0, LLONG_MAX));
    detail::addPage(reply, "lines", engine_.log().lines(), since, kMaxLogLinesPerReply, [](const engine::LogLine& l) {
        return nlohmann::ordered_json{
            {"level", std::string(engine::toString(l.level))}, {"text", l.text}, {"frame", l.frame}};
    });
}

void Driver::quit(const Request&, Reply&) {
    // The quit is requested before the store is checked, so the error below reports unsaved
    // changes but does not call the quit off.
    engine_.quit();
    const auto& store = engine_.prefs();
    if (!store.allSaved())
        throw CommandError("quit: " + std::to_string(store.pendingCount()) + " change" +
                           (store.pendingCount() == 1 ? "" : "s") + " to the store not saved: " + store.lastError() +
                           "; the game exits with an error");
}

} // namespace app
