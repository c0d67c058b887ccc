#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace detail {
std::size_t nextTypeSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}
} // namespace detail

namespace {
thread_local Engine* tCurrent = nullptr;

// Writes and removes a probe file so that an unwritable data directory is reported at start, by name.
void checkDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir))
        throw StartupError("cannot create the data directory " + dir.string() + ": " +
                           (ec ? ec.message() : std::string("not a directory")));
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        throw StartupError("the data directory " + dir.string() + " is not writable: " +
                           std::error_code(errno, std::generic_category()).message());
}
} // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), previous_(tCurrent), log_(config_.echoLevel), random_(config_.seed) {
    tCurrent = this;
    try {
        checkDataDir(config_.dataDir);
        prefs_ = std::make_unique<Prefs>(config_.dataDir / "profile.sqlite3", log_);
    } catch (const StorageError& e) {
        tCurrent = previous_;
        throw StartupError(e.what());
    } catch (...) {
        tCurrent = previous_;
        throw;
    }
    scheduler_ = std::make_unique<Scheduler>(*this);
    scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->shutdown();
    // Routine frames first, while the objects they point at still exist; then the scenes.
    scheduler_.reset();
    scenes_.reset();
    if (prefs_) prefs_->save();
    tCurrent = previous_;
}

Engine& Engine::current() {
    if (!tCurrent) throw std::logic_error("no engine is running on this thread");
    return *tCurrent;
}

bool Engine::hasCurrent() { return tCurrent != nullptr; }

void Engine::removeSystem(System& system) { std::erase(systems_, &system); }

GameObject& Engine::createObject(std::string name, Transform* parent) {
    Scene& scene = parent ? parent->gameObject().scene() : scenes_->activeScene();
    return scene.createObject(std::move(name), parent);
}

void Engine::destroy(GameObject& object, float delay) {
    if (object.destroyed()) return;
    if (delay > 0.0f) {
        std::weak_ptr<Object> target = object.shared_from_this();
        scheduler_->afterScaled(delay, [this, target] {
            if (auto o = target.lock()) destroy(static_cast<GameObject&>(*o));
        });
        return;
    }
    destroyQueue_.push_back(object.shared_from_this());
}

void Engine::destroy(Component& component) {
    if (dynamic_cast<Transform*>(&component)) {
        log_.error("a Transform cannot be destroyed; destroy its GameObject");
        return;
    }
    if (!component.destroyed_) destroyQueue_.push_back(component.shared_from_this());
}

// From the scenes' tag lists, in scene load order: the same objects, in the same order, as a walk over every
// active object, at the cost of what is found.
template <class F>
void Engine::forEachTagged(std::string_view tag, F&& f) const {
    for (const auto& scene : scenes_->scenes_) {
        if (!scene->loaded_) continue;
        if (const Scene::TagList* list = scene->tagged(tag))
            for (const Scene::TagEntry& e : list->items)
                if (e.object && !f(e.object)) return;
    }
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachTagged(tag, [&](GameObject* o) {
        found = o;
        return false;
    });
    return found;
}

std::vector<GameObject*> Engine::findObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachTagged(tag, [&](GameObject* o) {
        out.push_back(o);
        return true;
    });
    return out;
}

GameObject* Engine::find(std::string_view name) const {
    GameObject* found = nullptr;
    forEachActiveObject([&](const GameObject& o) {
        if (o.name() == name) found = const_cast<GameObject*>(&o);
        return !found;
    });
    return found;
}

std::string Engine::label(const Component& c) const {
    std::string text = operations_.typeNameOf(c);
    if (c.owner_) text += " on '" + c.owner_->name() + "'";
    return text;
}

void Engine::reportFailure(const Component* c, std::string_view what) {
    std::string reason;
    try {
        throw;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (const char* text) {
        reason = text ? text : "null";
    } catch (const std::string& text) {
        reason = text;
    } catch (...) {
        reason = "an exception that is not a std::exception";
    }
    std::string text = c ? label(*c) + ": " : std::string();
    text.append(what).append(" failed: ").append(reason);
    log_.error(std::move(text));
}

template <class F>
void Engine::forEachLive(Pass pass, F&& f) {
    auto& scenes = scenes_->scenes_;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        // Components added during the pass wait for the next one: the list is not grown while we walk it.
        // The list is neither grown nor moved during its pass (leaving only nulls an entry), so its storage
        // can be held for the walk.
        auto& items = scenes[i]->prepare(static_cast<int>(pass)).items;
        const Scene::PassEntry* entry = items.data();
        const Scene::PassEntry* const end = entry + items.size();
        for (; entry != end; ++entry)
            if (Component* c = entry->c) f(*c);
    }
}

template <class F>
void Engine::forEachLiveComponent(F&& f) {
    for (Scene* scene : scenes_->loadedScenes())
        for (const auto& o : scene->objects())
            if (o->activeInHierarchy() && !o->destroyed()) {
                const auto comps = o->components();
                for (const auto& c : comps)
                    if (c->live_) f(*c);
            }
}

void Engine::frame(double realDt) {
    // Game code cannot throw out of a frame (it all runs guarded), but an engine fault must not leave this
    // engine current for the thread either.
    if (!(realDt >= 0.0) || !std::isfinite(realDt)) realDt = 0.0;
    if (watcher_) watcher_->beforeFrame(realDt);
    struct Current {
        Engine* self;
        Engine* outer = tCurrent;
        explicit Current(Engine* e) : self(e) {
            tCurrent = e;
            self->inFrame_ = true;
        }
        ~Current() {
            self->inFrame_ = false;
            if (outer) tCurrent = outer;
        }
    } current(this);

    // 1. clocks
    Clock& c = clock_;
    ++c.frameCount_;
    log_.setFrame(c.frameCount_);
    c.realtime_ += realDt;
    c.unscaledDeltaTime_ = realDt;
    c.deltaTime_ = std::min(realDt, c.maximumDeltaTime_) * c.timeScale_;
    c.time_ += c.deltaTime_;

    // 2. fixed steps
    c.fixedAccumulator_ += c.deltaTime_;
    const int maxSteps = static_cast<int>(std::ceil(c.maximumDeltaTime_ / c.fixedDeltaTime_)) + 1;
    for (int steps = 0; c.fixedAccumulator_ + 1e-9 >= c.fixedDeltaTime_; ++steps) {
        if (steps >= maxSteps) {
            c.fixedAccumulator_ = 0.0; // the machine cannot keep up: drop the backlog rather than spiral
            break;
        }
        c.fixedAccumulator_ -= c.fixedDeltaTime_;
        c.fixedTime_ += c.fixedDeltaTime_;
        c.inFixedStep_ = true;
        forEachLive(Pass::Fixed, [&](Component& comp) {
            guarded(comp, "fixedUpdate", [&] { comp.fixedUpdate(); });
        });
        // By index: a hook may make a new service, which joins the list.
        for (std::size_t i = 0; i < systems_.size(); ++i) guarded("fixed step", [&] { systems_[i]->fixedStep(); });
        c.inFixedStep_ = false;
        scheduler_->runFixedWaiters();
    }

    // 3. start, then update
    forEachLive(Pass::Start, [&](Component& comp) {
        comp.started_ = true;
        guarded(comp, "start", [&] { comp.start(); });
        if (comp.live_) comp.gameObject().scene().enlist(&comp); // now into the update passes
    });
    for (auto& scene : scenes_->scenes_) scene->clearStartList();
    forEachLive(Pass::Update, [&](Component& comp) {
        guarded(comp, "update", [&] { comp.update(); });
    });

    // 4. delayed calls and routines
    scheduler_->runDue();

    // 5. late update, posted actions
    forEachLive(Pass::Late, [&](Component& comp) {
        guarded(comp, "lateUpdate", [&] { comp.lateUpdate(); });
    });
    scheduler_->runPosted();

    // 6. end of frame
    flushDestroys();
    scenes_->endOfFrame(realDt);
    flushDestroys();
    for (std::size_t i = 0; i < systems_.size(); ++i) guarded("frame end", [&] { systems_[i]->frameEnd(); });
    for (auto* scene : scenes_->loadedScenes()) scene->compact();
    prefs_->retryPending(); // writes a locked or full file kept pending; nothing to do otherwise
    inFrame_ = false;
    if (watcher_) watcher_->afterFrame();
}

void Engine::flushDestroys() {
    while (!destroyQueue_.empty()) {
        auto queue = std::exchange(destroyQueue_, {});
        for (auto& weak : queue) {
            auto target = weak.lock();
            if (!target) continue;
            if (auto* o = dynamic_cast<GameObject*>(target.get())) destroyNow(*o);
            else if (auto* comp = dynamic_cast<Component*>(target.get())) destroyComponentNow(*comp);
        }
    }
}

void Engine::enableComponent(Component& c) {
    if (c.live_) return;
    c.becomeLive();
    guarded(c, "onEnable", [&] { c.onEnable(); });
}

void Engine::disableComponent(Component& c) {
    if (!c.live_) return;
    c.becomeDormant();
    guarded(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::tearDown(Component& c) {
    if (c.destroyed_) return;
    disableComponent(c);
    c.stopAllRoutines();
    c.cancelInvoke();
    if (c.awoken_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
    c.destroyed_ = true;
    if (c.live_) c.becomeDormant(); // onDestroy enabled it again
    c.cancelInvoke();                 // onDestroy may have scheduled more
    c.stopAllRoutines();
}

void Engine::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    GameObject& owner = *c.owner_;
    auto keep = c.shared_from_this();
    tearDown(c);
    std::erase_if(owner.components_, [&](const auto& p) { return p.get() == &c; });
}

void Engine::destroyNow(GameObject& object) {
    if (object.destroyed_) return;
    auto keep = object.shared_from_this();
    if (object.activeInHierarchy_) object.deactivateSubtree();
    // Collect the subtree first: onDestroy may reparent things.
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        subtree.push_back(o);
        for (auto* child : o->transform().children()) stack.push_back(&child->gameObject());
    }
    for (auto* o : subtree) {
        o->markActive(false); // a hook may have brought it back meanwhile
        o->destroyed_ = true;
        const auto comps = o->components_; // a hook may add or remove components
        for (const auto& comp : comps) tearDown(*comp);
    }
    if (auto* parent = object.transform().parent()) parent->detachChild(&object.transform());
    object.transform().parent_ = nullptr;
    object.scene().deadObjects_ = true;
}

void Engine::setPaused(bool paused) {
    forEachLiveComponent([&](Component& comp) {
        guarded(comp, "onApplicationPause", [&] { comp.onApplicationPause(paused); });
    });
    if (paused) prefs_->save();
}

void Engine::setFocused(bool focused) {
    forEachLiveComponent([&](Component& comp) {
        guarded(comp, "onApplicationFocus", [&] { comp.onApplicationFocus(focused); });
    });
}

void Engine::quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    forEachLiveComponent([&](Component& comp) { guarded(comp, "onApplicationQuit", [&] { comp.onApplicationQuit(); }); });
    prefs_->save();
}

} // namespace engine
