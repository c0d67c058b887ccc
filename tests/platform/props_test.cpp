/*
 * These tests run the scene props inside a real engine: cars and their waypoint driver, map and
 * screen markers, breakable props and the camera effect. Each one builds its objects by hand,
 * steps game time and compares speeds, positions or visibility with values worked out from the
 * set-up. The driver steers a VehicleController on the same object, so the car tests cover the
 * controller alone, then with a physics body, then under a route. Objects belong to the engine,
 * and tests that outlive a destroyed object hold it through a Ref.
 */
#include "engine_fixture.h"

#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/render_model.h"
#include "platform/props/ai_driver.h"
#include "platform/props/markers.h"
#include "platform/props/mesh_fragmenter.h"
#include "platform/props/post_effect.h"
#include "platform/props/vehicle_controller.h"

#include <string>
#include <vector>

using namespace engine;
using namespace platform::props;

namespace {

class PropsTest : public testing_support::EngineTest {
protected:
    // Returns the controller and hands the object back through the parameter, because callers need
    // both. The engine owns both of them.
    VehicleController& car(GameObject*& object) {
        object = &engine().createObject("car");
        return object->addComponent<VehicleController>();
    }
    // Skips objects already marked as destroyed but still in the scene's list. The raw pointers
    // are good only until their objects are removed.
    std::vector<GameObject*> named(const std::string& name) {
        std::vector<GameObject*> out;
        for (const auto& o : engine().scenes().activeScene().objects())
            if (o->name() == name && !o->destroyed()) out.push_back(o.get());
        return out;
    }
};

// One continuous drive, where each stage starts from the speed the last one left. At 6 units/s²
// the car does 6 after a second and reaches its limit of 10 after about 1.7 s; in 4 s it covers
// roughly 32 units, well over the 20 asked for. With the engine off it loses about 1.5 in a
// second.
TEST_F(PropsTest, VehicleDrivesOnThrottleAndRollsToAStopWithoutItsEngine) {
    GameObject* o = nullptr;
    VehicleController& v = car(o);
    v.maxSpeed = 10.0f;
    v.setInput(1.0f, 0.0f, 0.0f);
    stepSeconds(1.0);
    EXPECT_NEAR(v.speed(), 6.0f, 0.2f) << "accelerates at 6 units/s²";
    stepSeconds(3.0);
    EXPECT_FLOAT_EQ(v.speed(), 10.0f) << "top speed holds";
    EXPECT_GT(o->transform().position().z, 20.0f);
    EXPECT_NEAR(o->transform().position().x, 0.0f, 1e-4f);

    v.setInput(1.0f, 1.0f, 0.0f);
    stepSeconds(0.5);
    EXPECT_GT(o->transform().position().x, 0.5f) << "full right lock turns right";

    v.killEngine();
    stepSeconds(1.0);
    EXPECT_NEAR(v.speed(), 8.5f, 0.2f) << "throttle does nothing; the car coasts";
    // Throttle stays at full next to full brake, so this also shows that a dead engine adds
    // nothing against the brakes.
    v.setInput(1.0f, 0.0f, 1.0f);
    stepSeconds(1.0);
    EXPECT_FLOAT_EQ(v.speed(), 0.0f) << "brakes to a stop and never into reverse";
    const Vec3 parked = o->transform().position();
    stepSeconds(1.0);
    EXPECT_EQ(o->transform().position(), parked);

    v.startEngine();
    // The engine runs again, so a NaN let through would reach speed and position. The exact
    // comparison below would catch that, as NaN equals nothing.
    v.setInput(NAN, 0.0f, 0.0f);
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(v.throttle(), 0.0f) << "a broken input reads as none";
    EXPECT_EQ(o->transform().position(), parked);
}

TEST_F(PropsTest, StoppedAiVehicleStandsStillOnItsBody) {
    engine().service<Physics>();
    GameObject* o = nullptr;
    VehicleController& v = car(o);
    auto& body = o->addComponent<Rigidbody>();
    auto& box = o->addComponent<BoxCollider>();
    box.setSize({2, 1, 4});
    // The box is 1 high, so a centre at 0.5 puts its underside at ground level.
    o->transform().setPosition({0, 0.5f, 0});
    auto& stop = engine().createObject("stop");
    auto& driver = o->addComponent<AiDriver>();
    driver.waypoints = {stop.transform()};
    // The driver was given the transform and not a copied point, so moving the stop afterwards
    // still counts. At 200 units it is far out of reach within the 2 s below.
    stop.transform().setPosition({0, 0, 200});

    stepSeconds(2.0);
    EXPECT_GT(v.speed(), 5.0f);
    EXPECT_GT(body.velocity.z, 5.0f) << "the body is driven through its velocity";
    EXPECT_GT(o->transform().position().z, 5.0f);

    // What the level does when the vehicle reaches its stop.
    driver.setEnabled(false);
    // The driver is switched off first so that it no longer commands the car, then engine and
    // controller stop, and last the body turns kinematic. The body was moving at over 5 units/s,
    // and neither that nor any input may shift it afterwards, not even slightly.
    v.killEngine();
    v.setEnabled(false);
    body.setKinematic(true);
    const Vec3 held = o->transform().position();
    stepSeconds(1.0);
    EXPECT_EQ(o->transform().position(), held);
    EXPECT_FLOAT_EQ(v.speed(), 0.0f);
}

TEST_F(PropsTest, AiDriverFollowsWaypointsSkipsLostOnesAndBrakesWhenDisabledOrDone) {
    GameObject* o = nullptr;
    VehicleController& v = car(o);
    auto& driver = o->addComponent<AiDriver>();
    driver.loop = false;
    driver.cruiseSpeed = 8.0f;
    std::vector<GameObject*> points;
    for (const Vec3& p : {Vec3{0, 0, 30}, Vec3{25, 0, 40}, Vec3{30, 0, 70}, Vec3{30, 0, 100}}) {
        points.push_back(&engine().createObject("waypoint"));
        points.back()->transform().setPosition(p);
        driver.waypoints.emplace_back(points.back()->transform());
    }
    // Removed before the first frame, so the driver meets the gap in mid-route and has to go from
    // index 1 straight to 3.
    engine().destroy(*points[2]);

    std::vector<std::size_t> seen;
    // The cap of 2400 frames, or 40 s, keeps a lost driver from looping for ever. The route is
    // about 117 units long, some 15 s at the cruising speed of 8.
    for (int i = 0; i < 60 * 40 && !driver.finished(); ++i) {
        stepFrames(1);
        // Notes an index only when it changes. The final 4 equals the number of waypoints and
        // stands for being past the last one.
        if (seen.empty() || seen.back() != driver.currentWaypoint()) seen.push_back(driver.currentWaypoint());
        EXPECT_LE(v.speed(), 8.0f * 1.25f) << "keeps near its cruising speed";
    }
    ASSERT_TRUE(driver.finished());
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 3, 4})) << "the destroyed waypoint is skipped";
    stepSeconds(3.0);
    EXPECT_FLOAT_EQ(v.speed(), 0.0f);
    EXPECT_LT(glm::distance(o->transform().position(), Vec3(30, 0, 100)), 12.0f) << "stops after the last one";

    // Also clears the finished state, which the last check relies on: a driver that is switched
    // off mid-route brakes but has not finished.
    driver.restartAt(0);
    stepSeconds(2.0);
    EXPECT_GT(v.speed(), 1.5f) << "sets off again, slowly: the first waypoint is behind it";
    driver.setEnabled(false);
    stepSeconds(2.0);
    EXPECT_FLOAT_EQ(v.speed(), 0.0f) << "a disabled driver brakes";
    EXPECT_FALSE(driver.finished());
}

TEST_F(PropsTest, MarkersCountAsShownOnlyWhileShownAndLive) {
    auto& a = engine().createObject("a");
    auto& b = engine().createObject("b");
    auto& c = engine().createObject("c");
    auto& ma = a.addComponent<MinimapMarker>();
    auto& mb = b.addComponent<MinimapMarker>();
    c.addComponent<MinimapMarker>();
    a.transform().setPosition({3, 1, -4});
    EXPECT_EQ(MinimapMarker::shownMarkers(engine()).size(), 3u);
    // The map is seen from above: x and z make the point, and the height of 1 is dropped.
    EXPECT_EQ(ma.mapPosition(), Vec2(3, -4));

    ma.hide();
    mb.setEnabled(false);
    // Three ways to leave the list, one for each marker: hidden, disabled, and the component
    // destroyed while its object stays. The first two can be undone, and the markers then come
    // back in the order they were made.
    engine().destroy(*c.getComponent<MinimapMarker>());
    stepFrames(1);
    EXPECT_TRUE(MinimapMarker::shownMarkers(engine()).empty());
    ma.show();
    mb.setEnabled(true);
    EXPECT_EQ(MinimapMarker::shownMarkers(engine()), (std::vector<MinimapMarker*>{&ma, &mb}));

    auto& prey = engine().createObject("prey");
    auto& hud = engine().createObject("hud");
    auto& t = hud.addComponent<TargetMarker>();
    EXPECT_FALSE(t.isShown()) << "no target";
    t.target = prey.transform();
    EXPECT_TRUE(t.isShown());
    engine().destroy(prey);
    stepFrames(1);
    EXPECT_FALSE(t.isShown()) << "the target has gone";
}

TEST_F(PropsTest, ScreenMarkersSitOverTheirPointOrAtTheEdgeOnItsSide) {
    auto& eye = engine().createObject("eye");
    auto& camera = eye.addComponent<Camera>();
    camera.setFieldOfView(90.0f);
    camera.setAspect(1.0f);
    auto& thing = engine().createObject("thing");
    auto& marker = thing.addComponent<NavigationMarker>();
    marker.offset = {0, 1, 0};
    marker.edgeMargin = 0.1f;
    struct Case {
        Vec3 at;
        bool onScreen;
        Vec2 viewport;
    };
    // With a 90 degree view and aspect 1, the visible half width at depth 10 is 10, so x = 5 gives
    // 0.5 + 0.5 * 5 / 10 = 0.75. Points out of view are pinned to the margin of 0.1, at 0.1 or
    // 0.9, on the side where they lie. Behind the camera, left has to stay left, and a point with
    // no side at all goes to the bottom edge.
    const std::vector<Case> cases{
        {{0, -1, 10}, true, {0.5f, 0.5f}},     // dead ahead (the offset lifts it to eye height)
        {{5, -1, 10}, true, {0.75f, 0.5f}},    // half way to the right edge at 90 degrees
        {{0, 4, 10}, true, {0.5f, 0.75f}},
        {{0, -1, 5000}, true, {0.5f, 0.5f}},   // beyond the far plane: still marked
        {{30, -1, 10}, false, {0.9f, 0.5f}},   // off to the right
        {{-30, -31, 10}, false, {0.1f, 0.1f}}, // off to the bottom left
        {{-10, -1, -10}, false, {0.1f, 0.5f}}, // behind, on the left
        {{0, -1, -10}, false, {0.5f, 0.1f}},   // dead behind
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        thing.transform().setPosition(cases[i].at);
        const auto p = marker.placement(camera);
        ASSERT_TRUE(p) << "case " << i;
        EXPECT_EQ(p->onScreen, cases[i].onScreen) << "case " << i;
        EXPECT_NEAR(p->viewport.x, cases[i].viewport.x, 1e-4f) << "case " << i;
        EXPECT_NEAR(p->viewport.y, cases[i].viewport.y, 1e-4f) << "case " << i;
    }

    eye.transform().setEulerAngles({0, 90, 0}); // now looking along +x
    thing.transform().setPosition({10, -1, 0});
    EXPECT_TRUE(marker.placement(camera)->onScreen);
    marker.showOffScreen = false;
    thing.transform().setPosition({0, -1, 10});
    EXPECT_FALSE(marker.placement(camera)) << "out of view and not wanted at the edge";
    // Back in plain view, so only hide() can explain the missing placement.
    thing.transform().setPosition({10, -1, 0});
    marker.hide();
    EXPECT_FALSE(marker.placement(camera));
}

TEST_F(PropsTest, FragmentingHidesThePropOnceAndItsFragmentsFallAndGo) {
    engine().service<Physics>();
    auto& eye = engine().createObject("eye");
    eye.addComponent<Camera>();
    eye.transform().setPosition({0, 1, -10});
    auto& crate = engine().createObject("crate");
    crate.transform().setPosition({0, 1, 0});
    auto& mesh = crate.addComponent<MeshRenderer>();
    mesh.setSharedMaterial(std::make_shared<Material>("wood"));
    auto& lid = engine().createObject("lid", &crate.transform());
    auto& lidMesh = lid.addComponent<MeshRenderer>();
    auto& box = crate.addComponent<BoxCollider>();
    // Without this, the later check that the crate is no longer visible could pass for a crate
    // that was never seen, for instance because the camera looked elsewhere.
    ASSERT_TRUE(mesh.isVisible());

    auto& breaker = engine().service<MeshFragmenter>();
    breaker.fragmentCount = 5;
    breaker.fragmentLifetime = 2.0f;
    breaker.explode(crate);
    // The second call must neither add pieces nor replace the first burst: five pieces are
    // expected, not ten.
    breaker.explode(crate);
    EXPECT_FALSE(mesh.isVisible());
    EXPECT_FALSE(lidMesh.enabled());
    EXPECT_FALSE(box.enabled()) << "nothing bumps into a broken prop";
    EXPECT_TRUE(crate.activeSelf()) << "the prop itself stays for the code that broke it";
    EXPECT_TRUE(breaker.isBroken(crate));

    auto pieces = named("crate fragment");
    ASSERT_EQ(pieces.size(), 5u) << "one burst for two hits";
    // Handles are taken while the pieces live, because the raw pointers dangle once the lifetime
    // ends.
    std::vector<Ref<GameObject>> refs(pieces.begin(), pieces.end());
    for (auto* p : pieces) {
        auto* r = p->getComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sharedMaterial()->name(), "wood") << "pieces look like the prop";
    }
    stepSeconds(1.5);
    for (auto& r : refs) {
        ASSERT_TRUE(r) << "still there before the lifetime";
        // The crate is 1 unit high and centred at y = 1, so its base is at 0.5. A piece a third as
        // high has its centre 1/6 above that, at about 0.667. The scene has no floor, so the
        // pieces have to stop at that height by themselves.
        EXPECT_NEAR(r->transform().position().y, 0.5f + 1.0f / 6.0f, 1e-4f)
            << "rests on the prop's base (half a piece of a third of the crate up)";
    }
    engine().time().setTimeScale(0.0f);
    // No game time passes here, so the pieces stay at an age of 1.5 s. The 0.6 s after it takes
    // them to 2.1, past their lifetime of 2.
    stepSeconds(2.0);
    EXPECT_TRUE(refs.front()) << "lifetime is game time";
    engine().time().setTimeScale(1.0f);
    stepSeconds(0.6);
    for (auto& r : refs) EXPECT_FALSE(r);
}

TEST_F(PropsTest, PostEffectProcessesOnlyOnACamera) {
    auto& eye = engine().createObject("eye");
    auto& camera = eye.addComponent<Camera>();
    auto& effect = eye.addComponent<PostEffect>();
    effect.profile = "Dusk";
    EXPECT_TRUE(effect.isProcessing());
    camera.setEnabled(false);
    EXPECT_FALSE(effect.isProcessing());

    auto& rock = engine().createObject("rock");
    EXPECT_FALSE(rock.addComponent<PostEffect>().isProcessing());
    // No frame is stepped first, so the warning has to be logged by the time isProcessing() has
    // answered.
    EXPECT_TRUE(engine().log().contains("post effect on 'rock' has no camera", LogLevel::Warning));
}

} // namespace
