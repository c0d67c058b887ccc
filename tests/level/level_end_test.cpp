/*
 * Tests run a real engine frame by frame through the end of a level: a test builds a level,
 * activates the complete screen, steps the clock and then reads stored coins, unlocks, texts and
 * the time scale. Activating the screen pays at once, and the visible count that follows ends by
 * setting the time scale to 0, which is also how the payout helper knows it is done. The tests of
 * the Next and Replay buttons go on from there into scene loading. A second fixture opens the
 * achievements panel over a level and checks its claims against the same stored balance.
 */
#include "objectives_fixture.h"

#include "level/achivements.h"

#include <gmock/gmock.h>

#include <limits>
#include <string>
#include <vector>

using namespace engine;
using level::ObjectiveTypes;
using profile::PrefsManager;
using testing::ElementsAre;

namespace {

class LevelEndTest : public testing_support::ObjectivesTest {
protected:
    // Level `number` of `levelMode` paying `reward`, with one objective.
    void buildPaying(int number, int levelMode, int reward) {
        // 600 seconds keeps the countdown from running out in these tests; the longest wait before
        // the screen opens is 65.2 seconds. The reward passes through the intro, as in a real
        // level, so the payout reads it from where the level put it.
        buildLevel(number, levelMode, [&](level::LevelIntro& i) {
            i.coins = reward;
            i.time = 600;
            i.All = {objective(ObjectiveTypes::Secure, "den", 1)};
        });
    }

    // What the pay-out texts show at each counting tick, and at the end, until the count-up freezes time.
    struct Shown {
        std::vector<std::string> rewardTicks, balanceTicks;
        std::string reward, balance;
    };
    // The limit is a number of frames at 60 per second, so a count that never freezes time still
    // ends the loop. Called when time is already frozen, it steps no frame and returns the two
    // texts as they stand.
    Shown watchPayout(double seconds = 10.0) {
        Shown shown;
        // The starts of the coin sound serve as the tick counter. The index is absolute, so
        // calling this before the count begins gives ticks 0 to 2 to the reward and 3 to 32 to the
        // balance; a later call records just the ticks still to come.
        int ticks = payout->coinsSource->starts();
        for (int frame = 0; frame < seconds * 60 && engine().time().timeScale() > 0.0f; ++frame) {
            stepFrames(1);
            for (; ticks < payout->coinsSource->starts(); ++ticks) {
                // One tick per frame at this rate; a tick of the balance first shows the reward's final value.
                if (ticks < 3) shown.rewardTicks.push_back(payout->rewradMoneyText[0]->text);
                else shown.balanceTicks.push_back(payout->rewradMoneyText[1]->text);
            }
        }
        // The closing values are read after the loop because they come without a tick of their
        // own: a reward of 500 ticks 166, 332, 498 and then shows 500.
        shown.reward = payout->rewradMoneyText[0]->text;
        shown.balance = payout->rewradMoneyText[1]->text;
        return shown;
    }

    // The payout has no separate start call. Activating the screen's object wakes the components
    // on it, so whatever a test configures on payout must be set before this.
    void openCompleteScreen() { hud->levelCompleteMenu->setActive(true); }
};

TEST_F(LevelEndTest, ActivatingTheLevelRootConfiguresTheManagersAndPlayStartHandsTheObjectivesOver) {
    buildLevel(7, 0, [&](level::LevelIntro& i) {
        i.coins = 350;
        i.time = 90;
        i.LevelStatment = "Hunt the goats.";
        i.isAutoAttack = false;
        i.DisableCutSceneDelay = 1.5f;
        i.disableThingDelay = 2.0f;
        // The two lists start in opposite states, one object off and one on, so both the switch
        // made by the intro and its reversal at play start can be seen.
        i.ToEnable = {object("introFlock", root, false)};
        i.ToDisable = {object("herd", root)};
        i.CamDummie = object("CamDummie", root);
        i.CamDummie->transform().setEulerAngles({0.0f, 90.0f, 0.0f});
        i.Cam = object("Cam", root).addComponent<Camera>();
        i.DontRotate = true;
        i.All = {objective(ObjectiveTypes::Kill, "goat", 2)};
        i.CompleteAnimal = level::TargetAnimal::Goat;
    });
    EXPECT_EQ(manager->Levelreward, 350);
    EXPECT_TRUE(active("FreeLookCam"));
    EXPECT_EQ(manager->playerposition.get(), spawn);
    EXPECT_NEAR(player->transform().position().x, 4.0f, 1e-5f) << "the animal starts at the intro's point";
    EXPECT_EQ(hud->CurrentObjectiveStatment, "Hunt the goats.");
    EXPECT_FALSE(hud->isAutoAttack);
    EXPECT_EQ(hud->CutSceneDelay, 1.5f);
    EXPECT_NEAR(intro->Cam->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_TRUE(active("introFlock"));
    EXPECT_TRUE(engine().log().contains("Enable Level", LogLevel::Debug));
    // The countdown got the intro's time before it started running.
    EXPECT_NEAR(timer->timeToCompleteLevel, 90.0f, 0.05f);

    // Three real seconds pass, more than the delay of 2, but none of them counts at time scale 0.
    // With the scale back at 1 the same delay runs out and the herd goes.
    engine().time().setTimeScale(0.0f);
    stepSeconds(3.0);
    EXPECT_TRUE(active("herd")) << "the intro's hide waits on the scaled clock";
    engine().time().setTimeScale(1.0f);
    stepSeconds(2.0);
    EXPECT_FALSE(active("herd"));

    // Play start undoes the intro: what it enabled goes off, what it hid comes back, and its
    // cameras are switched off. Only then does the tracker hold the two goats to kill.
    startPlay();
    EXPECT_FALSE(active("introFlock"));
    EXPECT_TRUE(active("herd"));
    EXPECT_FALSE(active("Cam"));
    EXPECT_FALSE(active("CamDummie"));
    EXPECT_TRUE(tracker->Started);
    EXPECT_EQ(tracker->Enemies, 2);
    EXPECT_TRUE(active("goat0"));
    // The intro component is looked up one frame later, which leaves room for a removal that takes
    // effect at the end of the frame.
    stepFrames(1);
    EXPECT_EQ(root->getComponent<level::LevelIntro>(), nullptr);

    // One kill brings the count from 2 to 1. Starting the objectives again would set it back to 2,
    // so a 1 after the second startPlay proves that call left them alone.
    tracker->EnemyKilled();
    startPlay(); // a mid-level dialog closes through the same button
    EXPECT_EQ(tracker->Enemies, 1) << "the objectives are not started twice";
}

TEST_F(LevelEndTest, PlayStartingBeforeTheIntroHideDropsIt) {
    buildLevel(3, 0, [&](level::LevelIntro& i) {
        i.disableThingDelay = 2.0f;
        i.ToDisable = {object("herd", root)};
        i.All = {objective(ObjectiveTypes::Secure, "den", 1)};
    });
    // Play starts at 1 second, before the hide due at 2. The further 2 seconds carry the clock
    // past that moment, so a hide still pending would have fired by the check.
    stepSeconds(1.0);
    startPlay();
    stepSeconds(2.0);
    EXPECT_TRUE(active("herd"));
}

TEST_F(LevelEndTest, PayoutStoresEverythingAtOnceThenCountsRewardAndBalance) {
    struct Case {
        int reward, coinsBefore, collected;
        std::vector<std::string> rewardTicks;
        std::string balanceStep;
    };
    // The reward ticks are multiples of reward / 3 in whole numbers, so 500 gives 166. A reward of
    // 2 gives steps of 0 for both texts, yet the full number of ticks still runs before the true
    // values appear.
    const std::vector<Case> cases{
        {500, 400, 100, {"166", "332", "498"}, "33"}, // balance 1000: 30 steps of 33, then the rest 10
        {2, 0, 0, {"0", "0", "0"}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reward);
        reboot();
        PrefsManager::SetCoinsValue(c.coinsBefore);
        buildPaying(4, 0, c.reward);
        manager->coinsCounter = c.collected;
        engine().time().setTimeScale(0.0f); // the screen itself lets time run for its count
        openCompleteScreen();
        const int balance = c.coinsBefore + c.reward + c.collected;
        EXPECT_EQ(PrefsManager::GetCoinsValue(), balance) << "saved before any counting";
        EXPECT_EQ(engine().time().timeScale(), 1.0f);

        // The two waits bracket 0.3 seconds after opening: nothing at 0.28, shown at 0.32. The
        // count itself has not begun by then, so watchPayout sees it from its first tick.
        stepSeconds(0.28);
        EXPECT_FALSE(active("startsObj"));
        stepSeconds(0.04);
        EXPECT_TRUE(active("startsObj"));

        const Shown shown = watchPayout();
        EXPECT_EQ(shown.rewardTicks, c.rewardTicks);
        EXPECT_EQ(shown.reward, std::to_string(c.reward));
        // This must be an ASSERT: the lines below take the front and index thirty entries, which
        // would read outside a shorter list.
        ASSERT_EQ(shown.balanceTicks.size(), 30u);
        const int step = balance / 30;
        EXPECT_EQ(shown.balanceTicks.front(), c.balanceStep);
        for (std::size_t n = 0; n < 30; ++n) EXPECT_EQ(shown.balanceTicks[n], std::to_string(step * int(n + 1)));
        EXPECT_EQ(shown.balance, std::to_string(balance));
        EXPECT_FALSE(payout->coinsSource->isPlaying());
        EXPECT_EQ(engine().time().timeScale(), 0.0f);
        EXPECT_TRUE(active("AllButton"));
        EXPECT_TRUE(payout->addCointList.empty());
    }
}

// With the rate of 0.1 the ticks fall at 1.0, 1.1 and 1.2 seconds, and the final reward at 1.3.
// The checks come about 0.04 seconds after each, more than two frames, so rounding to whole frames
// cannot move a tick past its check.
TEST_F(LevelEndTest, RewardCountsInThreeStepsOfTheRateFromOneSecondAfterOpening) {
    buildPaying(4, 0, 500);
    openCompleteScreen();
    stepSeconds(0.99);
    EXPECT_EQ(payout->rewradMoneyText[0]->text, "0") << "as the screen was made, until the count starts";
    stepSeconds(0.05);
    EXPECT_EQ(payout->rewradMoneyText[0]->text, "166");
    EXPECT_EQ(payout->coinsSource->clip(), payout->coinsCountSound);
    EXPECT_TRUE(payout->coinsSource->isPlaying());
    stepSeconds(0.1);
    EXPECT_EQ(payout->rewradMoneyText[0]->text, "332");
    stepSeconds(0.1);
    EXPECT_EQ(payout->rewradMoneyText[0]->text, "498");
    stepSeconds(0.1);
    EXPECT_EQ(payout->rewradMoneyText[0]->text, "500");
    EXPECT_EQ(payout->rewradMoneyText[1]->text, "16") << "the balance starts at once: 500 / 30";
}

TEST_F(LevelEndTest, DoubleRewardPaysTheRewardAgainAndACountStillRunningEndsOnThePlainReward) {
    PrefsManager::SetCoinsValue(100);
    buildPaying(4, 0, 300);
    openCompleteScreen();
    // At 1.5 seconds the reward has finished and the balance is counting. Opening stored 100 + 300
    // = 400, and doubling adds 300 more. The running count ends its balance on the new 700, while
    // the reward text stays at 300.
    stepSeconds(1.5);
    engine().operations().call(engine(), "MoneyCounterAdd.DoubleReward", {});
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 700);
    EXPECT_FALSE(active("DoubleRewardBtn"));
    watchPayout();
    EXPECT_EQ(payout->rewradMoneyText[0]->text, "300");
    EXPECT_EQ(payout->rewradMoneyText[1]->text, "700");

    // With no count left to update the texts, the call writes them itself: the reward as 2 * 300 =
    // 600 and the balance as 700 + 300 = 1000.
    payout->DoubleReward(); // on the finished screen
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 1000);
    EXPECT_EQ(payout->rewradMoneyText[0]->text, "600");
    EXPECT_EQ(payout->rewradMoneyText[1]->text, "1000");
}

TEST_F(LevelEndTest, PayoutNearTheTopOfThe32BitRangeStopsAtTheLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // The balance has room for 100 more but the reward is 500, so a plain int sum would overflow.
    // Both the opening payment and the doubling must hold at the limit.
    PrefsManager::SetCoinsValue(kMax - 100);
    buildPaying(4, 0, 500);
    openCompleteScreen();
    EXPECT_EQ(PrefsManager::GetCoinsValue(), kMax);
    payout->DoubleReward();
    EXPECT_EQ(PrefsManager::GetCoinsValue(), kMax);
    // The 40 seconds are just an upper bound; the loop still leaves as soon as the count freezes
    // time. The last text must be the exact limit, although 30 whole steps of limit / 30 fall
    // short of it.
    watchPayout(40.0);
    EXPECT_EQ(payout->rewradMoneyText[1]->text, std::to_string(kMax));
}

// A level opens the next one only when its number within its own set equals that set's stored
// unlock value. Level 21 in mode 1 counts as 21 - 20 = 1, matches the snow value 1 and raises it
// to 2; level 22 counts as 2, which is not 5, and changes nothing.
TEST_F(LevelEndTest, CompletingUnlocksOnlyAtTheFrontierOfItsSet) {
    struct Case {
        int level, levelMode, unlocked, snowUnlocked;
        int expectUnlocked, expectSnow;
    };
    for (const Case c : {
             Case{5, 0, 5, 1, 6, 1},   // the newest level opens the next
             Case{3, 0, 7, 1, 7, 1},   // a replay of an older level opens nothing
             Case{20, 0, 20, 1, 21, 1},
             Case{21, 1, 20, 1, 20, 2}, // snow levels count from 21 as 1
             Case{22, 1, 20, 5, 20, 5},
             Case{30, 2, 3, 3, 3, 3},   // the third set unlocks nothing
         }) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " mode " << c.levelMode);
        reboot();
        PrefsManager::SetLevelLocking(c.unlocked);
        PrefsManager::SetSnowLevelLocking(c.snowUnlocked);
        buildPaying(c.level, c.levelMode, 100);
        // The play time is shown in whole seconds, so 65.2 reads as 01:05. The extra 0.2 keeps the
        // check away from the edge between two seconds.
        stepSeconds(65.2);
        openCompleteScreen();
        EXPECT_EQ(PrefsManager::GetLevelLocking(), c.expectUnlocked);
        EXPECT_EQ(PrefsManager::GetSnowLevelLocking(), c.expectSnow);
        EXPECT_EQ(complete->reward, 100);
        EXPECT_EQ(complete->timetocompleteLevel->text, "01:05");
        EXPECT_FALSE(player->activeSelf());
        EXPECT_TRUE(sound->effectsChannel().isPlaying());
        EXPECT_EQ(sound->effectsChannel().clip(), sound->LevelComplete);
        EXPECT_FLOAT_EQ(sound->effectsChannel().volume(), 0.3f);
    }
}

TEST_F(LevelEndTest, LastLevelOffersOnlyTheWayHome) {
    buildPaying(40, 1, 100);
    openCompleteScreen();
    EXPECT_FALSE(active("nextbutton"));
    EXPECT_TRUE(active("homeButton"));
    // AllButton normally appears when the count ends, so the count has to finish before its
    // absence says anything about the last level.
    watchPayout();
    EXPECT_FALSE(active("AllButton"));
}

TEST_F(LevelEndTest, NextStoresTheFollowingLevelAndMovesOnToTheSnowSetAfterLevelTwenty) {
    struct Case {
        int level, levelMode;
        int nextLevel, nextMode;
    };
    for (const Case c : {Case{20, 0, 21, 1}, Case{5, 0, 6, 0}, Case{25, 1, 26, 1}}) {
        SCOPED_TRACE(c.level);
        reboot();
        buildPaying(c.level, c.levelMode, 100);
        openCompleteScreen();
        watchPayout();
        // Time must really be frozen here, or the later check for a scale of 1 would pass without
        // the button having done anything.
        ASSERT_EQ(engine().time().timeScale(), 0.0f);
        EXPECT_TRUE(clickByName(engine(), "NextButtonEvent"));
        EXPECT_EQ(PrefsManager::GetCurrentLevel(), c.nextLevel);
        EXPECT_EQ(PrefsManager::GetLevelMode(), c.nextMode);
        EXPECT_EQ(PrefsManager::GetComeForSelection(), 1);
        EXPECT_EQ(PrefsManager::GetFirstTimeGame(), 1);
        EXPECT_EQ(engine().time().timeScale(), 1.0f);
        EXPECT_FALSE(active("starObject"));
        EXPECT_TRUE(active("LOADING"));
        EXPECT_TRUE(loader->isLoading());
        // Loading holds its screen for 3 seconds after the click, so 3.5 is enough for the new
        // scene to be active.
        stepSeconds(3.5);
        EXPECT_EQ(engine().scenes().activeScene().name(), "MenuScene");
    }
}

TEST_F(LevelEndTest, ReplayKeepsTheLevelAndReloadsTheGameplayScene) {
    PrefsManager::SetLevelLocking(7);
    buildPaying(3, 0, 100);
    openCompleteScreen();
    watchPayout();
    // Unlike Next, Replay leaves the selection flag at 0 and keeps the stored level and mode. The
    // frontier of 7 also survives, since level 3 is behind it.
    complete->ReplayButtonEvent();
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 3);
    EXPECT_EQ(PrefsManager::GetLevelMode(), 0);
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 7);
    EXPECT_EQ(PrefsManager::GetComeForSelection(), 0);
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_EQ(sound->effectsChannel().clip(), sound->click);
    stepSeconds(3.5);
    EXPECT_EQ(engine().scenes().activeScene().name(), "GamePlay");
}

TEST_F(LevelEndTest, LeavingDuringTheCountDoesNotFreezeTheSceneBeingLoaded) {
    buildPaying(40, 1, 100);
    // The sum is 1 second before the count, then 3 reward steps and 30 balance steps of 0.05,
    // which is 1 + 33 * 0.05 = 2.65.
    payout->rate = 0.05f; // the count ends 2.65 s after opening
    openCompleteScreen();
    stepSeconds(1.5);
    complete->ReplayButtonEvent();
    // The clock is now at 3.0, past the end of the count but before loading ends at 4.5. The text
    // has reached 100, so the count did finish, and it must leave the time scale alone because a
    // scene is loading.
    stepSeconds(1.5); // the loading screen is up until 3 s after the click
    EXPECT_EQ(payout->rewradMoneyText[1]->text, "100");
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    stepSeconds(1.6);
    EXPECT_EQ(engine().scenes().activeScene().name(), "GamePlay");
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
}

TEST_F(LevelEndTest, LevelEndsThroughTheHudOnTheCompleteScreenWithTheCollectedCoins) {
    PrefsManager::SetCoinsValue(50);
    buildPaying(1, 0, 200);
    startPlay();
    manager->AddCoins(10);
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 50) << "coins of a level wait for the payout";
    tracker->Progressed();
    // The single objective is met by Progressed, and the complete screen follows about 6 seconds
    // later. The payout is then 50 + 200 + 10 = 260.
    stepSeconds(6.05);
    ASSERT_TRUE(active("levelCompleteMenu"));
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 260);
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 2);
    watchPayout();
    EXPECT_EQ(payout->rewradMoneyText[1]->text, "260");
}

// The achievements panel of the gameplay canvas, opened over the level's scene.
class AchivementsTest : public testing_support::ObjectivesTest {
protected:
    level::Achivements& panel() {
        buildLevel(2, 0, [&](level::LevelIntro& i) { i.All = {objective(ObjectiveTypes::Secure, "den", 1)}; });
        auto* a = engine().findObjectOfType<level::Achivements>(); // inactive until opened: not found yet
        EXPECT_EQ(a, nullptr);
        // The lookup by type skips inactive objects, so the panel is reached through the scene's
        // own object list, which holds inactive ones too. Activating it wakes the component that
        // the second lookup finds.
        for (const auto& o : engine_->scenes().activeScene().objects())
            if (o->name() == "Achivements") o->setActive(true);
        a = engine().findObjectOfType<level::Achivements>();
        EXPECT_NE(a, nullptr);
        return *a;
    }
    // Achievements whose claim button ("L<k>_Claim") or done mark ("Tick<k>") is showing.
    std::vector<int> shown(bool claims) {
        std::vector<int> out;
        for (int k = 1; k <= 7; ++k)
            if (active(claims ? "L" + std::to_string(k) + "_Claim" : "Tick" + std::to_string(k))) out.push_back(k);
        return out;
    }
};

TEST_F(AchivementsTest, MilestonesShowTheirClaimButtonsAndAClaimedOneItsMarkWhateverTheProfileSays) {
    struct Case {
        int unlocked, animal1, animal3;
        std::vector<int> claimed;
        std::vector<int> claims, ticks;
    };
    // Milestone 5 depends on animal 3, not on levels alone: it shows with 7 levels unlocked and
    // that animal owned, but not with 10 levels without it. A claimed milestone moves from the
    // claims to the ticks, as number 1 does in the fifth row.
    const std::vector<Case> cases{
        {1, 0, 0, {}, {}, {}},
        {5, 0, 0, {}, {1}, {}},
        {10, 1, 0, {}, {1, 2, 3, 4}, {}},
        {20, 1, 1, {}, {1, 2, 3, 4, 5, 6, 7}, {}},
        {7, 0, 1, {1}, {2, 5}, {1}},
        {1, 0, 0, {6, 7}, {}, {6, 7}}, // claimed once, shown done though the profile no longer reaches them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlocked);
        reboot();
        // Stored values outlive a reboot. Without this, claim1 from the fifth case would add a
        // mark to the sixth.
        engine().prefs().deleteAll();
        PrefsManager::SetLevelLocking(c.unlocked);
        PrefsManager::SetPlayerState(1, c.animal1);
        PrefsManager::SetPlayerState(3, c.animal3);
        for (int k : c.claimed) engine().prefs().setInt("claim" + std::to_string(k), 1);
        panel();
        stepFrames(1);
        EXPECT_EQ(shown(true), c.claims);
        EXPECT_EQ(shown(false), c.ticks);
    }
}

TEST_F(AchivementsTest, ClaimPaysOnceStoresTheKeyAndSwapsTheButtonForTheMark) {
    PrefsManager::SetCoinsValue(40);
    PrefsManager::SetLevelLocking(10);
    auto& a = panel();
    stepFrames(1);
    EXPECT_EQ(a.TotalAmounts->text, "40");

    // The text is switched on by hand so that finding it off after the claim shows the claim hid
    // it, not that it was never on.
    a.CongratulationsTextArray[0]->setActive(true); // left showing by an earlier claim
    EXPECT_TRUE(clickByName(engine(), "L4_Claim"));
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 1040);
    EXPECT_EQ(a.TotalAmounts->text, "1040");
    EXPECT_EQ(engine().prefs().getInt("claim4"), 1);
    EXPECT_FALSE(active("L4_Claim"));
    EXPECT_TRUE(active("Tick4"));
    EXPECT_FALSE(active("CongratulationsText"));

    engine().operations().call(engine(), "Achivements.L4_Claim", {});
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 1040) << "a bonus pays once";

    int expected = 1040;
    // The remaining claims are called on the panel directly, since not all of their buttons show
    // in this profile. They add 5500 to the 1040, which makes 6540, and each stores its own key.
    for (const char* op : {"L1_Claim", "L2_Claim", "L3_Claim", "L5_Claim", "L6_Claim", "L7_Claim"})
        engine().operations().callOn(a, op, {});
    expected += 200 + 300 + 500 + 500 + 2000 + 2000;
    EXPECT_EQ(PrefsManager::GetCoinsValue(), expected);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(engine().prefs().getInt("claim" + std::to_string(k)), 1) << k;
}

} // namespace
