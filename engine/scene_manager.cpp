/*
 * Holds the scenes in memory and puts off loads and unloads to the end of the frame. loadScene(),
 * loadSceneAsync() and unloadScene() queue their work; endOfFrame() first carries out the unloads
 * through unloadNow(), then the loads that are ready through complete(). scenes_ owns the scenes,
 * while active_, persistent_ and the unload queue are plain pointers to them. The persistent scene
 * stays through unload requests and Single loads alike.
 */
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/scene.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    // Objects made before any scene load (tests, tools) live in an untitled scene.
    scenes_.push_back(std::make_unique<Scene>(engine, "Untitled", -1));
    active_ = scenes_.back().get();
    active_->loaded_ = true;
}

SceneManager::~SceneManager() = default;

int SceneManager::addToBuild(std::string name, SceneBuilder builder) {
    build_.push_back(Entry{std::move(name), std::move(builder)});
    return static_cast<int>(build_.size()) - 1;
}

int SceneManager::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string SceneManager::nameOfBuildIndex(int index) const {
    return index >= 0 && index < sceneCountInBuildSettings() ? build_[static_cast<std::size_t>(index)].name : "";
}

int SceneManager::resolve(const SceneRef& scene) const {
    if (auto* index = std::get_if<int>(&scene)) {
        if (*index < 0 || *index >= sceneCountInBuildSettings())
            throw std::invalid_argument("no scene with build index " + std::to_string(*index) + " (the build has " +
                                        std::to_string(sceneCountInBuildSettings()) + ")");
        return *index;
    }
    const auto& name = std::get<std::string>(scene);
    const int index = buildIndexOf(name);
    if (index < 0) throw std::invalid_argument("no scene named '" + name + "' in the build");
    return index;
}

void SceneManager::loadScene(const SceneRef& scene, LoadSceneMode mode) {
    // Resolving first makes an unknown scene throw at the caller, before an event is made or a
    // request queued.
    const int index = resolve(scene);
    const auto outside = engine_.fromOutside([&] {
        return OutsideEvent{OutsideEvent::Kind::LoadScene, {}, static_cast<double>(index),
                            mode == LoadSceneMode::Additive ? 1.0 : 0.0};
    });
    requests_.push_back(Request{index, mode, nullptr});
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(const SceneRef& scene, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    requests_.push_back(Request{resolve(scene), mode, op});
    return op;
}

void SceneManager::unloadScene(Scene& scene) {
    if (&scene == persistent_) return;
    // Queued at most once and not unloaded here, so code running in a scene can ask for that
    // scene's own unload.
    if (std::find(unloads_.begin(), unloads_.end(), &scene) == unloads_.end()) unloads_.push_back(&scene);
}

Scene& SceneManager::activeScene() const { return *active_; }

std::vector<Scene*> SceneManager::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (s->loaded_) out.push_back(s.get());
    return out;
}

Scene* SceneManager::findLoaded(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->loaded_ && s->name_ == name) return s.get();
    return nullptr;
}

Scene& SceneManager::persistentScene() {
    if (!persistent_) {
        scenes_.push_back(std::make_unique<Scene>(engine_, "DontDestroyOnLoad", -1));
        persistent_ = scenes_.back().get();
        persistent_->loaded_ = true;
    }
    return *persistent_;
}

void SceneManager::dontDestroyOnLoad(GameObject& object) {
    // Unloading works root by root, so the whole tree is moved: asked for a child, this also keeps
    // its parents and siblings.
    GameObject& root = object.transform().root().gameObject();
    if (&root != &object)
        engine_.log().warning("dontDestroyOnLoad of '" + object.name() + "' keeps its root '" + root.name() + "'");
    root.moveToScene(persistentScene());
}

std::uint64_t SceneManager::addLoadedListener(LoadedListener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void SceneManager::removeLoadedListener(std::uint64_t id) {
    std::erase_if(listeners_, [&](const auto& l) { return l.first == id; });
}

void SceneManager::unloadNow(Scene& scene) {
    scene.unloading_ = true;
    for (auto* root : scene.rootObjects()) engine_.destroyNow(*root);
    scene.loaded_ = false;
    // Left null until complete() or the end of endOfFrame() picks a new active scene. The erase
    // below frees `scene`, so it has to come last.
    if (active_ == &scene) active_ = nullptr;
    std::erase_if(scenes_, [&](const auto& s) { return s.get() == &scene; });
}

void SceneManager::complete(const Request& request) {
    const Entry& entry = build_[static_cast<std::size_t>(request.buildIndex)];
    if (request.mode == LoadSceneMode::Single) {
        // unloadNow() erases from scenes_, so the scenes to drop are collected before the first
        // one goes.
        std::vector<Scene*> old;
        for (const auto& s : scenes_)
            if (s.get() != persistent_) old.push_back(s.get());
        for (auto* s : old) unloadNow(*s);
    }
    scenes_.push_back(std::make_unique<Scene>(engine_, entry.name, request.buildIndex));
    Scene& scene = *scenes_.back();
    engine_.guarded("building scene '" + entry.name + "'", [&] { entry.builder(scene); });
    scene.loaded_ = true;
    // An additive load leaves the active scene alone unless there is none, as after the active one
    // was unloaded earlier in the same endOfFrame(); then it takes over even if other scenes
    // remain.
    if (request.mode == LoadSceneMode::Single || !active_) active_ = &scene;
    for (auto* root : scene.rootObjects()) root->refreshActivation(false);
    if (request.async) {
        request.async->progress_ = 1.0f;
        request.async->done_ = true;
    }
    // Iterates a copy so that a listener may add or remove listeners; one added now first hears of
    // the next load, one removed now may still be called this time.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        engine_.guarded("scene-loaded listener of '" + entry.name + "'", [&] { listener(scene, request.mode); });
}

void SceneManager::endOfFrame(double realDt) {
    const auto unloads = std::exchange(unloads_, {});
    // A queued pointer may outlive its scene, for example when a Single load drops it first, so it
    // is looked up in scenes_ by address before being used.
    for (auto* s : unloads)
        if (std::any_of(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == s; })) unloadNow(*s);

    auto requests = std::exchange(requests_, {});
    std::vector<Request> waiting;
    for (auto& r : requests) {
        if (r.async) {
            r.async->elapsed_ += realDt;
            // With simulatedLoadSeconds at 2 and frames of 0.5 s, rise goes 0.25, 0.5, 0.75, 1 and
            // progress 0.225, 0.45, 0.675, 0.9. At zero or less the load is ready at the first
            // frame's end.
            const double rise = simulatedLoadSeconds > 0 ? r.async->elapsed_ / simulatedLoadSeconds : 1.0;
            r.async->progress_ = static_cast<float>(std::min(0.9, 0.9 * rise));
            // Progress stops at 0.9 until activation is allowed; complete() sets the final 1. A
            // waiting request does not hold back those behind it.
            if (r.async->progress_ < 0.9f || !r.async->allowSceneActivation) {
                waiting.push_back(std::move(r));
                continue;
            }
        }
        complete(r);
    }
    // Loads requested by the scenes just loaded wait for the next frame's end.
    waiting.insert(waiting.end(), std::make_move_iterator(requests_.begin()), std::make_move_iterator(requests_.end()));
    requests_ = std::move(waiting);
    // Still null here when the active scene was unloaded and no load replaced it: the oldest
    // remaining scene takes over.
    if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
}

} // namespace engine
