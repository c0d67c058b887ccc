/*
 * Checks the analytics services as one system. Calls made on Firebase, GameAnalytics, Adjust and
 * the statistics library end up in one shared recorder, which keeps them in memory in call order
 * and writes each as a JSON line when a frame ends. Answers a service gives through a callback
 * arrive on later frames, so these tests set the configuration first, make the call, then step the
 * clock to just before and just after the moment the answer is due.
 */
#include "engine_fixture.h"
#include "platform/analytics_sdk/adjust.h"
#include "platform/analytics_sdk/firebase_analytics.h"
#include "platform/analytics_sdk/game_analytics.h"
#include "platform/analytics_sdk/recorder.h"
#include "platform/analytics_sdk/statistics_library.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Each accessor asks the current engine for its service on every use. Tests that call restart()
// therefore get the services as they are afterwards, with their configuration back at the
// defaults; a reference kept across a restart would not follow.
class AnalyticsSdkTest : public testing_support::EngineTest {
protected:
    AnalyticsRecorder& recorder() { return engine().service<AnalyticsRecorder>(); }
    FirebaseAnalytics& firebase() { return engine().service<FirebaseAnalytics>(); }
    GameAnalytics& ga() { return engine().service<GameAnalytics>(); }
    StatisticsLibrary& library() { return engine().service<StatisticsLibrary>(); }

    // The file as it is after a frame end, which writes out what was recorded.
    std::vector<nlohmann::json> fileLines() {
        stepFrames(1);
        std::ifstream in(dir_.path() / AnalyticsRecorder::kFileName);
        std::vector<nlohmann::json> out;
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    bool errorLogged(std::string_view fragment) { return engine().log().contains(fragment, engine::LogLevel::Error); }
};

TEST_F(AnalyticsSdkTest, EveryServiceFeedsOneOrderedListAndOneJsonLineEach) {
    stepFrames(3);
    firebase().logEvent("ad_impression", {{"ad_platform", std::string("ironSource")},
                                          {"currency", std::string("USD")},
                                          {"value", 0.25}});
    ga().initialize();
    ga().newProgressionEvent(GAProgressionStatus::Start, "Mode 1 Level 22");
    // Three frames have run at full speed by now. The six that follow count fully in real time but
    // only half in game time, which is what lets the checks below tell the two clocks apart.
    engine().time().setTimeScale(0.5f);
    stepFrames(6);
    engine().service<Adjust>().trackAdRevenue({"admob_sdk", 0.001234, "USD"});
    // Creating the shared instance is itself a recorded call and makes the fifth event; asking for
    // the current activity records nothing.
    library().callStatic(StatisticsLibrary::kPreferencesClass, "getInstance", {library().currentActivity()});

    const auto& all = recorder().events();
    ASSERT_EQ(all.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"firebase", "event"}, {"gameanalytics", "initialize"}, {"gameanalytics", "progression"},
        {"adjust", "ad_revenue"}, {"statistics", "call"}};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].index, i);
        EXPECT_EQ(std::make_pair(all[i].service, all[i].kind), expected[i]) << i;
    }
    EXPECT_EQ(all[2].fields["status"], "Start");
    EXPECT_EQ(all[3].frame, 9);
    EXPECT_NEAR(all[3].realTime, 9.0 / 60.0, 1e-9);
    // 3/60 + 6/120 = 0.1 s of game time, against 9/60 = 0.15 s of real time for the same nine
    // frames.
    EXPECT_NEAR(all[3].gameTime, 3.0 / 60.0 + 6.0 / 120.0, 1e-6) << "game time follows the time scale";

    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), all.size()) << "one line per event";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["index"], i);
        EXPECT_EQ(lines[i]["service"], all[i].service);
        EXPECT_EQ(lines[i]["name"], all[i].name);
        EXPECT_TRUE(lines[i].contains("gameTime") && lines[i].contains("realTime"));
    }
    // Parameters keep the order the caller gave, in memory and in the file.
    std::vector<std::string> keys;
    for (auto& [k, v] : all[0].fields["parameters"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ad_platform", "currency", "value"}));
    EXPECT_EQ(lines[0]["fields"]["parameters"]["value"], 0.25);
    // A returned Java object is recorded as text, its class name and a number joined by @, so that
    // it fits in a JSON field.
    EXPECT_EQ(lines[4]["fields"]["result"], "com.orbwell.pref.AppPreferences@2");

    // since(n) includes event n itself: of the indices 0 to 4, 3 and 4 remain. A reader can
    // therefore keep next() and pass it to since() later to get just what is new. A position at or
    // past the end gives an empty list, not an error.
    EXPECT_EQ(recorder().since(3).size(), 2u);
    EXPECT_EQ(recorder().since(3).front().index, 3u);
    EXPECT_TRUE(recorder().since(5).empty());
    EXPECT_TRUE(recorder().since(99).empty());
    EXPECT_EQ(recorder().next(), 5u);
}

TEST_F(AnalyticsSdkTest, AnUnwritableFileIsReportedOnceAndEventsStayInMemory) {
    std::filesystem::create_directory(dir_.path() / AnalyticsRecorder::kFileName); // cannot be opened as a file
    firebase().logEvent("one");
    firebase().logEvent("two");
    EXPECT_EQ(firebase().eventNames(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(recorder().file().failed());
    int errors = 0;
    // Two events failed to reach the file, so a recorder that logged on each write would count 2
    // here.
    for (const auto& l : engine().log().lines())
        if (l.level == engine::LogLevel::Error && l.text.find("events.jsonl") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);

    // A disk that fills up after the file was opened.
    JsonLinesAppender full("/dev/full", engine().log());
    // On Linux this device opens normally but fails each real write with "no space left". The
    // first append only fills the buffer and succeeds, the flush meets the error, and from then on
    // the appender stays failed and refuses further lines.
    EXPECT_TRUE(full.append("{}")) << "buffered";
    EXPECT_FALSE(full.flush());
    EXPECT_FALSE(full.append("{}"));
    EXPECT_TRUE(errorLogged("cannot write /dev/full"));
}

TEST_F(AnalyticsSdkTest, DependencyAnswerComesOnALaterFrameWithTheConfiguredStatus) {
    struct Case {
        FirebaseConfig config;
        int framesBeforeAnswer; // at 1/60 s a frame
        DependencyStatus expected;
    };
    // A delay of 0 still costs one frame. For 0.49 s, 29 frames make 0.483 s, which is too early,
    // and 30 make 0.5 s, so the answer falls on frame 30.
    const Case cases[] = {
        {{}, 1, DependencyStatus::Available},
        {{DependencyStatus::UnavailableMissing, 0.0}, 1, DependencyStatus::UnavailableMissing},
        {{DependencyStatus::Available, 0.49}, 30, DependencyStatus::Available},
    };
    for (const auto& c : cases) {
        restart();
        firebase().config = c.config;
        // Empty until the callback runs, which keeps "no answer yet" apart from every status
        // value.
        std::optional<DependencyStatus> answer;
        firebase().checkAndFixDependencies([&](DependencyStatus s) { answer = s; });
        EXPECT_FALSE(answer) << "never within the call";
        // For the one-frame cases this steps no frames at all, and the next single step must bring
        // the answer.
        stepFrames(c.framesBeforeAnswer - 1);
        EXPECT_FALSE(answer) << "not before frame " << c.framesBeforeAnswer;
        stepFrames(1);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
    }
}

TEST_F(AnalyticsSdkTest, RemoteSettingsArriveTheConfiguredTimeAfterInitialize) {
    ga().config.remoteSettings = {{"NoNetPlay", "1"}};
    ga().config.remoteSettingsAfterSeconds = 2.0;
    int told = 0;
    ga().addRemoteSettingsListener([&] { ++told; });
    // Longer than the 2 s delay, so a clock that started when the settings were configured would
    // have fired by now.
    stepSeconds(3.0);
    EXPECT_EQ(told, 0) << "the clock starts at initialize";
    ga().initialize();
    stepSeconds(1.9);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(ga().getRemoteSettingValueAsString("NoNetPlay", "0"), "0") << "before arrival: the default";
    stepSeconds(0.2);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(ga().getRemoteSettingValueAsString("NoNetPlay", "0"), "1");
    EXPECT_EQ(ga().getRemoteSettingValueAsString("Other", "x"), "x");
    stepSeconds(5.0);
    EXPECT_EQ(told, 1) << "one arrival";

    restart(); // no setting: nothing ever arrives
    ga().addRemoteSettingsListener([&] { ++told; });
    ga().initialize();
    stepSeconds(30.0);
    // The counter still holds the 1 from the first half, so an unchanged value means the new
    // listener was not called.
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(ga().remoteSettingsReady());
}

TEST_F(AnalyticsSdkTest, StatisticsLibraryAnswersByNameAndRefusesWhatItLacks) {
    const JavaObject activity = library().currentActivity();
    const auto prefs = std::get<JavaObject>(
        library().callStatic(StatisticsLibrary::kPreferencesClass, "getInstance", {activity}));
    EXPECT_EQ(library().callStatic(StatisticsLibrary::kPreferencesClass, "getInstance", {activity}), JavaValue(prefs))
        << "a shared instance";

    EXPECT_EQ(library().call(prefs, "getInt", {std::string("k"), 5}), JavaValue(5));
    // putInt only stages the value. Until apply is called, getInt goes on returning the default
    // the caller passes in.
    library().call(prefs, "putInt", {std::string("k"), 1});
    EXPECT_EQ(library().call(prefs, "getInt", {std::string("k"), 5}), JavaValue(5)) << "not committed yet";
    library().call(prefs, "apply", {});
    EXPECT_EQ(library().call(prefs, "getInt", {std::string("k"), 5}), JavaValue(1));
    EXPECT_EQ(library().preference("k"), 1);

    const auto init = std::get<JavaObject>(
        library().callStatic(StatisticsLibrary::kInitializerClass, "getInstance", {activity}));
    // Argument types must match exactly, as a plain int is not widened to the 64-bit value the
    // method takes.
    EXPECT_THROW(library().call(init, "updateWaitTime", {2300}), JavaCallError) << "a long, not an int";
    library().call(init, "updateWaitTime", {std::int64_t{2300}});
    EXPECT_EQ(library().waitTime(), 2300);
    // Three ways to miss: an unknown class, an unknown method on a real object, and a handle the
    // library did not give out. Each throws instead of returning an empty value.
    EXPECT_THROW(library().callStatic("com.orbwell.Nothing", "getInstance", {activity}), JavaCallError);
    EXPECT_THROW(library().call(prefs, "getFloat", {std::string("k")}), JavaCallError);
    EXPECT_THROW(library().call(JavaObject{"x", 99}, "apply", {}), JavaCallError);

    const auto calls = library().recorded();
    ASSERT_FALSE(calls.empty());
    const auto& failed = calls.back();
    EXPECT_EQ(failed.name, "apply");
    EXPECT_TRUE(failed.fields.contains("error")) << "failed calls are recorded with their error";
    // Calls 0 and 1 are the two getInstance calls, so index 2 is the first getInt, with its
    // arguments in order and the default 5 as its result.
    EXPECT_EQ(calls[2].fields["args"], (EventFields{"k", 5}));
    EXPECT_EQ(calls[2].fields["result"], 5);
}

} // namespace
