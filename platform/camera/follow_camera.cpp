#include "platform/camera/follow_camera.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/input.h"

#include <cmath>

namespace platform::camera {

using engine::Vec3;

namespace {
float wrap360(float d) {
    d = std::fmod(d, 360.0f);
    return d < 0.0f ? d + 360.0f : d;
}

// Yaw in degrees of a transform's forward on the ground (0 along +z).
float headingOf(const engine::Transform& t) {
    Vec3 f = t.forward();
    f.y = 0.0f;
    return glm::length(f) > 1e-6f ? glm::degrees(std::atan2(f.x, f.z)) : 0.0f;
}
} // namespace

void FollowCamera::setLookAngle(float degrees) {
    if (!std::isfinite(degrees)) return;
    lookAngle_ = wrap360(degrees);
    lookSet_ = true;
}

void FollowCamera::setState(const CameraState& state) {
    init();
    fromOffset_ = offset_;
    fromFov_ = fov_;
    state_ = state;
    inStart_ = false;
    blend_ = 0.0f;
    if (!(stateBlendTime > 0.0f)) blend_ = 1.0f;
    applyLens();
}

void FollowCamera::returnToStart() {
    setState(startState);
    inStart_ = true;
}

void FollowCamera::snap() {
    init();
    if (engine::Transform* t = target.get()) transform().setPosition(t->position());
    blend_ = 1.0f;
    applyRotation();
    applyLens();
}

void FollowCamera::start() { init(); }

void FollowCamera::init() {
    if (initialised_) return;
    initialised_ = true;
    state_ = startState;
    inStart_ = true;
    offset_ = fromOffset_ = startState.offset;
    fov_ = fromFov_ = startState.fieldOfView;
    if (!lookSet_) {
        // The scene (or the level) may have turned the rig before it starts; keep that view.
        lookAngle_ = wrap360(headingOf(transform()));
    }
    snap();
}

void FollowCamera::resolveParts() {
    if (!pivot && transform().childCount() > 0) pivot.reset(&transform().child(0));
    if (!camera)
        if (auto* c = gameObject().getComponentInChildren<engine::Camera>(true)) camera.reset(c);
}

void FollowCamera::lateUpdate() {
    init();
    const auto& clock = engine().time();
    const float dt = clock.deltaTime();
    if (!state_.holdRotation && !lookAxis.empty()) {
        const float axis = engine().service<engine::Input>().axis(lookAxis);
        if (axis != 0.0f) lookAngle_ = wrap360(lookAngle_ + axis * turnSpeed * dt);
    }
    if (engine::Transform* t = target.get()) {
        // Scaled time: in slow motion the rig trails the animal by the same distance, not by more.
        const Vec3 goal = t->position();
        const Vec3 p = transform().position();
        const float k = followSpeed > 0.0f ? 1.0f - std::exp(-followSpeed * dt) : 1.0f;
        transform().setPosition(p + (goal - p) * k);
    }
    if (blend_ < 1.0f) blend_ = std::min(1.0f, blend_ + clock.unscaledDeltaTime() / stateBlendTime);
    applyRotation();
    applyLens();
}

void FollowCamera::applyRotation() {
    resolveParts();
    engine::Transform* p = pivot.get();
    if (state_.holdRotation) {
        // Under the animal, neutral is behind it already; a rig at the top of the scene takes the target's
        // heading instead, or the aim view would look along the world's +z whichever way the animal faces.
        engine::Transform* t = target.get();
        if (transform().parent() || !t) transform().setLocalRotation(engine::Quat{1, 0, 0, 0});
        else transform().setRotation(engine::angleAxis(headingOf(*t), engine::kUp));
        if (p) p->setLocalRotation(engine::Quat{1, 0, 0, 0});
        return;
    }
    transform().setLocalRotation(engine::angleAxis(lookAngle_, engine::kUp));
    if (p) p->setLocalRotation(engine::angleAxis(tiltAngle, engine::kRight));
}

void FollowCamera::applyLens() {
    resolveParts();
    offset_ = glm::mix(fromOffset_, state_.offset, blend_);
    fov_ = fromFov_ + (state_.fieldOfView - fromFov_) * blend_;
    engine::Camera* c = camera.get();
    if (!c) return;
    c->setFieldOfView(fov_);
    // A camera on the rig or the pivot itself has no offset of its own to take.
    engine::Transform& ct = c->transform();
    if (&ct == &transform() || &ct == pivot.get()) return;
    ct.setLocalPosition(offset_);
    ct.setLocalRotation(engine::lookRotation(-offset_));
}

} // namespace platform::camera
