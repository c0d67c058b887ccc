/*
 * Runs one background scene load at a time and shows it on a loading screen. A loader passes its
 * request to the SceneLoads service, which starts the load with activation held and remembers the
 * loader, start time and minimum. While the load runs, the owning loader's update polls the
 * service and redraws the bar. frameEnd polls too, and once the operation is done it tells the
 * loader and frees the slot. The operation pointer decides whether another request may start.
 */
#include "platform/loading/scene_loader.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform::loading {

namespace {
// Real time is summed frame by frame; a minimum of 4 s must not slip a frame over rounding.
constexpr double kTimeSlack = 1e-6;

// Negative, NaN and infinite minimums become 0, meaning no wait; an infinite one would hold the
// scene for good.
float cleanSeconds(float s) { return std::isfinite(s) && s > 0.0f ? s : 0.0f; }
} // namespace

SceneLoads::SceneLoads(engine::Engine& engine) : engine_(engine) {}

bool SceneLoads::start(SceneLoader& loader, std::string_view scene, float minimumSeconds) {
    if (running()) {
        engine_.log().warning("load of scene '" + std::string(scene) + "' ignored: '" + scene_ +
                              "' is still loading");
        return false;
    }
    std::shared_ptr<engine::AsyncOperation> op;
    try {
        op = engine_.scenes().loadSceneAsync(std::string(scene));
    } catch (const std::invalid_argument& e) {
        engine_.log().error("scene loader on '" + loader.gameObject().name() + "': " + e.what());
        return false;
    }
    // Held at once, so the scene cannot activate before poll has checked the minimum time.
    op->allowSceneActivation = false;
    op_ = std::move(op);
    owner_ = loader;
    scene_ = scene;
    startedAt_ = engine_.time().realtimeSinceStartup();
    minimum_ = cleanSeconds(minimumSeconds);
    released_ = false;
    engine_.log().debug("loading scene '" + scene_ + "'");
    return true;
}

bool SceneLoads::running() const { return op_ && !op_->isDone(); }

bool SceneLoads::runs(const SceneLoader& loader) const { return running() && owner_.get() == &loader; }

void SceneLoads::setMinimumTime(float seconds) {
    if (running() && !released_) minimum_ = cleanSeconds(seconds);
}

double SceneLoads::elapsed() const { return engine_.time().realtimeSinceStartup() - startedAt_; }

float SceneLoads::progress() const {
    if (!op_) return 0.0f;
    if (op_->isDone()) return 1.0f;
    // Held loads stop at 0.9, so 0.45 counts as half loaded. The smaller share wins: ready at 0.9
    // but 1 s into a 4 s minimum shows 0.25.
    const float loaded = std::min(1.0f, op_->progress() / 0.9f);
    const float waited = minimum_ > 0.0f ? static_cast<float>(std::min(1.0, elapsed() / minimum_)) : 1.0f;
    return std::min(loaded, waited);
}

void SceneLoads::poll() {
    if (!running() || released_) return;
    if (op_->progress() >= 0.9f && elapsed() + kTimeSlack >= minimum_) {
        op_->allowSceneActivation = true;
        released_ = true;
    }
}

void SceneLoads::abandon(const SceneLoader& loader) {
    // Loaders call this whenever they are destroyed, so one that does not own the load must leave
    // it alone.
    if (owner_.get() != &loader) return;
    // After release the operation is kept, since its scene is already on the way. Only the owner
    // is forgotten, and frameEnd later clears the slot without calling arrived.
    if (running() && !released_) {
        engine_.log().warning("scene loader on '" + loader.gameObject().name() + "' went away before '" + scene_ +
                              "' was let in; that load is dropped");
        op_.reset();
    }
    owner_.reset();
}

void SceneLoads::frameEnd() {
    if (!op_) return;
    if (op_->isDone()) {
        // The owner is null here when the loader was destroyed along with the scene it sat in.
        if (auto* loader = owner_.get()) loader->arrived();
        op_.reset();
        owner_.reset();
        return;
    }
    poll(); // a loader whose screen was hidden on the way no longer polls
}

bool SceneLoader::load() { return loadWithMinimum(sceneName, minimumTime); }

bool SceneLoader::load(const std::string& scene) { return loadWithMinimum(scene, minimumTime); }

bool SceneLoader::loadWithMinimum(const std::string& scene, float minimumSeconds) {
    if (!engine().service<SceneLoads>().start(*this, scene, minimumSeconds)) return false;
    show();
    showProgress(0.0f);
    return true;
}

void SceneLoader::setMinimumTime(float seconds) {
    minimumTime = seconds;
    auto& loads = engine().service<SceneLoads>();
    if (loads.runs(*this)) loads.setMinimumTime(seconds);
}

bool SceneLoader::isLoading() const { return engine().service<SceneLoads>().runs(*this); }

float SceneLoader::progress() const {
    auto& loads = engine().service<SceneLoads>();
    return loads.runs(*this) ? loads.progress() : 0.0f;
}

void SceneLoader::update() {
    auto& loads = engine().service<SceneLoads>();
    // Several loaders may exist; those without the running load leave their bars untouched.
    if (!loads.runs(*this)) return;
    loads.poll();
    showProgress(loads.progress());
}

void SceneLoader::onDestroy() { engine().service<SceneLoads>().abandon(*this); }

void SceneLoader::show() {
    engine::GameObject* target = screen ? screen.get() : &gameObject();
    target->setActive(true);
}

void SceneLoader::showProgress(float p) {
    if (auto* fill = progressFill.get()) fill->setFillAmount(p);
    if (auto* label = progressText.get()) label->text = std::to_string(std::lround(p * 100.0f)) + "%";
}

void SceneLoader::arrived() {
    showProgress(1.0f);
    engine::GameObject* target = screen ? screen.get() : &gameObject();
    target->setActive(false);
}

} // namespace platform::loading
