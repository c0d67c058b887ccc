/*
 * Checks the scene loader and the daily reward calendar. The loader brings up a loading screen,
 * loads a scene behind it and lets that scene in only when it is ready and a minimum of real time
 * has passed, one load at a time. The calendar allows a claim every 24 hours through a cycle of
 * seven days and keeps its day and last claim time in the preferences, so it outlives a restart
 * and has to cope with damaged values and a clock that moves backwards. Its tests supply the clock
 * themselves.
 */
#include "engine_fixture.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/loading/daily_reward_calendar.h"
#include "platform/loading/operations.h"
#include "platform/loading/scene_loader.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;
using namespace platform::loading;

namespace {

// A menu scene with a hidden loading screen (bar and label) and a gameplay scene to load behind it.
class LoaderTest : public testing_support::EngineTest {
protected:
    LoaderTest() {
        engine().scenes().addToBuild("Menu", [](Scene& s) {
            auto& screen = s.createObject("LOADING");
            // The screen starts hidden, so a test that sees it active knows that the load brought
            // it up.
            screen.setActive(false);
            auto& bar = s.createObject("bar", &screen.transform());
            auto& label = s.createObject("label", &screen.transform());
            auto& loader = screen.addComponent<SceneLoader>();
            loader.progressFill = bar.addComponent<Image>();
            loader.progressText = label.addComponent<Text>();
            loader.sceneName = "GamePlay";
        });
        engine().scenes().addToBuild("GamePlay", [](Scene& s) { s.createObject("GameRoot"); });
        engine().scenes().loadScene(std::string("Menu"));
        stepFrames(1);
    }

    // Valid only while the menu scene is active: once gameplay has been let in there is no screen
    // object, and this would dereference null.
    SceneLoader& loader() { return *screenObject()->getComponent<SceneLoader>(); }
    // Walks the active scene's own list, which holds inactive objects too. A null result tells the
    // tests that the menu scene has gone.
    GameObject* screenObject() {
        for (const auto& o : engine().scenes().activeScene().objects())
            if (o->name() == "LOADING") return o.get();
        return nullptr;
    }
    bool arrived() { return engine().find("GameRoot") != nullptr; }
    std::string label() { return engine().find("label")->getComponent<Text>()->text; }
    float fill() { return engine().find("bar")->getComponent<Image>()->fillAmount(); }
};

class LoaderClockTest : public LoaderTest, public testing::WithParamInterface<float> {};

TEST_P(LoaderClockTest, FastLoadWaitsForTheMinimumOfRealTimeWithProgressShown) {
    engine().time().setTimeScale(GetParam());
    ASSERT_TRUE(loader().loadWithMinimum("GamePlay", 4.0f));
    EXPECT_TRUE(screenObject()->activeInHierarchy()) << "the screen comes up with the load";
    EXPECT_EQ(label(), "0%");

    stepSeconds(0.5);
    EXPECT_TRUE(loader().isLoading());
    EXPECT_NEAR(loader().progress(), 0.125f, 1e-3f) << "loaded, but only an eighth of the minimum has gone";
    // 0.5 s of 4 s is 12.5%, which the label rounds to the nearest whole number.
    EXPECT_EQ(label(), "13%");
    stepSeconds(1.5);
    EXPECT_NEAR(fill(), 0.5f, 1e-3f);
    EXPECT_EQ(label(), "50%");
    // 120 frames have passed, so these make 239, or 3.983 s. That is 99.6% and rounds to 100%,
    // which is why the label can read full a moment before the scene arrives.
    stepFrames(119); // 3.983 s
    EXPECT_FALSE(arrived());
    EXPECT_EQ(label(), "100%");
    stepFrames(1); // 4 s
    EXPECT_TRUE(arrived()) << "activates in the frame the minimum is reached";
    EXPECT_EQ(screenObject(), nullptr) << "the loading screen went with the old scene";
}

// At time scale 0 game time stands still, so a minimum measured in game time would never run out.
INSTANTIATE_TEST_SUITE_P(TimeScale, LoaderClockTest, testing::Values(1.0f, 0.0f));

TEST_F(LoaderTest, ShorteningTheMinimumOfARunningLoadActivatesSooner) {
    ASSERT_TRUE(loader().loadWithMinimum("GamePlay", 4.0f));
    stepSeconds(1.0);
    // The new minimum counts from the start of the load, not from this call. One second has gone,
    // and 59 more frames make 1.983 s, still short of 2 s; the next frame reaches it.
    loader().setMinimumTime(2.0f);
    stepFrames(59);
    EXPECT_FALSE(arrived());
    stepFrames(1);
    EXPECT_TRUE(arrived());
}

TEST_F(LoaderTest, SlowLoadActivatesWhenReadyNotWhenTheMinimumEnds) {
    engine().scenes().simulatedLoadSeconds = 3.0;
    loader().minimumTime = 1.0f;
    // Without arguments the loader uses its own fields: sceneName, set to GamePlay by the fixture,
    // and minimumTime.
    ASSERT_TRUE(loader().load());
    stepSeconds(1.5);
    EXPECT_FALSE(arrived());
    // 1.5 s of a 3 s load is one half. Progress tied to the minimum alone would have been full
    // since 1 s.
    EXPECT_NEAR(loader().progress(), 0.5f, 0.02f) << "the bar follows the load once the minimum is over";
    stepSeconds(1.3);
    EXPECT_FALSE(arrived()) << "2.8 s: still loading";
    stepSeconds(0.25);
    EXPECT_TRUE(arrived()) << "ready at 3 s";
}

TEST_F(LoaderTest, SecondRequestsAndUnknownScenesAreRefusedWithALogLine) {
    EXPECT_FALSE(loader().load("Nowhere"));
    EXPECT_TRUE(engine().log().contains("no scene named 'Nowhere'", LogLevel::Error));
    EXPECT_FALSE(screenObject()->activeSelf()) << "no screen for a load that did not start";

    ASSERT_TRUE(loader().loadWithMinimum("GamePlay", 1.0f));
    stepSeconds(0.5);
    // The scene exists and the minimum is zero, so the load already running is the only ground for
    // refusal.
    EXPECT_FALSE(loader().loadWithMinimum("Menu", 0.0f));
    EXPECT_TRUE(engine().log().contains("load of scene 'Menu' ignored: 'GamePlay' is still loading",
                                        LogLevel::Warning));
    // This completes the one second first asked for, which shows that the refused call left the
    // running minimum alone.
    stepSeconds(0.5);
    EXPECT_TRUE(arrived()) << "the first load goes on as asked";
    EXPECT_EQ(engine().find("LOADING"), nullptr);
}

TEST_F(LoaderTest, HiddenScreenStillLoadsAndADroppedLoaderFreesTheWay) {
    ASSERT_TRUE(loader().loadWithMinimum("GamePlay", 1.0f));
    stepSeconds(0.5);
    // Hides the object that carries the loader. If the load advanced only while that object was
    // active, the scene would never be let in.
    screenObject()->setActive(false);
    stepSeconds(1.0);
    EXPECT_TRUE(arrived()) << "a hidden screen must not strand the player";

    // A loader removed before its scene was let in gives up its load.
    auto& other = engine().createObject("other");
    auto& first = other.addComponent<SceneLoader>();
    ASSERT_TRUE(first.loadWithMinimum("Menu", 5.0f));
    // Destroys only the component, so the same object can take a second loader. That loader must
    // be accepted, since the abandoned load may no longer count as running.
    engine().destroy(first);
    stepFrames(1);
    EXPECT_TRUE(engine().log().contains("went away before 'Menu' was let in", LogLevel::Warning));
    auto& second = other.addComponent<SceneLoader>();
    EXPECT_TRUE(second.loadWithMinimum("Menu", 0.5f));
    stepSeconds(0.6);
    EXPECT_NE(engine().scenes().findLoaded("Menu"), nullptr);
}

// The calendar on a clock the test sets.
class CalendarTest : public testing_support::EngineTest {
protected:
    static constexpr std::int64_t kHour = 3600;
    static constexpr std::int64_t kStart = 1'700'000'000;

    // The clock is set on every call because a restart may bring a new service. The listener is
    // added only once per game, as a second subscription would record each claim twice. Reading
    // `now` through the capture lets a test move time by plain assignment.
    DailyRewardCalendar& calendar() {
        auto& c = engine().service<DailyRewardCalendar>();
        c.setClock([this] { return now; });
        if (!subscribed) {
            c.subscribe([this](int day) { claims.push_back(day); });
            subscribed = true;
        }
        return c;
    }
    // Clears the flag so that the next calendar() call subscribes again; without it, claims after
    // the restart would go unrecorded.
    void restartGame() {
        restart();
        subscribed = false;
    }

    std::int64_t now = kStart;
    std::vector<int> claims;
    bool subscribed = false;
};

TEST_F(CalendarTest, OneClaimPerDayAndDayOneAgainAfterTheSeventh) {
    EXPECT_EQ(calendar().currentDay(), 1);
    ASSERT_TRUE(calendar().claim());
    EXPECT_EQ(claims, (std::vector<int>{1}));

    now += 23 * kHour;
    EXPECT_FALSE(calendar().canClaim());
    EXPECT_EQ(calendar().secondsUntilClaim(), kHour);
    EXPECT_FALSE(calendar().claim()) << "still cooling down";
    EXPECT_EQ(claims.size(), 1u);
    // Straight after a claim the current day is already the one to be claimed next, even while the
    // cool-down runs.
    EXPECT_EQ(calendar().currentDay(), 2);

    // Exactly 24 hours after the claim, so the end of the cool-down is inclusive.
    now += kHour;
    restartGame(); // the calendar lives in the profile, not in memory
    EXPECT_TRUE(calendar().canClaim());
    ASSERT_TRUE(calendar().claim());
    // Days 3 to 7 and then 1 again. The 30-hour gaps show that a late claim does not restart the
    // cycle.
    for (int i = 0; i < 6; ++i) {
        now += 30 * kHour;
        ASSERT_TRUE(calendar().claim());
    }
    EXPECT_EQ(claims, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(calendar().currentDay(), 2);
}

TEST_F(CalendarTest, ClockTurnedBackNeverGivesASecondClaim) {
    ASSERT_TRUE(calendar().claim());
    now = kStart - 10 * kHour;
    // Seeing a last claim later than the clock moves the stamp to the clock's reading. The
    // cool-down then ends at kStart - 10 h + 24 h = kStart + 14 h, so 13 h is refused and 14 h
    // accepted.
    EXPECT_FALSE(calendar().canClaim());
    EXPECT_EQ(calendar().secondsUntilClaim(), 24 * kHour) << "a full cool-down from the clock's new reading";
    now = kStart + 13 * kHour;
    EXPECT_FALSE(calendar().claim());
    now = kStart + 14 * kHour; // 24 h after the clock was set back
    EXPECT_TRUE(calendar().claim());
    EXPECT_EQ(claims, (std::vector<int>{1, 2}));

    // A stamp from the far future locks the calendar for one cool-down, not for good.
    engine().prefs().setString(DailyRewardCalendar::kLastClaimKey, "99999999999");
    // This look is what replaces the future stamp with the present time; the 24 hours below are
    // counted from it.
    EXPECT_FALSE(calendar().canClaim());
    now += 24 * kHour;
    EXPECT_TRUE(calendar().canClaim());
}

TEST_F(CalendarTest, DamagedStoredValuesStartOverAtDayOne) {
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the entries name the
        // keys through the class and not through dayKey and stampKey.
        void (*damage)(Prefs&);
    };
    const auto dayKey = DailyRewardCalendar::kDayKey;
    const auto stampKey = DailyRewardCalendar::kLastClaimKey;
    const std::vector<Case> cases{
        {"day 0", [](Prefs& p) { p.setInt(DailyRewardCalendar::kDayKey, 0); }},
        {"day 8", [](Prefs& p) { p.setInt(DailyRewardCalendar::kDayKey, 8); }},
        {"day as text", [](Prefs& p) { p.setString(DailyRewardCalendar::kDayKey, "four"); }},
        {"day as float", [](Prefs& p) { p.setFloat(DailyRewardCalendar::kDayKey, 3.0f); }},
        {"stamp as words", [](Prefs& p) { p.setString(DailyRewardCalendar::kLastClaimKey, "yesterday"); }},
        {"stamp with junk", [](Prefs& p) { p.setString(DailyRewardCalendar::kLastClaimKey, "1700000000x"); }},
        {"stamp as float", [](Prefs& p) { p.setFloat(DailyRewardCalendar::kLastClaimKey, 1.5f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each round from a sound state that would answer day 5 and "not yet". Damage to
        // either value must therefore reset both for the checks below to pass.
        engine().prefs().setInt(dayKey, 5);
        engine().prefs().setString(stampKey, std::to_string(now)); // claimed a moment ago
        c.damage(engine().prefs());
        // Counted after the damage is done, so that the two looks below together may add just one
        // line.
        const auto errorsBefore = engine().log().lines().size();
        EXPECT_EQ(calendar().currentDay(), 1);
        EXPECT_TRUE(calendar().canClaim());
        EXPECT_TRUE(engine().log().contains("daily-reward calendar:", LogLevel::Error));
        EXPECT_EQ(engine().log().lines().size(), errorsBefore + 1) << "reported once, not on every look";
        claims.clear();
        ASSERT_TRUE(calendar().claim());
        EXPECT_EQ(claims, (std::vector<int>{1}));
        EXPECT_EQ(engine().prefs().getInt(dayKey), 2) << "the claim writes sound values again";
        now += 25 * kHour;
    }

    // A stamp kept as a whole number is no damage.
    engine().prefs().setInt(stampKey, static_cast<int>(now));
    engine().prefs().setInt(dayKey, 4);
    // A stamp of this moment means the cool-down has just begun, and day 4 is kept. The cast to
    // int holds: seven rounds of 25 h add 630,000 s, and 1,700,630,000 is below the 32-bit limit
    // of 2,147,483,647.
    EXPECT_FALSE(calendar().canClaim());
    EXPECT_EQ(calendar().currentDay(), 4);
}

TEST_F(CalendarTest, ListenersHearEachClaimUntilTheyUnsubscribe) {
    std::vector<std::string> heard;
    auto& c = calendar();
    // Subscribed ahead of the menu listener, so its exception would keep the menu from hearing the
    // claim if the calendar did not catch it for each listener.
    const auto failing = c.subscribe([](int) { throw std::runtime_error("grant failed"); });
    const auto menu = c.subscribe([&](int day) { heard.push_back("menu " + std::to_string(day)); });
    EXPECT_NE(failing, menu);

    platform::loading::registerOperations(engine().operations());
    EXPECT_EQ(engine().operations().call(engine(), "DailyRewardCalendar.Claim", {}), Value(true));
    EXPECT_EQ(heard, (std::vector<std::string>{"menu 1"})) << "a failing listener does not stop the others";
    EXPECT_TRUE(engine().log().contains("claim listener failed: grant failed", LogLevel::Error));
    EXPECT_EQ(engine().operations().call(engine(), "DailyRewardCalendar.CurrentDay", {}), Value(2));

    // A token works once: the second attempt finds nothing to remove and says so.
    EXPECT_TRUE(c.unsubscribe(menu));
    EXPECT_FALSE(c.unsubscribe(menu));
    now += 24 * kHour;
    EXPECT_TRUE(c.claim());
    EXPECT_EQ(heard.size(), 1u);
    // The fixture's own listener heard both claims, and the second claim succeeded although the
    // failing listener was still subscribed.
    EXPECT_EQ(claims, (std::vector<int>{1, 2}));
}

} // namespace
