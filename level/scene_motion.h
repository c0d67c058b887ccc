#pragma once
// One-purpose components that move or animate their object: spinners, bobbing boats, scrolling water,
// orbiting and turntable cameras, a pointer-driven walker, and animator hooks.
#include "engine/animation_curve.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/render_model.h"

namespace engine {
class Operations;
}

namespace level {

// Walks on the "Horizontal"/"Vertical" axes at moveSpeed and faces the pointer's point on the ground.
// Scene: a Rigidbody on this object; `viewCamera` (the main camera when unset) looking down on it.
class Controller : public engine::Component {
public:
    float moveSpeed = 6.0f;
    engine::Ref<engine::Camera> viewCamera;
    engine::Vec3 velocity{0.0f};

    void update() override;
    void fixedUpdate() override;
};

// Copies the position of `positiontransform` after every frame's movement.
class SetPosition : public engine::Component {
public:
    engine::Ref<engine::Transform> positiontransform;

    void lateUpdate() override;
};

// Spins about the vertical axis at 100 degrees per second, keeping the tilt it started with.
class Rotate : public engine::Component {
public:
    static constexpr float kDegreesPerSecond = 100.0f;

    void start() override;
    void update() override;

private:
    engine::Vec3 angles_{0.0f};
};

// Turns about the vertical axis by curve(time) x speed degrees each frame, upright.
class Rotator : public engine::Component {
public:
    engine::AnimationCurve curve = engine::AnimationCurve::constant(1.0f);
    float speed = 1.0f;
    float time = 0.0f;

    void start() override;
    void update() override;

private:
    float yaw_ = 0.0f;
};

// Turns once around the vertical axis every 2 s, from the rotation it had when enabled, for as long as it
// is enabled; disabling puts it back.
class DogRotationLevlScript : public engine::Component {
public:
    static constexpr float kTurnSeconds = 2.0f;

    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine Turn();
    engine::Quat rest_{1, 0, 0, 0};
    engine::RoutineHandle turning_;
};

// Scrolls the main texture of its renderer's material down at scrollSpeed per second.
// Scene: a Renderer on this object.
class WaterAnimation : public engine::Component {
public:
    float scrollSpeed = 0.5f;

    void update() override;
};

// Pins the feet of its animator to `rightFoot` and `leftFoot` while ikActive. Scene: an Animator on
// this object.
class AnimatorIK : public engine::Component, public engine::AnimatorIKListener {
public:
    bool ikActive = true;
    engine::Ref<engine::Transform> rightFoot;
    engine::Ref<engine::Transform> leftFoot;

    void onAnimatorIK(int layerIndex) override;
};

// Sets the integer "param" of its animator (animation events and buttons pick a pose).
// Scene: an Animator on this object.
class PlayerAnimationController : public engine::Component {
public:
    void PlayAnimation(int animValue);
};

// Bobs on the water: height orgY + sin(t x waveSpeed) x moveDis and a roll of up to 3 degrees.
class Boat : public engine::Component {
public:
    static constexpr float kRollDegrees = 3.0f;
    static constexpr float kRollPhase = 1.5f;

    float waveSpeed = 1.0f;
    float moveDis = 0.2f;
    float orgY = 0.0f;

    void start() override;
    void update() override;
};

// A turntable: `camObj` eases towards `target`'s rotation; the pointer held and dragged turns `target`
// (1 degree a 5 pixels), otherwise it turns at `speed` degrees per second.
class CamRotate : public engine::Component {
public:
    static constexpr float kEase = 10.0f;
    static constexpr float kPixelsPerDegree = 5.0f;

    engine::Ref<engine::Transform> camObj;
    engine::Ref<engine::Transform> target;
    float speed = 10.0f;

    void update() override;

private:
    engine::Vec2 lastPointer_{0.0f};
};

// Orbits `obejctList` about the downward axis at `speed` degrees per second.
class RotateAround : public engine::Component {
public:
    engine::Ref<engine::Transform> obejctList;
    float speed = 20.0f;

    void update() override;
};

} // namespace level
