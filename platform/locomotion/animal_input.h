#pragma once
// AnimalInput: turns the on-screen controls (and the desktop keys standing in for them) into orders for the
// AnimalController of its animal, once a frame. inputStep() is the whole per-frame step; a game replaces it
// with its own, built from the protected helpers, and calls the base step where it keeps the defaults.
//
// Default step: the axes move the animal; attack plays a random attack; jump jumps; run toggles between run
// and trot; action sets the controller's generic action flag. Each button also answers to its key.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

#include <string>
#include <string_view>

namespace platform::locomotion {

class AnimalController;

class AnimalInput : public engine::Component {
public:
    engine::Ref<AnimalController> animal; // on this object or above when unset

    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    std::string attackButton = "Attack", attackKey = "x";
    std::string jumpButton = "Jump", jumpKey = "space";
    std::string runButton = "Run", runKey = "z";
    std::string actionButton = "Action", actionKey = "e";

    // The run toggle of the default step.
    bool running() const { return running_; }

    void update() override;

protected:
    // One frame of input; called only while the animal is found.
    virtual void inputStep();

    // The controller driven, or null.
    AnimalController* controller();
    // The two movement axes (horizontal, vertical) as they read this frame.
    engine::Vec2 readAxes();
    void setMovement(float horizontal, float vertical);
    void setMovement(const engine::Vec2& m) { setMovement(m.x, m.y); }
    // Pressed this frame: the virtual button went down, or the key did.
    bool pressed(std::string_view button, std::string_view key);
    // Held now: the virtual button or the key.
    bool held(std::string_view button, std::string_view key);
    // Flips the run toggle and sets the gait to run or trot to match.
    void toggleRun();
    void setRunning(bool run);

private:
    bool running_ = false;
    bool warned_ = false;
};

} // namespace platform::locomotion
