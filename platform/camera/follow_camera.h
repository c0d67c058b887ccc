#pragma once
// FollowCamera: the camera rig that follows the animal. The rig object (this component) eases toward its
// target's position and turns about y by the horizontal look angle; its pivot (a child) tilts; the Camera
// below the pivot sits at the state's offset in the pivot's space, looking at the pivot.
//
//   rig (FollowCamera)  -- position: follows target; rotation: look angle
//     pivot             -- rotation: tilt
//       camera (Camera) -- position: state offset; field of view: state's
//
// Named states change the offset and the field of view (blended over stateBlendTime of real time, so a
// switch reads the same in slow motion). A state that holds rotation (an aim view) keeps the rig and the
// pivot at their neutral local rotation every frame and ignores the look input until the rig leaves it. A
// rig under an object that turns with the animal is then straight behind it; a rig at the top of the scene
// takes its target's heading instead, so an aim view is behind the animal either way.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_model.h"
#include "engine/transform.h"

#include <string>

namespace platform::camera {

struct CameraState {
    std::string name = "Start";
    engine::Vec3 offset{0.0f, 2.5f, -6.0f}; // of the camera, in the pivot's space
    float fieldOfView = 60.0f;
    bool holdRotation = false;
};

class FollowCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> pivot;   // the rig's first child when unset
    engine::Ref<engine::Camera> camera;     // the Camera below the rig when unset
    float followSpeed = 8.0f;     // per second, of the remaining distance's exponential decay; 0: sticks
    std::string lookAxis = "Mouse X";
    float turnSpeed = 180.0f;     // degrees per second at full look axis
    float tiltAngle = 10.0f;      // pivot pitch, degrees downward
    float stateBlendTime = 0.25f; // real seconds; 0 or less switches at once
    CameraState startState;

    // Horizontal look angle in degrees (the rig's yaw); it starts at the rig's yaw unless set before.
    float lookAngle() const { return lookAngle_; }
    // Jumps the look angle once; look input turns it on from there.
    void setLookAngle(float degrees);

    void setState(const CameraState& state);
    void returnToStart();
    const CameraState& state() const { return state_; }
    bool inStartState() const { return inStart_; }

    // Puts the rig on its target and finishes any state blend now (after the target was teleported).
    void snap();

    void start() override;
    void lateUpdate() override;

private:
    void init();
    void resolveParts();
    void applyRotation();
    void applyLens();

    CameraState state_;
    engine::Vec3 fromOffset_{0.0f};
    engine::Vec3 offset_{0.0f};
    float fromFov_ = 60.0f;
    float fov_ = 60.0f;
    float blend_ = 1.0f; // 0..1 through the present state change
    float lookAngle_ = 0.0f;
    bool lookSet_ = false;
    bool inStart_ = true;
    bool initialised_ = false;
};

} // namespace platform::camera
