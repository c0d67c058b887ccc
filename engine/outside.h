#pragma once
// What reaches the game from outside it: a player's or a bot's input, clicks, the device and the
// application's life, made between frames. One watcher (a recorder) may hear each of them, so that a run
// can be written down and played again with the same calls at the same points.
//
// Only what comes from outside is reported: a call made during a frame is game code, and a call made while
// an outside event is being handled (a click's listener pressing a button, a pause loading a scene) is its
// consequence; both happen again by themselves when the run is played again.
#include <string>

namespace engine {

class Component;

struct OutsideEvent {
    enum class Kind {
        PressButton, SetButton, PressKey, SetKey, Axis, ReleaseAll, Pointer, ScreenSize, // engine::Input
        Click, Slider,             // UI: `target` is the Button or the Slider
        Pause, Focus,              // the application's life
        LoadScene,                 // `value`: the build index; `x`: 1 for an additive load
        Reachability, MemoryMb,    // device facts set at run time; `value` (reachability: -1 clears it)
        AdClose,                   // `name`: the network whose shown ad its close button closes
        Probe,                     // `value`: the network reachability the device reported (during frames too)
    };
    Kind kind = Kind::PressButton;
    std::string name;
    double value = 0.0; // axis and slider values, 1/0 for down, paused, focused
    double x = 0.0;     // pointer and screen size
    double y = 0.0;
    const Component* target = nullptr;
};

class OutsideWatcher {
public:
    virtual ~OutsideWatcher() = default;
    virtual void outside(const OutsideEvent& event) = 0;
    // Around every frame of the engine.
    virtual void beforeFrame(double /*realDt*/) {}
    virtual void afterFrame() {}
};

} // namespace engine
