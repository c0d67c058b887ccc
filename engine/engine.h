#pragma once
// The engine instance: clocks, scenes, scheduler, operations, store, log, random and the class-wide state of
// the game. Everything mutable lives here, so two engines (two tests) never share state.
//
// One frame (frame(realDt)), deterministic, in object creation order within a scene and scene load order:
//   1. clocks;  2. fixed steps: fixedUpdate() of all, the physics step, fixed-step waiters;
//   3. start() of components not yet started, then update() of all;  4. due delayed calls and routines;
//   5. lateUpdate() of all, then actions posted from other threads;
//   6. end of frame: destroys, scene loads, frame-end hooks (input edges).
#include "engine/clock.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/operations.h"
#include "engine/outside.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/scheduler.h"

#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// The engine could not start (for example its data directory cannot be written).
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EngineConfig {
    std::filesystem::path dataDir;
    std::uint64_t seed = 1;
    LogLevel echoLevel = LogLevel::Warning;
    int memoryMb = 0;     // > 0 overrides the device memory read from the system
    bool offline = false; // the network reads as unreachable
    bool loopbackOnly = false; // HTTP reaches this machine's loopback addresses alone (tests)
};

// A subsystem of the engine (physics, input, audio) that takes part in the frame.
class System {
public:
    virtual ~System() = default;
    virtual void fixedStep() {}
    virtual void frameEnd() {}
    // The engine is going away: stop worker threads; nothing may be posted after this.
    virtual void shutdown() {}
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this thread (the newest one alive); throws std::logic_error when there is none.
    static Engine& current();
    static bool hasCurrent();

    // Runs one frame of `realDt` seconds of real time.
    void frame(double realDt);

    Clock& time() { return clock_; }
    const Clock& time() const { return clock_; }
    SceneManager& scenes() { return *scenes_; }
    Scheduler& scheduler() { return *scheduler_; }
    Operations& operations() { return operations_; }
    Prefs& prefs() { return *prefs_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    const EngineConfig& config() const { return config_; }

    // Class-wide ("static") state of type T, created on first use, one per engine.
    template <class T>
    T& statics();
    // The engine service T (physics, input, HTTP...), made as T(Engine&) on first use; one that is a System
    // joins the frame from then on. Services outlive the scenes, so components may reach them to the end.
    template <class T>
    T& service();
    // The service T if something has made it; null otherwise (and none is made).
    template <class T>
    T* findService() const;

    void addSystem(System& system) { systems_.push_back(&system); }
    void removeSystem(System& system);

    // The one watcher of outside events and of frames (a recorder), or null.
    void setOutsideWatcher(OutsideWatcher* watcher) { watcher_ = watcher; }
    OutsideWatcher* outsideWatcher() const { return watcher_; }
    // True while frame() runs.
    bool inFrame() const { return inFrame_; }

    // Marks the handling of an outside event for as long as it lives (see engine/outside.h).
    class OutsideScope {
    public:
        explicit OutsideScope(Engine* engine) : engine_(engine) {
            if (engine_) ++engine_->outsideDepth_;
        }
        ~OutsideScope() {
            if (engine_) --engine_->outsideDepth_;
        }
        OutsideScope(const OutsideScope&) = delete;
        OutsideScope& operator=(const OutsideScope&) = delete;

    private:
        Engine* engine_;
    };
    // Reports make() to the watcher when the call comes from outside the game (between frames, and not
    // from the handling of another outside event); what the handling calls while the scope lives is not.
    // `make` runs only when it is reported, so an unwatched engine pays one test.
    template <class Make>
    [[nodiscard]] OutsideScope fromOutside(Make&& make) {
        if (!watcher_) return OutsideScope(nullptr);
        if (!inFrame_ && outsideDepth_ == 0) watcher_->outside(make());
        return OutsideScope(this);
    }

    // Marks game code run between frames (the boot, a scene's build) for as long as it lives: what it calls
    // is not outside input.
    [[nodiscard]] OutsideScope gameCode() { return OutsideScope(this); }

    // Thread-safe: runs `action` on the main thread during the next frame.
    void post(std::function<void()> action) { scheduler_->post(std::move(action)); }

    // A new active object in the active scene.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Destroys at the end of this frame, or `delay` scaled seconds from now; children go with it.
    void destroy(GameObject& object, float delay = 0.0f);
    void destroy(Component& component);

    // First component of type T on an object active in the hierarchy, in scene load order.
    template <class T>
    T* findObjectOfType() const;
    template <class T>
    std::vector<T*> findObjectsOfType() const;
    // First active object with that tag / name.
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findObjectsWithTag(std::string_view tag) const;
    GameObject* find(std::string_view name) const;

    // Application life: pause/resume and quit notifications to every live component; save the store.
    void setPaused(bool paused);
    void setFocused(bool focused);
    void quit();
    bool quitRequested() const { return quitRequested_; }

    // The error boundary around game code: runs `f`; an exception of any type is logged as an error,
    // "Type on 'object': what failed: text", and play goes on. Returns whether `f` ran to its end.
    template <class F>
    bool guarded(const Component& c, std::string_view what, F&& f);
    // As above for game code that belongs to no component (posted actions, scene builders and listeners):
    // logged as "what failed: text".
    template <class F>
    bool guarded(std::string_view what, F&& f);
    // "Type on 'object'", the opening of every message about a component: Type is its registered name,
    // else its C++ type name.
    std::string label(const Component& c) const;

private:
    friend class SceneManager;
    friend class Scene;
    friend class GameObject;
    friend class Component;
    friend class Scheduler;

    template <class F>
    void forEachLive(Pass pass, F&& f);
    template <class F>
    void forEachLiveComponent(F&& f);
    template <class F>
    bool guardedFor(const Component* c, std::string_view what, F&& f);
    // Logs the exception being handled (call from a catch block) against `c` (may be null) and `what`.
    void reportFailure(const Component* c, std::string_view what);
    // Calls f(object) for the objects with `tag` that are active in the hierarchy, in scene load and creation
    // order, until f returns false.
    template <class F>
    void forEachTagged(std::string_view tag, F&& f) const;
    void flushDestroys();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& c);
    // A component's lifecycle edges, written once: live with onEnable(); dormant with onDisable(); and its
    // end: onDisable() if live, routines and delayed calls stopped, onDestroy() if it woke, marked destroyed.
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void tearDown(Component& c);
    std::uint64_t nextSeq() { return ++seq_; }
    template <class F>
    void forEachActiveObject(F&& f) const;

    EngineConfig config_;
    Engine* previous_;
    Log log_;
    Clock clock_;
    Random random_;
    Operations operations_{log_};
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<SceneManager> scenes_;
    std::shared_ptr<detail::Arena> componentArena_ = std::make_shared<detail::Arena>();
    std::vector<std::shared_ptr<void>> statics_;  // by detail::typeSlot
    std::vector<std::shared_ptr<void>> services_; // by detail::typeSlot
    std::vector<System*> systems_;
    std::vector<std::weak_ptr<Object>> destroyQueue_;
    std::uint64_t seq_ = 0;
    bool quitRequested_ = false;
    OutsideWatcher* watcher_ = nullptr;
    bool inFrame_ = false;
    int outsideDepth_ = 0;
};

namespace detail {
// A dense number per type, the same in every engine of the process; it only names a slot, holds no state.
std::size_t nextTypeSlot();
template <class T>
std::size_t typeSlot() {
    static const std::size_t slot = nextTypeSlot();
    return slot;
}
} // namespace detail

template <class T>
T& Engine::statics() {
    const std::size_t id = detail::typeSlot<T>();
    if (id >= statics_.size()) statics_.resize(id + 1);
    auto& slot = statics_[id];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

template <class T>
T& Engine::service() {
    const std::size_t id = detail::typeSlot<T>();
    if (id >= services_.size()) services_.resize(id + 1);
    auto& slot = services_[id];
    if (!slot) {
        auto made = std::make_shared<T>(*this);
        if constexpr (std::is_base_of_v<System, T>) addSystem(*made);
        slot = made;
    }
    return *static_cast<T*>(slot.get());
}

template <class T>
T* Engine::findService() const {
    const std::size_t id = detail::typeSlot<T>();
    return id < services_.size() ? static_cast<T*>(services_[id].get()) : nullptr;
}

template <class F>
void Engine::forEachActiveObject(F&& f) const {
    for (Scene* s : scenes_->loadedScenes())
        for (const auto& o : s->objects())
            if (o->activeInHierarchy() && !o->destroyed())
                if (!f(*o)) return;
}

template <class T>
T* Engine::findObjectOfType() const {
    T* found = nullptr;
    forEachActiveObject([&](const GameObject& o) {
        found = o.getComponent<T>();
        return !found;
    });
    return found;
}

template <class T>
std::vector<T*> Engine::findObjectsOfType() const {
    std::vector<T*> out;
    forEachActiveObject([&](const GameObject& o) {
        for (auto* c : o.getComponents<T>()) out.push_back(c);
        return true;
    });
    return out;
}

template <class F>
bool Engine::guardedFor(const Component* c, std::string_view what, F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        reportFailure(c, what);
        return false;
    }
}

template <class F>
bool Engine::guarded(const Component& c, std::string_view what, F&& f) {
    return guardedFor(&c, what, std::forward<F>(f));
}

template <class F>
bool Engine::guarded(std::string_view what, F&& f) {
    return guardedFor(nullptr, what, std::forward<F>(f));
}

template <class T>
Operations::Binder<T> Operations::type(std::string typeName) {
    static_assert(std::is_base_of_v<Component, T>);
    registerType(std::type_index(typeid(T)), std::move(typeName),
                 [](Engine& e) -> Component* { return e.findObjectOfType<T>(); });
    return Binder<T>(this, std::type_index(typeid(T)));
}

} // namespace engine
