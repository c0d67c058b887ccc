/*
 * Builds a level in play and moves the player's animal, a car or a loaded prop into volumes and
 * walls, then checks what the level's scene components do about it. Contacts come out of the
 * physics step, so a position is set first and a frame is run after it before anything is checked.
 * Outcomes travel from the component to the HUD, whose screens follow after a delay, which is why
 * many checks wait on both sides of a due time. The later tests need no contacts and cover timers,
 * turning, following, pointer steering and foot goals. Components that read their fields when
 * enabled are built on inactive objects and switched on once filled.
 */
#include "objectives_fixture.h"

#include "engine/animator.h"
#include "engine/effects.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "level/scene_components.h"
#include "level/scene_motion.h"
#include "level/trigger_object.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/npc/enemy_ai.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using level::ObjectiveTypes;
using profile::PrefsManager;

namespace {

constexpr double kStep = 0.02; // one physics step a frame

// The smallest turn from angle b to angle a, in degrees.
float turnBetween(float a, float b) {
    // The remainder keeps the sign of a - b and lies within one turn, so one fold is enough. For
    // 350 and 10 it is 340, folded to -20, which gives 20.
    const float d = std::fmod(a - b, 360.0f);
    return std::fabs(d > 180.0f ? d - 360.0f : d < -180.0f ? d + 360.0f : d);
}

// Level 4 in play with two secure objectives, the player's animal carrying its trigger component and a
// collider, standing far from everything the tests place.
class TriggersTest : public testing_support::ObjectivesTest {
protected:
    // The scene is built by a separate method so that a test can call reboot() and then build the
    // same scene again for its next case.
    TriggersTest() { setUp(); }

    void setUp() {
        buildLevel(4, 0, [&](level::LevelIntro& i) {
            i.time = 600;
            i.All = {objective(ObjectiveTypes::Secure, "den", 1), objective(ObjectiveTypes::Secure, "cave", 1)};
        });
        startPlay();
        // Moved before it gets a collider, so it never touches anything near its starting place.
        player->transform().setPosition(kAway);
        player->addComponent<SphereCollider>().setRadius(0.5f);
        // Starts inactive, so the first coin is what switches it on. The particles last 2 s but
        // the object hides after 1 s, which lets the tests see the hide timer act while the
        // particles would still play.
        auto& effect = object("coinEffect", nullptr, false);
        particles = &effect.addComponent<ParticleSystem>();
        particles->duration = 2.0f;
        chime = &effect.addComponent<AudioSource>();
        chime->setClip(makeClip("coin", 0.5f));
        effect.addComponent<level::DisableAfter>().time = 1.0f;
        trigger = &player->addComponent<level::TriggerObject>();
        trigger->coinEffect = effect;
    }

    // A trigger volume tagged `tag` at `at`.
    GameObject& volume(const std::string& tag, const Vec3& at, const std::string& name = "") {
        // Tests look objects up by name, so volumes that share a tag need names of their own.
        auto& o = object(name.empty() ? tag : name);
        o.setTag(tag);
        o.transform().setPosition(at);
        auto& box = o.addComponent<BoxCollider>();
        box.setSize(Vec3{2.0f});
        box.setTrigger(true);
        return o;
    }

    // The animal steps to `at` and one physics step runs.
    void walkTo(const Vec3& at) {
        // The position is set directly, so the animal jumps and touches nothing on the way between
        // two places.
        player->transform().setPosition(at);
        stepFrames(1, kStep);
    }

    static constexpr Vec3 kAway{500.0f, 0.0f, 500.0f};
    ParticleSystem* particles = nullptr;
    AudioSource* chime = nullptr;
    level::TriggerObject* trigger = nullptr;
};

TEST_F(TriggersTest, WhicheverOfFinishAndFailComesFirstDecidesTheLevel) {
    struct Case {
        const char* first;
        const char* second;
        bool completes;
    };
    const Case cases[] = {{"Finish", "Failed", true}, {"Failed", "Finish", false}};
    // The fixture's constructor has already built the scene for the first case. Later cases must
    // reboot and build it again, because an outcome ends the level.
    bool fresh = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        if (!fresh) {
            reboot();
            setUp();
        }
        fresh = false;
        volume(c.first, {20, 0, 0});
        volume(c.second, {40, 0, 0});
        walkTo({20, 0, 0});
        // Long enough for the first outcome to be taken, short enough that the crash's 2 s delay
        // is still running when the second volume is entered. The 4.5 s after that cover the delay
        // of either screen.
        stepSeconds(0.5);
        walkTo({40, 0, 0});
        stepSeconds(4.5);
        EXPECT_EQ(active("levelCompleteMenu"), c.completes);
        EXPECT_EQ(active("levelFailMenu"), !c.completes);
        // The flag is down after either outcome. It is what makes the second volume count for
        // nothing.
        EXPECT_FALSE(trigger->IsOnce);
        if (!c.completes) {
            EXPECT_EQ(hud->LevelfailSetment->text, "Crashed!!! \n Drive carefully.");
            EXPECT_NE(hud->LevelfailSetment->text.find('\n'), std::string::npos) << "a real line break";
            EXPECT_FALSE(player->activeSelf()) << "the crashed vehicle is hidden 2 s after the crash";
            EXPECT_TRUE(engine().log().contains("Level failed", LogLevel::Debug));
        }
    }
}

TEST_F(TriggersTest, TwoCoinsInOneFrameAddTwentyAndRestartTheOneEffect) {
    volume("coin", {10, 0, 0}, "first");
    walkTo({10, 0, 0});
    EXPECT_EQ(manager->coinsCounter, 10);
    stepSeconds(0.5, kStep);
    ASSERT_TRUE(particles->isPlaying());
    EXPECT_TRUE(active("coinEffect"));
    // The effect must be well under way here. Otherwise the later check for a time below 0.05
    // could not tell a restart from an effect that had only just begun.
    EXPECT_GT(particles->time(), 0.4f);

    // The two boxes overlap. At x = 30.2 the animal is 0.2 from one centre and 0.3 from the other,
    // so it enters both in the same physics step.
    volume("coin", {30, 0, 0}, "second");
    volume("coin", {30.5f, 0, 0}, "third");
    walkTo({30.2f, 0, 0});
    EXPECT_EQ(manager->coinsCounter, 30);
    EXPECT_EQ(manager->coinAdd->text, "30");
    EXPECT_FALSE(active("second"));
    EXPECT_FALSE(active("third"));
    EXPECT_TRUE(active("coinEffect"));
    EXPECT_TRUE(particles->isPlaying());
    EXPECT_LT(particles->time(), 0.05f) << "the effect started over";
    // One start per coin, including both coins of the shared frame.
    EXPECT_EQ(chime->starts(), 3);
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 0) << "level coins are paid out with the reward";
    // This point is 1.4 s after the first coin but only 0.9 s after the last. A hide timer still
    // running from the first coin would have hidden the effect by now.
    stepSeconds(0.9, kStep);
    EXPECT_TRUE(active("coinEffect")) << "its time to hide runs from the last coin";
    stepSeconds(0.2, kStep);
    EXPECT_FALSE(active("coinEffect"));
}

TEST_F(TriggersTest, CoinFailAndFinishVolumesEnteredInOneFrameCountTheCoinAndOneOutcome) {
    // The physics reports the volumes in creation order: the fail volume first.
    volume("coin", {10, 0, 0});
    // The order of these two lines decides the outcome: the volume created first is reported
    // first, and the one after it is ignored.
    volume("Failed", {10, 0, 0});
    volume("Finish", {10, 0, 0});
    walkTo({10, 0, 0});
    EXPECT_EQ(manager->coinsCounter, 10);
    stepSeconds(5.0);
    EXPECT_TRUE(active("levelFailMenu"));
    EXPECT_FALSE(active("levelCompleteMenu"));
}

TEST_F(TriggersTest, ParkingFillsAHundredthAPhysicsStepKeepsItsFillWhenLeftAndFinishesOnce) {
    // Untagged, so the animal's own trigger has nothing to react to. The parking component looks
    // at the other object and fills for the one tagged park.
    auto& spot = volume("Untagged", {10, 0, 0}, "spot");
    auto& fill = object("parkFill").addComponent<Image>();
    fill.setFillAmount(0.0f);
    auto& parking = spot.addComponent<level::TriggerParking>();
    parking.image = fill;
    auto& car = object("car");
    car.setTag("park");
    const Vec3 street = kAway + Vec3{10, 0, 0};
    car.transform().setPosition(street);
    car.addComponent<SphereCollider>().setRadius(0.5f);

    // The step in which the car arrives counts too, so 60 steps give exactly 60 hundredths.
    auto park = [&](int steps) {
        car.transform().setPosition({10, 0, 0});
        stepFrames(steps, kStep);
    };
    park(60);
    EXPECT_NEAR(fill.fillAmount(), 0.6f, 1e-4f);
    car.transform().setPosition(street);
    stepFrames(20, kStep);
    EXPECT_NEAR(fill.fillAmount(), 0.6f, 1e-4f) << "leaving keeps the fill";
    // 39 more steps on top of the kept 0.60 make 0.99, one short of full, so the objective must
    // not have moved yet.
    park(39);
    EXPECT_NEAR(fill.fillAmount(), 0.99f, 1e-4f);
    EXPECT_EQ(tracker->Progress, 0);

    // The hundredth step fills the spot. In that step the objective advances by one, the image is
    // emptied, the parked object is destroyed and the component removes itself, so a second car
    // could not finish it again.
    park(1);
    EXPECT_EQ(tracker->Progress, 1);
    EXPECT_EQ(fill.fillAmount(), 0.0f);
    EXPECT_EQ(engine().find("car"), nullptr) << "the parked object is gone";
    EXPECT_EQ(spot.getComponent<level::TriggerParking>(), nullptr) << "the spot is done";
}

TEST_F(TriggersTest, VehicleAndSoundHooksSwitchTheirObjects) {
    // The argument of the vehicle hooks is an index into this list: 2 switches vehicle2, along
    // with backHardel.
    for (int i = 0; i < 4; ++i) trigger->props.emplace_back(object("vehicle" + std::to_string(i), nullptr, false));
    trigger->backHardel = object("backHardel", nullptr, false);
    auto& engineSound = object("engineSound", player);
    engineSound.addComponent<AudioSource>();
    // Inactive from the start, to show that the search for sources under the animal also finds
    // those on inactive objects.
    auto& hornSound = object("hornSound", player, false);
    hornSound.addComponent<AudioSource>();
    player->addComponent<AudioSource>(); // the animal's own voice: not one of the sources it hides
    stepFrames(1); // the trigger starts: it takes the sources under the animal, inactive ones too

    // Called by registered name with wrapped arguments, so the test also covers the registration
    // of these methods and not just their bodies.
    auto& ops = engine().operations();
    ops.call(engine(), "TriggerObject.MakeVehicleActive", std::vector<Value>{2});
    EXPECT_TRUE(active("vehicle2") && active("backHardel"));
    ops.call(engine(), "TriggerObject.MakeVehicleUnActive", std::vector<Value>{2});
    EXPECT_FALSE(active("vehicle2") || active("backHardel"));
    ops.call(engine(), "TriggerObject.SoundHangler", std::vector<Value>{true});
    EXPECT_TRUE(active("engineSound") && active("hornSound"));
    ops.call(engine(), "TriggerObject.SoundHangler", std::vector<Value>{false});
    EXPECT_FALSE(active("engineSound") || active("hornSound"));
    // Had the animal's own source been collected too, switching the sounds off would have switched
    // off the player object itself.
    EXPECT_TRUE(player->activeSelf());
}

TEST_F(TriggersTest, FirstLevelCameraAnimationSwitchesTheAnimalsIntroProps) {
    manager->Level1Camera = object("Level1Camera");
    // Switched off first, so that finding it active at the end can only come from the camera
    // animation call.
    engine().find("den0")->setActive(false);
    trigger->scalerObject = object("scalerObject", nullptr, false);
    trigger->ObjectAnimate = object("ObjectAnimate");
    engine().operations().call(engine(), "LevelManger.MakeCameraAnimate", {});
    EXPECT_FALSE(active("Level1Camera"));
    EXPECT_TRUE(active("scalerObject"));
    EXPECT_FALSE(active("ObjectAnimate"));
    EXPECT_TRUE(active("den0")) << "the first objective's object";
}

TEST_F(TriggersTest, FallAndDroppedLoadVolumesFailOnceAndOnlyForTheirTriggers) {
    // A fall volume: the animal, twice; the level fails once, after 2 s.
    auto& fall = volume("Untagged", {10, 0, 0}, "fall");
    fall.addComponent<level::Failed>();
    walkTo({10, 0, 0});
    walkTo(kAway);
    // The second fall comes while the first one's 2 s are still running. It must neither push the
    // screen back nor report again, hence the single Fail event counted below.
    walkTo({10, 0, 0});
    stepSeconds(1.9);
    EXPECT_FALSE(active("levelFailMenu"));
    stepSeconds(0.2);
    EXPECT_TRUE(active("levelFailMenu"));
    EXPECT_EQ(hud->LevelfailSetment->text, "Beware fall from Height.");
    auto failures = [&] {
        int n = 0;
        // The comparison yields 0 or 1, which is added to the count.
        for (const auto& e : engine().service<platform::GameAnalytics>().recorded())
            n += e.kind == "progression" && e.fields.value("status", std::string()) == "Fail";
        return n;
    };
    EXPECT_EQ(failures(), 1);

    // A loaded car: only a collision with layer 8 fails.
    reboot();
    setUp();
    auto& load = object("load");
    load.transform().setPosition({0, 5, 50});
    auto& body = load.addComponent<Rigidbody>();
    // Without gravity the load stays at the height of the walls, and the only contacts are those
    // the test makes.
    body.useGravity = false;
    load.addComponent<BoxCollider>();
    // The field holds a plain layer number and not a bit mask. Read as a mask, 8 would mean layer
    // 3, and neither wall would match.
    load.addComponent<level::PropsTrigger>().layermask = 8;
    for (int layer : {9, 8}) {
        auto& wall = object("wall" + std::to_string(layer));
        wall.setLayer(layer);
        wall.transform().setPosition({layer == 8 ? 10.0f : -10.0f, 5, 50});
        wall.addComponent<BoxCollider>();
    }
    load.transform().setPosition({-10, 5, 50});
    stepFrames(1, kStep);
    // Twice the load's fail delay of about half a second, so a failure caused by layer 9 would
    // show by now.
    stepSeconds(1.0);
    EXPECT_FALSE(active("levelFailMenu")) << "layer 9 is not the load's fail layer";
    load.transform().setPosition({10, 5, 50});
    stepFrames(1, kStep);
    EXPECT_TRUE(engine().log().contains("Collision with wall8", LogLevel::Debug));
    stepSeconds(0.6);
    EXPECT_TRUE(active("levelFailMenu"));
    EXPECT_EQ(hud->LevelfailSetment->text, "Drive carefully Dont Let Loaded Cars fall down.");
}

TEST_F(TriggersTest, FirstLevelsHintHidesFromUnlockedLevelFour) {
    for (const auto& [unlocked, visible] : {std::pair{3, true}, std::pair{4, false}, std::pair{9, false}}) {
        // Stored before the hint is placed. The hint decides while it is being placed, as no frame
        // runs before the check.
        PrefsManager::SetLevelLocking(unlocked);
        auto& hint = place<level::OffAfterLevel>("hint" + std::to_string(unlocked)).gameObject();
        EXPECT_EQ(hint.activeSelf(), visible) << "highest unlocked level " << unlocked;
    }
}

TEST_F(TriggersTest, AFollowerTakesItsTargetOffItsParentOnEnableOnlyAndSwitchesTargetsInPlace) {
    auto& mother = object("mother");
    auto& heel = object("heel", &mother);
    // Inactive until the target is set, because enabling is the moment when the follower detaches
    // its target and hands it to the AI.
    auto& cub = object("cub", nullptr, false);
    auto& ai = cub.addComponent<platform::npc::EnemyAi>();
    auto& follower = cub.addComponent<level::SetFollower>();
    follower.Target = heel.transform();
    cub.setActive(true);
    EXPECT_EQ(heel.transform().parent(), nullptr);
    EXPECT_EQ(ai.followTarget(), &heel.transform());

    // A point riding on a moving thing stays on it when the follower is switched to it.
    auto& truck = object("truck");
    auto& seat = object("seat", &truck);
    follower.UpdateTarget(seat.transform());
    EXPECT_EQ(seat.transform().parent(), &truck.transform());
    EXPECT_EQ(ai.followTarget(), &seat.transform());
}

TEST_F(TriggersTest, TimersCountFromEachEnableAndTurnsKeepTheirAngles) {
    // DisableAfter: 2 s from each enable; a hide in between starts the count over.
    auto& flash = place<level::DisableAfter>("flash").gameObject();
    stepSeconds(1.5);
    flash.setActive(false);
    flash.setActive(true);
    // This is 3.4 s after the first enable and 1.9 s after the second, so only a count that
    // started over leaves the object visible.
    stepSeconds(1.9);
    EXPECT_TRUE(flash.activeSelf());
    stepSeconds(0.2);
    EXPECT_FALSE(flash.activeSelf());

    // A full turn in 2 s about the vertical, from the rotation it had, then over again.
    auto& dog = object("dog", nullptr, false);
    dog.transform().setEulerAngles({0.0f, 30.0f, 0.0f});
    dog.addComponent<level::DogRotationLevlScript>();
    dog.setActive(true);
    // 1/64 is exact in binary, so 32 frames make exactly half a second and no rounding error
    // builds up in the expected angles.
    const double dt = 1.0 / 64.0;
    stepSeconds(0.5, dt);
    // Half a second is a quarter of the 2 s turn: 30 + 90 = 120.
    EXPECT_NEAR(turnBetween(dog.transform().eulerAngles().y, 120.0f), 0.0f, 0.01f);
    stepSeconds(0.5, dt);
    EXPECT_NEAR(turnBetween(dog.transform().eulerAngles().y, 210.0f), 0.0f, 0.01f);
    stepSeconds(1.5, dt);
    // 2.5 s is one full turn and a quarter: 30 + 360 + 90 = 480, the same direction as 120.
    EXPECT_NEAR(turnBetween(dog.transform().eulerAngles().y, 120.0f), 0.0f, 0.01f)
        << "the second turn runs from the same start";
    EXPECT_NEAR(turnBetween(dog.transform().eulerAngles().x, 0.0f), 0.0f, 1e-3f);
    dog.setActive(false);
    EXPECT_NEAR(turnBetween(dog.transform().eulerAngles().y, 30.0f), 0.0f, 1e-3f) << "disabled, it stands as it started";

    // Rotator: each frame adds curve(time) x speed degrees of yaw, upright whatever it started as.
    auto& spinner = object("spinner", nullptr, false);
    spinner.transform().setEulerAngles({20.0f, 0.0f, 10.0f});
    auto& rotator = spinner.addComponent<level::Rotator>();
    rotator.curve = AnimationCurve::linear(0.0f, 0.0f, 1.0f, 10.0f);
    rotator.speed = 2.0f;
    spinner.setActive(true);
    // Sums the yaw frame by frame as the component should. The curve climbs to 10 during the first
    // second and then holds, so the first frame adds about 0.31 degrees and frames from the 64th
    // on add 20. After 80 frames the sum is 970, which is why the comparison ignores full turns.
    float expected = 0.0f;
    for (int frame = 1; frame <= 80; ++frame) {
        stepFrames(1, dt);
        expected += std::min(10.0f, 10.0f * static_cast<float>(frame * dt)) * 2.0f;
    }
    const Vec3 angles = spinner.transform().eulerAngles();
    EXPECT_NEAR(turnBetween(angles.y, expected), 0.0f, 0.05f);
    EXPECT_NEAR(turnBetween(angles.x, 0.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(turnBetween(angles.z, 0.0f), 0.0f, 1e-3f);
}

} // namespace

namespace {

TEST_F(TriggersTest, WalkerFacesThePointersGroundPointAndMovesAtItsSpeedOnBothAxes) {
    auto& eye = object("eye");
    eye.transform().setPosition({0, 10, 0});
    eye.transform().setEulerAngles({90, 0, 0}); // looking straight down
    auto& lens = eye.addComponent<Camera>();
    auto& walker = object("walker", nullptr, false);
    walker.transform().setPosition({3, 1, 0});
    // A kinematic body is not moved by gravity or forces, so the distance measured below comes
    // from the controller alone.
    walker.addComponent<Rigidbody>().setKinematic(true);
    auto& controller = walker.addComponent<level::Controller>();
    controller.viewCamera = lens;
    walker.setActive(true);

    auto& input = engine().service<Input>();
    input.setPointer(input.screenSize() * 0.5f); // the middle of the screen: the ground under the camera
    stepFrames(1, kStep);
    // The ray through the middle of the screen meets the ground at the origin. From x = 3 that
    // lies straight along negative x.
    EXPECT_NEAR(walker.transform().forward().x, -1.0f, 1e-4f);
    EXPECT_NEAR(walker.transform().forward().y, 0.0f, 1e-4f) << "it looks level, at its own height";

    input.setAxis("Horizontal", 1.0f);
    input.setAxis("Vertical", 1.0f);
    stepFrames(1, kStep); // the axes take effect
    const Vec3 from = walker.transform().position();
    stepFrames(50, kStep);
    const Vec3 moved = walker.transform().position() - from;
    // 50 steps of 0.02 s make one second, so the speed is 6 units a second. Both axes at 1 without
    // normalizing would give about 8.5.
    EXPECT_NEAR(glm::length(moved), 6.0f, 0.01f) << "diagonal input is not faster";
    EXPECT_NEAR(moved.x, moved.z, 1e-3f);
}

TEST_F(TriggersTest, FootGoalsHoldWhileTheIKComponentIsOn) {
    auto& cat = object("cat", nullptr, false);
    auto& animator = cat.addComponent<Animator>();
    auto& ik = cat.addComponent<level::AnimatorIK>();
    ik.rightFoot = object("rightFoot").transform();
    ik.leftFoot = object("leftFoot").transform();
    ik.rightFoot->setPosition({1, 0, 2});
    ik.leftFoot->setPosition({-1, 0, 2});
    cat.setActive(true);
    stepFrames(1);
    EXPECT_EQ(animator.getIKPositionWeight(AvatarIKGoal::RightFoot), 1.0f);
    EXPECT_EQ(animator.getIKRotationWeight(AvatarIKGoal::LeftFoot), 1.0f);
    EXPECT_EQ(animator.getIKPosition(AvatarIKGoal::LeftFoot), Vec3(-1, 0, 2));
    ik.leftFoot->setPosition({-1, 0, 3});
    stepFrames(1);
    EXPECT_EQ(animator.getIKPosition(AvatarIKGoal::LeftFoot), Vec3(-1, 0, 3)) << "the goal follows the foot";
    EXPECT_TRUE(engine().log().contains("Working ", LogLevel::Debug));
    // The weights must be written back to zero. Merely no longer setting them would leave the feet
    // pinned to the last goals.
    ik.ikActive = false;
    stepFrames(1);
    EXPECT_EQ(animator.getIKPositionWeight(AvatarIKGoal::RightFoot), 0.0f) << "the goals let go";
}

} // namespace
