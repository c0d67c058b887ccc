/*
 * Moves, turns and animates scene objects through small components that do not depend on one
 * another. On each frame they take the clock, the input or another transform and write the result
 * to a transform, body, material or animator. Components that move relative to a starting pose
 * record it in start() or onEnable(), so that call must come before the first update. Controller
 * works in two stages: update() turns input into a velocity, and fixedUpdate() applies it. The
 * last function registers the types by name.
 */
#include "level/scene_motion.h"

#include "engine/input.h"
#include "engine/operations.h"
#include "engine/physics.h"

#include <cmath>
#include <stdexcept>

namespace level {

namespace {
engine::Animator& ownAnimator(const engine::Component& c) {
    auto* animator = c.getComponent<engine::Animator>();
    if (!animator) throw std::logic_error("'" + c.gameObject().name() + "' has no Animator");
    return *animator;
}
} // namespace

void Controller::update() {
    engine::Camera* eye = viewCamera ? viewCamera.get() : engine::Camera::main();
    if (!eye) throw std::logic_error("Controller: no camera to read the pointer through");
    auto& input = engine().service<engine::Input>();
    const engine::Vec2 at = input.pointerViewport();
    // The point under the pointer as far ahead as the camera is high: the ground, for a camera looking down.
    const engine::Vec3 ground = eye->viewportToWorldPoint({at.x, at.y, eye->transform().position().y});
    // Raising the point by this object's own height keeps the gaze level: at height 1, a ground
    // point (3, 0, 4) becomes (3, 1, 4), so the object turns without pitching.
    transform().lookAt(ground + engine::kUp * transform().position().y);

    const engine::Vec3 move{input.axis("Horizontal"), 0.0f, input.axis("Vertical")};
    const float length = glm::length(move);
    // Normalising keeps diagonals from being faster: axes (1, 0, 1) at moveSpeed 6 give about 4.24
    // on each axis, still 6 overall. The test avoids dividing by zero at rest.
    velocity = length > 0.0f ? move / length * moveSpeed : engine::Vec3{0.0f};
}

// Uses the velocity update() last stored, so physics steps between two frames share one value.
void Controller::fixedUpdate() {
    auto* body = getComponent<engine::Rigidbody>();
    if (!body) throw std::logic_error("Controller: '" + gameObject().name() + "' has no Rigidbody");
    body->transform().setPosition(body->transform().position() + velocity * engine().time().deltaTime());
}

void SetPosition::lateUpdate() { transform().setPosition(positiontransform->position()); }

void Rotate::start() { angles_ = transform().eulerAngles(); }

void Rotate::update() {
    // The wrap keeps the angle small without a visible jump: 359 + 2 becomes 1.
    angles_.y = std::fmod(angles_.y + kDegreesPerSecond * engine().time().deltaTime(), 360.0f);
    transform().setEulerAngles(angles_);
}

void Rotator::start() { yaw_ = transform().eulerAngles().y; }

void Rotator::update() {
    time += engine().time().deltaTime();
    yaw_ = std::fmod(yaw_ + curve.evaluate(time) * speed, 360.0f);
    transform().setEulerAngles({0.0f, yaw_, 0.0f});
}

// rest_ must be taken before the routine starts, because Turn() builds each rotation on it.
void DogRotationLevlScript::onEnable() {
    rest_ = transform().rotation();
    turning_ = startRoutine(Turn());
}

void DogRotationLevlScript::onDisable() {
    stopRoutine(turning_);
    transform().setRotation(rest_);
}

engine::Routine DogRotationLevlScript::Turn() {
    while (true) {
        for (float t = 0.0f; t < kTurnSeconds; t += engine().time().deltaTime()) {
            // Computed from rest_ rather than added to the last frame, so rounding does not build
            // up; t = 0.5 gives 90 degrees.
            transform().setRotation(engine::angleAxis(t / kTurnSeconds * 360.0f, engine::kUp) * rest_);
            co_await engine::nextFrame();
        }
        transform().setRotation(rest_);
    }
}

void WaterAnimation::update() {
    auto* surface = getComponent<engine::Renderer>();
    if (!surface) throw std::logic_error("WaterAnimation: '" + gameObject().name() + "' has no renderer");
    const auto t = static_cast<float>(engine().time().time());
    surface->material().setTextureOffset(engine::Material::kMainTexture, {0.0f, -t * scrollSpeed});
}

void AnimatorIK::onAnimatorIK(int /*layerIndex*/) {
    if (!ikActive) return;
    auto& animator = ownAnimator(*this);
    using engine::AvatarIKGoal;
    for (auto [goal, foot] : {std::pair{AvatarIKGoal::RightFoot, &rightFoot}, std::pair{AvatarIKGoal::LeftFoot, &leftFoot}}) {
        animator.setIKPositionWeight(goal, 1.0f);
        animator.setIKRotationWeight(goal, 1.0f);
        animator.setIKPosition(goal, (*foot)->position());
        animator.setIKRotation(goal, (*foot)->rotation());
    }
    engine().log().debug("Working ");
}

void PlayerAnimationController::PlayAnimation(int animValue) { ownAnimator(*this).setInteger("param", animValue); }

// Replaces any orgY set beforehand with the height the object starts at.
void Boat::start() { orgY = transform().position().y; }

void Boat::update() {
    const auto t = static_cast<float>(engine().time().time());
    engine::Vec3 p = transform().position();
    p.y = orgY + std::sin(t * waveSpeed) * moveDis;
    transform().setPosition(p);
    engine::Vec3 angles = transform().localEulerAngles();
    // The phase puts the roll about a quarter wave ahead of the height: at t = 0 the boat is at
    // orgY and rolled by almost the full 3 degrees.
    angles.z = std::sin(t * waveSpeed + kRollPhase) * kRollDegrees;
    transform().setLocalEulerAngles(angles);
}

void CamRotate::update() {
    const float dt = engine().time().deltaTime();
    // The cap stops a slow frame from overshooting: dt 0.02 covers 0.2 of the remaining turn,
    // while dt above 0.1 would pass the target.
    camObj->setRotation(glm::slerp(camObj->rotation(), target->rotation(), std::min(1.0f, dt * kEase)));
    auto& input = engine().service<engine::Input>();
    const engine::Vec2 pointer = input.pointerPosition();
    if (input.buttonDown(engine::Input::kPointerButton)) {
        lastPointer_ = pointer; // a new press only takes its place
    } else if (input.button(engine::Input::kPointerButton)) {
        // No dt here, since the pointer's movement is already a per-frame amount; 50 pixels turn
        // the target 10 degrees.
        target->rotate({0.0f, (pointer.x - lastPointer_.x) / kPixelsPerDegree, 0.0f}, false);
        lastPointer_ = pointer;
    } else {
        target->rotate({0.0f, speed * dt, 0.0f}, false);
    }
}

void RotateAround::update() {
    const engine::Quat turn = engine::angleAxis(speed * engine().time().deltaTime(), -engine::kUp);
    const engine::Vec3 centre = obejctList->position();
    // The same turn is applied to the offset and to the rotation, so the distance and the side
    // facing the centre stay the same.
    transform().setPosition(centre + turn * (transform().position() - centre));
    transform().setRotation(turn * transform().rotation());
}

void bindSceneMotionOperations(engine::Operations& ops) {
    ops.type<Controller>("Controller");
    ops.type<SetPosition>("SetPosition");
    ops.type<Rotate>("Rotate");
    ops.type<Rotator>("Rotator");
    ops.type<DogRotationLevlScript>("DogRotationLevlScript");
    ops.type<WaterAnimation>("WaterAnimation");
    ops.type<AnimatorIK>("AnimatorIK");
    ops.type<PlayerAnimationController>("PlayerAnimationController")
        .op("PlayAnimation", &PlayerAnimationController::PlayAnimation);
    ops.type<Boat>("Boat");
    ops.type<CamRotate>("CamRotate");
    ops.type<RotateAround>("RotateAround");
}

} // namespace level
