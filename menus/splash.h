#pragma once
// The start-up controllers. Exactly one is placed in the splash scene; each hands over to "MenuScene" and
// marks the hand-over in the profile ("ComeFromSplash"), which the menu clears.
//   SplashManager   waits 3 s, then loads the menu itself, showing "Loading NN%".
//   SceneSwitch_GF  starts analytics and loads the menu through the scene loader, holding its screen up
//                   long enough for a cold-start app-open ad (4 s when one is ready, 14 s when not).
//   Initialize      starts analytics and the device settings only; the splash's loading screen
//                   (SceneSwitcher with IsAppOpen) does the hand-over.
#include "engine/engine.h"
#include "engine/routine.h"

#include <memory>

namespace engine {
class AsyncOperation;
class Text;
} // namespace engine

namespace platform::loading {
class SceneLoader;
}

namespace menus {

class SplashManager : public engine::Component {
public:
    bool deletePrefs = false; // wipes the whole store at start (a development setting)
    engine::Ref<engine::Text> m_Text;

    void start() override;
    // Starts the load of the menu (build index 1); a second call while it loads is ignored.
    void LoadButton();

    static constexpr float kSplashSeconds = 3.0f;

private:
    engine::Routine hold();
    engine::Routine load();
    bool loading_ = false;
};

class SceneSwitch_GF : public engine::Component {
public:
    engine::Ref<platform::loading::SceneLoader> loader;

    void awake() override;
    // The current load's minimum time becomes 2 s.
    void Fastload();

    static constexpr float kFirstWait = 1.0f;
    static constexpr float kReadyMinimum = 4.0f, kReadyHold = 3.0f;
    static constexpr float kNotReadyMinimum = 14.0f, kNotReadyHold = 13.0f;
    static constexpr float kFastMinimum = 2.0f;

private:
    engine::Routine handOver();
};

class Initialize : public engine::Component {
public:
    void awake() override;

    static constexpr int kFrameRate = 60;
};

// What both analytics-starting controllers do when they wake: the analytics service, a screen that never
// dims, and the hand-over mark.
void startServices(engine::Engine& engine);

} // namespace menus
