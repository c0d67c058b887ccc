/*
 * Runs the level countdown and the elapsed-time watch through simulated frames and checks their
 * text, flags and reports. The countdown tests store a mode and level, place a HUD, then the
 * timer, because starting the timer reads the stored values and reports time-up to the HUD. Both
 * clocks follow the engine's scaled time, so the tests change the time scale to freeze or slow
 * them. The pause and time-over flags belong to the class, not to one timer, and outlive a single
 * object.
 */
#include "level_manager_fixture.h"

#include <limits>

using level::CounterUp;
using level::TimeController;

namespace {

class CountdownTest : public testing_support::LevelSceneTest {
protected:
    // Counts over everything recorded so far, so a test compares running totals: 1 after the first
    // time-up, 2 after the restarted one.
    int failReports() {
        int n = 0;
        for (const auto& e : engine().service<platform::AnalyticsRecorder>().of("game", "parameters"))
            if (e.name == "SendFailEvent") ++n;
        return n;
    }
};

TEST(CountdownDisplay, MinutesAndSecondsWithTheLeadingZero) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // Fractions are dropped, not rounded: 125.4 is 2 x 60 + 5, and 59.99 stays at 59. The zero
    // stands before the minutes even when they have two digits, so 600 reads 010:00. Values below
    // zero read as zero.
    const Case cases[] = {
        {125.4f, "02:05"}, {9.0f, "00:09"}, {600.0f, "010:00"}, {59.99f, "00:59"},
        {60.0f, "01:00"},  {0.0f, "00:00"}, {-0.3f, "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeController::displayText(c.seconds), c.shown) << c.seconds;
}

TEST_F(CountdownTest, ShowsTheValueTheFrameBeganWithAndRunsOnTheScaledClock) {
    setLevel("challange", 6);
    placeHud();
    auto& timer = placeTimer(125.4f);
    stepFrames(1);
    EXPECT_EQ(timer.timecounterText->text, "02:05");
    EXPECT_NEAR(timer.timeToCompleteLevel, 125.4f - 1.0f / 60.0f, 1e-4f);

    engine().time().setTimeScale(0.0f);
    stepSeconds(5.0);
    EXPECT_NEAR(timer.timeToCompleteLevel, 125.4f - 1.0f / 60.0f, 1e-4f) << "frozen while the game is paused";
    engine().time().setTimeScale(1.0f);
    // The flag holds the countdown by itself, with the time scale back at 1. It is shared by the
    // class, so it must be cleared again before the last run.
    TimeController::isGamePaused() = true;
    stepSeconds(5.0);
    EXPECT_NEAR(timer.timeToCompleteLevel, 125.4f - 1.0f / 60.0f, 1e-4f) << "held while isGamePaused";
    TimeController::isGamePaused() = false;
    stepSeconds(5.0);
    // Only the last of the three 5 s runs counts: 125.4 - 5 = 120.4, less the very first frame.
    // The tolerance is wider because some 300 float subtractions add up.
    EXPECT_NEAR(timer.timeToCompleteLevel, 120.4f - 1.0f / 60.0f, 0.01f);
    EXPECT_EQ(timer.timecounterText->text, "02:00");
}

TEST_F(CountdownTest, TheFirstFiveLevelsHaveNoCountdown) {
    struct Case {
        int level;
        bool counts;
        int remainder;
    };
    // A stored level beyond the last plays level 1, so it is untimed as level 1 is; one of 0 or below plays no
    // level and has no countdown either.
    const Case cases[] = {{1, false, 0},   {5, false, 4},   {6, true, 5},
                          {40, true, 39},  {41, false, 0},  {std::numeric_limits<int>::max(), false, 0},
                          {0, false, -1},  {std::numeric_limits<int>::min(), false, std::numeric_limits<int>::min()}};
    // The remainder is the level minus 1, so 6 gives 5 and 40 gives 39. Level 41 plays level 1 and
    // gives 0. The smallest int stays as it is, since subtracting 1 from it would overflow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        restartGame();
        setLevel("challange", c.level);
        placeHud();
        auto& timer = placeTimer(30.0f);
        stepSeconds(1.0);
        EXPECT_EQ(timer.remainder, c.remainder);
        EXPECT_EQ(timer.timecounterText->transform().parent()->gameObject().activeSelf(), c.counts);
        EXPECT_EQ(timer.enabled(), c.counts);
        EXPECT_NEAR(timer.timeToCompleteLevel, c.counts ? 29.0f : 30.0f, 0.02f);
    }
}

TEST_F(CountdownTest, TimeUpIsReportedOnceAndTheDisplayStopsAtZero) {
    setLevel("challange", 6);
    auto& hud = placeHud();
    auto& timer = placeTimer(1.0f);
    stepSeconds(1.1);
    EXPECT_TRUE(TimeController::isTimeOver());
    EXPECT_TRUE(timer.TimeUptext->gameObject().activeSelf());
    EXPECT_EQ(timer.TimeUptext->text, "Time's Up You Are Late ");
    EXPECT_EQ(hud.statment, "Oh no Time up !");
    EXPECT_EQ(failReports(), 1);
    EXPECT_FALSE(hud.levelFailMenu->activeSelf()) << "the failed screen follows after 2 s";

    stepSeconds(2.0);
    EXPECT_TRUE(hud.levelFailMenu->activeSelf());
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
    // The failed screen froze the scaled clock. Without this line the next 3 s would not move the
    // countdown, and the check for a single report would prove nothing.
    engine().time().setTimeScale(1.0f);
    stepSeconds(3.0);
    EXPECT_EQ(failReports(), 1) << "one time-up per run";
    EXPECT_EQ(timer.timecounterText->text, "00:00");
    EXPECT_LT(timer.timeToCompleteLevel, 0.0f);
    // The frame that crosses zero can overshoot by at most its own length, 1/60 or about 0.017 s.
    EXPECT_GT(timer.timeToCompleteLevel, -0.02f) << "no longer decreased once below zero";

    // A restart runs 10 more seconds and reports once more; the banner is left as it was.
    timer.starton_failtime();
    EXPECT_FALSE(TimeController::isTimeOver());
    // 9.9 s and then 0.2 s more enclose the end of the 10 s restart.
    stepSeconds(9.9);
    EXPECT_EQ(failReports(), 1);
    EXPECT_TRUE(timer.TimeUptext->gameObject().activeSelf());
    stepSeconds(0.2);
    EXPECT_EQ(failReports(), 2);
}

TEST_F(CountdownTest, FreeModeRunsForTheFreeCoinTimeAndEndsOnTheTimeUpScreen) {
    setLevel("free", 3);
    auto& hud = placeHud();
    auto& panel = object("TimerPanel");
    auto& display = text("timecounterText", &panel);
    auto& banner = text("TimeUptext", nullptr, false);
    auto& timer = place<TimeController>("TimeController", [&](TimeController& t) {
        t.timecounterText = display;
        t.TimeUptext = banner;
        t.timeForFreeCoin = 4;
    });
    stepFrames(1);
    EXPECT_TRUE(timer.enabled()) << "free mode counts whatever the stored level";
    EXPECT_EQ(display.text, "00:04");
    // Time-up falls within this run, and the further 2 s cover the HUD's delay before the dialog.
    stepSeconds(4.1);
    EXPECT_EQ(failReports(), 0);
    EXPECT_FALSE(hud.timeupsDialog->activeSelf());
    stepSeconds(2.0);
    EXPECT_TRUE(hud.timeupsDialog->activeSelf());
    EXPECT_FALSE(hud.levelFailMenu->activeSelf());
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
}

TEST_F(CountdownTest, ClassWideFlagsAreClearedWhenTheCountdownStarts) {
    // Set before the timer exists, as if left by an earlier level. A pause flag that survived the
    // start would hold the countdown at 20.
    TimeController::isTimeOver() = true;
    TimeController::isGamePaused() = true;
    setLevel("challange", 8);
    placeHud();
    auto& timer = placeTimer(20.0f);
    stepFrames(2);
    EXPECT_FALSE(TimeController::isTimeOver());
    EXPECT_FALSE(TimeController::isGamePaused());
    EXPECT_LT(timer.timeToCompleteLevel, 20.0f);
}

class StopwatchTest : public testing_support::LevelSceneTest {};

TEST_F(StopwatchTest, ReadsMinutesAndSecondsAndKeepsEarlierMinutes) {
    auto& watch = place<CounterUp>("Player");
    stepSeconds(125.7);
    EXPECT_EQ(watch.GetTimeForEvent(), "02:05");
    EXPECT_EQ(watch.GetTimeForEvent(), "02:05") << "a second read changes nothing";
    EXPECT_EQ(watch.timer, "02:05");
    stepSeconds(60.0);
    EXPECT_EQ(watch.GetTimeForEvent(), "03:05") << "minutes folded out earlier still count";
    stepSeconds(3600.0);
    // 125.7 + 60 + 3600 = 3785.7 s, which is 63 whole minutes and 5 s.
    EXPECT_EQ(watch.GetTimeForEvent(), "63:05") << "no hours";
}

TEST_F(StopwatchTest, StoppedWatchHoldsWhileTheCountdownGoesOnAndScaledTimeDrivesIt) {
    setLevel("challange", 10);
    placeHud();
    auto& timer = placeTimer(100.0f);
    auto& watch = place<CounterUp>("Player");
    stepSeconds(9.5);
    EXPECT_EQ(watch.GetTimeForEvent(), "00:09");
    watch.stopTimer = true;
    stepSeconds(20.0);
    EXPECT_EQ(watch.GetTimeForEvent(), "00:09");
    EXPECT_NEAR(timer.timeToCompleteLevel, 70.5f, 0.05f);
    watch.stopTimer = false;
    // Two seconds at half speed add one: 9.5 + 1 = 10.5 reads 00:10. Had the 20 stopped seconds
    // counted, it would read 00:30.
    engine().time().setTimeScale(0.5f);
    stepSeconds(2.0);
    EXPECT_EQ(watch.GetTimeForEvent(), "00:10");
}

} // namespace
