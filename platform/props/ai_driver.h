#pragma once
// Drives the VehicleController on its object round a list of waypoints while enabled: steers for the
// next waypoint, holds a cruising speed that drops for sharp turns, and brakes to a stop after the last
// one unless it loops. Disabling it takes the driver's foot off and brakes.
#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

#include <cstddef>
#include <vector>

namespace platform::props {

class AiDriver : public engine::Component {
public:
    // Waypoints that have been destroyed are skipped.
    std::vector<engine::Ref<engine::Transform>> waypoints;
    bool loop = true;
    float arriveRadius = 3.0f;
    float cruiseSpeed = 10.0f;

    // Index of the waypoint being driven to; the waypoint count once finished.
    std::size_t currentWaypoint() const { return current_; }
    // Passed the last waypoint of a route that does not loop (or has none left).
    bool finished() const { return finished_; }
    // Starts the route again at waypoint `index` (clamped).
    void restartAt(std::size_t index);

    void fixedUpdate() override;
    void onDisable() override;

private:
    engine::Transform* target();

    std::size_t current_ = 0;
    bool finished_ = false;
    bool missingReported_ = false;
};

} // namespace platform::props
