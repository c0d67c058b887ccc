/*
 * Checks the follow camera rig and the slow-motion component by stepping the engine frame by frame
 * and reading transforms, field of view and time scale. The rig object moves with its target, the
 * pivot raises the view, and the camera hangs from the pivot at the current state's offset;
 * switching state blends offset and field of view over real time. Slow motion begins when its
 * request flag is raised, eases the time scale down to a quarter and then leaves it to others.
 */
#include "platform/camera/follow_camera.h"
#include "platform/camera/slow_motion.h"

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/render_model.h"

#include "engine_fixture.h"

#include <cmath>

using engine::Vec3;
using platform::camera::CameraState;
using platform::camera::FollowCamera;
using platform::camera::SlowMotion;

namespace {

constexpr double kFrame = 1.0 / 60.0;

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A quaternion and its negative are the same rotation, so w near 1 or near -1 both mean no
// rotation.
bool isNeutral(const engine::Quat& q) { return std::fabs(std::fabs(q.w) - 1.0f) < 1e-6f; }

// rig -> pivot (1.5 up) -> camera, following `animal`.
class FollowCameraTest : public testing_support::EngineTest {
protected:
    FollowCameraTest()
        : animal(engine().createObject("animal")), rigObject(engine().createObject("rig")),
          pivot(engine().createObject("pivot", &rigObject.transform())),
          cameraObject(engine().createObject("camera", &pivot.transform())),
          cam(cameraObject.addComponent<engine::Camera>()), rig(rigObject.addComponent<FollowCamera>()) {
        cameraObject.setTag("MainCamera");
        pivot.transform().setLocalPosition({0, 1.5f, 0});
        rig.target = animal.transform();
        // With no tilt the expected heights come out exactly: pivot 1.5 plus offset 2 gives 3.5.
        rig.tiltAngle = 0.0f;
        rig.startState.offset = {0, 2, -6};
    }
    Vec3 cameraPosition() const { return cameraObject.transform().position(); }

    // Members are built in this order, whatever the constructor's list says. The pivot needs the
    // rig object as parent, the camera object needs the pivot, and the two components need their
    // objects, so keep the order.
    engine::GameObject& animal;
    engine::GameObject& rigObject;
    engine::GameObject& pivot;
    engine::GameObject& cameraObject;
    engine::Camera& cam;
    FollowCamera& rig;
};

TEST_F(FollowCameraTest, FollowsItsTargetAtItsOffsetSmoothly) {
    stepFrames(1);
    expectNear(cameraPosition(), {0, 3.5f, -6}, 1e-4f);

    animal.transform().setPosition({10, 0, 0});
    stepFrames(1);
    const float x = rigObject.transform().position().x;
    EXPECT_GT(x, 0.5f);
    EXPECT_LT(x, 9.5f) << "eases, does not jump";
    stepSeconds(2.0);
    expectNear(cameraPosition(), {10, 3.5f, -6}, 1e-3f);

    // The look angle swings the offset round the target; the camera keeps looking at the pivot.
    rig.setLookAngle(90.0f);
    stepFrames(1);
    // A quarter turn swings the offset (0, 2, -6) to (-6, 2, 0); added to the target at x 10 and
    // the pivot height 1.5 this gives (4, 3.5, 0).
    expectNear(cameraPosition(), {4, 3.5f, 0}, 1e-3f);
    const Vec3 toPivot = glm::normalize(pivot.transform().position() - cameraPosition());
    expectNear(cameraObject.transform().forward(), toPivot, 1e-4f);

    engine().service<engine::Input>().setAxis("Mouse X", 1.0f);
    stepSeconds(0.5);
    EXPECT_NEAR(rig.lookAngle(), 90.0f + 0.5f * rig.turnSpeed, 1e-2f);
}

TEST_F(FollowCameraTest, AimStateHoldsTheRigStillAndSetsTheFieldOfView) {
    // 0.2 s is 12 frames at 60 a second, the length of both blends below. Tilt and look angle are
    // set away from zero so that the neutral rotations checked later cannot pass by accident.
    rig.stateBlendTime = 0.2f;
    rig.tiltAngle = 15.0f;
    const CameraState aim{"Aim", {0, 1, -2.5f}, 40.0f, true};
    rig.setLookAngle(45.0f);
    engine().service<engine::Input>().setAxis("Mouse X", 1.0f);
    stepFrames(2);
    const float heldAngle = rig.lookAngle();
    EXPECT_GT(heldAngle, 45.0f);

    rig.setState(aim);
    // At this scale 12 frames are only 0.05 s of game time, so a blend on game time would be just
    // a quarter done at the end.
    engine().time().setTimeScale(0.25f); // the switch runs on real time, slow motion or not
    for (int f = 1; f <= 12; ++f) {
        stepFrames(1);
        EXPECT_TRUE(isNeutral(rigObject.transform().localRotation())) << "frame " << f;
        EXPECT_TRUE(isNeutral(pivot.transform().localRotation())) << "frame " << f;
        EXPECT_FLOAT_EQ(rig.lookAngle(), heldAngle);
        // Halfway through the blend, the field of view is halfway from 60 to 40.
        if (f == 6) {
            EXPECT_NEAR(cam.fieldOfView(), 50.0f, 0.5f);
        }
    }
    EXPECT_NEAR(cam.fieldOfView(), 40.0f, 1e-3f);
    expectNear(cameraObject.transform().localPosition(), aim.offset, 1e-5f);
    EXPECT_FALSE(rig.inStartState());

    rig.returnToStart();
    // The look axis is still held at full, so the angle starts to grow again once the rig leaves
    // the aim state.
    stepFrames(12);
    EXPECT_TRUE(rig.inStartState());
    EXPECT_NEAR(cam.fieldOfView(), 60.0f, 1e-3f);
    EXPECT_GT(rig.lookAngle(), heldAngle) << "look input turns it again";
    EXPECT_FALSE(isNeutral(rigObject.transform().localRotation()));
}

TEST_F(FollowCameraTest, AnAimViewAtTheTopOfTheSceneLooksTheWayTheAnimalFaces) {
    animal.transform().setEulerAngles({0, 90, 0});
    rig.setLookAngle(0.0f);
    stepFrames(1);
    rig.setState({"Aim", {0, 1, -2.5f}, 40.0f, true});
    // Drops the vertical part and normalises again, so the camera's pitch does not affect the
    // comparison of headings.
    const auto ground = [&] { return glm::normalize(cameraObject.transform().forward() * Vec3{1, 0, 1}); };
    stepFrames(1);
    expectNear(ground(), {1, 0, 0}, 1e-3f);
    animal.transform().setEulerAngles({0, 180, 0});
    stepFrames(1);
    expectNear(ground(), {0, 0, -1}, 1e-3f);
}

class SlowMotionTest : public testing_support::EngineTest {};

TEST_F(SlowMotionTest, EasesToAQuarterInFifteenHundredthsOfRealTime) {
    // Two frame lengths, to show that the easing depends on elapsed time and not on the number of
    // frames.
    for (double dt : {1.0 / 60.0, 1.0 / 120.0}) {
        SCOPED_TRACE(dt);
        restart();
        auto& slow = engine().createObject("slowmo").addComponent<SlowMotion>();
        stepFrames(3, dt);
        EXPECT_FLOAT_EQ(engine().time().timeScale(), 1.0f) << "nothing without a request";

        slow.startRequested = true;
        double t = 0.0, reachedAt = -1.0;
        for (int f = 1; t < 0.5; ++f) {
            engine().frame(dt);
            t += dt;
            const float scale = engine().time().timeScale();
            if (f == 1) {
                EXPECT_FALSE(slow.startRequested) << "cleared as the slow-down begins";
                // Going from 1 to 0.25 in 0.15 s is a rate of 5 per second; one frame of 1/60 s
                // leaves about 0.917.
                EXPECT_NEAR(scale, 1.0f - 5.0f * float(dt), 1e-5f);
            }
            ASSERT_GE(scale, 0.25f);
            EXPECT_NEAR(engine().time().fixedDeltaTime(), 0.02f * scale, 1e-7f);
            // The exact comparison works only because the scale is clamped to 0.25 at the end and
            // does not step past it.
            if (reachedAt < 0 && scale == 0.25f) reachedAt = t;
        }
        EXPECT_NEAR(reachedAt, 0.15, dt + 1e-9);
        EXPECT_FALSE(slow.easing());

        // Ending slow motion is the game's: the component leaves a restored scale alone.
        engine().time().setTimeScale(1.0f);
        stepFrames(10, dt);
        EXPECT_FLOAT_EQ(engine().time().timeScale(), 1.0f);
    }
}

TEST_F(SlowMotionTest, ARequestWaitsWhileTheGameIsPaused) {
    auto& slow = engine().createObject("slowmo").addComponent<SlowMotion>();
    engine().time().setTimeScale(0.0f);
    slow.startRequested = true;
    stepFrames(10);
    // A scale of 0 means paused. The request is neither dropped nor acted on, since easing now
    // would set the game moving again.
    EXPECT_TRUE(slow.startRequested);
    EXPECT_FLOAT_EQ(engine().time().timeScale(), 0.0f);
    engine().time().setTimeScale(1.0f);
    stepFrames(1);
    EXPECT_FALSE(slow.startRequested);
    EXPECT_NEAR(engine().time().timeScale(), 1.0f - 5.0f * float(kFrame), 1e-5f);
}

} // namespace
