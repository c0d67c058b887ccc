/*
 * Integrates a signed speed from the held input on each physics step, then turns the object and
 * moves it along its new heading. setInput() only stores values; fixedUpdate() applies them.
 */
#include "platform/props/vehicle_controller.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"

#include <algorithm>
#include <cmath>

namespace platform::props {

namespace {
// Infinities become 0 too, not the nearest limit. A NaN let through would stay in speed_ from step
// to step.
float clean(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }
} // namespace

void VehicleController::setInput(float throttle, float steer, float brake) {
    throttle_ = clean(throttle, -1.0f, 1.0f);
    steer_ = clean(steer, -1.0f, 1.0f);
    brake_ = clean(brake, 0.0f, 1.0f);
}

void VehicleController::fixedUpdate() {
    const float dt = engine().time().deltaTime();
    const bool driving = engineRunning_ && throttle_ != 0.0f;
    if (driving) speed_ += throttle_ * acceleration * dt;
    // Brake and rolling resistance pull towards standstill and never past it.
    const float slowing = (brake_ * brakeDeceleration + (driving ? 0.0f : coastDeceleration)) * dt;
    // Slowing works against the sign of the speed and stops at 0: at 0.1 with a slowing of 0.24
    // the result is 0, not -0.14.
    speed_ = speed_ > 0.0f ? std::max(0.0f, speed_ - slowing) : std::min(0.0f, speed_ + slowing);
    speed_ = std::clamp(speed_, -maxReverseSpeed, maxSpeed);

    engine::Transform& t = transform();
    // Yaw rate is speed over radius, so reversing swings the heading the other way. At speed 8,
    // radius 8 and full lock, a step of 0.02 s turns about 1.15 degrees.
    if (turnRadius > 0.0f && speed_ != 0.0f)
        t.rotate(engine::Vec3{0.0f, glm::degrees(steer_ * speed_ / turnRadius * dt), 0.0f}, false);
    const engine::Vec3 forward = t.forward();
    auto* body = getComponent<engine::Rigidbody>();
    if (body && body->isDynamic()) {
        // The vertical part is kept, otherwise each step would cancel the fall gravity has built
        // up.
        body->velocity = engine::Vec3{forward.x * speed_, body->velocity.y, forward.z * speed_};
    } else {
        t.translate(forward * (speed_ * dt), false);
    }
}

void VehicleController::onDisable() {
    throttle_ = steer_ = brake_ = 0.0f;
    speed_ = 0.0f;
    if (auto* body = getComponent<engine::Rigidbody>(); body && body->isDynamic())
        body->velocity = engine::Vec3{0.0f, body->velocity.y, 0.0f};
}

} // namespace platform::props
