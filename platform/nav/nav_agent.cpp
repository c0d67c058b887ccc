/*
 * Walks an object along the corners of a planned route. setDestination() gets the route from the
 * navigation mesh, update() spends each frame's step on the corners from next_ onwards, and
 * resetPath() drops it all. The route stays after arrival, so hasPath() remains true until the
 * route is reset or refused.
 */
#include "platform/nav/nav_agent.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <algorithm>
#include <cmath>

namespace platform::nav {

using engine::Vec3;

bool NavAgent::setDestination(const Vec3& target) {
    const char* problem = nullptr;
    NavPath route;
    if (!isActiveAndEnabled()) {
        problem = "is not active and enabled";
    } else {
        route = engine().service<NavMesh>().calculatePath(transform().position(), target, areaMask);
        if (route.status == PathStatus::Invalid) problem = "is not on the walkable ground";
    }
    if (problem) {
        // A refused destination also drops the route being walked, so the agent does not carry on
        // to the old target.
        resetPath();
        // Once per agent: callers re-send destinations on a timer, and one line says enough.
        if (!offMeshReported_)
            engine().log().warning("navigation agent '" + gameObject().name() + "' " + problem +
                                   "; destination ignored");
        offMeshReported_ = true;
        return false;
    }
    // currentSpeed_ is left alone, so an agent redirected on the move does not start again from
    // rest.
    path_ = std::move(route);
    next_ = 0; // the first corner is the agent's own spot put onto the ground
    destination_ = target;
    return true;
}

void NavAgent::resetPath() {
    path_.clear();
    next_ = 0;
    velocity_ = Vec3{0.0f};
    currentSpeed_ = 0.0f;
}

bool NavAgent::warp(const Vec3& position) {
    const auto hit = engine().service<NavMesh>().samplePosition(position, kEndpointSnap, areaMask);
    if (!hit) return false;
    resetPath();
    transform().setPosition(hit->position);
    return true;
}

float NavAgent::remainingDistance() const {
    if (next_ >= path_.corners.size()) return 0.0f;
    // With corners (3, 0, 0) and (3, 0, 4) ahead of an agent at the origin, this gives 3 + 4 = 7.
    float total = glm::distance(transform().position(), path_.corners[next_]);
    for (std::size_t i = next_ + 1; i < path_.corners.size(); ++i)
        total += glm::distance(path_.corners[i - 1], path_.corners[i]);
    return total;
}

bool NavAgent::isOnNavMesh() const {
    return engine().service<NavMesh>().samplePosition(transform().position(), 0.25f, areaMask).has_value();
}

void NavAgent::update() {
    velocity_ = Vec3{0.0f};
    const float dt = engine().time().deltaTime();
    // A held agent loses its speed and must accelerate again. Leaving on a zero dt also protects
    // the division for velocity_ below.
    if (!hasPath() || isStopped || dt <= 0.0f) {
        if (isStopped) currentSpeed_ = 0.0f;
        return;
    }
    const float toGo = remainingDistance() - stoppingDistance;
    if (toGo <= 1e-4f) {
        currentSpeed_ = 0.0f;
        return;
    }
    const float top = std::max(0.0f, speed);
    // The braking limit comes from v * v = 2 * a * d: at acceleration 8 with 0.25 left, the speed
    // is at most 2.
    if (acceleration > 0.0f) {
        // Speed up towards `top`, but never faster than lets the agent stop in what is left.
        currentSpeed_ = std::min({top, currentSpeed_ + acceleration * dt, std::sqrt(2.0f * acceleration * toGo)});
    } else {
        currentSpeed_ = top;
    }
    float step = std::min(currentSpeed_ * dt, toGo);
    const Vec3 from = transform().position();
    Vec3 at = from;
    // One step may pass several corners: with a step of 1.0 and a corner 0.3 away, 0.7 is left for
    // the next stretch.
    while (step > 0.0f && next_ < path_.corners.size()) {
        const Vec3 corner = path_.corners[next_];
        const float d = glm::distance(at, corner);
        if (d <= step) {
            at = corner;
            step -= d;
            ++next_;
        } else {
            at += (corner - at) * (step / d);
            step = 0.0f;
        }
    }
    transform().setPosition(at);
    velocity_ = (at - from) / dt;
    if (updateRotation) turnTowards(at - from, dt);
}

void NavAgent::turnTowards(const Vec3& direction, float dt) {
    const Vec3 flat{direction.x, 0.0f, direction.z};
    if (glm::dot(flat, flat) < 1e-12f) return;
    const engine::Quat want = engine::lookRotation(glm::normalize(flat));
    const engine::Quat now = transform().rotation();
    // A quaternion and its negative are the same rotation, so the absolute value picks the shorter
    // turn; the cap stops rounding from giving acos() more than 1.
    const float angle = 2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(now, want))));
    const float most = glm::radians(angularSpeed) * dt;
    // At 120 degrees per second and dt 0.1 the limit is 12 degrees, so a turn of 48 gets t = 0.25.
    const float t = angularSpeed <= 0.0f || angle <= most ? 1.0f : most / angle;
    transform().setRotation(glm::slerp(now, want, t));
}

void NavAgent::onDisable() { resetPath(); }

} // namespace platform::nav
