// The pounce from the marker tap to the prey's rest, the input step and its stamina, the bite on prey, props
// and towers, try-animal zones, the marker button and the guarded steps' reports.
#include "attack_fixture.h"

#include "platform/props/mesh_fragmenter.h"

#include <gmock/gmock.h>

#include <set>

namespace attack_test {
namespace {

using testing::StartsWith;

// Follows a pounce through its phases, mostly in game time, because slow motion stretches the real
// time between them.
class PounceTest : public AttackScene {
protected:
    // Taps the prey's marker and runs until the leap; returns the game time of the leap.
    double tapAndLeap(const Prey& p) {
        // Gives the newly placed prey one frame to start before it is tapped.
        stepFrames(1, kDt);
        p.button->ButtonSetTarget();
        // The flag is false from the tap to the leap, so the wait makes sense only after the tap.
        // A failed wait is noted but does not stop the test, and the time returned then is no
        // leap.
        EXPECT_TRUE(runUntil([&] { return attack->isAlreadyAttack; })) << "no leap";
        return gameTime();
    }
};

TEST_F(PounceTest, ApproachFromThirtyUnitsLeapsAtTheFirstFrameCloserThanTwelve) {
    auto goat = prey("goat", {0.0f, 0.0f, 30.0f});
    auto& other = object("otherMarker");
    other.addComponent<platform::props::NavigationMarker>();
    // Empties itself when the component is destroyed, while the plain pointer in goat would be
    // left dangling.
    engine::Ref<platform::props::NavigationMarker> marker(goat.marker);
    stepFrames(1, kDt);
    goat.button->ButtonSetTarget();
    EXPECT_FALSE(attack->isAlreadyAttack);
    EXPECT_FALSE(goat.marker->gameObject().activeSelf());
    EXPECT_FALSE(other.activeSelf()) << "every navigation marker goes";
    EXPECT_EQ(controls().alpha(), 0.0f);
    EXPECT_FALSE(controls().interactable);

    float before = 0.0f;
    int frames = 0;
    // Capped at 640 frames, ten real seconds, so an approach that never leaps ends in the failed
    // assertion below instead of an endless loop.
    while (!attack->isAlreadyAttack && frames++ < 64 * 10) {
        // Keeps the distance from before the frame. At the end, before is at least 12 and the
        // current distance below 12, which proves that the leap came on the very frame that
        // crossed the limit.
        before = attack->distance;
        engine().frame(kDt);
        // Looked at a few frames into the approach, when the animal has had time to pick up speed.
        if (frames == 10) {
            EXPECT_TRUE(input->isStartElesticAttack);
            EXPECT_EQ(animal->gait(), Gait::Run);
            EXPECT_GT(animal->speed(), 0.0f);
        }
    }
    ASSERT_TRUE(attack->isAlreadyAttack);
    EXPECT_GE(before, 12.0f);
    EXPECT_LT(attack->distance, 12.0f);
    EXPECT_FALSE(animal->grounded()) << "the leap";
    EXPECT_TRUE(goat.ai->isPaused());
    EXPECT_EQ(camera->state().name, "Aim");
    // 0.2 s runs as 13 frames, enough for the slow motion to arrive at its full 0.25.
    run(0.2);
    EXPECT_EQ(timeScale(), 0.25f);
    run(1.0);
    EXPECT_FALSE(marker) << "the marker component is removed a second after the tap";
}

// Checks the whole timetable of a carried prey in game time. With a leap at 5.0 the kill comes at
// 6.1, normal speed at 6.6, the drop at 7.1 and the freeze at 9.1.
TEST_F(PounceTest, EatAblePreyIsCarriedForASecondThenDroppedAndFrozenTwoSecondsLater) {
    auto rabbit = prey("rabbit", {0.0f, 0.0f, 30.0f}, "EatAble");
    const double leap = tapAndLeap(rabbit);
    ASSERT_TRUE(runUntil([&] { return rabbit.ai->isDead(); }));
    const double kill = gameTime();
    // The kill falls in slow motion, where a frame is 1/256 s of game time, so 0.01 allows about
    // two frames. The checks after the reset use 0.02, because a frame is then 1/64 s, or about
    // 0.016.
    EXPECT_NEAR(kill - leap, 1.1, 0.01);
    EXPECT_EQ(rabbit.root->transform().parent(), &player->transform());
    EXPECT_TRUE(rabbit.ragdoll->enabled()) << "the second child's capsule";

    double reset = -1.0;
    // The condition doubles as an observer: on each call it notes the first return to normal speed
    // and checks the carried position, and it ends the wait once the prey has no parent.
    ASSERT_TRUE(runUntil([&] {
        if (reset < 0 && timeScale() == 1.0f) reset = gameTime();
        // Carried: it keeps to the mouth while the animal moves on.
        if (rabbit.root->transform().parent()) {
            EXPECT_NEAR(glm::length(rabbit.root->transform().position() - attack->position->position()), 0.0f, 1e-3f);
        }
        return !rabbit.root->transform().parent();
    }));
    const double drop = gameTime();
    EXPECT_NEAR(reset - kill, 0.5, 0.02);
    EXPECT_NEAR(drop - kill, 1.0, 0.02);
    EXPECT_TRUE(rabbit.body->isDynamic());
    // Taken right at the drop, so the later comparison shows that the body really fell during the
    // two seconds before it was frozen.
    const float heldAt = rabbit.root->transform().position().y;

    ASSERT_TRUE(runUntil([&] { return rabbit.body->isKinematic(); }));
    EXPECT_NEAR(gameTime() - drop, 2.0, 0.02);
    EXPECT_FALSE(rabbit.ragdoll->enabled());
    EXPECT_LT(rabbit.root->transform().position().y, heldAt) << "it fell before it froze";

    // By the time the prey rests, the pounce must also have given back the input, the camera and
    // the controls.
    EXPECT_FALSE(input->isStartElesticAttack);
    EXPECT_TRUE(camera->inStartState());
    EXPECT_EQ(controls().alpha(), 1.0f);
    EXPECT_TRUE(controls().interactable);
}

// Prey without the EatAble tag becomes a ragdoll where it died: kinematic at the kill, dynamic
// half a game second later, and never a child of the player.
TEST_F(PounceTest, OtherPreyFallsHalfASecondAfterTheKill) {
    auto goat = prey("goat", {0.0f, 0.0f, 30.0f});
    tapAndLeap(goat);
    ASSERT_TRUE(runUntil([&] { return goat.ai->isDead(); }));
    const double kill = gameTime();
    EXPECT_TRUE(goat.body->isKinematic());
    ASSERT_TRUE(runUntil([&] { return goat.body->isDynamic(); }));
    EXPECT_NEAR(gameTime() - kill, 0.5, 0.01);
    EXPECT_TRUE(goat.ragdoll->enabled());
    EXPECT_EQ(goat.root->transform().parent(), nullptr) << "only EatAble prey is carried";
    // Longer than the two seconds after which a dropped EatAble prey is frozen, so a freeze
    // wrongly applied here would show.
    run(3.0);
    EXPECT_TRUE(goat.body->isDynamic()) << "a ragdoll stays loose";
}

// A pounce takes 200 health, so 500 drops to 300 and the prey lives. The pause put on its AI at
// the leap must then be lifted, or it would stand still for good.
TEST_F(PounceTest, APreyThatSurvivesThePounceFightsOn) {
    auto bear = prey("bear", {0.0f, 0.0f, 30.0f}, "Enemy", 500.0f);
    tapAndLeap(bear);
    EXPECT_TRUE(bear.ai->isPaused());
    ASSERT_TRUE(runUntil([&] { return !input->isStartElesticAttack; }));
    EXPECT_EQ(bear.ai->currentHealth(), 300.0f);
    EXPECT_FALSE(bear.ai->isPaused());
}

TEST_F(PounceTest, APreyGoneBeforeTheLeapEndsTheApproach) {
    auto goat = prey("goat", {0.0f, 0.0f, 30.0f});
    stepFrames(1, kDt);
    goat.button->ButtonSetTarget();
    run(0.5);
    ASSERT_TRUE(input->isStartElesticAttack);
    // Destroyed in the middle of the approach, while the attack still has it as its target.
    engine().destroy(*goat.root);
    run(0.1);
    // The flag is set here without any leap, so on its own it means only that no approach is
    // waiting to leap.
    EXPECT_TRUE(attack->isAlreadyAttack);
    EXPECT_FALSE(input->isStartElesticAttack);
    EXPECT_EQ(controls().alpha(), 1.0f);
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(PounceTest, ATapDuringThePounceWaitsForItsEnd) {
    auto goat = prey("goat", {0.0f, 0.0f, 30.0f});
    auto wolf = prey("wolf", {10.0f, 0.0f, 40.0f});
    tapAndLeap(goat);
    // A tap during the pounce must not change the target, or the remaining steps would act on the
    // wrong animal. The test taps the wolf again after the end and does not count on the first tap
    // being remembered.
    wolf.button->ButtonSetTarget();
    EXPECT_EQ(attack->Target.get(), &goat.root->transform());
    ASSERT_TRUE(runUntil([&] { return !input->isStartElesticAttack; }));
    wolf.button->ButtonSetTarget();
    EXPECT_EQ(attack->Target.get(), &wolf.root->transform());
    EXPECT_FALSE(attack->isAlreadyAttack);
}

// The rabbit's drop and freeze come due one and three game seconds after the kill, when the next
// approach may already be running. They must act on the rabbit and not on whatever the target is
// by then.
TEST_F(PounceTest, ThePreyMarkedNextIsLeftAloneByTheLastOnesFall) {
    auto rabbit = prey("rabbit", {0.0f, 0.0f, 30.0f}, "EatAble");
    // Far enough away for the new approach to be still under way while the rabbit's last steps
    // come due.
    auto goat = prey("goat", {0.0f, 0.0f, 90.0f});
    tapAndLeap(rabbit);
    ASSERT_TRUE(runUntil([&] { return rabbit.ai->isDead(); }));
    // The next tap is accepted only once the pounce itself is over, though the rabbit's fall may
    // still lie ahead.
    ASSERT_TRUE(runUntil([&] { return !attack->pounceRunning(); }));
    goat.button->ButtonSetTarget();
    // Four seconds cover the rest of the rabbit's timetable, and the checks run on every frame so
    // that even a brief disturbance of the goat is caught.
    run(4.0, [&] {
        EXPECT_TRUE(input->isStartElesticAttack) << "the approach runs on undisturbed";
        EXPECT_TRUE(goat.body->isKinematic());
        EXPECT_FALSE(goat.ragdoll->enabled());
    });
    EXPECT_EQ(rabbit.root->transform().parent(), nullptr);
    EXPECT_TRUE(rabbit.body->isKinematic()) << "the carried prey still dropped and came to rest";
}

TEST_F(PounceTest, ResetInPutsSnapsSlowMotionBackButLeavesAScreensPause) {
    // Pairs of the scale before and after the call. Anything between 0 and 1, also a value halfway
    // such as 0.6, goes to 1, while 0 is a pause that belongs to a screen and must stay.
    for (const auto& [scale, after] : std::vector<std::pair<float, float>>{{0.25f, 1.0f}, {0.6f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}}) {
        SCOPED_TRACE(scale);
        engine().time().setTimeScale(scale);
        attack->ResetInPuts();
        EXPECT_EQ(timeScale(), after);
    }
}

// The kill step needs slowMotion and fails before it does any damage, so the goat lives. The
// failure must stay inside that step: exactly one warning, and input and controls still come back.
TEST_F(PounceTest, WithoutSlowMotionTheKillIsReportedAndThePounceStillEnds) {
    attack->slowMotion = nullptr;
    auto goat = prey("goat", {0.0f, 0.0f, 30.0f});
    tapAndLeap(goat);
    run(2.0);
    EXPECT_THAT(warnings(), testing::ElementsAre(StartsWith("StartElasticAttack_EndSlomo_The variable")));
    EXPECT_FALSE(goat.ai->isDead()) << "the step stops where it failed";
    EXPECT_FALSE(input->isStartElesticAttack);
    EXPECT_EQ(controls().alpha(), 1.0f);
}

// Each step is made to fail by a link or component that it needs. The failure must come out as one
// warning with the step's name in front, and not as an exception in the caller.
TEST_F(PounceTest, GuardedStepsReportTheirFailureAsWarnings) {
    auto& bodiless = object("bodiless");
    bodiless.addComponent<level::AIShowForAttack>();
    auto& marker = object("marker");
    auto& button = marker.addComponent<level::ChangeCanvasGroup>();
    struct Case {
        const char* prefix;
        std::function<void()> step;
    };
    // The order matters: the third case taps while AiPlayer is still unset, and the fourth then
    // sets it. The bodiless object has the attack settings but no body, the marker has no
    // settings.
    const std::vector<Case> cases{
        {"StartElasticAttack_MakeitDeath_'bodiless' has no rigid body", [&] {
             attack->Target = bodiless.transform();
             attack->MakeItDeath();
         }},
        {"StartElasticAttack_StartKinamaticNewTarget_The variable", [&] { attack->StartKinematicNewTarget(); }},
        {"ChangeCanvasGroup_ButtonSetTarget_The variable", [&] { button.ButtonSetTarget(); }},
        {"ChangeCanvasGroup_ButtonSetTarget_StartAttack: target 'marker' has no AIShowForAttack", [&] {
             button.AiPlayer = marker.transform();
             button.ButtonSetTarget();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const auto before = warnings().size();
        c.step();
        const auto after = warnings();
        // Checked for exactly one new entry before looking at the last one; otherwise an older
        // warning could be taken for this step's report.
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_THAT(after.back(), StartsWith(c.prefix));
    }
    EXPECT_TRUE(attack->isAlreadyAttack) << "a target without its settings starts no approach";
    EXPECT_EQ(controls().alpha(), 1.0f);
}

class InputTest : public AttackScene {
protected:
    // Run is a toggle, so one press switches it on and it needs no holding. The frame afterwards
    // lets the input step read the press.
    void pressRun() {
        in().pressButton("Run");
        stepFrames(1, kDt);
    }
};

// From 100, two seconds of running at 5 per second leave 90, and one second of rest at 8 per
// second brings 98. A further second would make 106, so the last check also shows the cap at 100.
TEST_F(InputTest, RunningDrainsFivePerSecondAndRestRegainsEight) {
    pressRun();
    EXPECT_TRUE(input->isrun);
    EXPECT_EQ(animal->gait(), Gait::Run);
    EXPECT_EQ(hud->runbutton->sprite, hud->run);
    in().setAxis("Vertical", 1.0f);
    run(2.0);
    EXPECT_NEAR(input->staminaAmount, 90.0f, 0.2f);
    // The bar shows stamina as a share of 100: 90 fills it to 0.9.
    EXPECT_NEAR(hud->staminaBar->fillAmount(), input->staminaAmount / 100.0f, 1e-6f);
    in().setAxis("Vertical", 0.0f);
    run(1.0);
    EXPECT_NEAR(input->staminaAmount, 98.0f, 0.3f) << "running on the spot costs nothing";
    run(1.0);
    EXPECT_EQ(input->staminaAmount, 100.0f);
}

TEST_F(InputTest, RunningOnLowStaminaDropsToTrotAndClearsTheToggle) {
    pressRun();
    // Set by hand to skip the long drain. At 5 per second, 3 falls below 2 in a little over 0.2 s,
    // well inside the half second that follows.
    input->staminaAmount = 3.0f;
    in().setAxis("Horizontal", 1.0f);
    run(0.5);
    EXPECT_FALSE(input->isrun);
    EXPECT_EQ(animal->gait(), Gait::Trot);
    EXPECT_EQ(hud->runbutton->sprite, hud->walk);
    EXPECT_LT(input->staminaAmount, 2.0f);
}

TEST_F(InputTest, AttackIsRandomOnlyWhenTheLevelAttacksByItselfAndKeysStandInForButtons) {
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        hud->isAutoAttack = automatic;
        std::set<int> seen;
        // Twelve tries make chance failures rare: with only two equally likely attacks, all twelve
        // would agree about once in 2048 runs.
        for (int i = 0; i < 12; ++i) {
            in().pressKey("x");
            stepFrames(1, kDt);
            seen.insert(animal->attack());
            // Waits out the running attack, so the next key press starts a new one and the value
            // read is not left over from the last.
            run(animal->attackDuration + 0.1);
        }
        // Without automatic attacks, every press gives attack 3; with them, at least two different
        // attacks must have come up.
        if (automatic) EXPECT_GT(seen.size(), 1u);
        else EXPECT_EQ(seen, std::set<int>{3});
    }
    in().pressKey("z");
    stepFrames(1, kDt);
    EXPECT_TRUE(input->isrun);
    // setKey keeps the key down over frames, where pressKey above stands for a single press.
    in().setKey("space", true);
    stepFrames(1, kDt);
    EXPECT_FALSE(animal->grounded()) << "jump answers to its key held down";
}

TEST_F(InputTest, TheActionKeyDoesWhatTheShownButtonDoes) {
    struct Case {
        // A pointer to a member, so one loop can switch on each of the three HUD buttons in turn.
        engine::Ref<GameObject> level::UIManagerObject::*button;
        int action;
    };
    for (const Case c : {Case{&level::UIManagerObject::DrinkWater, 7}, Case{&level::UIManagerObject::LieDown, 11},
                         Case{&level::UIManagerObject::EatButton, 2}}) {
        SCOPED_TRACE(c.action);
        // Cleared first, as the action of the previous round would otherwise still be set and hide
        // a key that does nothing.
        animal->setAction(0);
        in().pressKey("e");
        stepFrames(1, kDt);
        EXPECT_EQ(animal->action(), 0) << "no button shows";
        (hud->*c.button)->setActive(true);
        in().pressKey("e");
        stepFrames(1, kDt);
        EXPECT_EQ(animal->action(), c.action);
        (hud->*c.button)->setActive(false);
    }
    // EatButton is the last case, so this is the state that eating leaves behind.
    EXPECT_TRUE(hud->isStartEating);
    animal->setAction(0);
    // All three buttons are hidden again by now, which shows that the on-screen press, unlike the
    // key, does not depend on what is showing.
    in().pressButton("DrinkWater");
    stepFrames(1, kDt);
    EXPECT_EQ(animal->action(), 7) << "the on-screen button needs nothing";
}

class BiteTest : public AttackScene {
protected:
    // Presses attack and runs one second, time enough for the bite to land and for its effects on
    // health, points and stamina to be read afterwards.
    void biteOnce() {
        in().pressButton("RandomAttack");
        run(1.0);
    }
};

TEST_F(BiteTest, BiteHurtsPreyButNeverPetsAndBreaksProps) {
    // One row for each kind of victim. The flags say what a bite must do: hurt takes health,
    // carried means the victim is taken into the mouth and feeds the animal, and points are the
    // reward for a broken prop.
    struct Case {
        const char* name;
        const char* tag;
        const char* rootTag; // a root above it, or none
        bool ai;
        bool hurt;
        bool carried;
        int points;
    };
    const Case cases[] = {
        {"enemy", "Enemy", nullptr, true, true, false, 0},
        {"rabbit", "EatAble", nullptr, true, true, true, 0},
        {"pet", "Pet", nullptr, true, false, false, 0},
        {"guard", "Enemy", "Pet", true, false, false, 0},
        {"crate", "Props", nullptr, false, false, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = nullptr;
        // The guard is tagged Enemy itself but stands under a root tagged Pet, so the bite has to
        // look at the root as well as at the object it touched.
        if (c.rootTag) {
            root = &object(std::string(c.name) + "Owner");
            root->setTag(c.rootTag);
            root->transform().setPosition({0.0f, 0.0f, 1.5f});
        }
        auto& o = object(c.name, root, false);
        o.setTag(c.tag);
        o.transform().setPosition({0.0f, 0.0f, 1.5f});
        EnemyAi* ai = nullptr;
        if (c.ai) {
            ai = &o.addComponent<EnemyAi>();
            ai->targetTag.clear();
            ai->wanderRadius = 0.0f;
            // High enough to outlive any bite here, so the health lost can be read from a living
            // animal.
            ai->setMaxHealth(1000.0f);
            o.addComponent<engine::Rigidbody>().setKinematic(true);
        } else {
            // A box of size 1 around 1.5 spans 1.0 to 2.0 ahead, so it overlaps the bite.
            o.addComponent<engine::BoxCollider>().setSize(Vec3{1.0f});
        }
        o.setActive(true);
        // The rows share one scene, so score, life and stamina go back to known values before each
        // bite.
        hud->pointsCounterChecking = 0;
        animal->life = 50.0f;
        input->staminaAmount = 20.0f;
        biteOnce();
        if (ai) {
            const float lost = 1000.0f - ai->currentHealth();
            if (c.hurt) {
                EXPECT_GE(lost, 15.0f);
                EXPECT_LE(lost, 24.0f);
            } else {
                EXPECT_EQ(lost, 0.0f);
            }
        }
        // Compares two truth values, so a row fails both when a victim is not remembered and when
        // something unhurt is.
        EXPECT_EQ(attack->transformNew.get() == &o.transform(), c.hurt);
        // Life goes from 50 to 60 and stamina from 20 to 100. Resting for a second would bring
        // stamina only to about 28, so a full bar has to come from the meal.
        EXPECT_EQ(animal->life == 60.0f && input->staminaAmount == 100.0f, c.carried) << "a meal feeds the animal";
        EXPECT_EQ(engine().service<platform::props::MeshFragmenter>().isBroken(o), c.points > 0);
        EXPECT_EQ(hud->pointsCounterChecking, c.points);
        EXPECT_EQ(hud->textEffect->activeSelf(), c.points > 0);
        hud->textEffect->setActive(false);
        // Together with the second in biteOnce this makes 4.5 s, past the release after one second
        // and the rest two seconds later.
        run(3.5);
        if (c.carried) {
            EXPECT_EQ(o.transform().parent(), nullptr) << "let go a second after the bite";
            EXPECT_TRUE(o.getComponent<engine::Rigidbody>()->isKinematic()) << "and at rest two seconds later";
        }
        // Removes the whole row, including the owner above it, so that the next bite meets only
        // its own victim.
        engine().destroy(root ? *root : o);
        stepFrames(1, kDt);
    }
}

// Calls the hold directly, with both animals out of the mouth's reach, so the timing does not
// depend on a bite. The second prey must push out the first before the first one's own second is
// up.
TEST_F(BiteTest, TheMouthHoldsOnePreyASecondOneDropsTheFirst) {
    auto first = prey("first", {3.0f, 0.0f, 0.0f}, "EatAble", 1000.0f);
    auto second = prey("second", {-3.0f, 0.0f, 0.0f}, "EatAble", 1000.0f);
    stepFrames(1, kDt);
    attack->EatAbleObjects(first.root->transform());
    // Half of the first prey's carrying time, so its own release is still due when the second one
    // arrives.
    run(0.5);
    attack->EatAbleObjects(second.root->transform());
    EXPECT_EQ(first.root->transform().parent(), nullptr);
    EXPECT_TRUE(first.body->isDynamic());
    EXPECT_EQ(second.root->transform().parent(), &player->transform());
    // Runs as 70 frames, about 1.09 s, just past the second prey's release, which counts from its
    // own bite and not from the first one's.
    run(1.1);
    EXPECT_EQ(second.root->transform().parent(), nullptr) << "dropped a second after its bite";
    run(2.0);
    EXPECT_TRUE(second.body->isKinematic());
}

TEST_F(BiteTest, AnotherVictimTouchedWhileAPreyIsInTheMouthLeavesBothWhereTheyBelong) {
    // A ring touches a meal and a live enemy in one go: the meal is let go and rests, the enemy stays up.
    auto rabbit = prey("rabbit", {3.0f, 0.0f, 0.0f}, "EatAble", 1000.0f);
    auto goat = prey("goat", {-3.0f, 0.0f, 0.0f}, "Enemy", 1000.0f);
    stepFrames(1, kDt);
    attack->EatAbleObjects(rabbit.root->transform());
    run(0.3);
    // The goat becomes the last victim, but it is alive and not EatAble. The rabbit's pending
    // release must still find the rabbit, and must not turn the goat into a ragdoll.
    attack->EatAbleObjects(goat.root->transform());
    EXPECT_EQ(attack->transformNew.get(), &goat.root->transform());
    run(1.0);
    EXPECT_EQ(rabbit.root->transform().parent(), nullptr) << "let go a second after it was taken";
    EXPECT_TRUE(rabbit.body->isDynamic());
    EXPECT_TRUE(goat.body->isKinematic()) << "a live enemy is no ragdoll";
    EXPECT_FALSE(goat.ragdoll->enabled());
    // Brings the time since the rabbit was taken to about 3.3 s, past the three seconds after
    // which it rests.
    run(2.0);
    EXPECT_TRUE(rabbit.body->isKinematic());
    EXPECT_FALSE(rabbit.ragdoll->enabled());
}

// The materials are used from the back, with the hits left after a bite as the index: the first
// bite leaves 1 and shows M[1], cracked, the second leaves 0 and shows M[0], broken. The third
// bite finds no hits left and breaks the tower.
TEST_F(BiteTest, ATowerWithTwoHitsTakesTwoBitesAndBreaksOnTheThirdForOneKill) {
    auto tracker = &place<level::ObjectiveHandler>("ObjectiveHandler");
    tracker->CurrentObjectives = {level::Objective{level::ObjectiveTypes::Kill, {{}, {}}}};
    // Two, so that a tower counted twice would show up as 0 instead of 1.
    tracker->Enemies = 2;
    auto& tower = object("Tower", nullptr, false);
    tower.setTag("Tower");
    tower.transform().setPosition({0.0f, 0.0f, 1.6f});
    tower.addComponent<engine::BoxCollider>().setSize(Vec3{1.0f});
    auto& mesh = tower.addComponent<engine::MeshRenderer>();
    auto& option = tower.addComponent<level::TowerOption>();
    option.M = {std::make_shared<engine::Material>("broken"), std::make_shared<engine::Material>("cracked")};
    option.animator = tower.addComponent<engine::Animator>();
    option.animator->setEnabled(false);
    option.Effect = object("dust", &tower, false);
    engine::Ref<platform::props::MinimapMarker> mapMarker(&object("icon", &tower).addComponent<platform::props::MinimapMarker>());
    tower.setActive(true);

    const char* looks[] = {"cracked", "broken"};
    for (int hit = 0; hit < 2; ++hit) {
        SCOPED_TRACE(hit);
        in().pressButton("RandomAttack");
        // Short enough to catch the animator and the dust while they are still on; the full second
        // after it must see them switched off again.
        run(0.25);
        EXPECT_EQ(option.hitCount, 1 - hit);
        EXPECT_EQ(mesh.sharedMaterial()->name(), looks[hit]);
        EXPECT_TRUE(option.animator->enabled());
        EXPECT_TRUE(option.Effect->activeSelf());
        run(1.0);
        EXPECT_FALSE(option.animator->enabled());
        EXPECT_FALSE(option.Effect->activeSelf());
    }
    EXPECT_EQ(tracker->Enemies, 2);
    biteOnce();
    EXPECT_TRUE(engine().service<platform::props::MeshFragmenter>().isBroken(tower));
    EXPECT_EQ(tower.tag(), "Untagged");
    EXPECT_FALSE(mapMarker);
    EXPECT_EQ(tracker->Enemies, 1);
    // Bites the same spot again, where the broken tower must not lower the count a second time.
    biteOnce();
    EXPECT_EQ(tracker->Enemies, 1) << "a broken tower counts once";
}

class SceneHooksTest : public AttackScene {};

// The zone reaches from 18 to 22 ahead, so the player starts outside it. Entering sets the ad type
// to 8 and passes on the zone's Id, and leaving takes the offer away.
TEST_F(SceneHooksTest, TryAnimalZoneOffersItsAnimalForAVideo) {
    attack->VideoButton = object("VideoButton", nullptr, false);
    auto& zone = object("TryAnimalZone", nullptr, false);
    zone.setTag("TryAnimal");
    zone.transform().setPosition({0.0f, 0.0f, 20.0f});
    auto& volume = zone.addComponent<engine::SphereCollider>();
    volume.setRadius(2.0f);
    volume.setTrigger(true);
    zone.addComponent<level::TryAnimalForVideo>().Id = 5;
    zone.setActive(true);
    stepFrames(2, kDt);
    EXPECT_EQ(rewards::Data_GF::AdType(), 0);

    // Moves the player straight to the middle of the zone; the frames after it let the physics
    // step notice the overlap.
    player->transform().setPosition({0.0f, 0.0f, 20.0f});
    run(0.1);
    EXPECT_EQ(rewards::Data_GF::AdType(), 8);
    EXPECT_EQ(rewards::Data_GF::ID(), 5);
    ASSERT_TRUE(attack->VideoButton->activeSelf());
    // The bite makes contacts of its own while the player stands in the zone, and their end must
    // not be taken for the player's exit.
    in().pressButton("RandomAttack");
    run(1.0);
    EXPECT_TRUE(attack->VideoButton->activeSelf()) << "a bite inside the zone is not leaving it";
    attack->WatchVideo();
    EXPECT_EQ(ads->requestCount(), 1);
    EXPECT_FALSE(attack->VideoButton->activeSelf());

    // Watching the video has just hidden the button, so it is shown again by hand to give the exit
    // something to hide.
    attack->VideoButton->setActive(true);
    player->transform().setPosition({0.0f, 0.0f, 0.0f});
    run(0.1);
    EXPECT_FALSE(attack->VideoButton->activeSelf()) << "leaving the zone hides the offer";

    // Switched off inside the zone (a respawn) and back in it later: leaving still hides the offer.
    player->transform().setPosition({0.0f, 0.0f, 20.0f});
    run(0.1);
    player->setActive(false);
    // Moved away while inactive, so the player never walks out of the zone in the ordinary way.
    // Nothing left over from that first visit may upset the next entry and exit.
    player->transform().setPosition({0.0f, 0.0f, 0.0f});
    stepFrames(1, kDt);
    player->setActive(true);
    run(0.1);
    player->transform().setPosition({0.0f, 0.0f, 20.0f});
    run(0.1);
    ASSERT_TRUE(attack->VideoButton->activeSelf());
    player->transform().setPosition({0.0f, 0.0f, 0.0f});
    run(0.1);
    EXPECT_FALSE(attack->VideoButton->activeSelf());
}

TEST_F(SceneHooksTest, AnimationEventHooksPlayTheirSoundsAndEffects) {
    auto& source = player->addComponent<engine::AudioSource>();
    attack->audioSource = source;
    attack->attacksound = {engine::makeClip("bite1", 0.2f), engine::makeClip("bite2", 0.2f)};
    attack->dieSound = engine::makeClip("die", 0.5f);
    auto& dust = object("dust", nullptr, false).addComponent<engine::ParticleSystem>();
    // Slot 0 is empty on purpose and slot 1 holds an inactive effect, so playing it must also
    // switch its object on.
    attack->AllEffectArray = {nullptr, dust};

    attack->PlayAttackSound();
    ASSERT_TRUE(source.clip());
    // Either clip will do, since the choice from the pool is not fixed.
    EXPECT_THAT(source.clip()->name, testing::AnyOf("bite1", "bite2"));
    EXPECT_TRUE(source.isPlaying());
    attack->PlayDieSound();
    EXPECT_EQ(source.clip()->name, "die");
    EXPECT_EQ(source.starts(), 2);
    attack->PlayJumpSound();
    EXPECT_EQ(source.starts(), 2) << "an empty pool plays nothing";

    attack->PlayEffectNow(1);
    EXPECT_TRUE(dust.gameObject().activeSelf());
    EXPECT_TRUE(dust.isPlaying());
    attack->PlayEffectNow(0);
    // An index beyond the two slots must end in a logged warning and not in a read past the array.
    attack->PlayEffectNow(7);
    EXPECT_TRUE(engine().log().contains("no effect 7", engine::LogLevel::Warning));

    attack->FixedDeltaTime();
    EXPECT_EQ(engine().time().fixedDeltaTime(), 0.03f);
    hud->PerfactAttacksound[1]->setActive(true);
    attack->MakeItDisable();
    EXPECT_FALSE(hud->PerfactAttacksound[1]->activeSelf());
}

// Two different calls hide things and one ShowGamePlay must undo both. Bringing back the object
// alone is not enough: with alpha left at 0 the controls would be active but invisible.
TEST_F(SceneHooksTest, ShowingGameplayBringsBackControlsAnAttackHid) {
    hud->HideAttackCanvas();
    hud->HideGamePlay();
    hud->ShowGamePlay();
    EXPECT_TRUE(hud->controlsCanvas->activeSelf());
    EXPECT_EQ(controls().alpha(), 1.0f);
    EXPECT_TRUE(controls().interactable);
    EXPECT_TRUE(controls().blocksRaycasts);
    EXPECT_EQ(hud->map->getComponent<engine::CanvasGroup>()->alpha(), 1.0f);
}

// The hand needs all three at once: challange mode, level 2 and a tutorial not yet seen. Each of
// the other rows breaks just one of them.
TEST_F(SceneHooksTest, TheTutorialHandShowsOnTheSecondLevelUntilTheTutorialWasSeen) {
    struct Case {
        const char* mode;
        int level;
        int tutorialSeen;
        bool hand;
    };
    for (const Case c : {Case{"challange", 2, 0, true}, Case{"challange", 2, 1, false}, Case{"challange", 3, 0, false},
                         Case{"free", 2, 0, false}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.level) + " " + std::to_string(c.tutorialSeen));
        setLevel(c.mode, c.level);
        // Level and tutorial state are set before the marker is placed, because the hand is
        // decided when the marker starts.
        profile::PrefsManager::SetTutorial(c.tutorialSeen);
        auto& button = place<level::ChangeCanvasGroup>("marker", [&](level::ChangeCanvasGroup& b) {
            b.hand = object("hand", nullptr, false);
        });
        stepFrames(1, kDt);
        EXPECT_EQ(button.hand->activeSelf(), c.hand);
        auto* group = button.gameObject().getComponent<engine::CanvasGroup>();
        // The setup adds no CanvasGroup itself, so this also checks that the marker has one and
        // that it takes taps.
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->interactable && group->blocksRaycasts);
    }
}

TEST_F(SceneHooksTest, AnAttackButtonLocksForASecond) {
    auto& delay = place<level::AttackDelay>("AttackButton", [&](level::AttackDelay& d) {
        d.gameObject().addComponent<engine::Button>();
    });
    auto& button = *delay.gameObject().getComponent<engine::Button>();
    delay.ButtonClick();
    EXPECT_FALSE(button.interactable);
    // 0.9 s runs as 58 frames, about 0.91 s, and the button is still locked. The 13 frames after
    // it bring the total to about 1.11 s, just past the one-second lock.
    run(0.9);
    EXPECT_FALSE(button.interactable);
    run(0.2);
    EXPECT_TRUE(button.interactable);
    EXPECT_FALSE(delay.isAttacking);

    delay.OnPointerDown();
    run(2.0);
    EXPECT_FALSE(button.interactable) << "held down, it stays locked";
    // The second counts from the release and not from the press: two seconds of holding have not
    // used it up, and the button comes free only after this.
    delay.OnPointerUp();
    run(1.1);
    EXPECT_TRUE(button.interactable);
}

} // namespace
} // namespace attack_test
