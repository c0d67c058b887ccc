/*
 * Plays small levels through the objective tracker and checks what becomes active, what the HUD
 * shows and when the level ends. A test builds a level and closes its statement panel, then
 * reports kills or progress, directly or through trigger volumes and named operations, and steps
 * the clock by frames or seconds. The fixture holds the tracker, HUD and player that these steps
 * share, so a level must be built before they are used. Timed behaviour is checked just before and
 * just after its moment, which keeps a small frame error from deciding the result.
 */
#include "objectives_fixture.h"

#include "engine/physics.h"
#include "level/objective_triggers.h"
#include "level/start_elestic_attack.h"
#include "level/trigger_object.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace engine;
using level::Objective;
using level::ObjectiveTypes;
using level::PointsBar;
using level::TargetAnimal;

namespace {

class ObjectiveHandlerTest : public testing_support::ObjectivesTest {
protected:
    // Level `number` with the objectives `make` builds inside its root, played from the closed statement on.
    void play(int number, const std::function<std::vector<Objective>()>& make, PointsBar bar = PointsBar::None,
              TargetAnimal animal = TargetAnimal::Goat) {
        // The list is made inside the callback because objective() parents its targets to root,
        // which buildLevel assigns just before it configures the intro. Built any earlier, the
        // targets would hang from no level, or after a reboot from a pointer into the previous
        // scene.
        buildLevel(number, 0, [&](level::LevelIntro& i) {
            i.All = make();
            i.PointsBar = bar;
            i.CompleteAnimal = animal;
        });
        startPlay();
    }
    // Reads the alpha of the tracker's own overlay, so a test can follow the fade between its
    // start and its peak.
    float overlayAlpha() const { return tracker->toFade->color.a; }
};

TEST_F(ObjectiveHandlerTest, LastKillOfASingleObjectiveCompletesTheLevelAfterSixSecondsWithoutAFade) {
    play(2, [&] { return std::vector{objective(ObjectiveTypes::Kill, "wolf", 3)}; }, PointsBar::None,
         TargetAnimal::Wolf);
    EXPECT_TRUE(tracker->Started);
    EXPECT_EQ(tracker->Enemies, 3);
    EXPECT_TRUE(active("wolf0") && active("wolf1") && active("wolf2")) << "the first objective needs no fade";

    tracker->EnemyKilled();
    tracker->EnemyKilled();
    // Two of three kills leave Enemies at 1, so the objective is still open; Progress moves on the
    // kill that brings the count to zero.
    EXPECT_EQ(tracker->Progress, 0);
    tracker->EnemyKilled();
    EXPECT_EQ(tracker->Progress, 1);
    EXPECT_FALSE(tracker->fading);
    EXPECT_FALSE(active("toFade"));
    EXPECT_EQ(hud->TargetAnimal, static_cast<int>(TargetAnimal::Wolf));

    tracker->EnemyKilled(); // after the last objective: nothing
    EXPECT_EQ(tracker->Progress, 1);
    EXPECT_EQ(tracker->Enemies, 0);

    // 5.9 seconds is just short of the six-second wait and the further 0.2 makes 6.1, so the menu
    // has to open between the two checks.
    stepSeconds(5.9);
    EXPECT_FALSE(active("levelCompleteMenu"));
    EXPECT_FALSE(active("toFade"));
    stepSeconds(0.2);
    EXPECT_TRUE(active("levelCompleteMenu"));
}

TEST_F(ObjectiveHandlerTest, NextObjectiveSwapsInAtTheFadePeakAndTheFadeStandsStillWhileTimeIsFrozen) {
    play(2, [&] {
        // The flag beside each target says whether it is switched off when the next objective
        // starts: the gate has it set, the flag object does not, and the checks after the peak
        // tell the two apart.
        Objective secure = objective(ObjectiveTypes::Secure, "gate", 1, true);
        secure.AsociatedObjects.push_back({false, object("flag", root, false)});
        secure.AsociatedObjects.push_back({true, {}}); // an empty slot is skipped
        return std::vector{secure, objective(ObjectiveTypes::Kill, "goat", 2)};
    });
    ASSERT_TRUE(active("gate0") && active("flag"));
    tracker->EnemyKilled(); // not a kill objective yet
    EXPECT_EQ(tracker->Progress, 0);

    tracker->Progressed();
    EXPECT_EQ(tracker->Progress, 1);
    EXPECT_TRUE(active("toFade"));
    EXPECT_TRUE(tracker->fadeIn);

    stepFrames(12); // alpha 0.2
    engine().time().setTimeScale(0.0f);
    // Sixty frames at time scale zero would be a full second of fading on an unscaled clock,
    // enough to go well past the peak. The alpha has to stay at the 0.2 reached by the first
    // twelve frames.
    stepFrames(60);
    EXPECT_NEAR(overlayAlpha(), 0.2f, 1e-4f) << "the fade follows the scaled clock";
    engine().time().setTimeScale(1.0f);

    stepFrames(11); // alpha 0.3833: just short of the peak
    EXPECT_TRUE(active("gate0"));
    EXPECT_FALSE(active("goat0"));
    // The frozen frames don't count, so 12 + 11 + 2 = 25 frames of fading have run, about 0.417 at
    // sixty frames a second. That is past the peak, where the old targets go, the new ones appear
    // and Enemies is loaded with 2.
    stepFrames(2);
    EXPECT_TRUE(tracker->fadeOut);
    EXPECT_FALSE(active("gate0")) << "marked to go when the next objective starts";
    EXPECT_TRUE(active("flag"));
    EXPECT_TRUE(active("goat0") && active("goat1"));
    EXPECT_EQ(tracker->Enemies, 2);

    stepSeconds(0.45);
    EXPECT_FALSE(tracker->fading);
    EXPECT_FALSE(active("toFade")) << "hidden once the fade is out";

    tracker->EnemyKilled();
    tracker->EnemyKilled();
    // This was the last objective, so Progress reaches the list's size of 2 and no further fade
    // starts, as there is nothing left to swap in.
    EXPECT_EQ(tracker->Progress, 2);
    EXPECT_FALSE(tracker->fading);
}

TEST_F(ObjectiveHandlerTest, ProgressDuringAFadeSwapsForTheNewestObjectiveAtTheNextPeak) {
    play(2, [&] {
        return std::vector{objective(ObjectiveTypes::Secure, "a", 1, true), objective(ObjectiveTypes::Secure, "b", 1, true),
                           objective(ObjectiveTypes::Kill, "c", 4)};
    });
    tracker->Progressed();
    stepFrames(6);
    tracker->Progressed(); // the second report lands mid-fade
    // Six frames and 0.35 seconds add up to 0.45 seconds since the first report, which is past the
    // peak. Had the second report restarted the fade, 0.35 seconds would still fall short of it
    // and fadeOut would be false.
    stepSeconds(0.35);
    EXPECT_TRUE(tracker->fadeOut);
    EXPECT_FALSE(active("b0")) << "objective 2 was passed over before anything showed it";
    EXPECT_TRUE(active("c0"));
    EXPECT_EQ(tracker->Enemies, 4);
    // Progress is 2 at the swap, so the objective cleared is the one at index 1, the "b" targets.
    // The "a" target stays although its flag asks for it to be switched off.
    EXPECT_TRUE(active("a0")) << "only the objective just before the new one is cleared";
}

TEST_F(ObjectiveHandlerTest, CountersReadTheRemainingObjectivesAndEnemiesWithALeadingSpace) {
    play(2, [&] {
        std::vector<Objective> five;
        for (int i = 0; i < 5; ++i) five.push_back(objective(ObjectiveTypes::Secure, "zone" + std::to_string(i), 1));
        return five;
    }, PointsBar::TratioryCounter);
    EXPECT_TRUE(active("TraioteryCounterBar")) << "shown from the start, as the tower counter is";
    EXPECT_FALSE(active("TowerCounterBar"));
    EXPECT_EQ(textOf(hud->TraioteryCounterBar), "");
    // The label is still empty until the clock runs; the first frames then write 5 objectives less
    // 0 done. The later change to 4 is read with no frame in between, so the report itself must
    // rewrite the label.
    stepSeconds(0.05);
    EXPECT_EQ(textOf(hud->TraioteryCounterBar), " 5");
    tracker->Progressed();
    EXPECT_EQ(textOf(hud->TraioteryCounterBar), " 4");
    EXPECT_EQ(textOf(hud->TowerCounterBar), "") << "only the level's own counter is written";
}

TEST_F(ObjectiveHandlerTest, TowerCounterShowsAtOnceAndCountsDownEachKill) {
    play(2, [&] { return std::vector{objective(ObjectiveTypes::Kill, "tower", 3)}; }, PointsBar::DefenceTowerCounter);
    EXPECT_TRUE(active("TowerCounterBar"));
    EXPECT_FALSE(active("TraioteryCounterBar"));
    stepSeconds(0.05);
    EXPECT_EQ(textOf(hud->TowerCounterBar), " 3");
    // The tower counter follows Enemies, not objectives: 3 becomes 2 while the single objective is
    // still open.
    tracker->EnemyKilled();
    EXPECT_EQ(textOf(hud->TowerCounterBar), " 2");
}

TEST_F(ObjectiveHandlerTest, OnlyLevelNineteenShowsThePointsBarFromItsFirstObjective) {
    struct Case {
        int level;
        bool shown;
    };
    // The neighbours 18 and 20 guard against a range test in place of an exact match. No bar type
    // is passed to play, so the level number alone makes the difference between the cases.
    for (const Case c : {Case{19, true}, Case{18, false}, Case{20, false}}) {
        SCOPED_TRACE(c.level);
        reboot();
        play(c.level, [&] { return std::vector{objective(ObjectiveTypes::Secure, "den", 1)}; });
        stepSeconds(0.05);
        EXPECT_EQ(active("pointsBar"), c.shown);
    }
}

TEST_F(ObjectiveHandlerTest, ProgressVolumeReportsOnceForThePlayerAndRemovesItself) {
    play(2, [&] {
        // Two objectives leave room for a mistaken double report to show up as Progress 2.
        return std::vector{objective(ObjectiveTypes::Secure, "a", 1), objective(ObjectiveTypes::Secure, "b", 1)};
    });
    // The effect is the attack controller's, hidden until a check point fires.
    attack->CheckPointEffect = object("CheckPointEffect", nullptr, false);
    auto& lookout = object("lookoutCam");
    auto& volume = place<level::Progressed>("Checkpoint", [&](level::Progressed& p) {
        p.Camera = lookout;
        auto& zone = p.gameObject().addComponent<SphereCollider>();
        zone.setRadius(1.0f);
        zone.setTrigger(true);
    });
    volume.transform().setPosition({20.0f, 0.0f, 0.0f});
    auto& enemy = object("goat");
    enemy.setTag("Enemy");
    enemy.addComponent<SphereCollider>().setRadius(0.5f);
    // Two colliders of the animal enter in the same step.
    player->addComponent<SphereCollider>().setRadius(0.5f);
    // The centres are 0.2 apart and the zone has radius 1, so both colliders overlap it at once
    // and the volume gets two enter events to answer with one report.
    player->addComponent<SphereCollider>().setCenter({0.2f, 0.0f, 0.0f});

    enemy.transform().setPosition({20.0f, 0.0f, 0.0f});
    stepFrames(3);
    EXPECT_EQ(tracker->Progress, 0) << "only the tag it waits for counts";

    player->transform().setPosition({20.0f, 0.0f, 0.0f});
    stepFrames(3);
    EXPECT_EQ(tracker->Progress, 1);
    EXPECT_EQ(engine().find("Checkpoint"), nullptr);
    EXPECT_TRUE(active("CheckPointEffect"));
    EXPECT_FALSE(active("lookoutCam"));

    // Leaving and coming back would raise a new enter event if the volume still existed, so this
    // checks the removal by its effect as well as by name.
    player->transform().setPosition({0.0f, 0.0f, 0.0f});
    stepFrames(3);
    player->transform().setPosition({20.0f, 0.0f, 0.0f});
    stepFrames(3);
    EXPECT_EQ(tracker->Progress, 1);
}

TEST_F(ObjectiveHandlerTest, WaitProgressHidesTheControlsAndReportsThreeScaledSecondsLater) {
    play(2, [&] {
        return std::vector{objective(ObjectiveTypes::Secure, "a", 1), objective(ObjectiveTypes::Secure, "b", 1)};
    });
    ASSERT_TRUE(active("controlsCanvas"));
    place<level::WaitProgress>("WaitProgress");
    EXPECT_FALSE(active("controlsCanvas"));
    stepSeconds(1.0);
    engine().time().setTimeScale(0.0f);
    // The five frozen seconds must not count towards the wait: 1.0 + 1.9 = 2.9 scaled seconds
    // leave Progress at 0, and 0.15 more pass the three-second mark.
    stepSeconds(5.0);
    EXPECT_EQ(tracker->Progress, 0);
    engine().time().setTimeScale(1.0f);
    stepSeconds(1.9);
    EXPECT_EQ(tracker->Progress, 0);
    stepSeconds(0.15);
    EXPECT_EQ(tracker->Progress, 1);
}

TEST_F(ObjectiveHandlerTest, HintPanelShowsAndHidesOnItsOwnTimesFromTheCall) {
    struct Case {
        const char* op;
        double on;
        double off;
    };
    for (const Case c : {Case{"checklastobjective", 3.0, 15.0}, Case{"settextontext", 0.1, 5.0}}) {
        SCOPED_TRACE(c.op);
        reboot();
        play(2, [&] { return std::vector{objective(ObjectiveTypes::Secure, "a", 1)}; });
        const std::vector<Value> args{std::string("Follow the river")};
        engine().operations().callOn(*tracker, c.op, args);
        EXPECT_EQ(tracker->lastcheckpointtext->text, "Follow the river");
        // Both times run from the call, not from each other. For the first case the checks fall at
        // 2.95, 3.05, 14.95 and 15.05 seconds; for the second at 0.05, 0.15, 4.95 and 5.05.
        stepSeconds(c.on - 0.05);
        EXPECT_FALSE(active("lastcheckpointPanel"));
        stepSeconds(0.1);
        EXPECT_TRUE(active("lastcheckpointPanel"));
        stepSeconds(c.off - c.on - 0.1);
        EXPECT_TRUE(active("lastcheckpointPanel"));
        stepSeconds(0.1);
        EXPECT_FALSE(active("lastcheckpointPanel"));
    }
    // A call without arguments must be accepted and clears the text left by the previous call.
    engine().operations().callOn(*tracker, "settextontext", {});
    EXPECT_EQ(tracker->lastcheckpointtext->text, "");
}

TEST_F(ObjectiveHandlerTest, TransportJobAndFallingLoadHooksReachTheirObjects) {
    play(9, [&] {
        std::vector<Objective> list;
        for (int i = 0; i < 4; ++i) list.push_back(objective(ObjectiveTypes::Secure, "o" + std::to_string(i) + "_", 3));
        return list;
    });
    auto& trigger = player->addComponent<level::TriggerObject>();
    for (int i = 0; i < 4; ++i) trigger.props.emplace_back(object("vehicle" + std::to_string(i), nullptr, false));
    trigger.backHardel = object("backHardel", nullptr, false);
    auto& load = engine().find("Level9")->transform();
    Rigidbody* body = nullptr;
    // Picks the last prop of the fourth objective from the level root's children. It is made
    // kinematic below so that EnableIt has a held body to release.
    for (auto* child : load.children())
        if (child->gameObject().name() == "o3_2") body = &child->gameObject().addComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    body->setKinematic(true);

    engine().operations().call(engine(), "ObjectiveHandler.VehicleMakeActiveLevel9", {});
    EXPECT_TRUE(active("vehicle3") && active("backHardel"));
    EXPECT_FALSE(active("vehicle2"));
    EXPECT_FALSE(active("o0_1"));
    EXPECT_TRUE(active("o0_0"));
    EXPECT_EQ(hud->objectiveText->text, "Another Driving job ? Transport loaded cars to the destination.");
    EXPECT_TRUE(active("ObjectivePanel"));
    EXPECT_EQ(engine().time().timeScale(), 0.0f);

    engine().operations().call(engine(), "ObjectiveHandler.EnableIt", {});
    EXPECT_FALSE(body->isKinematic());
}

TEST_F(ObjectiveHandlerTest, LevelHooksWithoutTheirObjectsFailAsAStepAndPlayGoesOn) {
    play(2, [&] { return std::vector{objective(ObjectiveTypes::Secure, "a", 1)}; });
    auto& button = object("VehicleMakeActive").addComponent<Button>();
    button.addListener(*tracker, "VehicleMakeActive");
    button.addListener(*tracker, "EnableIt");
    // The click still counts as handled although its listener fails: the error goes to the log,
    // and the time scale stays at 1 because the job's dialog never opened.
    EXPECT_TRUE(button.click());
    EXPECT_TRUE(engine().log().contains("no TriggerObject", LogLevel::Error));
    EXPECT_EQ(engine().time().timeScale(), 1.0f) << "the dialog belongs to the job that did not start";
    tracker->Progressed();
    stepSeconds(6.1);
    EXPECT_TRUE(active("levelCompleteMenu"));
}

TEST_F(ObjectiveHandlerTest, WaypointSendsTheScriptedRunnerOnWhenAnEnemyRunsIn) {
    play(2, [&] { return std::vector{objective(ObjectiveTypes::Secure, "a", 1)}; });
    // The walkable box spans 50 units each way, so it holds the runner's start at x -30, the
    // waypoint at x 10 and the destination at z 25.
    engine().service<platform::nav::NavMesh>().addBox({-50.0f, -50.0f}, {50.0f, 50.0f}, 0.0f);
    auto& runner = place<platform::nav::NavAgent>("runner", [](platform::nav::NavAgent& a) {
        a.gameObject().setTag("Enemy");
        a.gameObject().addComponent<SphereCollider>().setRadius(0.5f);
        a.gameObject().transform().setPosition({-30.0f, 0.0f, 0.0f});
    });
    auto& next = object("nextDestination");
    next.transform().setPosition({0.0f, 0.0f, 25.0f});
    auto& waypoint = place<level::WaypointReached>("waypoint", [&](level::WaypointReached& w) {
        w.nextDestination = next;
        auto& zone = w.gameObject().addComponent<SphereCollider>();
        zone.setRadius(1.0f);
        zone.setTrigger(true);
        w.transform().setPosition({10.0f, 0.0f, 0.0f});
    });
    player->addComponent<SphereCollider>().setRadius(0.5f);
    stepFrames(2);
    // The test sets nextDestination but never enemy, so the waypoint has to find the runner by
    // itself, which is why the runner is placed first with its tag already set.
    EXPECT_EQ(waypoint.enemy.get(), &runner.gameObject());

    player->transform().setPosition({10.0f, 0.0f, 0.0f});
    stepFrames(3);
    EXPECT_FALSE(runner.hasPath()) << "the player's animal is not the runner";

    runner.transform().setPosition({10.0f, 0.0f, 0.0f});
    stepFrames(3);
    ASSERT_TRUE(runner.hasPath());
    EXPECT_NEAR(runner.destination().z, 25.0f, 1e-3f);
}

} // namespace
