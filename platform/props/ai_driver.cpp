/*
 * Turns the place of the current waypoint into throttle, steering and brake for the
 * VehicleController on the same object, once per physics step. target() resolves current_ to a
 * live waypoint and is where the route wraps or ends; fixedUpdate() merely steps current_ on
 * arrival and asks target() again. The controller holds its last input, so stopping has to be
 * commanded with a full brake.
 */
#include "platform/props/ai_driver.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "platform/props/vehicle_controller.h"

#include <algorithm>
#include <cmath>

namespace platform::props {

void AiDriver::restartAt(std::size_t index) {
    // The empty case comes first because size() - 1 would wrap round to a huge index. With 4
    // waypoints, index 9 becomes 3.
    current_ = waypoints.empty() ? 0 : std::min(index, waypoints.size() - 1);
    finished_ = false;
}

engine::Transform* AiDriver::target() {
    // At most one pass over the list: every waypoint may have gone.
    for (std::size_t tried = 0; !finished_ && tried <= waypoints.size(); ++tried) {
        if (current_ < waypoints.size()) {
            if (auto* t = waypoints[current_].get()) return t;
            ++current_;
        }
        if (current_ >= waypoints.size()) {
            if (loop && !waypoints.empty()) current_ = 0;
            else finished_ = true;
        }
    }
    // Also reached when a looping route has no live waypoint left. The flag then stays set until
    // restartAt().
    finished_ = true;
    return nullptr;
}

void AiDriver::fixedUpdate() {
    auto* car = getComponent<VehicleController>();
    if (!car) {
        if (!missingReported_)
            engine().log().warning("AI driver on '" + gameObject().name() + "' has no vehicle controller to drive");
        missingReported_ = true;
        return;
    }
    engine::Transform* goal = target();
    const engine::Vec3 here = transform().position();
    if (goal) {
        const engine::Vec3 to = goal->position() - here;
        // Height is ignored, so a waypoint on a ramp or above the ground can still be reached.
        if (std::hypot(to.x, to.z) <= arriveRadius) {
            ++current_;
            goal = target();
        }
    }
    if (!goal) {
        car->setInput(0.0f, 0.0f, 1.0f);
        return;
    }
    // Bearing of the waypoint from the vehicle's nose, in degrees, positive to the right.
    const engine::Vec3 local = glm::inverse(transform().rotation()) * (goal->position() - here);
    const float bearing = glm::degrees(std::atan2(local.x, local.z));
    const float steer = std::clamp(bearing / 30.0f, -1.0f, 1.0f);
    // At a bearing of 45 degrees and a cruise speed of 10 this gives 5. The floor of 0.3 keeps the
    // vehicle rolling, since VehicleController cannot turn while standing.
    const float wanted = cruiseSpeed * std::clamp(1.0f - std::fabs(bearing) / 90.0f, 0.3f, 1.0f);
    const float speed = car->speed();
    // Between wanted and 1.2 times wanted it coasts, so throttle and brake don't alternate: for
    // 10, throttle below 10 and half brake above 12.
    car->setInput(speed < wanted ? 1.0f : 0.0f, steer, speed > wanted * 1.2f ? 0.5f : 0.0f);
}

void AiDriver::onDisable() {
    if (auto* car = getComponent<VehicleController>()) car->setInput(0.0f, 0.0f, 1.0f);
}

} // namespace platform::props
