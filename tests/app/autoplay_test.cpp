// The autoplay mode's own logic: its options, the stuck guard, the result table's verdict, the way through
// the menus to a locked level, and a session that ends a level it cannot finish instead of hanging, in a
// data directory of its own.
#include "app/autoplay.h"
#include "app/autoplay_ads.h"
#include "app/autoplay_bot.h"
#include "app/autoplay_menus.h"
#include "app/modes.h"
#include "app/options.h"

#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "engine_fixture.h"
#include "engine/application.h"
#include "engine/render_model.h"
#include "engine/scene.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "platform/locomotion/animal_controller.h"
#include "profile/prefs_manager.h"
#include "rewards/data_gf.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using app::LevelRange;
using app::LevelRow;
using app::Outcome;

// Checks both the parsed range and the wording of a refusal, so a user learns whether the number,
// the order or the form was wrong.
TEST(AutoplayOptions, LevelRangesAreOneLevelOrAnAscendingRangeWithinOneToForty) {
    struct Case {
        std::string text;
        std::optional<LevelRange> range;
        std::string error; // part of the message when refused
    };
    // The last case has more digits than a 32-bit int can hold; it is refused for its form, not as
    // a level out of range or a backwards range.
    const std::vector<Case> cases = {
        {"1-40", LevelRange{1, 40}, ""},
        {"7", LevelRange{7, 7}, ""},
        {"40-40", LevelRange{40, 40}, ""},
        {"21-25", LevelRange{21, 25}, ""},
        {"0-3", std::nullopt, "level 0 is not one of 1-40"},
        {"1-41", std::nullopt, "level 41 is not one of 1-40"},
        {"9-3", std::nullopt, "runs backwards"},
        {"", std::nullopt, "a level A or a range A-B"},
        {"-3", std::nullopt, "a level A or a range A-B"},
        {"3-", std::nullopt, "a level A or a range A-B"},
        {"1-2-3", std::nullopt, "a level A or a range A-B"},
        {" 1-2", std::nullopt, "a level A or a range A-B"},
        {"+4", std::nullopt, "a level A or a range A-B"},
        {"99999999999-1", std::nullopt, "a level A or a range A-B"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(app::parseLevelRange(c.text, &error), c.range) << "'" << c.text << "'";
        // The message is checked only for refused texts; for accepted ones the error column stays
        // empty.
        if (!c.range) {
            EXPECT_NE(error.find(c.error), std::string::npos) << "'" << c.text << "': " << error;
        }
    }
}

struct Parsed {
    std::optional<app::Options> options;
    int exitCode;
    std::string err;
};

// Runs the option parser as main would: the program name goes in front, since the parser expects
// it as the first argument. Only the error stream is handed back; normal output is dropped.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "pounce");
    std::ostringstream out, err;
    auto parsed = app::parseOptions(static_cast<int>(args.size()), args.data(), out, err);
    return {parsed.options, parsed.exitCode, err.str()};
}

TEST(AutoplayOptions, TheCommandLineChoosesLevelsOrFreeModeAndRefusesBothOrABadRange) {
    auto p = parse({"autoplay", "--data-dir", "/tmp/x"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->mode, app::Mode::Autoplay);
    // Without --levels, all forty levels are chosen.
    EXPECT_EQ(p.options->levels, (LevelRange{1, 40}));
    EXPECT_FALSE(p.options->freeMode);
    EXPECT_TRUE(p.options->dataDirGiven);
    EXPECT_EQ(p.options->attempts, 1);

    p = parse({"autoplay", "--levels", "3-5", "--seed", "9", "--attempts", "2"});
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->levels, (LevelRange{3, 5}));
    EXPECT_EQ(p.options->seed, 9u);
    EXPECT_EQ(p.options->attempts, 2);
    EXPECT_FALSE(p.options->dataDirGiven) << "without --data-dir autoplay plays in a throwaway directory";

    p = parse({"autoplay", "--free"});
    ASSERT_TRUE(p.options);
    EXPECT_TRUE(p.options->freeMode);

    // A backwards range, a range together with --free, and zero attempts must each give no
    // options, exit code 64 and some message.
    for (const auto& bad : std::vector<std::vector<const char*>>{{"autoplay", "--levels", "5-3"},
                                                                 {"autoplay", "--levels", "2-4", "--free"},
                                                                 {"autoplay", "--attempts", "0"}}) {
        p = parse(bad);
        EXPECT_FALSE(p.options) << bad[1];
        EXPECT_EQ(p.exitCode, 64) << bad[1];
        EXPECT_FALSE(p.err.empty()) << bad[1];
    }
}

// The mark stands for progress: the guard compares it with the last one seen and measures the idle
// time since it last changed.
TEST(AutoplayGuard, OnlyAStandstillAsLongAsThePatienceCountsAsStuck) {
    struct Step {
        double now;
        std::uint64_t mark;
        bool stalled;
    };
    // Patience 10 s from a start at t = 5.
    const std::vector<Step> steps = {
        {9.0, 1, false},   // nothing changed yet, 4 s idle
        {14.9, 1, false},  // just short of the patience
        {15.0, 1, true},   // the whole patience without progress
        {15.5, 2, false},  // progress (any change of the mark) starts the wait over
        {25.0, 2, false},
        {25.5, 2, true},
        {26.0, 1, false},  // a mark going back is a change too
    };
    app::ProgressGuard guard(10.0);
    guard.reset(5.0, 1);
    // One guard serves all steps and remembers the last mark, so the steps depend on their order.
    for (const auto& s : steps) EXPECT_EQ(guard.stalled(s.now, s.mark), s.stalled) << "at " << s.now;
}

// Builds a table row with fixed times, so that sums over several rows are easy to predict: two
// rows make 60 s of game time.
LevelRow row(std::string level, Outcome outcome, int coins = 0, int attempt = 1) {
    LevelRow r;
    r.level = std::move(level);
    r.outcome = outcome;
    r.coins = coins;
    r.attempt = attempt;
    r.gameSeconds = 30;
    r.wallMs = 10;
    return r;
}

// The verdict compares the levels won with the number chosen, so a run that stopped early cannot
// pass on the rows it has.
TEST(AutoplayTable, EveryChosenLevelMustEndCompletedOnItsLastAttempt) {
    struct Case {
        const char* what;
        std::vector<LevelRow> rows;
        int chosen;
        bool won;
    };
    // For a level only its last row counts, whichever way the result changed. Free mode has no
    // completion: there a time-up with coins wins, while the same outcome on a numbered level
    // loses despite its 50 coins.
    const std::vector<Case> cases = {
        {"all completed", {row("1", Outcome::Completed), row("2", Outcome::Completed)}, 2, true},
        {"one failed", {row("1", Outcome::Completed), row("2", Outcome::Failed)}, 2, false},
        {"won on a replay", {row("1", Outcome::Failed), row("1", Outcome::Completed, 0, 2)}, 1, true},
        {"lost on the replay", {row("1", Outcome::Completed), row("1", Outcome::Stuck, 0, 2)}, 1, false},
        {"a level never reached", {row("1", Outcome::Completed)}, 2, false},
        {"a time-up screen ends a level as lost", {row("3", Outcome::TimeUp, 50)}, 1, false},
        {"free mode with coins", {row("free", Outcome::TimeUp, 120)}, 1, true},
        {"free mode without coins", {row("free", Outcome::TimeUp, 0)}, 1, false},
        {"free mode stuck with coins", {row("free", Outcome::Stuck, 120)}, 1, false},
        {"nothing played", {}, 1, false},
    };
    for (const auto& c : cases) {
        app::ResultTable table;
        for (const auto& r : c.rows) table.add(r);
        EXPECT_EQ(table.allWon(c.chosen), c.won) << c.what;
    }
}

TEST(AutoplayTable, LinesAndTheSummaryNameWhatWasLostAndWhy) {
    app::ResultTable table;
    // The lost row carries a reason and kills, the won row only coins, so each total in the
    // summary can be traced to one row.
    LevelRow lost = row("2", Outcome::Failed);
    lost.reason = "Beware Of Other Animals";
    lost.kills = 2;
    table.add(row("1", Outcome::Completed, 4));
    table.add(lost);
    const std::string line = app::ResultTable::line(lost);
    for (const char* part : {"2", "failed", "30.0", "Beware Of Other Animals"})
        EXPECT_NE(line.find(part), std::string::npos) << line;
    // A row must stay on a single line, or the table would break apart.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::string summary = table.summary();
    // The 2 in brackets is the label of the lost level, not a count.
    EXPECT_NE(summary.find("1 of 2 levels won (not won: 2)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("60.0 s of game time"), std::string::npos) << summary;
    // Kills come from the lost row and coins from the won one: totals include levels that were not
    // won.
    EXPECT_NE(summary.find("2 kills, 4 coins"), std::string::npos) << summary;
}

class AutoplaySteering : public testing_support::EngineTest {};

// The bot's axes go through the animal's own camera-relative turn: whatever way the camera looks, the
// animal must walk to the goal.
TEST_F(AutoplaySteering, TheAxesTakeTheAnimalToItsGoalWhicheverWayTheCameraLooks) {
    auto& cameraObject = engine().createObject("MainCamera");
    cameraObject.setTag("MainCamera");
    cameraObject.addComponent<engine::Camera>();
    auto& animalObject = engine().createObject("Player");
    auto& animal = animalObject.addComponent<platform::locomotion::AnimalController>();
    // Without the camera-relative turn, the axes computed below would mean something else and the
    // loop would prove nothing.
    ASSERT_TRUE(animal.cameraRelative);
    // Four camera directions with four goals each give sixteen walks, including ones where the
    // camera faces away from the goal.
    for (float cameraYaw : {0.0f, 90.0f, -135.0f, 200.0f}) {
        cameraObject.transform().setEulerAngles({15.0f, cameraYaw, 0.0f}); // a camera looks down a little
        for (const engine::Vec3 goal : {engine::Vec3{0, 0, 12}, engine::Vec3{12, 0, 0}, engine::Vec3{-9, 0, -9},
                                        engine::Vec3{3, 0, -12}}) {
            // Only the position is reset: the animal starts each walk with the heading left over
            // from the one before, so it must also manage to turn round.
            animalObject.transform().setPosition({0, 0, 0});
            // 240 frames of 1/60 s give 4 s per walk. The farthest goal is about 12.7 away, so the
            // animal has to cover at least 11.2 in that time.
            for (int frame = 0; frame < 240; ++frame) {
                const auto at = animalObject.transform().position();
                // Worked out anew each frame from the current position, as the direction to the
                // goal shifts while the animal turns and walks.
                const auto axes = app::axesToward(at, goal, cameraObject.transform().forward());
                animal.setInput(axes.x, axes.y);
                engine().frame(1.0 / 60.0);
            }
            const auto at = animalObject.transform().position();
            // Height is left out: only the distance on the ground counts, and 1.5 allows for
            // overshoot and a wide turn.
            EXPECT_LT(glm::length(engine::Vec3(at.x, 0, at.z) - goal), 1.5f)
                << "camera yaw " << cameraYaw << ", goal " << goal.x << "," << goal.z << ", at " << at.x << "," << at.z;
        }
    }
    // A goal 0.1 away gives no input at all, which keeps the animal from jittering around a point
    // it has reached.
    EXPECT_EQ(app::axesToward({1, 0, 1}, {1.1f, 0, 1}, {0, 0, 1}), engine::Vec2(0.0f)) << "there already";
}

// Plays a real session with a time limit too short to win, to show that it ends by itself with a
// loss.
TEST(AutoplaySession, ALevelNotDoneInTimeEndsAsAFailureAndIsReplayedInAThrowawayDirectory) {
    testing_support::TempDir player;
    app::Options options;
    options.mode = app::Mode::Autoplay;
    options.dataDir = player.path() / "profile-of-the-player"; // the default, not given: never touched
    options.levels = {1, 1};
    options.attempts = 2;
    options.logLevel = engine::LogLevel::Off;
    app::AutoplayLimits limits;
    limits.levelSeconds = 12.0; // past the statement (about 8 s), far short of the hunt
    std::ostringstream out, err;
    // Exit code 1 reports that a chosen level was not won, as opposed to 64 for a bad command
    // line.
    EXPECT_EQ(app::runAutoplay(options, out, err, limits), 1) << err.str();
    const std::string text = out.str();
    // Given up, left through the pause menu's replay, and given up again.
    EXPECT_NE(text.find("\n1      stuck"), std::string::npos) << text;
    // The second attempt gets a row of its own, marked #2; the line break in the searched text
    // pins the label to the start of a line.
    EXPECT_NE(text.find("\n1#2    stuck"), std::string::npos) << text;
    EXPECT_NE(text.find("not done after 12 s at objective 1 of 1 (Kill)"), std::string::npos) << text;
    // Both attempts count as runs, but the level is listed as lost only once.
    EXPECT_NE(text.find("0 of 1 level won (not won: 1); 2 runs over 1 level"), std::string::npos) << text;
    // The session must not even create the player's directory.
    EXPECT_FALSE(std::filesystem::exists(options.dataDir));
}

// A locked level (the next one offers its unlock video, later ones a play-once video) and free mode before
// level 4 is passed are taken as a player takes them, through the video offer. Without a video the way ends
// with the reason (no network fills anything); a video that comes, through the real ad side, leads on into the
// game.
TEST(AutoplayMenus, ALockedChoiceIsTakenThroughItsVideoWhichLeadsInWhenItComesAndEndsTheWayWhenNot) {
    struct Case {
        int level; // 0: free mode
        int code;  // the reward the offer asks for
        const char* reason;
    };
    const std::vector<Case> cases = {
        {5, 12, "level 5 is locked and no rewarded video came"},
        {2, 11, "level 2 is locked and no rewarded video came"},
        {25, 12, "level 25 is locked and no rewarded video came"},
        {0, 19, "free mode is locked and no rewarded video came"},
    };
    constexpr double kDt = 1.0 / 60.0;
    for (const auto& c : cases) {
        for (const bool videoComes : {false, true}) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << (videoComes ? ", the video comes" : ", no video"));
            testing_support::TempDir dir;
            engine::EngineConfig config;
            config.dataDir = dir.path();
            config.echoLevel = engine::LogLevel::Off;
            config.loopbackOnly = true;
            engine::Engine engine(config);
            content::boot(engine);
            engine.service<engine::Application>().setInternetReachability(
                engine::NetworkReachability::ReachableViaLocalAreaNetwork);
            if (!videoComes) {
                // Every way to a rewarded video stays empty, in both networks.
                platform::admob::UnitBehaviour empty;
                empty.fill = false;
                auto& ironSource = engine.service<platform::ironsource::IronSourceSdk>();
                for (auto f : {platform::ironsource::AdFormat::Interstitial, platform::ironsource::AdFormat::Rewarded})
                    ironSource.setBehaviour(f, empty);
                auto& admob = engine.service<platform::admob::AdMobSdk>();
                for (auto f : {platform::admob::AdFormat::Interstitial, platform::admob::AdFormat::Rewarded,
                               platform::admob::AdFormat::RewardedInterstitial})
                    admob.setBehaviour(f, empty);
            }
            auto scene = [&] { return engine.scenes().activeScene().name(); };
            for (int f = 0; f < 60 * 60 && scene() != content::kMenuSceneName; ++f) engine.frame(kDt);
            ASSERT_EQ(scene(), content::kMenuSceneName);

            app::Screen screen(engine);
            app::MenuPilot pilot(engine, screen, 5.0);
            pilot.begin(c.level);
            bool locked = false;
            for (int f = 0; f < 60 * 60 && scene() != content::kGamePlaySceneName && !locked; ++f) {
                if (f % 10 == 0) locked = pilot.step(engine.time().realtimeSinceStartup()) == app::MenuPilot::Status::Locked;
                engine.frame(kDt);
            }
            EXPECT_EQ(rewards::Data_GF::AdType(), c.code) << "the offer on screen was taken";
            if (videoComes) {
                EXPECT_FALSE(locked) << pilot.reason();
                ASSERT_EQ(scene(), content::kGamePlaySceneName) << pilot.doing();
                if (c.level == 0) EXPECT_EQ(profile::PrefsManager::GetGameMode(), "free");
                else EXPECT_EQ(profile::PrefsManager::GetCurrentLevel(), c.level);
            } else {
                EXPECT_TRUE(locked) << pilot.doing();
                EXPECT_EQ(pilot.reason(), c.reason);
            }
        }
    }
}

// On a fresh profile level 5 is locked: the bot takes its play-once video, which the ad networks now answer,
// wins it, and goes on to level 6, which winning level 5 opened.
TEST(AutoplaySession, ALockedLevelIsPlayedThroughItsVideoAndTheWayGoesOnToTheNextOne) {
    app::Options options;
    options.mode = app::Mode::Autoplay;
    options.levels = {5, 6};
    options.logLevel = engine::LogLevel::Off;
    std::ostringstream out, err;
    EXPECT_EQ(app::runAutoplay(options, out, err), 0) << out.str() << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("\n5      completed"), std::string::npos) << text;
    EXPECT_NE(text.find("\n6      completed"), std::string::npos) << text;
    EXPECT_NE(text.find("2 of 2 levels won;"), std::string::npos) << text;
}

} // namespace

namespace {

// Without a window, play says so and lets the bot play; a level won by play exits 0.
TEST(AutoplaySession, PlayWithoutAWindowRunsTheBotAndAWonLevelExitsZero) {
    testing_support::TempDir dir;
    app::Options options;
    options.mode = app::Mode::Play;
    options.dataDir = dir.path() / "data";
    options.dataDirGiven = true;
    options.levels = {1, 1};
    options.logLevel = engine::LogLevel::Off;
    // Left empty: the session has to finish without any typed input.
    std::istringstream in;
    std::ostringstream out, err;
    // Checks the whole path from run() to the exit code, with the bot really winning level 1.
    EXPECT_EQ(app::run(options, in, out, err), 0) << out.str() << err.str();
    EXPECT_NE(err.str().find("no window"), std::string::npos) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("completed"), std::string::npos) << text;
    EXPECT_NE(text.find("1 of 1 level won;"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(options.dataDir)) << "a given data directory is the one played in";
}

} // namespace

namespace {

// In the window an ad stays up until closed: the bot waits out its countdown, then presses close, and a
// rewarded video closed that way counts as watched.
TEST(AutoplayAds, TheBotWaitsOutAnAdAndClosesWhatIsLeftOnScreen) {
    testing_support::TempDir dir;
    engine::EngineConfig config;
    config.dataDir = dir.path();
    config.echoLevel = engine::LogLevel::Off;
    config.loopbackOnly = true;
    engine::Engine engine(config);
    auto& network = engine.service<platform::admob::AdMobSdk>();
    network.setAutoEnd(false);
    std::shared_ptr<platform::admob::FullScreenAd> ad;
    network.loadRewarded("ca-app-pub-0000000000000000/0000000001", {},
                         [&](std::shared_ptr<platform::admob::FullScreenAd> loaded, auto) { ad = loaded; });
    for (int f = 0; f < 60 && !ad; ++f) engine.frame(1.0 / 60.0);
    ASSERT_TRUE(ad);
    std::atomic<bool> earned{false};
    ad->show([&](const platform::admob::Reward&) { earned = true; });

    app::AdViewer viewer(engine);
    const double countdown = network.behaviour(platform::admob::AdFormat::Rewarded).showSeconds;
    int framesCovered = 0;
    for (int f = 0; f < 600 && viewer.inTheWay(); ++f, ++framesCovered) engine.frame(1.0 / 60.0);
    for (int f = 0; f < 5; ++f) engine.frame(1.0 / 60.0); // the close's answers
    EXPECT_EQ(viewer.closed(), 1);
    EXPECT_TRUE(network.onScreen().empty());
    EXPECT_NEAR(framesCovered / 60.0, countdown, 0.1) << "closed once its countdown ran out, not before";
    EXPECT_TRUE(earned);
}

} // namespace

