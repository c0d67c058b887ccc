#pragma once
// Loading a scene behind a loading screen. The load runs in the background with its activation held back,
// and is let go once it is ready (0.9) and the screen has been up for its minimum time of real time, so a
// paused game (time scale 0) still loads and a fast load still shows its screen long enough to be read.
//
// The loader sits on the screen, in the scene being left, and is replaced with it. The load itself is kept
// by the SceneLoads service: one at a time for the whole engine (a second request is ignored with a log
// line), and it still completes if the screen is hidden on the way; the loader only shows its progress.
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/object.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class AsyncOperation;
class GameObject;
class Image;
class Text;
} // namespace engine

namespace platform::loading {

class SceneLoader;

class SceneLoads : public engine::System {
public:
    explicit SceneLoads(engine::Engine& engine);

    // Starts loading `scene` for `loader`, held until `minimumSeconds` of real time have passed. False, with
    // a log line, while another load runs or for a scene not in the build.
    bool start(SceneLoader& loader, std::string_view scene, float minimumSeconds);
    // A load has been asked for and its scene has not arrived yet.
    bool running() const;
    // The running load is `loader`'s.
    bool runs(const SceneLoader& loader) const;
    // New minimum of the running load; once the scene has been let go nothing changes.
    void setMinimumTime(float seconds);
    // What the screen shows, 0-1: the lesser of the load's share of its 0.9 and the share of the minimum
    // time gone, so the bar fills evenly over the minimum time and ends full as the scene activates.
    float progress() const;
    // Lets the scene go if it is ready and the minimum has passed; the loader calls this each frame so
    // the scene arrives at the end of that very frame.
    void poll();
    // The loader goes away. Before its scene was let go, the load is dropped (it stays held, as a load
    // cannot be cancelled) and the next request may start.
    void abandon(const SceneLoader& loader);

    void frameEnd() override;

private:
    double elapsed() const;

    engine::Engine& engine_;
    engine::Ref<SceneLoader> owner_;
    std::shared_ptr<engine::AsyncOperation> op_;
    std::string scene_;
    double startedAt_ = 0.0;
    float minimum_ = 0.0f;
    bool released_ = false;
};

class SceneLoader : public engine::Component {
public:
    std::string sceneName;     // what load() loads
    float minimumTime = 3.0f;  // real seconds the screen stays up, unless a load asks for its own
    // Shown when a load starts; this loader's own object when unset.
    engine::Ref<engine::GameObject> screen;
    // Optional: the bar's fill follows the progress and the label reads "NN%".
    engine::Ref<engine::Image> progressFill;
    engine::Ref<engine::Text> progressText;

    // Loads `sceneName` / `scene` behind the screen with `minimumTime` / `minimumSeconds`. False when the load
    // does not start (another is running, unknown scene), which is logged.
    bool load();
    bool load(const std::string& scene);
    bool loadWithMinimum(const std::string& scene, float minimumSeconds);
    // Minimum time of this loader's running load and of its later ones.
    void setMinimumTime(float seconds);

    // This loader's load is running.
    bool isLoading() const;
    // 0-1, see SceneLoads::progress; 0 when this loader is not loading.
    float progress() const;

    void update() override;
    void onDestroy() override;

private:
    friend class SceneLoads;
    void show();
    void showProgress(float progress);
    // The scene came and this loader is still there (it lives outside the scenes): the screen goes.
    void arrived();
};

} // namespace platform::loading
