/*
 * Checks the animal controller and the parts that work with it: attack volumes, action zones,
 * input, material variants and a simple walker. A test builds animals, gives them input, attacks
 * or damage, steps the engine and then reads position, life, animator parameters and recorded
 * hooks. Damage runs through a fixed chain of hooks, attacks open volumes on child objects, and
 * zones learn from the controller when an action starts and when it is complete. Many expected
 * values follow from simple arithmetic on speed, time and life, so a change to a default can shift
 * them.
 */
#include "platform/locomotion/action_zone.h"
#include "platform/locomotion/ai_walker.h"
#include "platform/locomotion/animal_controller.h"
#include "platform/locomotion/animal_input.h"
#include "platform/locomotion/attack_volume.h"
#include "platform/locomotion/material_switcher.h"

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/render_model.h"

#include "engine_fixture.h"

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

using engine::Vec3;
using namespace platform::locomotion;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Records the damage pipeline's hooks in the order they run.
class HookedAnimal : public AnimalController {
public:
    std::vector<std::string> calls;
    int deaths = 0;
    // When set, the hook that runs first turns the hit away, so no life is lost and no later hook
    // runs.
    bool refuse = false;

protected:
    bool onBeforeDamage(float, const Vec3&) override {
        calls.push_back("before");
        return !refuse;
    }
    void playBloodEffect(const Vec3&) override { calls.push_back("blood"); }
    // The cast to int keeps the entry short: 20.0 is logged as "damaged 20", where a float would
    // bring its decimals along.
    void onDamaged(float damage, const Vec3&) override { calls.push_back("damaged " + std::to_string(int(damage))); }
    void onDeath() override {
        ++deaths;
        calls.push_back("death");
    }
};

// The game's bite: records what it touched and how much life an animal it touched still had then.
class RecordingVolume : public AttackVolume {
public:
    std::vector<std::string> hits;
    // -1 means that no animal has been touched yet; a real value shows whether the hook ran before
    // or after the damage was taken.
    float lifeSeenAtHit = -1.0f;

protected:
    void onHit(engine::Collider& other) override {
        hits.push_back(other.gameObject().name());
        // Looks only at the object that carries the collider, so an animal touched through a
        // collider on a child object is not noted here.
        if (auto* a = other.gameObject().getComponent<AnimalController>()) lifeSeenAtHit = a->life;
    }
};

class CountingZone : public ActionZone {
public:
    int progress = 0;

protected:
    void onProgress(AnimalController&) override { ++progress; }
};

class LocomotionTest : public testing_support::EngineTest {
protected:
    // Animals get a collider only when `body` is true. Without one they neither touch volumes or
    // zones nor get hit, which keeps the movement tests free of contacts.
    template <class T = AnimalController>
    T& makeAnimal(const char* name, Vec3 at = Vec3{0.0f}, bool body = false) {
        auto& o = engine().createObject(name);
        o.transform().setPosition(at);
        o.addComponent<engine::Animator>();
        if (body) o.addComponent<engine::CapsuleCollider>().setCenter({0.0f, 1.0f, 0.0f});
        auto& a = o.addComponent<T>();
        // Input then follows the animal's own heading: for a new, unturned animal (0, 1) means +z.
        a.cameraRelative = false;
        return a;
    }
    static engine::Animator& animatorOf(AnimalController& a) { return *a.gameObject().getComponent<engine::Animator>(); }
    float yaw(const AnimalController& a) { return a.transform().eulerAngles().y; }
};

// --- damage ------------------------------------------------------------------------------------------------

TEST_F(LocomotionTest, FifthHitOfTwentyKillsAndDeathIsNotifiedOnce) {
    auto& lion = makeAnimal<HookedAnimal>("lion");
    int diedEvents = 0;
    float taken = 0.0f;
    lion.died.add([&](AnimalController&) { ++diedEvents; });
    lion.damaged.add([&](AnimalController&, float d) { taken += d; });

    for (int hit = 1; hit <= 4; ++hit) {
        lion.receiveDamage(20.0f, {1, 0, 0});
        EXPECT_FALSE(lion.isDead()) << "hit " << hit;
        EXPECT_FLOAT_EQ(lion.life, 100.0f - 20.0f * hit);
        EXPECT_TRUE(lion.isHurt());
        // Longer than the 0.5 s damage delay; a hit coming sooner would be ignored and the count
        // of five would not hold.
        stepSeconds(0.6);
        EXPECT_FALSE(lion.isHurt()) << "the hurt reaction lasts the damage delay";
    }
    EXPECT_THAT(lion.calls, ElementsAre("before", "blood", "damaged 20", "before", "blood", "damaged 20", "before",
                                        "blood", "damaged 20", "before", "blood", "damaged 20"));
    // Leaves only the fifth hit's hooks for the next check: 100 - 5 * 20 = 0, so death must follow
    // the usual three.
    lion.calls.clear();

    lion.receiveDamage(20.0f, {1, 0, 0});
    EXPECT_TRUE(lion.isDead());
    EXPECT_THAT(lion.calls, ElementsAre("before", "blood", "damaged 20", "death"));
    // The waits rule out the damage delay, so it is being dead that makes these hits count for
    // nothing.
    for (int more = 0; more < 3; ++more) {
        stepSeconds(0.6);
        lion.receiveDamage(20.0f, {1, 0, 0});
    }
    EXPECT_EQ(lion.deaths, 1);
    EXPECT_EQ(diedEvents, 1);
    EXPECT_FLOAT_EQ(lion.life, 0.0f);
    // Five hits of 20. The hits on the dead animal raised no damaged event, or the sum would be
    // higher.
    EXPECT_FLOAT_EQ(taken, 100.0f);
    EXPECT_TRUE(animatorOf(lion).getBool(AnimalController::kDeathParam));

    // The dead stay where they fell.
    lion.setInput(0, 1);
    EXPECT_FALSE(lion.jump());
    EXPECT_FALSE(lion.setAttack(1));
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(lion.transform().position().z, 0.0f);
}

TEST_F(LocomotionTest, HitsAreIgnoredInsideTheScaledDelayWhileImmuneOrRefused) {
    auto& lion = makeAnimal<HookedAnimal>("lion");
    lion.setInput(0, 1);
    lion.receiveDamage(20.0f, {});
    stepSeconds(0.25);
    EXPECT_FLOAT_EQ(lion.transform().position().z, 0.0f) << "the hurt reaction stands still";
    lion.receiveDamage(20.0f, {});
    EXPECT_FLOAT_EQ(lion.life, 80.0f) << "inside the 0.5 s delay";
    // 0.55 s after the first hit, so the delay is over and the animal moves and can be hurt again.
    stepSeconds(0.3);
    EXPECT_GT(lion.transform().position().z, 0.0f);
    lion.receiveDamage(20.0f, {});
    EXPECT_FLOAT_EQ(lion.life, 60.0f);

    // The delay is game time: at half speed 0.6 real seconds are only 0.3 of it.
    engine().time().setTimeScale(0.5f);
    stepSeconds(0.6);
    lion.receiveDamage(20.0f, {});
    EXPECT_FLOAT_EQ(lion.life, 60.0f);
    // Adds 0.25 s of game time to the 0.3 s before, making 0.55 s since the last hit that landed.
    // The ignored hit in between did not start the delay again, or this one would be ignored too.
    stepSeconds(0.5);
    lion.receiveDamage(20.0f, {});
    EXPECT_FLOAT_EQ(lion.life, 40.0f);
    engine().time().setTimeScale(1.0f);

    // Lets the delay run out first, so that immunity alone can explain why the next hit does
    // nothing.
    stepSeconds(1.0);
    lion.immune = true;
    lion.receiveDamage(20.0f, {});
    EXPECT_FLOAT_EQ(lion.life, 40.0f);
    lion.immune = false;

    // A hit the game refuses starts no delay: the next one lands at once.
    lion.refuse = true;
    lion.receiveDamage(20.0f, {});
    EXPECT_FLOAT_EQ(lion.life, 40.0f);
    EXPECT_FALSE(lion.inDamageDelay());
    lion.refuse = false;
    lion.receiveDamage(20.0f, {});
    EXPECT_FLOAT_EQ(lion.life, 20.0f);
}

TEST_F(LocomotionTest, DefenseIsTakenOffEachHitAndNeverHeals) {
    // The loss is the amount less the defense, and at least zero: 20 - 5 = 15 leaves 85, while 20
    // - 30 must not turn into a gain of 10.
    struct Case {
        float defense, amount, lifeAfter;
    } cases[] = {{0, 20, 80}, {5, 20, 85}, {20, 20, 100}, {30, 20, 100}};
    for (const Case& c : cases) {
        auto& a = makeAnimal("animal");
        a.defense = c.defense;
        a.receiveDamage(c.amount, {});
        EXPECT_FLOAT_EQ(a.life, c.lifeAfter) << "defense " << c.defense;
    }
}

// --- movement ----------------------------------------------------------------------------------------------

TEST_F(LocomotionTest, EachGaitRunsStraightAheadAtItsSpeed) {
    struct Case {
        Gait gait;
        float speed;
    } cases[] = {{Gait::Walk, 1.6f}, {Gait::Trot, 4.5f}, {Gait::Run, 9.0f}};
    std::vector<AnimalController*> animals;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Side by side, 10 units apart on x, so that each runs its own straight line along z.
        auto& a = makeAnimal("animal", {10.0f * float(i), 0, 0});
        a.setGait(cases[i].gait);
        a.setInput(0, 1);
        animals.push_back(&a);
    }
    stepSeconds(1.0); // well past the acceleration
    // Positions are taken once full speed is reached, so the distance over the next second equals
    // the speed itself.
    std::vector<float> z0;
    for (auto* a : animals) z0.push_back(a->transform().position().z);
    stepSeconds(1.0);
    for (std::size_t i = 0; i < animals.size(); ++i) {
        const Vec3 p = animals[i]->transform().position();
        EXPECT_NEAR(p.z - z0[i], cases[i].speed, 1e-3) << "gait " << i;
        EXPECT_NEAR(p.x, 10.0f * float(i), 1e-4);
        EXPECT_FLOAT_EQ(animals[i]->speed(), cases[i].speed);
        EXPECT_FLOAT_EQ(animatorOf(*animals[i]).getFloat(AnimalController::kSpeedParam), cases[i].speed);
    }
    // Letting go stops it.
    animals[2]->setInput(0, 0);
    stepSeconds(1.0);
    EXPECT_FLOAT_EQ(animals[2]->speed(), 0.0f);
}

TEST_F(LocomotionTest, TurnsTowardCameraRelativeInputAtItsTurnRate) {
    auto& cam = engine().createObject("camera");
    cam.setTag("MainCamera");
    cam.addComponent<engine::Camera>();
    // Turned 90 degrees, the camera looks along +x, which makes "forward" on screen differ from
    // forward for the animal.
    cam.transform().setEulerAngles({0, 90, 0});

    auto& lion = makeAnimal("lion");
    lion.cameraRelative = true;
    lion.turnRate = 300.0f;
    lion.setGait(Gait::Run);
    auto& plain = makeAnimal("plain", {0, 0, 50});
    plain.setInput(0, 1);

    lion.setInput(0, 1); // "forward" on screen is +x in the world
    // Six frames are 0.1 s, and at 300 degrees a second that is a turn of 30.
    stepFrames(6);
    EXPECT_NEAR(yaw(lion), 30.0f, 0.01f);
    stepSeconds(1.0);
    EXPECT_NEAR(yaw(lion), 90.0f, 0.01f) << "turns to the camera's forward and no further";
    const Vec3 before = lion.transform().position();
    stepFrames(1);
    const Vec3 step = lion.transform().position() - before;
    // At the run speed of 9 one frame covers 9 / 60 = 0.15 units, all of it along x now that the
    // turn is complete.
    EXPECT_NEAR(step.x, 9.0f * kFrame, 1e-4);
    EXPECT_NEAR(step.z, 0.0f, 1e-4);
    // Without the camera, ahead is the animal's own heading.
    EXPECT_NEAR(plain.transform().position().x, 0.0f, 1e-4);
    // It began at z 50 and has had 6 + 60 + 1 = 67 frames, about 1.1 s, to cover more than 3
    // units.
    EXPECT_GT(plain.transform().position().z, 53.0f);
}

TEST_F(LocomotionTest, JumpArcsUnderGravityAndLands) {
    auto& lion = makeAnimal("lion");
    lion.jumpSpeed = 7.0f;
    lion.gravity = 20.0f;
    ASSERT_TRUE(lion.jump());
    stepFrames(1);
    EXPECT_FALSE(lion.jump()) << "no second jump in the air";
    EXPECT_TRUE(animatorOf(lion).getBool(AnimalController::kJumpParam));
    float peak = 0.0f;
    double landedAt = -1.0;
    // Starts at 2 because one frame has already run since the jump, so f * kFrame is the time
    // since take-off. The limit of 90 frames ends the loop if the animal never lands.
    for (int f = 2; f <= 90 && landedAt < 0; ++f) {
        stepFrames(1);
        peak = std::max(peak, lion.transform().position().y);
        if (lion.grounded()) landedAt = f * kFrame;
    }
    // Speed squared over twice gravity: 49 / 40 = 1.225. The tolerance allows for movement in
    // whole frames.
    EXPECT_NEAR(peak, 7.0f * 7.0f / (2.0f * 20.0f), 0.1f);
    // Up and down take 2 * 7 / 20 = 0.7 s, or 42 frames.
    EXPECT_NEAR(landedAt, 2.0 * 7.0 / 20.0, 2 * kFrame);
    EXPECT_FLOAT_EQ(lion.transform().position().y, 0.0f);
    EXPECT_FALSE(animatorOf(lion).getBool(AnimalController::kJumpParam));
    EXPECT_TRUE(lion.jump()) << "on the ground again";
}

TEST_F(LocomotionTest, StandsOnGroundCollidersAndFallsOffTheirEdge) {
    auto& ledge = engine().createObject("ledge");
    ledge.setLayer(8);
    auto& box = ledge.addComponent<engine::BoxCollider>();
    // With its centre at half its height, the box has its top at y 1 and its edges at 2 units from
    // the origin.
    box.setSize({4, 1, 4});
    box.setCenter({0, 0.5f, 0});

    auto& lion = makeAnimal("lion", {0, 3, 0});
    // Only colliders on the layers in this mask carry the animal, so the ledge's layer has to be
    // in it.
    lion.groundMask = engine::layerBit(8);
    stepSeconds(1.0);
    EXPECT_FLOAT_EQ(lion.transform().position().y, 1.0f);
    EXPECT_TRUE(lion.grounded());
    lion.setInput(0, 1);
    stepSeconds(2.0);
    EXPECT_GT(lion.transform().position().z, 2.0f);
    // Past the edge at z 2 nothing holds it up, and it comes to rest at height 0, where animals
    // stand even without a collider below them.
    EXPECT_FLOAT_EQ(lion.transform().position().y, 0.0f);
}

// --- attacks and actions -----------------------------------------------------------------------------------

TEST_F(LocomotionTest, RandomAttackDrawsFromTheEngineRandomAndPlaysForItsDuration) {
    auto& lion = makeAnimal("lion");
    lion.attackCount = 4;
    // Same seed as the replay generator, so the test can foretell each draw.
    engine().random().setSeed(99);
    engine::Random replay(99);
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(lion.setAttack(-1));
        // The bounds are 1 and attackCount + 1. The controller must draw exactly once per random
        // attack: an extra draw, for instance in the refused call below, would put the two
        // generators out of step.
        EXPECT_EQ(lion.attack(), replay.range(1, 5));
        seen.insert(lion.attack());
        EXPECT_FALSE(lion.setAttack(2)) << "one attack at a time";
        stepFrames(1);
        EXPECT_EQ(animatorOf(lion).getInteger(AnimalController::kAttackParam), lion.attack());
        stepSeconds(lion.attackDuration);
        EXPECT_FALSE(lion.isAttacking());
    }
    EXPECT_GT(seen.size(), 1u);
    // Only -1 asks for a random attack; 0 and other negative numbers are refused.
    EXPECT_FALSE(lion.setAttack(0));
    EXPECT_FALSE(lion.setAttack(-2));
}

TEST_F(LocomotionTest, AttackVolumeIsOpenOnlyDuringAnAttackAndHitsSolidColliders) {
    auto& lion = makeAnimal("lion", {}, true);
    auto& mouth = engine().createObject("mouth", &lion.transform());
    mouth.transform().setLocalPosition({0, 1, 1});
    auto& bite = mouth.addComponent<RecordingVolume>();
    auto& claw = engine().createObject("claw", &lion.transform()).addComponent<RecordingVolume>();
    claw.index = 2; // opens for attack 2 only
    claw.transform().setLocalPosition({0, 1, 1});

    auto& rock = engine().createObject("rock");
    rock.transform().setPosition({0, 1, 1.3f});
    rock.addComponent<engine::BoxCollider>();
    auto& ghost = engine().createObject("ghost");
    // Placed exactly where the mouth is, so it would surely be hit if triggers counted.
    ghost.transform().setPosition({0, 1, 1});
    ghost.addComponent<engine::SphereCollider>().setTrigger(true);
    auto& tiger = makeAnimal("tiger", {0, 0, 1.2f}, true);
    // Prey carried in the mouth keeps its own volumes shut when the carrier bites.
    auto& carried = makeAnimal("carried");
    carried.transform().setParent(&mouth.transform());
    // Sits below the lion in the hierarchy but belongs to the nearer controller, the carried
    // animal, so the lion's attack must not open it.
    auto& carriedBite = engine().createObject("carriedMouth", &carried.transform()).addComponent<AttackVolume>();

    stepSeconds(0.5);
    EXPECT_FALSE(bite.isOpen());
    EXPECT_FALSE(bite.collider()->enabled());
    EXPECT_TRUE(bite.hits.empty());

    ASSERT_TRUE(lion.setAttack(1));
    // Many frames pass with the volume open and touching both bodies, yet each is listed once: a
    // collider is hit once per attack, not once per frame.
    stepSeconds(0.3);
    EXPECT_TRUE(bite.isOpen());
    EXPECT_FALSE(claw.isOpen());
    EXPECT_FALSE(carriedBite.isOpen());
    // Not the trigger, not the lion's own body; the game's hook runs before the package's own bite.
    EXPECT_THAT(bite.hits, UnorderedElementsAre("rock", "tiger"));
    // The hook saw 100 and the tiger ends at 90, so the hook ran first and the bite's own 10 was
    // taken afterwards.
    EXPECT_FLOAT_EQ(bite.lifeSeenAtHit, 100.0f);
    EXPECT_FLOAT_EQ(tiger.life, 90.0f);
    EXPECT_FLOAT_EQ(lion.life, 100.0f);

    stepSeconds(lion.attackDuration);
    EXPECT_FALSE(bite.isOpen());
    EXPECT_FALSE(bite.collider()->enabled());
    EXPECT_EQ(bite.hits.size(), 2u);
    EXPECT_TRUE(claw.hits.empty());

    // The claw opens only for its own index, and a new attack may hit the same colliders again,
    // which takes the tiger from 90 to 80.
    ASSERT_TRUE(lion.setAttack(2));
    stepSeconds(0.1);
    EXPECT_TRUE(claw.isOpen());
    EXPECT_THAT(claw.hits, UnorderedElementsAre("rock", "tiger"));
    EXPECT_FLOAT_EQ(tiger.life, 80.0f);
}

TEST_F(LocomotionTest, AttackVolumePushesDynamicBodiesAway) {
    auto& lion = makeAnimal("lion");
    auto& mouth = engine().createObject("mouth", &lion.transform());
    mouth.transform().setLocalPosition({0, 1, 1});
    mouth.addComponent<AttackVolume>().pushForce = 3.0f;
    auto& ball = engine().createObject("ball");
    ball.transform().setPosition({0, 1, 1.3f});
    ball.addComponent<engine::SphereCollider>().setRadius(0.2f);
    auto& body = ball.addComponent<engine::Rigidbody>();
    // Without gravity the body stays at rest until it is pushed, so any velocity comes from the
    // volume.
    body.useGravity = false;
    // The ball is already within reach here; a shut volume must not push it.
    stepSeconds(0.2);
    EXPECT_EQ(body.velocity, Vec3(0.0f));
    lion.setAttack(1);
    stepFrames(3);
    // The ball lies straight ahead of the mouth at the same height, so the whole push goes along
    // +z and sets a speed equal to pushForce.
    EXPECT_NEAR(body.velocity.z, 3.0f, 1e-4f);
    EXPECT_NEAR(body.velocity.x, 0.0f, 1e-4f);
}

TEST_F(LocomotionTest, ActionZoneReportsEnterActionProgressAndLeave) {
    auto& pond = engine().createObject("pond");
    pond.transform().setPosition({10, 0, 0});
    auto& box = pond.addComponent<engine::BoxCollider>();
    box.setTrigger(true);
    // Centred on the pond, the zone reaches from -2 to 2 on z, which decides the positions used
    // below.
    box.setSize({4, 4, 4});
    auto& zone = pond.addComponent<CountingZone>();
    zone.id = 7;
    std::vector<std::string> log;
    zone.entered.add([&](AnimalController& a) { log.push_back("enter " + a.gameObject().name()); });
    zone.left.add([&](AnimalController& a) { log.push_back("leave " + a.gameObject().name()); });
    zone.acted.add([&](AnimalController& a) { log.push_back("act " + a.gameObject().name()); });

    auto& lion = makeAnimal("lion", {}, true);
    engine().createObject("whiskers", &lion.transform()).addComponent<engine::SphereCollider>().setTrigger(true);
    auto& tail = engine().createObject("tail", &lion.transform());
    tail.transform().setLocalPosition({0, 0, 3});
    tail.addComponent<engine::SphereCollider>();
    // Raised outside any zone, the flag must be used up here. If it lingered, the animal would act
    // on entering and "act lion" would show up in the log too early.
    lion.setActionFlag(true);
    stepFrames(2);
    EXPECT_EQ(lion.action(), 0) << "no zone, nothing to do";
    EXPECT_FALSE(zone.performAction(lion));

    lion.transform().setPosition({10, 0, -1});
    stepFrames(2);
    EXPECT_THAT(log, ElementsAre("enter lion")) << "once, though it brought two colliders";
    EXPECT_TRUE(zone.contains(lion));
    ASSERT_EQ(lion.zones().size(), 1u);

    // Raised inside the zone, the flag starts the action whose number is the zone's id.
    lion.setActionFlag(true);
    stepFrames(1);
    EXPECT_EQ(lion.action(), 7);
    EXPECT_EQ(animatorOf(lion).getInteger(AnimalController::kActionParam), 7);
    EXPECT_THAT(log, ElementsAre("enter lion", "act lion"));
    const Vec3 spot = lion.transform().position();
    lion.setInput(0, 1);
    stepFrames(10);
    lion.setInput(0, 0);
    EXPECT_EQ(lion.transform().position(), spot) << "an action is played standing";
    // Progress is counted when the action is complete, not when it starts.
    EXPECT_EQ(zone.progress, 0);
    stepSeconds(lion.actionDuration + 0.1);
    EXPECT_EQ(lion.action(), 0);
    EXPECT_EQ(zone.progress, 1);
    // Another action played here is no progress of this zone.
    ASSERT_TRUE(lion.setAction(2));
    // Action 2 is not the zone's id 7, so its completion is not passed on although the animal is
    // still inside.
    stepSeconds(lion.actionDuration + 0.1);
    EXPECT_EQ(zone.progress, 1);

    // An action cut short is no progress.
    ASSERT_TRUE(zone.performAction());
    stepSeconds(0.5);
    // Setting action 0 ends the running action early; the wait below shows that no late progress
    // follows.
    lion.setAction(0);
    stepSeconds(lion.actionDuration);
    EXPECT_EQ(zone.progress, 1);

    // Uses made before this was set do not count against the zone: the next call still succeeds
    // and only the one after it is refused.
    zone.singleAction = true;
    EXPECT_TRUE(zone.performAction(lion));
    stepSeconds(lion.actionDuration + 0.1);
    EXPECT_FALSE(zone.performAction(lion)) << "a single-action zone serves once";
    zone.resetUse();
    EXPECT_TRUE(zone.performAction(lion));
    stepSeconds(lion.actionDuration + 0.1);

    // The body lies beyond the edge at -2, while the tail, 3 units ahead, is at -0.2. Contacts are
    // therefore counted per animal, and leaving is reported only when the last of its colliders is
    // out.
    lion.transform().setPosition({10, 0, -3.2f}); // the body is out, the tail still in
    stepFrames(2);
    EXPECT_TRUE(zone.contains(lion));
    EXPECT_NE(log.back(), "leave lion");
    lion.transform().setPosition({0, 0, 0});
    stepFrames(2);
    EXPECT_EQ(log.back(), "leave lion");
    EXPECT_TRUE(lion.zones().empty());
    // Called without an animal, the zone picks one that is inside; with nobody there it reports
    // failure.
    EXPECT_FALSE(zone.performAction());
    // One from the flag and two from the single-action uses; the foreign action and the one cut
    // short added nothing.
    EXPECT_EQ(zone.progress, 3);
}

TEST_F(LocomotionTest, DefaultInputStepDrivesTheController) {
    auto& lion = makeAnimal("lion");
    auto& in = lion.gameObject().addComponent<AnimalInput>();
    auto& input = engine().service<engine::Input>();
    // The axis and the button are set once and never released here, so they act on every later
    // frame of the test.
    input.setAxis("Vertical", 1.0f);
    input.pressButton("Run");
    stepFrames(2);
    EXPECT_TRUE(in.running());
    EXPECT_EQ(lion.gait(), Gait::Run);
    EXPECT_FLOAT_EQ(lion.input().y, 1.0f);
    input.pressKey("space");
    stepFrames(2);
    EXPECT_FALSE(lion.grounded());
    input.pressKey("z");
    input.pressButton("Attack");
    stepFrames(1);
    // The key lowers the gait from run to trot even though nothing has released the Run button.
    EXPECT_EQ(lion.gait(), Gait::Trot);
    EXPECT_TRUE(lion.isAttacking());
}

// --- looks and walkers -------------------------------------------------------------------------------------

TEST_F(LocomotionTest, MaterialSwitcherDressesEverySlotAndRefusesUnknownVariants) {
    auto coat = std::make_shared<engine::Material>("coat");
    auto white = std::make_shared<engine::Material>("white");
    auto whiteEyes = std::make_shared<engine::Material>("whiteEyes");
    auto& lion = engine().createObject("lion");
    // Inactive while it is being set up: the start variant is applied when the component is
    // enabled, and by then the variants must be filled in.
    lion.setActive(false);
    auto& switcher = lion.addComponent<MaterialSwitcher>();
    switcher.variants = {{coat}, {white, whiteEyes}};
    switcher.startVariant = 1;
    auto& body = engine().createObject("body", &lion.transform()).addComponent<engine::MeshRenderer>();
    // Three empty slots for a variant of two materials: slot 0 gets white, slot 1 whiteEyes, and
    // slot 2 starts over with white.
    body.setSharedMaterials({nullptr, nullptr, nullptr});
    auto& mane = engine().createObject("mane", &lion.transform());
    auto& maneRenderer = mane.addComponent<engine::MeshRenderer>();
    // Hidden parts have to be dressed as well, or the mane would show the wrong coat when it is
    // switched on later.
    mane.setActive(false);

    lion.setActive(true); // the enable hook applies the start variant
    EXPECT_EQ(switcher.current(), 1);
    EXPECT_THAT(body.sharedMaterials(), ElementsAre(white, whiteEyes, white));
    EXPECT_THAT(maneRenderer.sharedMaterials(), ElementsAre(white));

    EXPECT_TRUE(switcher.setAllMaterials(0));
    EXPECT_THAT(body.sharedMaterials(), ElementsAre(coat, coat, coat));
    // One past the end and one below zero. A refused variant leaves both the current index and the
    // materials as they were.
    for (int bad : {2, -1}) {
        EXPECT_FALSE(switcher.setAllMaterials(bad));
        EXPECT_EQ(switcher.current(), 0);
        EXPECT_THAT(body.sharedMaterials(), ElementsAre(coat, coat, coat));
    }
    EXPECT_TRUE(engine().log().contains("no variant 2", engine::LogLevel::Warning));
}

TEST_F(LocomotionTest, AiWalkerReachesEachTargetOnce) {
    auto& walker = engine().createObject("cub").addComponent<AiWalker>();
    walker.speed = 3.0f;
    auto& a = engine().createObject("a");
    a.transform().setPosition({6, 0, 0});
    auto& b = engine().createObject("b");
    b.transform().setPosition({6, 0, 6});
    std::vector<double> reachedAt;
    // The new target is set from inside the event, so the walker must not clear or overwrite its
    // target after telling its listeners.
    walker.targetReached.add([&](AiWalker& w) {
        reachedAt.push_back(engine().time().time());
        if (w.target() == &a.transform()) w.setTarget(&b.transform());
    });

    walker.setTarget(&a.transform());
    // The walker stops 0.2 short, so 5.8 units at speed 3 take 1.933 s and nothing can have been
    // reached yet.
    stepSeconds(1.8);
    EXPECT_TRUE(reachedAt.empty());
    stepSeconds(4.0);
    ASSERT_EQ(reachedAt.size(), 2u);
    EXPECT_NEAR(reachedAt[0], (6.0 - 0.2) / 3.0, 2 * kFrame);
    // The second leg starts near (5.8, 0, 0), about 6.003 from b, so it takes practically as long
    // as the first.
    EXPECT_NEAR(reachedAt[1] - reachedAt[0], (6.0 - 0.2) / 3.0, 2 * kFrame);
    stepSeconds(2.0);
    EXPECT_EQ(reachedAt.size(), 2u) << "no second event for the same target";
    EXPECT_FALSE(walker.walking());
    // The arrival distance of 0.2 plus a small margin for rounding.
    EXPECT_LT(glm::length(walker.transform().position() - b.transform().position()), 0.21f);
}

} // namespace
