#pragma once
// A drivable vehicle: throttle, steering and brake move it along its forward axis with a fixed turning
// circle, on the physics step. A dynamic body on the same object is driven through its velocity (gravity
// still acts on it); otherwise the object's transform is moved.
#include "engine/component.h"

namespace platform::props {

class VehicleController : public engine::Component {
public:
    float maxSpeed = 20.0f;          // units per second, forwards
    float maxReverseSpeed = 5.0f;
    float acceleration = 6.0f;       // units per second squared at full throttle
    float brakeDeceleration = 12.0f; // at full brake
    float coastDeceleration = 1.5f;  // rolling to a stop with no throttle or no engine
    float turnRadius = 8.0f;         // at full lock, whatever the speed

    // Throttle -1 (reverse) to 1, steering -1 (left) to 1 (right), brake 0 to 1; out-of-range values are
    // clamped and non-numbers read as 0. Held until changed.
    void setInput(float throttle, float steer, float brake);
    float throttle() const { return throttle_; }
    float steer() const { return steer_; }
    float brake() const { return brake_; }

    // Without a running engine the throttle does nothing and the vehicle rolls to a stop.
    void startEngine() { engineRunning_ = true; }
    void killEngine() { engineRunning_ = false; }
    bool engineRunning() const { return engineRunning_; }

    // Signed speed along the forward axis.
    float speed() const { return speed_; }

    void fixedUpdate() override;
    // A disabled controller lets go of its input and the vehicle stands.
    void onDisable() override;

private:
    float throttle_ = 0.0f;
    float steer_ = 0.0f;
    float brake_ = 0.0f;
    float speed_ = 0.0f;
    bool engineRunning_ = true;
};

} // namespace platform::props
