/*
 * Checks what the game reports to its event services and how it takes a value back from them. Fake
 * services record the calls they get, so a test places the component under test, steps frames or
 * seconds, and compares the recorded entries with literal names and fields. The order is part of
 * what is tested: the event sink must finish its dependency check before it forwards events, and
 * the A/B value arrives some time after the service is initialized. Some calls are repeated by
 * operation name, to show that this route gives the same result as a direct call.
 */
#include "rewards_fixture.h"

#include "platform/analytics_sdk/adjust.h"
#include "rewards/ab_test_controller.h"
#include "rewards/adjust_custom_event.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/send_screen_event.h"

#include <optional>

using namespace rewards;
using platform::DependencyStatus;
using platform::EventFields;
using Strings = std::vector<std::string>;

namespace {

class AnalyticsTest : public testing_support::RewardsTest {};

// These are plain string functions, so this test runs without the engine fixture. Names are
// compared whole because a changed separator would start a new event: the progression name uses
// blanks, the others underscores.
TEST(AnalyticsNames, LevelsAndRewardsAreNamedPartByPart) {
    struct Case {
        std::string got;
        std::string expected;
    };
    const Case cases[] = {
        {progressionName(1, 22), "Mode 1 Level 22"},
        {startLevelEventName(1, 22), "Start_Mode_1_Level_22"},
        {completeLevelEventName(0, 7), "Complete_Mode_0_Level_7"},
        {failedLevelEventName(1, 40), "Failed_Mode_1_Level_40"},
        {rewardedRequestedName("FireEffect"), "Rewarded_FireEffect_Requested"},
        {rewardedDoneName("TronadoEffect"), "Rewarded_TronadoEffect_Done"},
        {rateUsStarsName(3), "RateUs_Stars_3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The sink goes through three phases here: absent (sendEvent returns false), present but still
// checking (the event is logged with False and dropped), and ready (logged with True and
// forwarded).
TEST_F(AnalyticsTest, SinkForwardsOnlyOnceTheServiceIsSetUpAndSurvivesSceneLoads) {
    EXPECT_FALSE(sendEvent("Dropped")) << "no sink yet: dropped";
    auto& sink = place<firebasecall>("firebasecall");
    EXPECT_EQ(firebasecall::Instance().get(), &sink);
    // 7 is the status held before the check has answered; the answer Available turns it into 0 one
    // frame later.
    EXPECT_EQ(sink.dependencyStatus, 7);

    // True only means that a sink took the call. The event itself is still lost, as the debug line
    // beginning with False shows.
    EXPECT_TRUE(sendEvent("Start_FreeMode"));
    EXPECT_TRUE(hasDebugLine("False Start_FreeMode"));
    stepFrames(1);
    ASSERT_TRUE(sink.firebaseInitialized);
    EXPECT_EQ(sink.dependencyStatus, 0);
    sink.Event("RateUs_Stars_3");
    EXPECT_TRUE(hasDebugLine("True RateUs_Stars_3"));
    EXPECT_EQ(firebase().eventNames(), Strings{"RateUs_Stars_3"}) << "an early event is never sent later";

    // Kind and name are joined so that one comparison covers both the calls and their order:
    // collection is enabled and the user property set after the answer, and before the first
    // event.
    Strings setup;
    for (const auto& e : firebase().recorded()) setup.push_back(e.kind + ":" + e.name);
    EXPECT_EQ(setup, (Strings{"dependency_check:CheckAndFixDependencies", "dependency_answer:Available",
                              "collection:SetAnalyticsCollectionEnabled", "user_property:sign_up_method",
                              "app:DefaultInstance", "event:RateUs_Stars_3"}));
    // Entry 3 is the sign_up_method property in the list above.
    EXPECT_EQ(firebase().recorded()[3].fields["value"], "Google");
    EXPECT_TRUE(hasDebugLine("Enabling data collection.") && hasDebugLine("Set user properties."));

    // The next scene brings a sink of its own, so this checks that the second one does not replace
    // the first, which has already finished its setup.
    engine().scenes().addToBuild("Next", [](engine::Scene& s) { s.createObject("second").addComponent<firebasecall>(); });
    engine().scenes().loadScene("Next");
    stepFrames(2);
    EXPECT_EQ(firebasecall::Instance().get(), &sink) << "the first sink stays the sink";
    sendEvent("Start_Mode_1_Level_22");
    EXPECT_EQ(firebase().eventNames().back(), "Start_Mode_1_Level_22");
}

// A refused check must leave the sink uninitialized for good: three frames pass, more than the
// single frame a successful setup needs, and events are still dropped.
TEST_F(AnalyticsTest, UnavailableDependenciesLogOneErrorAndDropEveryEvent) {
    firebase().config.dependencyAnswer = DependencyStatus::UnavailablePermission;
    auto& sink = place<firebasecall>("firebasecall");
    stepFrames(3);
    // The status keeps the answer it received, here 4 for UnavailablePermission, and does not stay
    // at the initial 7.
    EXPECT_EQ(sink.dependencyStatus, 4);
    EXPECT_FALSE(sink.firebaseInitialized);
    EXPECT_TRUE(engine().log().contains("Could not resolve all Firebase dependencies: UnavailablePermission",
                                        engine::LogLevel::Error));
    sendEvent("Start_FreeMode");
    EXPECT_TRUE(hasDebugLine("False Start_FreeMode"));
    EXPECT_TRUE(firebase().eventNames().empty());
    // The setup stops before the user property, so nothing about the user is sent either.
    EXPECT_TRUE(recorder().of("firebase", "user_property").empty());
}

// One dollar is 1,000,000 micros, so 1234 micros become 0.001234 and 2,500,000 become 2.5.
TEST_F(AnalyticsTest, AdRevenueIsReportedInDollarsFromMicros) {
    EXPECT_FALSE(AdjustCustomEvent::Instance());
    auto& reporter = place<AdjustCustomEvent>("AdjustCustomEvent");
    ASSERT_EQ(AdjustCustomEvent::Instance().get(), &reporter);
    struct Case {
        // 64 bits are needed: the case of 7,000,000,000 micros does not fit in a 32-bit integer.
        std::int64_t micros;
        double usd;
    };
    const Case cases[] = {{1234, 0.001234}, {0, 0.0}, {2'500'000, 2.5}, {7'000'000'000, 7000.0}};
    for (const auto& c : cases) reporter.SendAdmobRevEvent(c.micros);
    engine().operations().call(engine(), "AdjustCustomEvent.SendAdmobRevEvent", std::vector<engine::Value>{1234});

    const auto& revenues = engine().service<platform::Adjust>().adRevenues();
    // The extra entry is the call made by name. The size is asserted first because the loop below
    // indexes into the list.
    ASSERT_EQ(revenues.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The comparison is in double precision: a revenue that had passed through a float on its
        // way would differ from 0.001234 by more than this check allows.
        EXPECT_DOUBLE_EQ(revenues[i].revenue, cases[i].usd) << cases[i].micros;
        EXPECT_EQ(revenues[i].source, "admob_sdk");
        EXPECT_EQ(revenues[i].currency, "USD");
    }
    EXPECT_DOUBLE_EQ(revenues.back().revenue, 0.001234) << "by name";
    EXPECT_FLOAT_EQ(AdjustCustomEvent::usdOfMicros(1234), 0.001234f);
    EXPECT_EQ(recorder().of("adjust").front().fields["revenue"], 0.001234);
}

// The remote A/B switch, one start of the game per case.
TEST_F(AnalyticsTest, AbSwitchTakesTheRemoteValueOncePerInstallation) {
    // Each row gives what is stored before the start, what arrives from the service, and the id,
    // stored value and flag expected at the end.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> stored;
        std::optional<std::string> remote; // arrives 2 s after initialize
        bool testing;
        int testId;
        int idAtStart;
        int idAfter;
        // Read with a default of -1, so an expected 0 also proves that the key was written, even
        // in the row where nothing is received.
        int storedAfter;
        // Whether the key marking the value as received exists afterwards. It stays unset while
        // testing, although a remote value arrives.
        bool flagAfter;
    };
    // This is a stored preferences key, so its spelling has to match exactly.
    const std::string flag = "ABTestNoNetPlayIdRecieved";
    const Case cases[] = {
        {"fresh install, remote 1", {}, "1", false, 0, 0, 1, 1, true},
        {"fresh install, remote 0", {}, "0", false, 0, 0, 0, 0, true},
        {"remote text other than 0 or 1 keeps the stored value", {{"NoNetPlay", 1}}, "yes", false, 0, 1, 1, 1, true},
        {"nothing ever received", {}, std::nullopt, false, 0, 0, 0, 0, false},
        {"received on an earlier run: no longer awaited", {{"NoNetPlay", 1}, {flag, 1}}, "0", false, 0, 1, 1, 1, true},
        {"testing forces its id whatever is stored or received", {{"NoNetPlay", 0}}, "0", true, 1, 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        restartGame();
        // Preferences outlive a restart, so without this the stored id and flag of one row would
        // decide the next.
        engine().prefs().deleteAll(); // a new installation
        for (const auto& [k, v] : c.stored) engine().prefs().setInt(k, v);
        if (c.remote) {
            ga().config.remoteSettings = {{"NoNetPlay", *c.remote}};
            ga().config.remoteSettingsAfterSeconds = 2.0;
        }
        ga().initialize();
        // The callback sets the testing fields before the component starts up, which is why the
        // forced id 1 can be read as soon as it is placed.
        place<ABTestController>("ABTestController", [&](ABTestController& ab) {
            ab.isTestingNoNetPlay = c.testing;
            ab.NoNetPlayTestID = c.testId;
        });
        EXPECT_EQ(ABTestController::NoNetPlayID(), c.idAtStart) << c.what;
        // 1.9 s is just short of the 2 s delay and the next 0.2 s passes it, so the two reads lie
        // on either side of the arrival.
        stepSeconds(1.9);
        EXPECT_EQ(ABTestController::NoNetPlayID(), c.idAtStart) << c.what << ": before the value arrives";
        stepSeconds(0.2);
        EXPECT_EQ(ABTestController::NoNetPlayID(), c.idAfter) << c.what;
        EXPECT_EQ(engine().prefs().getInt("NoNetPlay", -1), c.storedAfter) << c.what;
        EXPECT_EQ(engine().prefs().hasKey(flag), c.flagAfter) << c.what;
    }
}

// Code that reads the id once at start keeps the old 0 for that run. The value arriving after 5 s
// is stored, and the next start reads it as 1 without the service.
TEST_F(AnalyticsTest, AbValueReceivedLateTakesEffectAtTheNextStart) {
    ga().config.remoteSettings = {{"NoNetPlay", "1"}};
    ga().config.remoteSettingsAfterSeconds = 5.0;
    ga().initialize();
    place<ABTestController>("ABTestController");
    EXPECT_TRUE(hasDebugLine("AB Testing NoNetPlay Getting..."));
    const int seenAtStart = ABTestController::NoNetPlayID(); // what the no-internet blocker reads when it starts
    stepSeconds(5.5);
    EXPECT_TRUE(hasDebugLine("ABResult NoNetPlay ID = 1"));
    EXPECT_EQ(seenAtStart, 0);

    restartGame(); // offline now: nothing arrives
    ga().initialize();
    place<ABTestController>("ABTestController");
    EXPECT_EQ(ABTestController::NoNetPlayID(), 1);
    EXPECT_TRUE(hasDebugLine("ABTestNoNetPlayIdRecieved"));
}

// Each hook must leave exactly one record with the service "game". Field names are compared
// exactly, including the trailing blank in "Time ".
TEST_F(AnalyticsTest, DataHooksRecordTheirParameterSetsAndReachNoService) {
    struct Case {
        std::function<void()> send;
        std::string hook;
        EventFields parameters;
    };
    const Case cases[] = {
        {[] { Data_GF::SendCompleteEvent(3, 2, 1, "01:05"); }, "SendCompleteEvent",
         EventFields::parse(R"({"Mode 2":{"LevelNo 3":{"TigerIndex":2,"Time ":"01:05"}}})")},
        {[] { Data_GF::SendFailEvent(7, "Time Up"); }, "SendFailEvent",
         EventFields::parse(R"({"LevelNo 7":{"Reason Time Up":""}})")},
        {[] { Data_GF::SendImpressionName("Interstitial_high", "_ showed"); }, "SendImpressionName",
         EventFields::parse(R"({"Interstitial_high":"_ showed"})")},
        {[] { Data_GF::SendExcaptionName("Place", "what"); }, "SendExcaptionName",
         EventFields::parse(R"({"Place":"what"})")},
        {[this] { place<SendScreenEvent>("menu", [](SendScreenEvent& s) { s.ScreenName = "MainMenu"; }); },
         "SendScreenName", EventFields::parse(R"({"Screen":"MainMenu"})")},
        {[this] {
             engine().operations().call(engine(), "Data_GF.SendScreenName", std::vector<engine::Value>{std::string("Shop")});
         },
         "SendScreenName", EventFields::parse(R"({"Screen":"Shop"})")},
    };
    for (const auto& c : cases) {
        // The position before the call marks where new records begin, so earlier rows do not
        // count.
        const std::size_t before = recorder().next();
        c.send();
        const auto added = recorder().since(before);
        ASSERT_EQ(added.size(), 1u) << c.hook;
        EXPECT_EQ(added[0].service, "game");
        EXPECT_EQ(added[0].kind, "parameters");
        EXPECT_EQ(added[0].name, c.hook);
        EXPECT_EQ(added[0].fields, c.parameters) << c.hook;
    }
    EXPECT_TRUE(hasDebugLine("Interstitial_high _ showed"));

    // This is the component placed by the MainMenu row. The last record before the toggle is Shop,
    // so finding MainMenu at the end proves that enabling sent a new one.
    auto* screen = engine().findObjectOfType<SendScreenEvent>();
    screen->setEnabled(false);
    screen->setEnabled(true);
    EXPECT_EQ(recorder().of("game", "parameters").back().fields["Screen"], "MainMenu") << "again when re-enabled";
    EXPECT_TRUE(recorder().of("firebase").empty() && recorder().of("gameanalytics").empty());
}

// guardedStep runs a callable, returns whether it finished, and turns an exception into a Warning
// whose text is the step's name followed by the exception's message.
TEST_F(AnalyticsTest, GuardedStepReportsItsFailureAsAWarningAndPlayGoesOn) {
    engine::Ref<engine::GameObject> target; // never set in the scene
    std::string text;
    // The text of the unset reference is taken from a real throw, so the expected message below
    // follows the engine's wording.
    try {
        target->setActive(true);
    } catch (const engine::MissingReference& e) {
        text = e.what();
    }
    ga().initialize();
    EXPECT_FALSE(guardedStep("StartElasticAttack_EndSlomo_", [&] { target->setActive(true); }));
    EXPECT_TRUE(guardedStep("Fine_", [] {}));
    // A thrown int has no message, so the report falls back to "unknown exception".
    EXPECT_FALSE(guardedStep("Odd_", [] { throw 42; }));
    reportStepFailure("Exception at StartLevel of LevelManager ", "boom");

    Strings messages;
    for (const auto& e : recorder().of("gameanalytics", "error")) {
        EXPECT_EQ(e.fields["severity"], "Warning");
        messages.push_back(e.name);
    }
    // Three messages for four calls: the step that succeeded leaves none, and the rest keep the
    // order of the calls.
    EXPECT_EQ(messages, (Strings{"StartElasticAttack_EndSlomo_" + text, "Odd_unknown exception",
                                 "Exception at StartLevel of LevelManager boom"}));
    EXPECT_TRUE(engine().log().contains("StartElasticAttack_EndSlomo_The variable", engine::LogLevel::Warning));
}

TEST_F(AnalyticsTest, SinkAndHooksAreReachableByName) {
    place<firebasecall>("firebasecall");
    stepFrames(1);
    engine().operations().call(engine(), "firebasecall.Event", std::vector<engine::Value>{std::string("Rewarded_Level_Try")});
    EXPECT_EQ(firebase().eventNames(), Strings{"Rewarded_Level_Try"});
    // An argument of the wrong type, or a missing one as in the call after this, must raise an
    // error instead of being converted or filled in.
    EXPECT_THROW(engine().operations().call(engine(), "firebasecall.Event", std::vector<engine::Value>{3}),
                 engine::OperationError);
    EXPECT_THROW(engine().operations().call(engine(), "Data_GF.SendFailEvent", std::vector<engine::Value>{1}),
                 engine::OperationError);
}

} // namespace
