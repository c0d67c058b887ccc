/*
 * Walks a transform toward its target on the ground plane, turning by a limited step each frame
 * while moving straight at the goal. Arrival latches reached_, which keeps the walker idle until
 * setTarget clears it.
 */
#include "platform/locomotion/ai_walker.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <algorithm>
#include <cmath>

namespace platform::locomotion {

using engine::Vec3;

void AiWalker::setTarget(engine::Transform* target) {
    target_.reset(target);
    reached_ = false;
}

void AiWalker::update() {
    engine::Transform* goal = target_.get();
    if (!goal || reached_) {
        setPace(0.0f);
        return;
    }
    engine::Transform& t = transform();
    Vec3 p = t.position();
    Vec3 to = goal->position() - p;
    to.y = 0.0f;
    const float distance = glm::length(to);
    const float dt = engine().time().deltaTime();
    if (distance > stoppingDistance && dt > 0.0f) {
        const Vec3 d = to / distance;
        // Face the way, limited by the turn rate.
        Vec3 f = t.forward();
        f.y = 0.0f;
        const float current = glm::length(f) > 1e-6f ? glm::degrees(std::atan2(f.x, f.z)) : 0.0f;
        // Shortest signed turn: from 170 to -170 the difference is -340, which becomes 200 and
        // then 20, not a turn back through 340 degrees. The 540 also keeps the fmod input
        // positive.
        float delta = std::fmod(glm::degrees(std::atan2(d.x, d.z)) - current + 540.0f, 360.0f) - 180.0f;
        if (turnRate > 0.0f) delta = std::clamp(delta, -turnRate * dt, turnRate * dt);
        t.setRotation(engine::angleAxis(current + delta, engine::kUp));
        // Straight at the goal, never past it.
        const float step = std::min(std::max(0.0f, speed) * dt, distance);
        p += d * step;
        t.setPosition(p);
        setPace(dt > 0.0f ? step / dt : 0.0f);
        if (distance - step > stoppingDistance) return;
    } else if (distance > stoppingDistance) {
        return; // time stands still
    }
    // Set before the signal, because a listener that calls setTarget clears it; setting it
    // afterwards would end the new errand at once.
    reached_ = true;
    setPace(0.0f);
    targetReached.raise(*this);
}

void AiWalker::setPace(float pace) {
    if (!animator)
        if (auto* a = gameObject().getComponentInChildren<engine::Animator>(true)) animator.reset(a);
    if (auto* a = animator.get()) a->setFloat("Speed", pace);
}

} // namespace platform::locomotion
