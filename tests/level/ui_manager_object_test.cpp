// The HUD's flow: the typed statement, the end screens and their timelines across time-scale changes,
// pause, leaving the scene and the analytics of a level's start and end.
#include "hud_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hud_test {
namespace {

using level::TargetAnimal;

// Each chained wait may end up to one frame after its due time.
double slack(int waits) { return (waits + 1) * kDt; }

// Adds the shared steps of the HUD tests to the scene fixture. The string helpers exist because a
// Timeline records each watched value as text and finds the moment it changed by a key such as
// fade=1.
class HudFlow : public HudScene {
protected:
    // The statement typed and dismissed: the level is being played.
    void intoPlay() {
        // The statement opens 0.1 s into the level, so 0.2 s is enough for it to be up when it is
        // dismissed. An ASSERT that fails here leaves only this helper; the test that called it
        // carries on.
        run(0.2);
        hud->DisableObjectivePanel();
        ASSERT_EQ(engine().time().timeScale(), 1.0f);
    }
    // to_string writes six decimals, which is why the tests look for scale=0.000000.
    std::string scale() { return std::to_string(engine().time().timeScale()); }
    static std::string flag(const engine::Ref<GameObject>& o) { return shown(o) ? "1" : "0"; }
};

struct TypingCase {
    const char* statement;
    float cutSceneDelay;
    std::vector<std::string> typed; // what the typing text reads after each letter
};

class HudTyping : public HudFlow, public ::testing::WithParamInterface<TypingCase> {};

// For "Hi!" with a delay of 2 s, counted from the start: the panel opens at 0.1, letters come at
// 0.1, 0.135 and 0.17, and the main statement at 0.205. The fade starts at 2.205, the game freezes
// at 3.205 and the fade ends at 3.705.
TEST_P(HudTyping, TypesOnRealTimeThenPausesOnScaledTimeAndFreezes) {
    const TypingCase& c = GetParam();
    playLevel(3, 0);
    build();
    // Set after the scene is built but before the first frame, since start() picks up the
    // statement in that frame.
    hud->CurrentObjectiveStatment = c.statement; // the level intro's hand-over
    hud->CutSceneDelay = c.cutSceneDelay;
    const double started = now() + kDt; // start() runs in the next frame

    Timeline line;
    line.watch("typed", [&] { return hud->objectiveText->text; });
    line.watch("ticks", [&] { return std::to_string(tick->starts()); });
    line.watch("main", [&] { return hud->objectiveTextMainStatment->text; });
    line.watch("panel", [&] { return flag(hud->ObjectivePanel); });
    line.watch("mainPanel", [&] { return flag(hud->ObjectivePanelMain); });
    line.watch("fade", [&] { return flag(hud->fadeImage); });
    line.watch("scale", [&] { return scale(); });
    line.sample(now());
    // The extra 1.6 s reach just past the end of the fade, which comes 1.5 s after it began.
    run(0.1 + c.typed.size() * 0.035 + c.cutSceneDelay + 1.6, [&] { line.sample(now()); });

    const int n = static_cast<int>(c.typed.size());
    const double typingStart = started + 0.1;
    EXPECT_NEAR(line.at("panel=1"), typingStart, slack(1));
    for (int k = 0; k < n; ++k) {
        // Each letter adds one more chained wait, and each wait can end up to a frame late, so the
        // allowance grows with the letter's index.
        EXPECT_NEAR(line.at("typed=" + c.typed[k]), typingStart + k * 0.035, slack(k + 1)) << c.typed[k];
        // The tick of a letter follows its wait: it sounds as the next letter appears.
        if (k + 1 < n) {
            // Compared exactly, without slack, because the tick and the next letter belong to the
            // same frame.
            EXPECT_EQ(line.at("ticks=" + std::to_string(k + 1)), line.at("typed=" + c.typed[k + 1]));
        }
    }
    EXPECT_EQ(tick->starts(), n);
    const double typed = typingStart + n * 0.035;
    // With an empty statement there is no last letter whose tick could be timed.
    if (n > 0) {
        EXPECT_EQ(line.at("ticks=" + std::to_string(n)), line.at("main=" + std::string(c.statement)));
        EXPECT_NEAR(line.at("main=" + std::string(c.statement)), typed, slack(n + 1));
    }
    EXPECT_NEAR(line.at("fade=1"), typed + c.cutSceneDelay, slack(n + 2));
    const double frozen = line.at("scale=0.000000");
    EXPECT_NEAR(frozen, typed + c.cutSceneDelay + 1.0, slack(n + 3));
    // The panels are swapped in the frame that freezes the game, so no frame shows both or
    // neither.
    EXPECT_EQ(line.at("mainPanel=1"), frozen);
    EXPECT_EQ(line.at("panel=0"), frozen);
    // The fade waits on real time, so it ends while the game is frozen.
    EXPECT_NEAR(line.at("fade=0"), typed + c.cutSceneDelay + 1.5, slack(n + 3));

    // Frozen, the statement waits for the player however long it takes.
    run(5.0);
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
    EXPECT_TRUE(shown(hud->ObjectivePanelMain));
    EXPECT_FALSE(shown(hud->controlsCanvas));
    ASSERT_TRUE(engine::clickByName(engine(), "DisableObjectivePanel"));
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_FALSE(shown(hud->ObjectivePanelMain));
    EXPECT_TRUE(shown(hud->controlsCanvas));
}

// The empty statement covers the path with no letters at all, and the last one ends in a two-byte
// letter that must appear whole.
INSTANTIATE_TEST_SUITE_P(Statements, HudTyping,
                         ::testing::Values(TypingCase{"Hi!", 2.0f, {"H", "Hi", "Hi!"}},
                                           // An empty statement goes straight to the delay and the fade.
                                           TypingCase{"", 2.0f, {}},
                                           // Letters, not bytes: no half letter is ever shown.
                                           TypingCase{"Go \xC3\xA9", 0.5f, {"G", "Go", "Go ", "Go \xC3\xA9"}}));

TEST_F(HudFlow, FreezeDuringTheIntroHoldsItsScaledPausesButNotTheTyping) {
    // The connectivity blocker may freeze the game while the statement is being typed.
    playLevel(3, 0);
    build();
    hud->CurrentObjectiveStatment = "Run";
    hud->CutSceneDelay = 1.0f;
    run(0.1 + 0.02);
    engine().time().setTimeScale(0.0f);
    // Real time is ample for the three letters, so the typing ends. The delay after it runs on the
    // scaled clock and makes no progress.
    run(3.0);
    EXPECT_EQ(hud->objectiveTextMainStatment->text, "Run");
    EXPECT_FALSE(shown(hud->fadeImage));

    Timeline line;
    line.watch("fade", [&] { return flag(hud->fadeImage); });
    line.watch("mainPanel", [&] { return flag(hud->ObjectivePanelMain); });
    line.sample(now());
    const double resumed = now();
    // Typing finished during the freeze, so none of the 1 s delay has been used up. The fade comes
    // a full second from here and the main panel one second after it.
    engine().time().setTimeScale(1.0f);
    run(2.5, [&] { line.sample(now()); });
    // The delay and the wait after the fade start counting only now, on the scaled clock.
    EXPECT_NEAR(line.at("fade=1"), resumed + 1.0, slack(2));
    EXPECT_NEAR(line.at("mainPanel=1"), resumed + 2.0, slack(3));
}

TEST_F(HudFlow, StartButtonDuringTypingStopsTypingAndPlays) {
    playLevel(3, 0);
    build();
    hud->CurrentObjectiveStatment = "Hunt the goat";
    hud->CutSceneDelay = 2.0f;
    // 0.05 s into the typing, letters at 0 and 0.035 s have appeared and the third is not due yet.
    // The two size checks make sure the text of 13 letters is neither empty nor complete.
    run(0.1 + 0.05);
    const std::string partial = hud->objectiveText->text;
    const int ticks = tick->starts();
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), 13u);

    ASSERT_TRUE(engine::clickByName(engine(), "DisableObjectivePanel"));
    // Left running, the sequence would have finished typing, faded and frozen the game well within
    // 5 s. That none of it happens shows that the button cancels the whole chain and not just the
    // current wait.
    run(5.0);
    EXPECT_EQ(hud->objectiveText->text, partial);
    EXPECT_EQ(tick->starts(), ticks);
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_FALSE(shown(hud->ObjectivePanelMain));
    EXPECT_FALSE(shown(hud->fadeImage));
    EXPECT_TRUE(shown(hud->controlsCanvas));
}

TEST_F(HudFlow, StartButtonDuringTheFadeEndsTheFadeSoItNeverHidesTheGame) {
    playLevel(3, 0);
    build();
    hud->CurrentObjectiveStatment = "Go";
    hud->CutSceneDelay = 0.5f;
    // Two letters end at 0.17 s and the fade starts at 0.67 s, so this stops 0.2 s into the fade,
    // before the freeze due at 1.67 s.
    run(0.1 + 2 * 0.035 + 0.5 + 0.2);
    ASSERT_TRUE(shown(hud->fadeImage));

    hud->DisableObjectivePanel();
    EXPECT_FALSE(shown(hud->fadeImage));
    // Covers the times at which the freeze and the end of the fade were due, so a wait left behind
    // would show up here.
    run(3.0);
    EXPECT_FALSE(shown(hud->fadeImage));
    EXPECT_TRUE(shown(hud->controlsCanvas));
    EXPECT_FALSE(shown(hud->ObjectivePanelMain));
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
}

TEST_F(HudFlow, MidLevelDialogFreezesAtOnceUntilDismissed) {
    playLevel(9, 0);
    build();
    intoPlay();
    const std::string text = "Another Driving job ? Transport loaded cars to the destination.";
    // A dialog in the middle of a level is not typed. Both texts, the panel and the freeze are
    // checked with no frame in between, so the call itself has to do them all.
    hud->ShowDialog(text);
    EXPECT_EQ(hud->objectiveText->text, text);
    EXPECT_EQ(hud->objectiveTextMainStatment->text, text);
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
    EXPECT_TRUE(shown(hud->ObjectivePanel));
    EXPECT_FALSE(shown(hud->controlsCanvas));

    run(1.0);
    ASSERT_TRUE(engine::clickByName(engine(), "DisableObjectivePanel"));
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_FALSE(shown(hud->ObjectivePanel));
    EXPECT_TRUE(shown(hud->controlsCanvas));
}

TEST_F(HudFlow, CompletionShowsTableauAt145AndTheScreenAt6) {
    playLevel(3, 0);
    PrefsManager::SetSelectedPlayerValue(2);
    build();
    intoPlay();
    // Stopped at 125.7 s so that the frames before the report add nothing. The report then reads
    // 02:05.
    stopwatch->secondsCount = 125.7f;
    stopwatch->stopTimer = true;
    const auto eventsBefore = firebaseEvents().size();

    Timeline line;
    line.watch("fade", [&] { return flag(hud->fadeImage); });
    line.watch("tableau", [&] { return flag(hud->CompleteEffect); });
    line.watch("menu", [&] { return flag(hud->levelCompleteMenu); });
    line.sample(now());
    const double reported = now();
    // The controls, the map and the fade change within this call. Only the tableau and the screen
    // wait.
    hud->ShowLevelCompleteAfter(6.0f, TargetAnimal::Goat);
    EXPECT_FALSE(shown(hud->controlsCanvas));
    EXPECT_EQ(mapGroup->alpha(), 0.0f);
    // Sampled before any frame runs, so the start of the fade gets exactly the time of the report.
    line.sample(now());
    // Stops just short of the 6 s, to show that the events go out with the screen and not with the
    // report of the kill.
    run(5.9, [&] { line.sample(now()); });
    EXPECT_EQ(firebaseEvents().size(), eventsBefore); // nothing is sent before the screen shows
    run(0.2, [&] { line.sample(now()); });

    EXPECT_EQ(line.at("fade=1"), reported);
    EXPECT_NEAR(line.at("fade=0"), reported + 1.5, slack(1));
    // The tableau is set up 0.05 s before the fade ends, so the change of scene happens while the
    // fade still covers it.
    EXPECT_NEAR(line.at("tableau=1"), reported + 1.45, slack(1));
    EXPECT_NEAR(line.at("tableau=0"), reported + 6.0, slack(1));
    // The tableau goes and the menu comes in the same frame, hence the exact comparison.
    EXPECT_EQ(line.at("menu=1"), line.at("tableau=0"));
    EXPECT_EQ(engine().time().timeScale(), 1.0f); // the reward screen sets it, not the HUD
    EXPECT_EQ(hud->TargetAnimal, 0);

    EXPECT_EQ(progressions().back(), "Complete Mode 0 Level 3");
    EXPECT_EQ(firebaseEvents().back(), "Complete_Mode_0_Level_3");
    const auto reports = gameReports("SendCompleteEvent");
    ASSERT_EQ(reports.size(), 1u);
    // Modes are counted from 1 in this report, so mode 0 becomes Mode 1, while the named events
    // above keep the raw 0. TigerIndex is the selected player stored at the top.
    EXPECT_EQ(reports[0].dump(), R"({"Mode 1":{"LevelNo 3":{"TigerIndex":2,"Time ":"02:05"}}})");
}

// The figures are compared as an ordered list: indices in ascending order, with -1 at the end, as
// the loop in the test collects them.
struct TableauCase {
    int levelMode;
    TargetAnimal target;
    std::vector<int> figures; // entries of AllAnimals shown after the tableau appears; -1 for SimpleTiger
};

class HudTableau : public HudFlow, public ::testing::WithParamInterface<TableauCase> {};

TEST_P(HudTableau, ShowsTheTargetWithItsCompanion) {
    const TableauCase& c = GetParam();
    playLevel(c.levelMode == 1 ? 25 : 5, c.levelMode);
    build();
    intoPlay();
    // A simple kill uses the shorter wait of 4 s. Either way the tableau is due at 1.45 s, so the
    // 1.5 s run below sees it and ends before the screen.
    hud->ShowLevelCompleteAfter(c.target == TargetAnimal::SimpleKill ? 4.0f : 6.0f, c.target);
    run(1.5);
    ASSERT_TRUE(shown(hud->CompleteEffect));
    std::vector<int> visible;
    for (std::size_t i = 0; i < tableau->AllAnimals.size(); ++i)
        if (tableau->AllAnimals[i]->activeSelf()) visible.push_back(static_cast<int>(i));
    if (tableau->SimpleTiger->activeSelf()) visible.push_back(-1);
    EXPECT_EQ(visible, c.figures);
}

// The companion depends on the mode as well as on the target. The goat stands with figure 15 in
// mode 0 but with 16 in mode 1, the wolf and lion have 16 already in mode 0, and a simple kill
// shows the single tiger and none of the list.
INSTANTIATE_TEST_SUITE_P(Targets, HudTableau,
                         ::testing::Values(TableauCase{0, TargetAnimal::Goat, {0, 15}},
                                           TableauCase{0, TargetAnimal::Wolf, {8, 16}},
                                           TableauCase{0, TargetAnimal::Lion, {9, 16}},
                                           TableauCase{1, TargetAnimal::Goat, {0, 16}},
                                           TableauCase{1, TargetAnimal::Elephant, {14, 16}},
                                           TableauCase{0, TargetAnimal::SimpleKill, {-1}},
                                           TableauCase{1, TargetAnimal::SimpleKill, {-1}}));

// One finished level and what has to be sent for it. A reportedLevel of 0 means that neither the
// report nor the named event may go out; the progression is expected in every case.
struct CompleteEventCase {
    bool free;
    int level;
    int levelMode;
    int reportedLevel;      // in SendCompleteEvent; 0: not sent
    const char* eventName;  // the named event; empty: not sent
    const char* progression;
};

class HudCompleteEvents : public HudFlow, public ::testing::WithParamInterface<CompleteEventCase> {};

TEST_P(HudCompleteEvents, CountTheLevelWithinItsSet) {
    const CompleteEventCase& c = GetParam();
    PrefsManager::SetCurrentLevel(c.level);
    PrefsManager::SetLevelMode(c.levelMode);
    if (c.free) playFreeMode();
    else PrefsManager::SetGameMode("challange");
    build();
    run(0.2);
    // Taken after the level has started, so its start event is not mistaken for a completion
    // event.
    const auto before = firebaseEvents().size();

    // This variant has no delay, so the screen and the events are checked without running a frame.
    hud->ShowLevelComplete();
    EXPECT_TRUE(shown(hud->levelCompleteMenu));
    EXPECT_EQ(progressions().back(), c.progression);
    const auto reports = gameReports("SendCompleteEvent");
    const auto events = firebaseEvents();
    // Free mode still sends the progression, checked above, but nothing else.
    if (c.reportedLevel == 0) {
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(events.size(), before);
        return;
    }
    ASSERT_EQ(reports.size(), 1u);
    // The report counts the level within its set, so level 23 of mode 1 is LevelNo 3 under Mode 2.
    // The named event and the progression keep 23.
    const auto& byLevel = reports[0]["Mode " + std::to_string(c.levelMode + 1)];
    EXPECT_TRUE(byLevel.contains("LevelNo " + std::to_string(c.reportedLevel))) << reports[0].dump();
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back(), c.eventName);
}

INSTANTIATE_TEST_SUITE_P(Levels, HudCompleteEvents,
                         ::testing::Values(CompleteEventCase{false, 23, 1, 3, "Complete_Mode_1_Level_23",
                                                             "Complete Mode 1 Level 23"},
                                           CompleteEventCase{false, 3, 0, 3, "Complete_Mode_0_Level_3",
                                                             "Complete Mode 0 Level 3"},
                                           CompleteEventCase{true, 1, 1, 0, "", "Complete Mode 1 Level 1"}));

// One cause of failure, with the delay its source passes and the text the failed screen must show.
struct FailureCase {
    float delay;
    const char* statement;
};

class HudFailure : public HudFlow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HudFailure, ShowsTheFailedScreenAfterTheSourcesDelayAndFreezes) {
    const FailureCase& c = GetParam();
    playLevel(7, 0);
    build();
    intoPlay();

    Timeline line;
    line.watch("menu", [&] { return flag(hud->levelFailMenu); });
    line.watch("scale", [&] { return scale(); });
    line.sample(now());
    const double reported = now();
    hud->ShowLevelFailAfter(c.delay, c.statement);
    EXPECT_FALSE(shown(hud->controlsCanvas));
    // The report is already there before a frame has run: a failure is reported when it happens,
    // not when its screen appears.
    const auto reports = gameReports("SendFailEvent");
    ASSERT_EQ(reports.size(), 1u);
    // The expected text goes through the same dump as the recorded one, so the line break in the
    // crash statement is escaped alike on both sides.
    EXPECT_EQ(reports[0].dump(), platform::EventFields({{"LevelNo 7", {{std::string("Reason ") + c.statement, ""}}}}).dump());
    line.sample(now());
    run(c.delay + 0.5, [&] { line.sample(now()); });

    EXPECT_NEAR(line.at("menu=1"), reported + c.delay, slack(1));
    // The game freezes in the very frame the screen appears, so nothing moves behind it.
    EXPECT_EQ(line.at("scale=0.000000"), line.at("menu=1"));
    EXPECT_EQ(hud->LevelfailSetment->text, c.statement);
    EXPECT_FALSE(shown(hud->ObjectivePanel));
    EXPECT_EQ(progressions().back(), "Fail Mode 0 Level 7");
    EXPECT_EQ(firebaseEvents().back(), "Failed_Mode_0_Level_7");
}

// The delays differ by source, from 0.5 s for a dropped load to 3 s for other animals, so the HUD
// must use the delay it is given.
INSTANTIATE_TEST_SUITE_P(Sources, HudFailure,
                         ::testing::Values(FailureCase{2.0f, "Oh no Time up !"},
                                           FailureCase{3.0f, "Beware Of Other Animals"},
                                           FailureCase{2.0f, "Beware fall from Height."},
                                           FailureCase{2.0f, "Crashed!!! \n Drive carefully."},
                                           FailureCase{0.5f, "Drive carefully Dont Let Loaded Cars fall down."}));

TEST_F(HudFlow, ScreenPendingWhileAnotherFrozeTimeWaitsUntilTimeRuns) {
    playLevel(4, 0);
    build();
    intoPlay();
    hud->ShowLevelCompleteAfter(6.0f, TargetAnimal::Sheep);
    run(1.0);
    // Reported at 1 s and due at 3 s, before the completion due at 6 s. Its freeze leaves the
    // completion with 3 scaled seconds to wait.
    hud->ShowLevelFailAfter(2.0f, "Beware fall from Height.");
    run(2.1);
    ASSERT_TRUE(shown(hud->levelFailMenu));
    ASSERT_EQ(engine().time().timeScale(), 0.0f);

    // Ten real seconds would be more than enough for the completion if it did not wait on the
    // scaled clock.
    run(10.0);
    EXPECT_FALSE(shown(hud->levelCompleteMenu));
    EXPECT_TRUE(gameReports("SendCompleteEvent").empty());

    // Time runs again: the completion still has 3 of its 6 scaled seconds to go.
    Timeline line;
    line.watch("menu", [&] { return flag(hud->levelCompleteMenu); });
    line.sample(now());
    const double resumed = now();
    // Takes down the failed screen and lets time run, but leaves the pending completion alone, so
    // that one still arrives.
    hud->Reset();
    EXPECT_FALSE(shown(hud->levelFailMenu));
    run(3.5, [&] { line.sample(now()); });
    EXPECT_NEAR(line.at("menu=1"), resumed + 3.0, slack(2));
    EXPECT_EQ(gameReports("SendCompleteEvent").size(), 1u);
}

// A death reported once the complete screen is up (the animal killed during the tableau) leaves the level won.
TEST_F(HudFlow, AFailureAfterTheCompleteScreenShowedChangesNothing) {
    playLevel(4, 0);
    build();
    intoPlay();
    // Due at 7 s, and so still pending when the complete screen comes up at 6 s. The later report,
    // made at about 6.1 s, is due at about 9.1 s. The final run goes past both, so a failure must
    // be dropped whether it was reported before or after the screen.
    hud->ShowLevelFailAfter(7.0f, "Beware Of Other Animals"); // due after the complete screen
    hud->ShowLevelCompleteAfter(6.0f, TargetAnimal::Sheep);
    run(6.1);
    ASSERT_TRUE(shown(hud->levelCompleteMenu));
    hud->ShowLevelFailAfter(3.0f, "Beware Of Other Animals");
    run(4.0);
    EXPECT_FALSE(shown(hud->levelFailMenu));
    EXPECT_TRUE(shown(hud->levelCompleteMenu));
}

TEST_F(HudFlow, FailedScreenShowsTheLatestStatementReportedBeforeIt) {
    playLevel(7, 0);
    build();
    intoPlay();
    hud->ShowLevelFailAfter(3.0f, "Beware Of Other Animals");
    run(1.0);
    // Due at 1.5 s, ahead of the first report's 3 s. The later report therefore brings up the
    // screen and supplies its text.
    hud->ShowLevelFailAfter(0.5f, "Drive carefully Dont Let Loaded Cars fall down.");
    run(0.6);
    ASSERT_TRUE(shown(hud->levelFailMenu));
    EXPECT_EQ(hud->LevelfailSetment->text, "Drive carefully Dont Let Loaded Cars fall down.");
    EXPECT_EQ(gameReports("SendFailEvent").size(), 2u); // reports are not de-duplicated

    // Continue: play goes on with the controls, and the first report's screen does not come back.
    hud->Reset();
    EXPECT_TRUE(shown(hud->controlsCanvas));
    EXPECT_EQ(mapGroup->alpha(), 1.0f);
    // The first report had about 1.5 scaled seconds left when the game froze. The run is longer
    // than that, so its screen would return here if Reset had not cancelled it.
    run(5.0);
    EXPECT_FALSE(shown(hud->levelFailMenu));
    EXPECT_TRUE(shown(hud->controlsCanvas));
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_EQ(gameReports("SendFailEvent").size(), 2u);

    // A failure after the continue ends the level again.
    hud->ShowLevelFailAfter(2.0f, "Oh no Time up !");
    run(2.1);
    EXPECT_TRUE(shown(hud->levelFailMenu));
    EXPECT_EQ(hud->LevelfailSetment->text, "Oh no Time up !");
}

TEST_F(HudFlow, FreeModeTimeUpFreezesAfterItsDelay) {
    playFreeMode();
    build();
    run(0.2);
    hud->DisableObjectivePanel();
    hud->ShowTimeUpAfter(2.0f);
    EXPECT_FALSE(shown(hud->controlsCanvas));
    // 1.9 s and then 0.2 s more enclose the 2 s delay. The dialog and the freeze must both come in
    // between.
    run(1.9);
    EXPECT_FALSE(shown(hud->timeupsDialog));
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    run(0.2);
    EXPECT_TRUE(shown(hud->timeupsDialog));
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
}

TEST_F(HudFlow, PauseFreezesAfterAFifthOfASecondAndResumeRestoresSound) {
    playLevel(6, 0);
    PrefsManager::SetSound(0.6f);
    build();
    intoPlay();
    // Pausing and resuming each play one click, counted from here.
    const int clicks = effects->starts();
    hud->ShowPauseMenu();
    EXPECT_TRUE(shown(hud->pauseMenu));
    // The sound goes off within the call, before the game freezes.
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_EQ(effects->starts(), clicks + 1);
    EXPECT_FALSE(shown(hud->controlsCanvas));
    // Time still runs 0.05 s after the call and is stopped by 0.15 s, so the freeze falls between
    // these two checks.
    run(0.05);
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    run(0.1);
    EXPECT_EQ(engine().time().timeScale(), 0.0f);

    hud->HidePauseMenu();
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_FALSE(shown(hud->pauseMenu));
    // Resuming takes the volume from the stored sound setting, 0.6 here, and not full volume.
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.6f);
    EXPECT_EQ(effects->starts(), clicks + 2);
    EXPECT_TRUE(shown(hud->controlsCanvas));
}

TEST_F(HudFlow, ResumeWithinThePausesDelayIsNotFrozenAfterwards) {
    playLevel(6, 0);
    build();
    intoPlay();
    hud->ShowPauseMenu();
    // Short enough that the freeze has not come yet. Resuming must cancel it, or the game would
    // stop by itself during the second that follows, with no menu open.
    run(0.05);
    hud->HidePauseMenu();
    run(1.0);
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
}

// One way out of the level: the method called by name, the scene it must load and the first-game
// flag it must leave behind. RedirectToHome and RedirectHome load the same scene, but only the
// first stores 1.
struct LeaveCase {
    const char* op;
    const char* scene;
    int firstTimeGame;
};

class HudLeave : public HudFlow, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(HudLeave, LoadsBehindTheOverlayWithTimeRunning) {
    const LeaveCase& c = GetParam();
    playLevel(2, 0);
    build();
    intoPlay();
    // Brings up the failed screen so that time is frozen when the level is left. The exit has to
    // start it again by itself.
    hud->ShowLevelFailAfter(0.5f, "Beware Of Other Animals");
    run(0.6);
    ASSERT_EQ(engine().time().timeScale(), 0.0f);

    const int clicks = effects->starts();
    // Checked first, so that a missing registration fails here and not as an unexplained error in
    // the call below.
    ASSERT_TRUE(engine().operations().hasType("UIManagerObject"));
    engine().operations().call(engine(), std::string("UIManagerObject.") + c.op, {});
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_EQ(effects->starts(), clicks + 1);
    EXPECT_TRUE(shown(hud->loading));
    EXPECT_EQ(loader->sceneName, c.scene);
    EXPECT_TRUE(loader->isLoading());
    EXPECT_EQ(PrefsManager::GetFirstTimeGame(), c.firstTimeGame);

    // The loader stays on screen for at least its minimum time. The extra 0.6 s leave room for the
    // scene change itself.
    run(loader->minimumTime + 0.6);
    EXPECT_EQ(engine().scenes().activeScene().name(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(Exits, HudLeave,
                         ::testing::Values(LeaveCase{"RedirectToHome", "MenuScene", 1},
                                           LeaveCase{"RedirectHome", "MenuScene", 0},
                                           LeaveCase{"ReplayButtonEvent", "GamePlay", 0}));

TEST_F(HudFlow, LevelStartReportsTheLevelOfItsSet) {
    playLevel(22, 1);
    PrefsManager::SetTryAnimal(1);
    PrefsManager::SetSound(0.5f);
    // Only two abilities are set. The third has none left and reads AD, the fifth reads 5, and the
    // others show the 1 they have without being set here.
    PrefsManager::SetAbalityStatus(2, 0);
    PrefsManager::SetAbalityStatus(4, 5);
    build();
    // Long enough for start() to run and short of the 0.1 s at which the statement opens, so the
    // hidden panels can be checked below.
    run(0.05);
    EXPECT_EQ(progressions(), std::vector<std::string>{"Start Mode 1 Level 22"});
    EXPECT_EQ(firebaseEvents().back(), "Start_Mode_1_Level_22");
    // Starting the level uses up the stored trial, which was set to 1 above.
    EXPECT_EQ(PrefsManager::GetTryAnimal(), 0);
    EXPECT_EQ(hud->timerText->text, "200");
    EXPECT_FLOAT_EQ(music->volume(), 0.05f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.5f);
    std::vector<std::string> counts;
    for (const auto& label : hud->AllAbilityCount) counts.push_back(label->text);
    EXPECT_EQ(counts, (std::vector<std::string>{"1", "1", "AD", "1", "5"}));
    // The statement comes 0.1 s into the level, gameplay hidden meanwhile.
    EXPECT_FALSE(shown(hud->controlsCanvas));
    EXPECT_FALSE(shown(hud->ObjectivePanel));
    run(0.1);
    EXPECT_TRUE(shown(hud->ObjectivePanel));
}

TEST_F(HudFlow, LevelStartWithoutTheSinkSendsNothing) {
    playLevel(22, 1);
    // The level still has to start when there is no one to take the events, so the test leaves the
    // sink out and looks for an empty record.
    build(false);
    run(0.05);
    EXPECT_TRUE(progressions().empty());
    EXPECT_TRUE(firebaseEvents().empty());
}

TEST_F(HudFlow, FreeModeTypesItsOwnStatementAtOnce) {
    playFreeMode();
    build();
    // A single frame is enough: unlike in a level, there is no 0.1 s wait before the panel. The
    // first letter of the statement is a space, which is why the text already reads one.
    run(kDt);
    EXPECT_EQ(firebaseEvents().back(), "Start_FreeMode");
    EXPECT_TRUE(progressions().empty());
    EXPECT_TRUE(shown(hud->ObjectivePanel));
    EXPECT_EQ(hud->objectiveText->text, " ");
    // The statement has 83 letters, about 2.9 s of typing, so time for 90 letters and a little
    // more is enough for the whole text to be handed over.
    run(0.035 * 90 + 0.1);
    EXPECT_EQ(hud->objectiveTextMainStatment->text,
              " Collect coins while practicing your Attacking skills and break props to get coins.");
}

} // namespace
} // namespace hud_test
