/*
 * Tests build a small gameplay scene around the level manager and check what it does on waking, in
 * its start step a frame later, and on calls during play. On waking it turns the stored level into
 * an index and activates that root, whose intro then writes reward, time and statement into the
 * manager and the other controllers; those must therefore exist first. The start step places the
 * animal and the camera rig. Free mode takes another path, with no level root, random ground to
 * stand on and coins stored at once. The last tests cover the stored-level reset and the field of
 * view that fills the manager's list of visible targets.
 */
#include "level_manager_fixture.h"

#include "engine/math.h"
#include "level/level_intro.h"
#include "platform/camera/follow_camera.h"
#include "profile/sound_manager.h"

#include <cmath>
#include <limits>

using level::FieldOfView;
using level::LevelIntro;
using level::LevelManger;
using profile::PrefsManager;

namespace {

// Forty inactive level roots, each with an intro whose reward, time and spawn point name its level.
class LevelManagerTest : public testing_support::LevelSceneTest {
protected:
    // These are plain pointers to objects the engine owns. They hold only for the engine they were
    // built on, so a test that calls restartGame must build a new Scene and drop the old one.
    struct Scene {
        level::UIManagerObject* hud = nullptr;
        level::TimeController* timer = nullptr;
        level::ObjectiveHandler* tracker = nullptr;
        LevelManger* manager = nullptr;
        engine::GameObject* player = nullptr;
        engine::GameObject* rig = nullptr;
        std::vector<engine::GameObject*> roots;
    };

    // Level 3 gives (3, 0, 6). No two levels share a point, so the animal's position alone tells
    // which intro placed it.
    static engine::Vec3 spawnOf(int level) { return {static_cast<float>(level), 0.0f, 2.0f * level}; }

    // The configure callback runs last, after the standard fields are filled and before the
    // manager wakes. A test can therefore add to the setup or break it, for example by clearing an
    // entry of Levels.
    Scene build(const std::function<void(LevelManger&)>& configure = {}) {
        Scene s;
        // The controllers the level intro writes into wake before the level manager.
        s.hud = &placeHud();
        // The timer starts with 0, so a later 60 + n can only have come from the intro.
        s.timer = &placeTimer(0.0f);
        s.tracker = &place<level::ObjectiveHandler>("ObjectiveHandler");
        s.rig = &object("FreeLookCam", nullptr, false);
        for (int n = 1; n <= 40; ++n) {
            // The roots are created inactive, which keeps their intros asleep. An intro that woke
            // here would write its values before the manager exists.
            auto& root = object("Level" + std::to_string(n), nullptr, false);
            auto& spawn = object("position", &root);
            spawn.transform().setPosition(spawnOf(n));
            // The heading is 7 degrees per level, at most 280 for level 40, so it stays below a
            // full turn and is as distinct as the position.
            spawn.transform().setEulerAngles({0.0f, 7.0f * n, 0.0f});
            auto& intro = root.addComponent<LevelIntro>();
            intro.position = spawn;
            intro.coins = 100 + n;
            intro.time = 60 + n;
            intro.LevelStatment = "Level " + std::to_string(n);
            intro.ToEnable = {object("IntroOnly" + std::to_string(n), &root, false)};
            level::Objective first;
            // The target starts inactive, so finding it active later shows that something started
            // the objective or revealed its object.
            first.AsociatedObjects.push_back({false, object("Target" + std::to_string(n), &root, false)});
            intro.All = {first};
            s.roots.push_back(&root);
        }
        // The animal is inactive as well; the start step is expected to switch it on, even when no
        // level could be activated.
        s.player = &object("Player", nullptr, false);
        s.manager = &place<LevelManger>("LevelManger", [&](LevelManger& m) {
            for (auto* r : s.roots) m.Levels.push_back(*r);
            m.Players = {*s.player};
            m.FreeLookCam = *s.rig;
            m.coinAdd = text("coinAdd");
            if (configure) configure(m);
        });
        return s;
    }

    // Returns the index of the active root, or -1 when none is on, as in free mode or after a
    // failed activation. A second active root fails the test here, so callers need not check for
    // it.
    static int activeRoot(const Scene& s) {
        int found = -1;
        for (std::size_t i = 0; i < s.roots.size(); ++i)
            if (s.roots[i]->activeSelf()) {
                EXPECT_EQ(found, -1) << "a single level root is active";
                found = static_cast<int>(i);
            }
        return found;
    }
};

TEST_F(LevelManagerTest, StoredLevelPicksTheRootWhoseIntroConfiguresThePlay) {
    struct Case {
        int stored;
        int index;
    };
    // Stored levels count from 1 and the list from 0, so 6 picks index 5. Anything above the 40
    // roots goes to the first level, up to the largest int.
    const Case cases[] = {{1, 0}, {6, 5}, {40, 39}, {41, 0}, {75, 0}, {std::numeric_limits<int>::max(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        restartGame();
        setLevel("challange", c.stored);
        auto s = build();
        EXPECT_EQ(s.manager->currentLevel, c.index);
        EXPECT_EQ(activeRoot(s), c.index);
        // The expected values follow the root that was picked, not the stored number: a stored 75
        // must give level 1's reward of 101 and time of 61.
        const int level = c.index + 1;
        // The intro ran while the manager woke, so its values were in place before the start step.
        EXPECT_EQ(s.manager->Levelreward, 100 + level);
        // An exact comparison works because no frame has run yet, so the countdown has not taken
        // anything off.
        EXPECT_EQ(s.timer->timeToCompleteLevel, static_cast<float>(60 + level));
        EXPECT_EQ(s.hud->CurrentObjectiveStatment, "Level " + std::to_string(level));
        EXPECT_TRUE(s.rig->activeSelf());

        // The start step runs in this frame. The animal is placed and switched on by it, not while
        // the manager wakes.
        stepFrames(1);
        EXPECT_EQ(s.manager->selectPlayer.get(), s.player);
        EXPECT_TRUE(s.player->activeSelf());
        EXPECT_EQ(s.player->transform().position(), spawnOf(level));
        EXPECT_NEAR(s.player->transform().eulerAngles().y, 7.0f * level, 1e-3f);
        EXPECT_EQ(s.rig->transform().position(), spawnOf(level)) << "the camera rig starts with the animal";
        EXPECT_TRUE(gaEvents("error").empty());
    }
}

TEST_F(LevelManagerTest, FollowCameraTakesTheAnimalsHeadingOnceAfterOneSecond) {
    setLevel("challange", 3);
    platform::camera::FollowCamera* rig = nullptr;
    auto s = build([&](LevelManger& m) {
        // The camera component is added while the rig is still inactive, and the model is a child
        // of the animal turned by 25 degrees of its own.
        rig = &m.FreeLookCam->addComponent<platform::camera::FollowCamera>();
        auto& model = object("Model", m.Players[0].get());
        model.transform().setLocalEulerAngles({0.0f, 25.0f, 0.0f});
    });
    // The camera must take the model's heading in the world, 21 from the spawn point plus 25 from
    // the model, 46 in all. Reading the animal's root alone would give 21.
    const float heading = 7.0f * 3 + 25.0f;
    // The two waits lie on either side of 1 second. The first check demands a difference of more
    // than a degree, so the second cannot pass merely because the camera began at the right angle.
    stepSeconds(0.9);
    EXPECT_GT(std::fabs(rig->lookAngle() - heading), 1.0f);
    stepSeconds(0.2);
    EXPECT_NEAR(rig->lookAngle(), heading, 1e-3f);
    rig->setLookAngle(200.0f); // the player turns it from there
    stepSeconds(2.0);
    EXPECT_NEAR(rig->lookAngle(), 200.0f, 1e-3f) << "the jump happens once";
}

TEST_F(LevelManagerTest, ALevelThatCannotBeActivatedIsReportedAndTheSceneRunsOn) {
    struct Case {
        int stored;
        bool gapInList;
        std::string message;
    };
    // Each message joins the index straight onto the text, so a stored 0 reads as currentLevel-1
    // and a stored 3 as currentLevel2. The last case has a valid index, but its entry in the list
    // is null.
    const Case cases[] = {
        {0, false, "Exception at Awake of LevelManager currentLevel-1 Index -1 is outside Levels (40 elements)"},
        {-4, false, "Exception at Awake of LevelManager currentLevel-5 Index -5 is outside Levels (40 elements)"},
        // The lowest stored value cannot step below itself: the index is held there.
        {std::numeric_limits<int>::min(), false,
         "Exception at Awake of LevelManager currentLevel-2147483648 Index -2147483648 is outside Levels (40 "
         "elements)"},
        {3, true,
         "Exception at Awake of LevelManager currentLevel2 The variable of type 'GameObject' has not been assigned."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        restartGame();
        setLevel("challange", c.stored);
        // The sound manager is there to show that the start step gets as far as the music after
        // the failed activation. Its audio source is added before it wakes.
        auto& sound = place<profile::SoundManager>("SoundManager", [&](profile::SoundManager& m) {
            m.gameObject().addComponent<engine::AudioSource>();
            m.BgSound = engine::makeClip("BgSound", 60.0f);
        });
        auto s = build([&](LevelManger& m) {
            // Index 2 is the entry for stored level 3. Clearing it here, after the list was filled
            // and before the manager wakes, keeps the size at 40, so the range check passes and
            // the null is what fails.
            if (c.gapInList) m.Levels[2] = nullptr;
        });
        EXPECT_EQ(activeRoot(s), -1);
        const auto errors = gaEvents("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].name, c.message);
        EXPECT_EQ(errors[0].fields["severity"], "Warning");
        stepFrames(2);
        EXPECT_TRUE(s.player->activeSelf()) << "the start step still runs";
        EXPECT_TRUE(sound.musicChannel().isPlaying());
        EXPECT_EQ(sound.musicChannel().clip(), sound.BgSound);
    }
}

TEST_F(LevelManagerTest, StartLevelEndsTheIntroOnceAndFreeModeStartsNoObjectives) {
    setLevel("challange", 4);
    auto s = build();
    // The intro is kept from before the start, because StartLevel removes it from the root. The
    // pointer must not be used after the next frame.
    auto* intro = s.roots[3]->getComponent<LevelIntro>();
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->ToEnable[0]->activeSelf());
    stepFrames(1);

    s.manager->StartLevel();
    EXPECT_TRUE(s.tracker->Started);
    EXPECT_EQ(s.tracker->CurrentObjectives.size(), 1u);
    EXPECT_TRUE(s.roots[3]->transform().find("Target4")->gameObject().activeSelf());
    stepFrames(1);
    EXPECT_FALSE(s.roots[3]->getComponent<LevelIntro>()) << "the intro is gone";
    // The list is emptied by hand so that a repeated start would show as a new entry. It stays
    // empty because the second call has no intro left to take objectives from.
    s.tracker->CurrentObjectives.clear();
    s.manager->StartLevel();
    EXPECT_TRUE(s.tracker->CurrentObjectives.empty()) << "a second call finds no intro";
    EXPECT_TRUE(gaEvents("error").empty());

    // Free mode has no level root on, so closing its statement must not start level 1's objectives.
    restartGame();
    // Level 1 is stored on purpose: its root is a valid one to pick, so an untouched tracker shows
    // that the mode, not a bad index, stopped the objectives.
    setLevel("free", 1);
    auto f = build([&](LevelManger& m) { m.carPositionFreeMode = {object("Spot")}; });
    stepFrames(1);
    f.manager->StartLevel();
    EXPECT_FALSE(f.tracker->Started);
    EXPECT_TRUE(f.roots[0]->getComponent<LevelIntro>());
    EXPECT_EQ(activeRoot(f), -1);
}

// The stored level 12 has no effect in free mode. The selected animal, 3, is an index counted from
// 0 into the roaming list, and that one is switched off because the player wears it.
TEST_F(LevelManagerTest, FreeModeSpawnsAtASpotAndKeepsThePlayersKindFromRoaming) {
    setLevel("free", 12);
    PrefsManager::SetSelectedPlayerValue(3);
    std::vector<engine::GameObject*> roaming;
    std::vector<engine::GameObject*> spots;
    engine::GameObject* coins = nullptr;
    auto s = build([&](LevelManger& m) {
        for (int i = 0; i < 3; ++i) {
            auto& spot = object("Spot" + std::to_string(i));
            // The spots differ in both place and heading: x is 100, 200 or 300, and yaw 45, 90 or
            // 135. Finding the spot by position therefore also says which heading to expect.
            spot.transform().setPosition({100.0f * (i + 1), 0.0f, 5.0f});
            spot.transform().setEulerAngles({0.0f, 45.0f * (i + 1), 0.0f});
            spots.push_back(&spot);
            m.carPositionFreeMode.push_back(spot);
        }
        for (int i = 0; i < 5; ++i) {
            // Roaming1 starts switched off, so the test can tell leaving an animal alone from
            // switching it on.
            roaming.push_back(&object("Roaming" + std::to_string(i), nullptr, i != 1));
            m.FreeModeAnimals.push_back(*roaming.back());
        }
        coins = &object("AllCoins", nullptr, false);
        m.AllCoins = *coins;
    });
    EXPECT_TRUE(s.rig->activeSelf());
    EXPECT_EQ(activeRoot(s), -1);

    stepFrames(1);
    const auto at = s.player->transform().position();
    // The test does not know which spot will be chosen, so it accepts any of them but demands that
    // the position match one exactly.
    const auto spot = std::find_if(spots.begin(), spots.end(),
                                   [&](auto* o) { return o->transform().position() == at; });
    ASSERT_NE(spot, spots.end()) << "the animal stands on one of the spawn points";
    EXPECT_NEAR(s.player->transform().eulerAngles().y, (*spot)->transform().eulerAngles().y, 1e-3f);
    EXPECT_EQ(s.rig->transform().position(), at);
    EXPECT_TRUE(coins->activeSelf());
    // Animal 3 is off because it is worn, and animal 1 is off because it began that way: the start
    // step does not switch the others on.
    const bool expected[] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(roaming[i]->activeSelf(), expected[i]) << "roaming animal " << i;
    EXPECT_FALSE(s.hud->isAutoAttack);
    EXPECT_EQ(s.hud->CutSceneDelay, 2.0f);

    EXPECT_FALSE(s.hud->pointcounter->activeSelf());
    stepSeconds(1.0);
    EXPECT_TRUE(s.hud->pointcounter->activeSelf()) << "the points counter appears 1 s into free mode";
    EXPECT_EQ(s.hud->pointsCounterChecking, 0);

    // The rewarded try-lion look: everything roams but the animal now worn.
    s.manager->EnableFreeModeEnemy(4);
    const bool afterLook[] = {true, true, true, true, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(roaming[i]->activeSelf(), afterLook[i]) << "roaming animal " << i;
}

// Coins of free mode go into the stored balance at once; a balance near either limit of 32 bits stays at
// the limit instead of wrapping round (and being saved that way).
TEST_F(LevelManagerTest, FreeModeCoinsHoldTheBalanceAtItsLimits) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        bool pickUp; // a picked-up coin (LevelManger.AddCoins), else points (UIManagerObject.PointsCounter)
        int balance, amount;
        int afterOne, afterTwo, counterAfterTwo; // the stored balance after one and two calls; the play's counter
    };
    // The balance and the counter of the play are limited separately. With kMax - 5 and two gifts
    // of 40 the balance stops at kMax while the counter reaches 80; two gifts of kMin hold the
    // counter at kMin too.
    const Case cases[] = {{true, kMax - 5, 10, kMax, kMax, 20},        {false, kMax - 5, 40, kMax, kMax, 80},
                          {true, 100, 10, 110, 120, 20},                {true, kMin + 5, -10, kMin, kMin, -20},
                          {false, kMin + 5, kMin, kMin, kMin, kMin},   {false, 0, kMax, kMax, kMax, kMax}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pickUp << " " << c.balance << " + " << c.amount);
        restartGame();
        setLevel("free", 1);
        PrefsManager::SetCoinsValue(c.balance);
        // Free mode's start step needs a spot to place the animal on and the coin group it
        // switches on, so both are filled in even though this test is about the balance.
        auto s = build([&](LevelManger& m) {
            m.carPositionFreeMode = {object("Spot")};
            m.AllCoins = object("AllCoins", nullptr, false);
        });
        stepFrames(1);
        const std::vector<engine::Value> args{c.amount};
        const char* op = c.pickUp ? "LevelManger.AddCoins" : "UIManagerObject.PointsCounter";
        // The calls go through the operations registered by name, the same route content uses,
        // with the amount as their one argument.
        engine().operations().call(engine(), op, args);
        EXPECT_EQ(PrefsManager::GetCoinsValue(), c.afterOne);
        engine().operations().call(engine(), op, args);
        EXPECT_EQ(PrefsManager::GetCoinsValue(), c.afterTwo);
        EXPECT_EQ(c.pickUp ? s.manager->coinsCounter : s.hud->pointsCounterChecking, c.counterAfterTwo);
    }
}

TEST_F(LevelManagerTest, ABadSelectedAnimalInTheProfileLeavesEveryAnimalRoaming) {
    setLevel("free", 1);
    // Index 9 lies outside a list of three. The manager must log a warning and hide nothing
    // instead of indexing with it.
    PrefsManager::SetSelectedPlayerValue(9);
    std::vector<engine::GameObject*> roaming;
    auto s = build([&](LevelManger& m) {
        m.carPositionFreeMode = {object("Spot")};
        m.AllCoins = object("AllCoins", nullptr, false);
        for (int i = 0; i < 3; ++i) {
            roaming.push_back(&object("Roaming" + std::to_string(i)));
            m.FreeModeAnimals.push_back(*roaming.back());
        }
    });
    // 1.1 seconds is past the point, 1 second in, where the counter appears. It comes after the
    // animals are handled, so seeing it shows that the bad value did not cut the step short.
    stepSeconds(1.1);
    for (auto* r : roaming) EXPECT_TRUE(r->activeSelf());
    EXPECT_TRUE(engine().log().contains("SELECTEDPlayer 9 names no free-mode animal", engine::LogLevel::Warning));
    EXPECT_TRUE(s.hud->pointcounter->activeSelf()) << "the rest of the start step ran";
}

TEST_F(LevelManagerTest, CoinsAreStoredAtOnceOnlyInFreeMode) {
    struct Case {
        const char* mode;
        int storedAfter;
    };
    // Two pick-ups of 10 raise the play's counter to 20 in both modes. The stored 50 becomes 70 in
    // free mode alone; in a level it stays at 50 while play goes on.
    const Case cases[] = {{"challange", 50}, {"free", 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        restartGame();
        setLevel(c.mode, 7);
        PrefsManager::SetCoinsValue(50);
        auto s = build([&](LevelManger& m) {
            m.carPositionFreeMode = {object("Spot")};
            m.AllCoins = object("AllCoins", nullptr, false);
        });
        stepFrames(1);
        s.manager->AddCoins(10);
        s.manager->AddCoins(10);
        EXPECT_EQ(s.manager->coinsCounter, 20);
        EXPECT_EQ(s.manager->coinAdd->text, "20");
        EXPECT_EQ(PrefsManager::GetCoinsValue(), c.storedAfter);
    }
}

TEST_F(LevelManagerTest, FinishPointCompletesWithTheSimpleKillTableauAfterFourSeconds) {
    setLevel("challange", 9);
    auto s = build();
    stepFrames(1);
    s.manager->CallLevelComplete();
    // The HUD holds the animal as a plain int, hence the cast of the enum.
    EXPECT_EQ(s.hud->TargetAnimal, static_cast<int>(level::TargetAnimal::SimpleKill));
    // The checks at 3.9 and 4.05 seconds bracket the delay of 4, leaving a few frames of room on
    // either side.
    stepSeconds(3.9);
    EXPECT_FALSE(s.hud->levelCompleteMenu->activeSelf());
    stepSeconds(0.15);
    EXPECT_TRUE(s.hud->levelCompleteMenu->activeSelf());
}

TEST_F(LevelManagerTest, ResetPlayerStandsTheAnimalUpFiveUnitsHigherWithTheSameHeading) {
    setLevel("challange", 2);
    auto s = build();
    stepFrames(1);
    auto& t = s.player->transform();
    t.setPosition({3.0f, 0.5f, -2.0f});
    // The heading of 30 must survive while the roll of 90 is dropped. Forward is then (sin 30, 0,
    // cos 30), about (0.5, 0, 0.866), and up points straight up again.
    t.setEulerAngles({0.0f, 30.0f, 90.0f}); // lying on its side
    s.manager->ResetPlayer();
    const auto p = t.position();
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 5.5f, 1e-5f);
    EXPECT_NEAR(p.z, -2.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(t.up(), engine::kUp), 1.0f, 1e-5f) << "upright";
    const auto f = t.forward();
    EXPECT_NEAR(f.x, std::sin(glm::radians(30.0f)), 1e-5f);
    EXPECT_NEAR(f.z, std::cos(glm::radians(30.0f)), 1e-5f);
}

TEST_F(LevelManagerTest, CollectedCoinsComeBackEveryEightSeconds) {
    setLevel("challange", 2);
    std::vector<engine::GameObject*> coins;
    auto s = build([&](LevelManger& m) {
        auto& all = object("AllCoins");
        for (int i = 0; i < 3; ++i) coins.push_back(&object("coin", &all));
        m.AllCoins = all;
    });
    stepFrames(1);
    // The call starts a round that repeats every 8 seconds; without it nothing would bring the
    // coins back.
    engine().operations().call(engine(), "LevelManger.ActiveCoin", {});
    coins[0]->setActive(false);
    coins[2]->setActive(false);
    stepSeconds(7.9);
    EXPECT_FALSE(coins[0]->activeSelf());
    stepSeconds(0.2);
    EXPECT_TRUE(coins[0]->activeSelf() && coins[1]->activeSelf() && coins[2]->activeSelf());
    // This coin goes off at about 8.1 seconds. It is still off at 15.9 and back at 16.1, so the
    // second round is timed from the first one and not from the moment a coin is taken.
    coins[1]->setActive(false);
    stepSeconds(7.8);
    EXPECT_FALSE(coins[1]->activeSelf());
    stepSeconds(0.2);
    EXPECT_TRUE(coins[1]->activeSelf()) << "and again for as long as the scene lives";
}

TEST_F(LevelManagerTest, FirstLevelCameraAnimationShowsTheFirstObjectiveObject) {
    setLevel("challange", 1);
    engine::GameObject* introCamera = nullptr;
    auto s = build([&](LevelManger& m) {
        introCamera = &object("Level1Camera");
        m.Level1Camera = *introCamera;
    });
    stepFrames(1);
    // The target is looked up below the level's root, because its objective has not been started
    // and the tracker does not hold it yet. Only MakeCameraAnimate can have switched it on.
    auto& target = s.roots[0]->transform().find("Target1")->gameObject();
    EXPECT_FALSE(target.activeSelf());
    s.manager->MakeCameraAnimate();
    EXPECT_FALSE(introCamera->activeSelf());
    EXPECT_TRUE(target.activeSelf()) << "from the intro's list while the statement is up";
}

class LevelSpawningManagerTest : public testing_support::EngineTest {};

// The limit itself is included: 19 is kept while 20 already goes back to 1.
TEST_F(LevelSpawningManagerTest, StoredLevelOfTwentyOrMoreGoesBackToOne) {
    struct Case {
        int stored;
        int after;
    };
    const Case cases[] = {{1, 1}, {19, 19}, {20, 1}, {33, 1}};
    for (const auto& c : cases) {
        restart();
        PrefsManager::SetCurrentLevel(c.stored);
        engine().createObject("LevelSpawningManager").addComponent<level::LevelSpawningManager>();
        // The stored value is changed in the component's start, which needs a frame to run.
        stepFrames(1);
        EXPECT_EQ(PrefsManager::GetCurrentLevel(), c.after) << c.stored;
    }
}

// The animal at the origin looking along +z; targets on layer 8, walls on layer 9.
class FieldOfViewTest : public testing_support::LevelSceneTest {
protected:
    static constexpr int kTargets = 8;
    static constexpr int kWalls = 9;

    // The collider is a trigger, so the view's search must count triggers or it would find no
    // target at all.
    engine::GameObject& target(const std::string& name, const engine::Vec3& at) {
        auto& o = object(name);
        o.setLayer(kTargets);
        o.transform().setPosition(at);
        auto& c = o.addComponent<engine::SphereCollider>();
        c.setTrigger(true);
        return o;
    }

    engine::GameObject& wall(const engine::Vec3& at, const engine::Vec3& size) {
        auto& o = object("Wall");
        o.setLayer(kWalls);
        o.transform().setPosition(at);
        o.addComponent<engine::BoxCollider>().setSize(size);
        return o;
    }
};

TEST_F(FieldOfViewTest, SeesTargetsInTheConeThatNoWallHides) {
    // The manager is placed before the view, which writes what it sees into the manager's list.
    // CheckTarget then answers from that list.
    auto& manager = place<LevelManger>("LevelManger");
    auto& ahead = target("Ahead", {0.0f, 0.0f, 10.0f});
    // The cone of 90 degrees reaches 45 to either side. This target is about 31 degrees off and
    // 11.7 units away, so it is in view, but the line to it runs through (-3, 0, 5), the middle of
    // the wall.
    auto& hidden = target("BehindWall", {-6.0f, 0.0f, 10.0f});
    auto& wallObj = wall({-3.0f, 0.0f, 5.0f}, {2.0f, 4.0f, 0.5f});
    // The other three fail on one count each: this one is 90 degrees to the side, the next is
    // straight behind, and the last is 30 units away with a radius of 20.
    auto& beside = target("Beside", {3.0f, 0.0f, 0.0f});
    auto& behind = target("Behind", {0.0f, 0.0f, -5.0f});
    auto& far = target("TooFar", {0.0f, 0.0f, 30.0f});
    auto& twice = target("TwoColliders", {4.0f, 0.0f, 12.0f});
    // The search works by collider, so an object with two of them appears twice in the list. Code
    // that counts entries must not take them for separate objects.
    twice.addComponent<engine::SphereCollider>().setRadius(0.3f);

    place<FieldOfView>("Player", [&](FieldOfView& v) {
        v.viewRadius = 20.0f;
        v.viewAngle = 90.0f;
        v.targetMask = engine::layerBit(kTargets);
        v.obstacleMask = engine::layerBit(kWalls);
    });
    stepFrames(2);
    EXPECT_TRUE(manager.visibleTargets.empty()) << "the first check runs 0.2 s after start";
    stepSeconds(0.2);

    std::vector<std::string> seen;
    for (const auto& t : manager.visibleTargets) seen.push_back(t->gameObject().name());
    EXPECT_EQ(seen, (std::vector<std::string>{"Ahead", "TwoColliders", "TwoColliders"}));
    EXPECT_TRUE(manager.CheckTarget(ahead));
    for (auto* o : {&hidden, &beside, &behind, &far}) EXPECT_FALSE(manager.CheckTarget(*o)) << o->name();

    // Each pass starts over: with the wall gone the hidden target is seen at the next check.
    wallObj.setActive(false);
    // The wait covers one more check. The list then has 4 entries, Ahead, BehindWall and
    // TwoColliders twice; adding to the old list instead would have left 7.
    stepSeconds(0.2);
    EXPECT_TRUE(manager.CheckTarget(hidden));
    EXPECT_TRUE(manager.CheckTarget(ahead));
    EXPECT_EQ(manager.visibleTargets.size(), 4u);
}

// Angle 0 means straight ahead. With the object turned by 90 degrees that is +x for a local angle,
// while a global one ignores the turn and stays +z.
TEST_F(FieldOfViewTest, DirectionFromAngleFollowsTheYawUnlessGlobal) {
    auto& o = object("Player");
    o.transform().setEulerAngles({0.0f, 90.0f, 0.0f});
    auto& v = o.addComponent<FieldOfView>();
    const auto local = v.DirFromAngle(0.0f, false);
    EXPECT_NEAR(local.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    const auto global = v.DirFromAngle(0.0f, true);
    EXPECT_NEAR(global.x, 0.0f, 1e-5f);
    EXPECT_NEAR(global.z, 1.0f, 1e-5f);
}

} // namespace
