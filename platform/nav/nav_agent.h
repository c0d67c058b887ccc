#pragma once
// A walker that follows routes over the walkable ground: given a destination it plans a route and moves
// its object along the corners on the scaled clock, speeding up at `acceleration`, braking so it comes to
// rest at `stoppingDistance` from the end, and turning to face where it goes at `angularSpeed`.
#include "engine/component.h"
#include "engine/math.h"
#include "platform/nav/nav_mesh.h"

namespace platform::nav {

class NavAgent : public engine::Component {
public:
    float speed = 3.5f;           // units per second
    float acceleration = 8.0f;    // units per second squared; 0 or less: full speed at once
    float angularSpeed = 120.0f;  // degrees per second; 0 or less: turns at once
    float stoppingDistance = 0.0f;
    bool updateRotation = true;
    AreaMask areaMask = kAllAreas;
    // Holds the agent where it is without forgetting its route.
    bool isStopped = false;

    // Plans a route to `target` and follows it. Returns false (and keeps no route) when the agent is
    // disabled or not on the ground; a destination off the ground or cut off gives the nearest reachable end.
    bool setDestination(const engine::Vec3& target);
    engine::Vec3 destination() const { return destination_; }
    // Forgets the route; the agent stands still.
    void resetPath();
    // Puts the agent at the ground point nearest `position` (within kEndpointSnap) and forgets its route;
    // false, and nothing moves, when there is no ground there.
    bool warp(const engine::Vec3& position);

    bool hasPath() const { return !path_.corners.empty(); }
    // Routes are planned at once, never over several frames.
    bool pathPending() const { return false; }
    const NavPath& path() const { return path_; }
    // Along the rest of the route; 0 without one.
    float remainingDistance() const;
    // Holds a route and has come within the stopping distance of its end.
    bool hasArrived() const { return hasPath() && remainingDistance() <= stoppingDistance + 1e-3f; }
    engine::Vec3 velocity() const { return velocity_; }
    // On ground of its area mask (within a small tolerance).
    bool isOnNavMesh() const;

    void update() override;
    void onDisable() override;

private:
    void turnTowards(const engine::Vec3& direction, float dt);

    NavPath path_;
    std::size_t next_ = 0; // corner being walked to
    engine::Vec3 destination_{0.0f};
    engine::Vec3 velocity_{0.0f};
    float currentSpeed_ = 0.0f;
    bool offMeshReported_ = false;
};

} // namespace platform::nav
