/*
 * Steps a simulated level frame by frame and checks what the guidance components leave behind:
 * shown effects, an arrow's heading, a drawn route, a police chase and a halted car. Each test
 * builds its objects, lets simulated time pass and then reads public state, such as line points,
 * agent destinations or enabled flags. The route and chase fixtures lay navigation ground in their
 * constructors, so it is there before the object under test is made. Where a test loops over cases
 * it restarts the game first, so objects from one pass must not be used in the next.
 */
#include "level_manager_fixture.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/physics.h"
#include "level/level_guidance.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/ai_driver.h"
#include "platform/props/markers.h"
#include "platform/props/vehicle_controller.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace engine;
using testing::ElementsAre;

namespace {

// Scaled times at which its object was shown.
class ShownAt : public Component {
public:
    // Runs at each change from hidden to shown, so the list gets one entry per showing, and an
    // effect that merely stays visible adds none.
    void onEnable() override { at.push_back(engine().time().time()); }
    std::vector<double> at;
};

// The pointers below refer to the objects of the latest repeatingEffect call. After restartGame
// that call must be made again before they are read.
class GuidanceTest : public testing_support::LevelSceneTest {
protected:
    // Frames of a power-of-two length, so the loop's waits land on exact frames.
    static constexpr double kDt = 1.0 / 64.0;

    // A repeating effect shown again each round, not yet enabled.
    level::EffectEnable& repeatingEffect(float startDelay) {
        // Starts hidden, so that the first recorded time comes from the component under test and
        // not from the setup.
        effect = &object("Effect", nullptr, false);
        shown = &effect->addComponent<ShownAt>();
        // The owner is inactive too: its fields are set first, and the delay starts counting when
        // the test activates it.
        auto& o = object("fountain", nullptr, false);
        jump = &o.addComponent<Animator>();
        auto& e = o.addComponent<level::EffectEnable>();
        e.Effect = *effect;
        e.StartDelaytime = startDelay;
        return e;
    }
    bool jumped() { return jump->consumeTrigger("jump"); }

    GameObject* effect = nullptr;
    ShownAt* shown = nullptr;
    Animator* jump = nullptr;
};

TEST_F(GuidanceTest, RepeatingEffectFirstShowsAfterItsDelayAndTheJumpLeadThenEveryNineAndAHalfSeconds) {
    auto& e = repeatingEffect(0.5f);
    e.gameObject().setActive(true);
    // Ends one frame early, at 31/64 s, so the single frame after it must be the one that fires
    // the trigger.
    stepSeconds(0.5 - kDt, kDt);
    EXPECT_FALSE(jumped());
    stepSeconds(kDt, kDt);
    EXPECT_TRUE(jumped()) << "the jump trigger fires when the start delay is over";
    stepSeconds(30.0, kDt);
    // Exact comparison of doubles works here because multiples of 1/64 add up without rounding.
    EXPECT_THAT(shown->at, ElementsAre(1.0, 10.5, 20.0, 29.5));
}

// Stops the effect in two ways, by hiding the object and by disabling the component, and expects
// the same timeline from both.
TEST_F(GuidanceTest, RepeatingEffectStoppedBeforeItsDelayStartsNoLoopAndEachEnableWaitsTheSceneDelay) {
    for (bool wholeObject : {true, false}) {
        SCOPED_TRACE(wholeObject ? "object hidden" : "component disabled");
        // The expected times are absolute and equal for both passes, so each pass relies on a
        // clock that starts again from zero.
        restartGame();
        auto& e = repeatingEffect(3.0f);
        auto stop = [&] { wholeObject ? e.gameObject().setActive(false) : e.setEnabled(false); };
        auto go = [&] { wholeObject ? e.gameObject().setActive(true) : e.setEnabled(true); };
        e.gameObject().setActive(true);
        stepSeconds(2.0, kDt);
        stop();
        // A wait that survived the stop at 2 s would have shown the effect at 3.5 s, well inside
        // these 20 seconds.
        stepSeconds(20.0, kDt);
        EXPECT_TRUE(shown->at.empty());
        EXPECT_FALSE(jumped());

        // The loop sets the delay to 0.5 s; a new enable waits the scene's 3 s again.
        go(); // at 22 s
        stepSeconds(13.25, kDt);
        stop();
        go(); // at 35.25 s
        stepSeconds(13.0, kDt);
        // From 22 s: 3 s of delay and 0.5 s of lead give 25.5, then 9.5 s more gives 35.0. From
        // 35.25 s the same sums give 38.75 and 48.25, which is the very last frame run. A first
        // loop left alive would add 44.5, and a delay left at 0.5 s would give 36.25.
        EXPECT_THAT(shown->at, ElementsAre(25.5, 35.0, 38.75, 48.25)) << "one loop, from the last enable";
    }
}

TEST_F(GuidanceTest, CreatedEffectReplacesItsLastCopyAtItsPointAndGoesWithTheObject) {
    auto& point = object("pos");
    point.transform().setPosition({3, 1, 2});
    point.transform().setEulerAngles({0, 90, 0});
    auto& o = object("geyser", nullptr, false);
    auto& e = o.addComponent<level::EffectEnable>();
    e.isInstiate = true;
    e.pos = point.transform();
    e.time = 1.0f;
    // These references turn false once their object is destroyed, so the list can keep entries for
    // dead copies and still be tested.
    std::vector<engine::Ref<GameObject>> made;
    // Called for each copy made, so the size of the list counts the copies. The list is captured
    // by reference and has to outlive them.
    e.EffectTemplate = level::Prefab("steam", [&](GameObject& copy) {
        copy.addComponent<ParticleSystem>().playOnAwake = true;
        made.emplace_back(copy);
    });
    o.setActive(true);
    stepSeconds(1.0, kDt);
    ASSERT_NE(e.currentCopy(), nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(e.currentCopy(), made[0].get());
    EXPECT_NEAR(glm::distance(e.currentCopy()->transform().position(), Vec3(3, 1, 2)), 0.0f, 1e-5f);
    EXPECT_NEAR(e.currentCopy()->transform().eulerAngles().y, 90.0f, 1e-3f);
    // Now at 2.5 s: exactly one more copy is expected, and the first must be gone.
    stepSeconds(1.5, kDt);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FALSE(made[0]) << "the previous copy is destroyed";
    EXPECT_TRUE(made[1]);
    o.setActive(false);
    // One frame passes before the check, so destruction may be put off until the end of a frame.
    stepFrames(1, kDt);
    EXPECT_FALSE(made[1]) << "disabling destroys the current copy";
}

// The enemy stands on the +x side and the proof on the -x side, so the sign of the arrow's forward
// x tells which one it chose. Investigation levels choose the proof.
TEST_F(GuidanceTest, ArrowTurnsToItsLevelsTargetFromTwoSecondsOn) {
    for (bool investigation : {false, true}) {
        restartGame();
        auto& enemy = object("enemy");
        enemy.setTag("Enemy");
        enemy.transform().setPosition({10, 0, 0});
        auto& proof = object("proof");
        proof.setTag("Proof");
        proof.transform().setPosition({-10, 0, 0});
        auto& arrow = place<level::ArrowPointer>("arrow", [&](level::ArrowPointer& a) {
            a.isInvestigatedLevel = investigation;
        });
        // The two waits end at 1.9 s and 2.1 s, leaving a tenth of a second on either side of the
        // 2 s mark.
        stepSeconds(1.9);
        EXPECT_NEAR(arrow.transform().forward().z, 1.0f, 1e-4f) << "no target before 2 s";
        stepSeconds(0.2);
        EXPECT_NEAR(arrow.transform().forward().x, investigation ? -1.0f : 1.0f, 1e-4f);
        // Both candidates move to the same place, so one expectation serves both passes.
        enemy.transform().setPosition({0, 0, -10});
        proof.transform().setPosition({0, 0, -10});
        stepFrames(2);
        EXPECT_NEAR(arrow.transform().forward().z, -1.0f, 1e-4f) << "it follows the target";
    }
}

// The ground is a flat square reaching 10 units from the origin along x and z. The route's owner
// stands at the origin until a test moves it.
class RouteTest : public GuidanceTest {
protected:
    RouteTest() {
        engine().service<platform::nav::NavMesh>().addBox({-10, -10}, {10, 10}, 0.0f);
        auto& lineObject = object("line");
        line = &lineObject.addComponent<LineRenderer>();
        target = &object("Target");
        target->transform().setPosition({5, 0, 5});
        route = &place<level::DrawMapPath>("route", [&](level::DrawMapPath& d) {
            d.line = *line;
            d.Target = target->transform();
        });
    }
    // An empty line answers with a point far off the ground, so a comparison fails cleanly where
    // back() on an empty list would be undefined.
    Vec3 routeEnd() const { return line->positions().empty() ? Vec3{-1000.0f} : line->positions().back(); }
    bool near(const Vec3& a, const Vec3& b) const { return glm::distance(a, b) < 1e-4f; }

    LineRenderer* line = nullptr;
    GameObject* target = nullptr;
    level::DrawMapPath* route = nullptr;
};

TEST_F(RouteTest, RouteIsRecomputedOnEveryFifthFrameAndKeptWhileOffTheGround) {
    stepFrames(4);
    EXPECT_EQ(line->positionCount(), 0u);
    stepFrames(1);
    EXPECT_TRUE(near(routeEnd(), {5, 0, 5}));
    EXPECT_TRUE(near(line->positions().front(), {0, 0, 0}));
    EXPECT_EQ(route->RoadArea, 1u) << "the Walkable area";

    target->transform().setPosition({-5, 0, 5});
    stepFrames(4);
    EXPECT_TRUE(near(routeEnd(), {5, 0, 5})) << "four frames keep the old route";
    stepFrames(1);
    EXPECT_TRUE(near(routeEnd(), {-5, 0, 5}));
    // Nothing blocks the flat ground, so a route is a straight line with just a start and an end.
    EXPECT_EQ(route->totalPositions, 2);

    // More than 2 units off the ground: the remembered route is drawn again, whatever the target does.
    route->transform().setPosition({14, 0, 0});
    target->transform().setPosition({0, 0, -5});
    // Emptied by hand, so that two points afterwards prove the route was drawn again. At x = 14
    // the owner is 4 units past the edge.
    line->setPositions({});
    stepFrames(5);
    ASSERT_EQ(line->positionCount(), 2u);
    EXPECT_TRUE(near(routeEnd(), {-5, 0, 5}));
    EXPECT_TRUE(near(line->positions().front(), {0, 0, 0}));

    // Within 2 units of it the route starts from the nearest ground.
    route->transform().setPosition({11.5f, 0, 0});
    // At x = 11.5 the gap is 1.5 units, so the route is computed again: it starts at the edge, x =
    // 10, and at last picks up the target's move to z = -5.
    stepFrames(5);
    EXPECT_TRUE(near(routeEnd(), {0, 0, -5}));
    EXPECT_TRUE(near(line->positions().front(), {10, 0, 0}));
}

TEST_F(RouteTest, ADeadTargetIsDroppedAndTheLineHidesOnTheNextFrame) {
    auto& ai = target->addComponent<platform::npc::EnemyAi>();
    ai.targetTag = "";
    ai.wanderRadius = 0.0f;
    stepFrames(5);
    EXPECT_TRUE(line->gameObject().activeSelf());
    ai.damage(1000.0f, true);
    // The damage comes right after the recompute on frame 5, so the death goes unnoticed until
    // frame 10, and the line is hidden on frame 11.
    stepFrames(4);
    EXPECT_TRUE(route->Target) << "dropped at the next recompute";
    stepFrames(1);
    EXPECT_FALSE(route->Target);
    EXPECT_TRUE(line->gameObject().activeSelf());
    stepFrames(1);
    EXPECT_FALSE(line->gameObject().activeSelf());
    EXPECT_EQ(level::DrawMapPath::_instance().get(), route);

    // A taxi job points the route back at the drawer itself, and the line returns.
    engine().operations().call(engine(), "DrawMapPath.ResetTarget", {});
    EXPECT_TRUE(route->isTaxi);
    // Five frames contain one recompute wherever the frame count happens to stand.
    stepFrames(5);
    EXPECT_TRUE(line->gameObject().activeSelf());
}

// No frame is stepped after the call, so the line has to be filled inside the operation itself.
// The start comes from the object named in the argument, not from the drawer's own position.
TEST_F(RouteTest, FirstRouteFromAGivenStartIsDrawnAtOnce) {
    object("start").transform().setPosition({-8, 0, -8});
    engine().operations().call(engine(), "DrawMapPath.SetDestinationAtFirst", std::vector<Value>{std::string("start")});
    ASSERT_EQ(line->positionCount(), 2u);
    EXPECT_TRUE(near(line->positions().front(), {-8, 0, -8}));
    EXPECT_TRUE(near(routeEnd(), {5, 0, 5}));
}

class ChaseTest : public GuidanceTest {
protected:
    ChaseTest() { engine().service<platform::nav::NavMesh>().addBox({-20, -20}, {20, 20}, 0.0f); }

    // The tag doubles as the object's name, so a lookup by either finds it.
    GameObject& tagged(const std::string& tag, const Vec3& at) {
        auto& o = object(tag);
        o.setTag(tag);
        o.transform().setPosition(at);
        return o;
    }
    // Built inactive and activated last, so the agent is in place and set up before the manager
    // wakes. The agent is also kept for the tests to read.
    level::PoliceCatchManager& policeman(const Vec3& at) {
        auto& o = object("police", nullptr, false);
        o.transform().setPosition(at);
        agent = &o.addComponent<platform::nav::NavAgent>();
        agent->acceleration = 0.0f;
        auto& m = o.addComponent<level::PoliceCatchManager>();
        o.setActive(true);
        return m;
    }
    platform::nav::NavAgent* agent = nullptr;
};

TEST_F(ChaseTest, PolicemanCatchesTheThiefWithinOneUnitAtTheFifthOfASecondChecks) {
    struct Case {
        float gap;
        bool caught;
    };
    // The limit is inclusive: a gap of exactly 1 counts as caught, and 1.001 does not.
    for (const Case c : {Case{1.0f, true}, Case{1.001f, false}}) {
        SCOPED_TRACE(c.gap);
        restartGame();
        // The fixture's constructor runs once per test, not once per pass, so the ground is laid
        // again after each restart.
        engine().service<platform::nav::NavMesh>().addBox({-20, -20}, {20, 20}, 0.0f);
        tagged("Enemy", {c.gap, 0, 0});
        tagged("PlayerPoint", {0, 0, 0}); // where the policeman stands: it does not move
        auto& m = policeman({0, 0, 0});
        // 0.15 s is before the first check at 0.2 s, so even a thief within reach is not caught
        // yet.
        stepSeconds(0.15);
        EXPECT_FALSE(m.isCatch);
        stepSeconds(1.0);
        EXPECT_EQ(m.isCatch, c.caught);
        EXPECT_FLOAT_EQ(m.distance, c.gap);
    }
}

// The thief stands halfway to the player point, at z = 6 of 12. The policeman heads for the point,
// and the catch happens because his way leads past the thief.
TEST_F(ChaseTest, PolicemanRunsToThePlayerPointUntilTheCatch) {
    tagged("Enemy", {0, 0, 6});
    auto& point = tagged("PlayerPoint", {0, 0, 12});
    auto& m = policeman({0, 0, 0});
    stepSeconds(0.25);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FLOAT_EQ(agent->destination().z, 12.0f);
    stepSeconds(3.0);
    EXPECT_TRUE(m.isCatch) << "it passes the thief on its way";
    point.transform().setPosition({0, 0, -12});
    // Long enough for several more checks, any of which would have moved the destination to z =
    // -12 if the chase were still on.
    stepSeconds(1.0);
    EXPECT_FLOAT_EQ(agent->destination().z, 12.0f) << "after the catch it takes no new destination";
}

TEST_F(ChaseTest, PoliceReachingTheirSpotStopAndTakeTheArrestPose) {
    auto& spot = object("reached");
    spot.transform().setPosition({5, 0, 0});
    auto& box = spot.addComponent<BoxCollider>();
    box.setSize(Vec3{2.0f});
    box.setTrigger(true);
    spot.addComponent<level::PoliceManReached>();
    auto& cop = tagged("Police", {-5, 0, 0});
    auto& copAgent = cop.addComponent<platform::nav::NavAgent>();
    auto& copAnimator = cop.addComponent<Animator>();
    cop.addComponent<SphereCollider>();
    // Has an agent and a collider like the policeman's but another tag, so its agent staying
    // enabled shows that the tag decides.
    auto& bystander = tagged("Untagged", {-5, 0, 2});
    auto& walker = bystander.addComponent<platform::nav::NavAgent>();
    bystander.addComponent<SphereCollider>();
    // Both start 10 units away and are moved in after setup, so that they enter the trigger
    // instead of starting inside it.
    cop.transform().setPosition({5, 0, 0});
    bystander.transform().setPosition({5, 0, 0.5f});
    stepFrames(3);
    EXPECT_FALSE(copAgent.enabled());
    EXPECT_EQ(copAnimator.getInteger("val"), 1);
    EXPECT_TRUE(walker.enabled()) << "only police stop there";
}

TEST_F(GuidanceTest, VehicleMeetingItsStopperIsStoppedForGood) {
    auto& spot = object("stopper");
    spot.setTag("Stoper");
    spot.transform().setPosition({0, 1, 30});
    auto& box = spot.addComponent<BoxCollider>();
    box.setSize(Vec3{4.0f});
    box.setTrigger(true);
    auto& other = object("cone");
    other.transform().setPosition({0, 1, 10});
    auto& coneBox = other.addComponent<BoxCollider>();
    coneBox.setTrigger(true);

    auto& car = object("car", nullptr, false);
    car.transform().setPosition({0, 1, 0});
    auto& body = car.addComponent<Rigidbody>();
    // Without gravity the car keeps its height of 1 and stays level with the triggers between
    // moves.
    body.useGravity = false;
    car.addComponent<BoxCollider>();
    auto& controller = car.addComponent<platform::props::VehicleController>();
    auto& driver = car.addComponent<platform::props::AiDriver>();
    driver.waypoints = {object("wp").transform()};
    car.addComponent<platform::props::MinimapMarker>();
    // The sound sits on a child object, so silencing it means looking below the car itself.
    auto& engineSound = object("engineSound", &car).addComponent<AudioSource>();
    auto& stop = car.addComponent<level::StopVehicle>();
    // Starts hidden, so finding it active later shows that the stop switched it on.
    stop.target = object("caught", nullptr, false);
    car.setActive(true);

    // First the car is put into the untagged cone's trigger, which must leave it driving, and then
    // into the stopper's.
    car.transform().setPosition({0, 1, 10});
    stepFrames(2);
    EXPECT_TRUE(driver.enabled()) << "another tag does not stop it";
    car.transform().setPosition({0, 1, 30});
    stepFrames(2);
    EXPECT_FALSE(driver.enabled());
    EXPECT_FALSE(controller.enabled());
    EXPECT_FALSE(controller.engineRunning());
    EXPECT_TRUE(body.isKinematic());
    EXPECT_TRUE(stop.target->activeSelf());
    // The marker is removed altogether, whereas the driver and the controller stay on the car,
    // disabled.
    EXPECT_EQ(car.getComponent<platform::props::MinimapMarker>(), nullptr);
    EXPECT_EQ(engineSound.volume(), 0.0f);
}

} // namespace
