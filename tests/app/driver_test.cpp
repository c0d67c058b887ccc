/*
 * Sends JSON command lines to the driver and checks the replies, often against the engine behind
 * them as well. The fixture's constructor registers a few operations and two small scenes, loads
 * Alpha and runs one frame, so a test starts with that scene in place. Commands go through ok,
 * refused or send to the driver, which works on the same engine object that the tests read
 * directly. Frames pass only when a command or a test runs them, so frame counts can be checked
 * exactly. The last test feeds whole input streams to app::serve instead of single lines.
 */
#include "driver_fixture.h"

#include "platform/device/toast.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Slows the game to 0.25 once half a second of real time has passed.
struct SlowMotion : engine::Component {
    // The threshold is on real time, which the scale does not slow. Once it is passed, every
    // update sets 0.25 again, so another scale set while Alpha is loaded lasts only until the next
    // update.
    void update() override {
        if (engine().time().realtimeSinceStartup() >= 0.5) engine().time().setTimeScale(0.25f);
    }
};

// Activates `target` once `at` seconds of game time have passed.
struct Activator : engine::Component {
    // Not owned. In Alpha it points to an object of the same scene as this component; while it is
    // null, update does nothing.
    engine::GameObject* target = nullptr;
    // In game time, so a lower time scale delays the moment: at a scale of 0.25, the last 0.05 s
    // would take 0.2 s of real time.
    double at = 0.0;
    // The activeSelf check limits this to a target that is switched off. It is no one-time
    // trigger: a target switched off again after `at` is switched on by the next update.
    void update() override {
        if (target && !target->activeSelf() && engine().time().time() >= at) target->setActive(true);
    }
};

// The target for instance operations, which need a live component in a loaded scene. Alpha holds
// none and Beta holds one, so the same Probe.Poke command can be tested both refused and carried
// out.
struct Probe : engine::Component {
    std::vector<std::string> pokes;
    void poke(std::string what) { pokes.push_back(std::move(what)); }
    bool hasPokes() const { return !pokes.empty(); }
};

// Two int parameters let the tests try a wrong argument count, a wrong type, null and a number too
// big for an int.
int add(int a, int b) { return a + b; }
// Takes and returns a float, so both conversions are tested: a JSON int going in, and a float
// coming back as a short decimal.
float half(float x) { return x / 2.0f; }
std::string greet(std::string name) { return "hello " + name; }
// The exception must end as an error reply, "Test.Fail failed: boom", and not leave the driver.
void fail() { throw std::runtime_error("boom"); }

class DriverTest : public testing_support::DriverFixture {
protected:
    // The engine and the driver belong to base classes and exist by now. Operations are looked up
    // by the names given here, so a renamed one must also change in the command strings below.
    DriverTest() {
        auto& ops = engine().operations();
        ops.staticOp("Test.Add", &add);
        ops.staticOp("Test.Half", &half);
        ops.staticOp("Test.Greet", &greet);
        ops.staticOp("Test.Fail", &fail);
        // Poke returns nothing and HasPokes returns a bool, which covers a reply without "result"
        // and one with it.
        ops.type<Probe>("Probe").op("Poke", &Probe::poke).op("HasPokes", &Probe::hasPokes);

        // Added first, so its build index is 0, the index that loadScene below and the load test
        // use. Several tests depend on the names, order and active flags set in this function,
        // such as the children of Holder being Twin and then Leaf.
        engine().scenes().addToBuild("Alpha", [](engine::Scene& s) {
            s.createObject("Twin").setActive(false); // created first, but the active one is preferred
            auto& holder = s.createObject("Holder");
            // With this offset, Twin's local (1, 2, 3) becomes (11, 2, 3) in the world, so a reply
            // giving the local position by mistake would be noticed.
            holder.transform().setLocalPosition({10, 0, 0});
            auto& twin = s.createObject("Twin", &holder.transform());
            twin.transform().setLocalPosition({1, 2, 3});
            twin.setTag("Player");
            twin.setLayer(8);
            s.createObject("Leaf", &holder.transform()).setActive(false);
            // Starts inactive and is switched on by the Activator at 0.2 s, which gives the until
            // command a condition that comes true in the middle of a run. As an inactive root, it
            // is also left out of the screen listing.
            auto& sleeper = s.createObject("Sleeper");
            sleeper.setActive(false);
            // Holds both timed components and stays active itself. The activation at 0.2 s comes
            // before the slowdown at 0.5 s, so game time still runs at full speed when Sleeper
            // wakes.
            auto& clockwork = s.createObject("Clockwork");
            clockwork.addComponent<SlowMotion>();
            auto& activator = clockwork.addComponent<Activator>();
            activator.target = &sleeper;
            activator.at = 0.2;
        });
        // Has build index 1. Its one object and that object's component share the name Probe, but
        // the operations look for the component.
        engine().scenes().addToBuild("Beta", [](engine::Scene& s) { s.createObject("Probe").addComponent<Probe>(); });
        engine().scenes().loadScene(0);
        // A scene load completes at the end of a frame, so without this one the tests would start
        // before Alpha is there.
        engine().frame(1.0 / 60.0);
    }
};

// The table holds bad lines of many kinds, from broken JSON to an operation that throws. Each must
// give an error with the expected piece of text, leave the frame count alone and not disturb the
// next command.
TEST_F(DriverTest, MalformedOrRefusedLinesFailClearlyRunNoFrameAndTheDriverGoesOn) {
    // A hundred nested arrays inside the command object, well past the limit of 64 levels. The
    // error must be about the depth, not about the arguments of Test.Add.
    const std::string tooDeep =
        R"({"cmd":"call","op":"Test.Add","args":)" + std::string(100, '[') + std::string(100, ']') + "}";
    // The padding alone is as long as the limit, so the text around it takes the line over. "pad"
    // is no field of step either, but the size is what must be reported.
    const std::string tooLong = R"({"cmd":"step","pad":")" + std::string(app::Driver::kMaxLineBytes, 'x') + "\"}";
    struct Case {
        std::string line;
        std::string error;
    };
    // Some rows hide a trap. The NUL row gives its length, 16, because the 14 characters before
    // the NUL are a valid quit and a plain C string would end there. 18446744073709551615 is the
    // largest unsigned 64-bit number and would turn into -1 if read as signed. A timeout of 86400
    // s is 5184000 frames at 1/60 s, so it is refused up front, although Sleeper would wake within
    // a fraction of a second.
    const std::vector<Case> cases = {
        {"garbage", "invalid JSON at byte 1"},
        {"", "invalid JSON"},
        {R"({"cmd":"step")", "invalid JSON"},
        {"{\"cmd\":\"\xff\"}", "invalid JSON"},
        {std::string("{\"cmd\":\"quit\"}\0x", 16), "a NUL byte"},
        {"[]", "a command is a JSON object"},
        {"{}", "no \"cmd\""},
        {R"({"cmd":5})", "\"cmd\" must be a string"},
        {R"({"cmd":"fly"})", "unknown command \"fly\""},
        {R"({"cmd":"toasts","since":-1})", "toasts: since must be an integer of 0 or more, got -1"},
        {R"({"cmd":"step","frame":3})", "step: frame is not a field of this command (it takes cmd, frames)"},
        {R"({"cmd":"step","frames":1,"frames":3})", "the key \"frames\" is given twice in one object"},
        {R"({"cmd":"step","cmd":"quit"})", "the key \"cmd\" is given twice"},
        {R"({"cmd":"set_prefs","prefs":{"coins":{"type":"int","value":1,"value":2}}})",
         "the key \"value\" is given twice in one object (at prefs.coins)"},
        {R"({"cmd":"call","op":"Test.Add","args":[1,{"a":1,"a":1}]})",
         "the key \"a\" is given twice in one object (at args[1])"},
        {R"({"cmd":"step","frames":"3"})", "frames must be an integer"},
        {R"({"cmd":"step","frames":1.5})", "frames must be an integer"},
        {R"({"cmd":"step","frames":-1})", "frames must be an integer from 0"},
        {R"({"cmd":"step","frames":1000001})", "frames must be an integer from 0 to 1000000"},
        {R"({"cmd":"step","frames":18446744073709551615})", "frames must be"},
        {R"({"cmd":"advance"})", "seconds is missing"},
        {R"({"cmd":"advance","seconds":-0.5})", "advance: seconds must be a number of 0 or more, got -0.5"},
        {R"({"cmd":"advance","seconds":1e300})", "more than 1000000 frames"},
        {R"({"cmd":"advance","seconds":1e999})", "invalid JSON: number overflow"},
        {R"({"cmd":"until","timeout":1})", "needs one of active, scene, timeScale"},
        {R"({"cmd":"until","active":"Sleeper","scene":"Beta"})", "give only one of"},
        {R"({"cmd":"until","active":"Sleeper","timeout":86400})", "more than 1000000 frames"},
        {R"({"cmd":"set_dt","dt":0})", "dt must be more than 0 and at most"},
        {R"({"cmd":"load","scene":"Nowhere"})", "no scene named 'Nowhere'"},
        {R"({"cmd":"load","scene":9})", "no scene with build index 9"},
        {R"({"cmd":"load","scene":true})", "scene name or a build index"},
        {R"({"cmd":"call"})", "op is missing"},
        {R"({"cmd":"call","op":"Nope.Nothing"})", "unknown operation 'Nope.Nothing'"},
        {R"({"cmd":"call","op":"Test.Add","args":[1]})", "takes 2 arguments, got 1"},
        {R"({"cmd":"call","op":"Test.Add","args":[1,"x"]})", "argument 2 must be int"},
        {R"({"cmd":"call","op":"Test.Add","args":[1,null]})", "argument 2 must be an int, a float, a bool"},
        {R"({"cmd":"call","op":"Test.Add","args":[1,3000000000]})", "argument 2 does not fit an int"},
        {R"({"cmd":"call","op":"Test.Half","args":[1e39]})", "argument 1 does not fit a float"},
        {R"({"cmd":"call","op":"Test.Add","args":{"a":1}})", "args must be an array"},
        {R"({"cmd":"call","op":"Test.Fail"})", "Test.Fail failed: boom"},
        {R"({"cmd":"call","op":"Probe.Poke","args":["x"]})", "no live Probe"},
        {R"({"cmd":"object"})", "name is missing"},
        {R"({"cmd":"log","since":-1})", "log: since must be an integer of 0 or more, got -1"},
        {R"({"cmd":"set_prefs","prefs":[]})", "prefs must be an object"},
        {tooDeep, "deeper than 64 levels"},
        {tooLong, "larger than the limit of 1048576 bytes"},
    };
    // The step after each refusal shows that the driver still works. It must move exactly one
    // frame, which also catches a bad line carried out as a quit, because step runs no frames
    // after a quit.
    for (const auto& c : cases) {
        const long before = engine().time().frameCount();
        refused(c.line, c.error);
        EXPECT_EQ(ok(R"({"cmd":"step"})")["frame"], before + 1);
    }
}

TEST_F(DriverTest, StepAndAdvanceMoveTheClocksByWholeFramesOfDt) {
    // Zero frames is a valid step. It changes nothing and serves here to read the clocks; the
    // later checks are all relative to these values, not to absolute frame numbers.
    const json start = ok(R"({"cmd":"step","frames":0})");
    const long frame0 = start["frame"];
    const double real0 = start["realtime"];
    EXPECT_EQ(start["scene"], "Alpha");

    json r = ok(R"({"cmd":"step","frames":3})");
    EXPECT_EQ(r["frame"], frame0 + 3);
    EXPECT_NEAR(r["realtime"].get<double>(), real0 + 3.0 / 60.0, 1e-9);

    // One second is 60 frames of 1/60 s, so the total since the start is 3 + 60 = 63.
    r = ok(R"({"cmd":"advance","seconds":1.0})");
    EXPECT_EQ(r["frame"], frame0 + 63);
    EXPECT_NEAR(r["realtime"].get<double>(), real0 + 63.0 / 60.0, 1e-9);
    // The quotient lies a hair above 249, and plain rounding up would run 250 frames. The driver
    // has to forgive such an error and still round real fractions up, as the 0.25 s case below
    // requires. The total is 63 + 249 = 312.
    r = ok(R"({"cmd":"advance","seconds":4.15})");
    EXPECT_EQ(r["frame"], frame0 + 312) << "4.15 / (1/60) is 249.00000000000003 in doubles, yet 249 frames";
    EXPECT_NEAR(r["realtime"].get<double>(), real0 + 312.0 / 60.0, 1e-9);

    // Slow motion has begun (the real time is past 0.5 s): game time now runs at a quarter.
    EXPECT_EQ(r["timeScale"], 0.25);
    const double time1 = r["time"];
    EXPECT_EQ(ok(R"({"cmd":"set_dt","dt":0.1})")["dt"], 0.1);
    // 0.25 s at 0.1 s a frame is 2.5 frames, so 3 are run. That is 0.3 s of real time, but only
    // 0.3 * 0.25 = 0.075 s of game time.
    r = ok(R"({"cmd":"advance","seconds":0.25})");
    EXPECT_EQ(r["frame"], frame0 + 315) << "a part of a frame rounds up to a whole frame";
    EXPECT_NEAR(r["realtime"].get<double>(), real0 + 312.0 / 60.0 + 0.3, 1e-9);
    EXPECT_NEAR(r["time"].get<double>(), time1 + 0.3 * 0.25, 1e-6);
}

TEST_F(DriverTest, UntilStopsWhenTheConditionHoldsOrAtTheTimeout) {
    // Holds at once: no frame runs.
    json r = ok(R"({"cmd":"until","timeScale":1})");
    EXPECT_EQ(r["reached"], true);
    const long frame0 = r["frame"];
    const double real0 = r["realtime"];

    // The frame that passes 0.2 s is where the command must stop. The upper bound of one and a
    // half frames leaves room for rounding in the clock but not for a second extra frame.
    r = ok(R"({"cmd":"until","active":"Sleeper","timeout":2})");
    EXPECT_EQ(r["reached"], true);
    EXPECT_GE(r["time"].get<double>(), 0.2);
    EXPECT_LT(r["time"].get<double>(), 0.2 + 1.5 / 60.0);

    // This condition follows real time, since SlowMotion waits for 0.5 s of it. The small
    // tolerance on the lower bound allows for the error of adding up many frames of 1/60 s.
    r = ok(R"({"cmd":"until","timeScale":0.25,"timeout":2})");
    EXPECT_EQ(r["reached"], true);
    EXPECT_EQ(r["timeScale"], 0.25);
    EXPECT_GE(r["realtime"].get<double>(), 0.5 - 1e-9);
    EXPECT_LT(r["realtime"].get<double>(), 0.5 + 1.5 / 60.0);

    // Never holds: exactly the timeout of real time passes.
    const double real1 = r["realtime"];
    const long frame1 = r["frame"];
    // No component sets a scale of 2, so the wait runs out: 0.5 s is 30 frames. Timing out is not
    // an error; the reply is ok with reached false. Measured in game time at a scale of 0.25, it
    // would have taken 120 frames.
    r = ok(R"({"cmd":"until","timeScale":2,"timeout":0.5})");
    EXPECT_EQ(r["reached"], false);
    EXPECT_EQ(r["frame"], frame1 + 30);
    EXPECT_NEAR(r["realtime"].get<double>(), real1 + 0.5, 1e-9);

    // Called on the engine directly, this only requests the load. The load command would wait for
    // the scene itself and leave until nothing to do.
    engine().scenes().loadScene(std::string("Beta"));
    r = ok(R"({"cmd":"until","scene":"Beta","timeout":1})");
    EXPECT_EQ(r["reached"], true);
    EXPECT_EQ(r["frame"], frame1 + 31) << "the load completes at the end of the next frame";
    EXPECT_GT(r["frame"].get<long>(), frame0);
    EXPECT_GT(r["realtime"].get<double>(), real0);
}

TEST_F(DriverTest, LoadChangesTheSceneByNameOrIndexBeforeItReplies) {
    json r = ok(R"({"cmd":"load","scene":"Beta"})");
    EXPECT_EQ(r["scene"], "Beta");
    EXPECT_EQ(ok(R"({"cmd":"object","name":"Holder"})")["found"], false) << "a single load replaces Alpha";
    r = ok(R"({"cmd":"load","scene":0})");
    EXPECT_EQ(r["scene"], "Alpha");
    EXPECT_EQ(ok(R"({"cmd":"object","name":"Holder"})")["found"], true);
}

TEST_F(DriverTest, CallRunsStaticAndInstanceOperationsAndReturnsTheirResults) {
    EXPECT_EQ(ok(R"({"cmd":"call","op":"Test.Add","args":[2,3]})")["result"], 5);
    // The float nearest to 0.1 is 0.10000000149 when widened to a double. The exact comparison
    // with 0.1 passes only if the reply carries the shortest decimal for the float.
    EXPECT_EQ(ok(R"({"cmd":"call","op":"Test.Half","args":[0.2]})")["result"], 0.1) << "floats come back short";
    EXPECT_EQ(ok(R"({"cmd":"call","op":"Test.Half","args":[3]})")["result"], 1.5) << "an int is taken for a float";
    EXPECT_EQ(ok(R"({"cmd":"call","op":"Test.Greet","args":["Ruby"]})")["result"], "hello Ruby");

    ok(R"({"cmd":"load","scene":"Beta"})");
    EXPECT_EQ(ok(R"({"cmd":"call","op":"Probe.HasPokes"})")["result"], false);
    const json r = ok(R"({"cmd":"call","op":"Probe.Poke","args":["nose"]})");
    EXPECT_FALSE(r.contains("result")) << "a void operation has no result";
    // An empty args array means the same as leaving args out, as the earlier HasPokes call does.
    EXPECT_EQ(ok(R"({"cmd":"call","op":"Probe.HasPokes","args":[]})")["result"], true);
    // Checks the component itself, so a reply that claims success without passing "nose" on to it
    // would fail.
    EXPECT_EQ(engine().findObjectOfType<Probe>()->pokes, std::vector<std::string>{"nose"});
}

TEST_F(DriverTest, ObjectPrefersTheActiveNamesakeAndReportsInactiveOnesToo) {
    // Two objects are named Twin. The inactive root was created first, so taking the first match
    // would return the wrong one; the tag, layer and position below belong to the active child of
    // Holder.
    json r = ok(R"({"cmd":"object","name":"Twin"})");
    EXPECT_EQ(r["found"], true);
    EXPECT_EQ(r["activeInHierarchy"], true);
    EXPECT_EQ(r["tag"], "Player");
    EXPECT_EQ(r["layer"], 8);
    EXPECT_EQ(r["position"], json({11, 2, 3})) << "world position";

    r = ok(R"({"cmd":"object","name":"Holder"})");
    EXPECT_EQ(r["children"], json({"Twin", "Leaf"}));

    r = ok(R"({"cmd":"object","name":"Leaf"})");
    EXPECT_EQ(r["found"], true);
    EXPECT_EQ(r["active"], false);
    EXPECT_EQ(r["activeInHierarchy"], false);

    // Compares the whole reply: a missing object is a normal answer, not an error, and carries no
    // other fields.
    EXPECT_EQ(ok(R"({"cmd":"object","name":"Nobody"})"), json({{"ok", true}, {"found", false}}));

    // An inspector adds its own fields to the object reply. The count of 2 includes Leaf, which is
    // inactive.
    driver.addObjectInspector(
        [](const engine::GameObject& o, app::Reply& reply) { reply["children_count"] = o.transform().childCount(); });
    EXPECT_EQ(ok(R"({"cmd":"object","name":"Holder"})")["children_count"], 2);
}

TEST_F(DriverTest, ScreenListsTheActiveRootsOfEveryLoadedSceneAndAddedSections) {
    auto& keeper = engine().createObject("Keeper");
    // Moves Keeper out of Alpha into a scene of its own, which the reply lists second.
    engine().scenes().dontDestroyOnLoad(keeper);
    driver.addScreenSection("extra", [](engine::Engine&) { return nlohmann::ordered_json::array({"Title"}); });
    driver.addScreenSection("extra", [](engine::Engine&) { return nlohmann::ordered_json::array({"Banner"}); });
    const json r = ok(R"({"cmd":"screen"})");
    EXPECT_EQ(r["scene"], "Alpha");
    EXPECT_EQ(r["timeScale"], 1.0);
    ASSERT_EQ(r["scenes"].size(), 2u);
    EXPECT_EQ(r["scenes"][0]["name"], "Alpha");
    EXPECT_EQ(r["scenes"][0]["roots"], json({"Holder", "Clockwork"})) << "inactive roots are left out";
    EXPECT_EQ(r["scenes"][1]["roots"], json({"Keeper"}));
    EXPECT_EQ(r["extra"], json({"Banner"})) << "a section added again replaces the first";
}

TEST_F(DriverTest, PrefsRoundTripInTheSameShape) {
    // "whole" is written as the JSON integer 2 under the type float, and must keep that type when
    // read back. The accented letter goes in as an escape and comes out as its two UTF-8 bytes.
    const json written = ok(R"({"cmd":"set_prefs","prefs":{
        "coins":{"type":"int","value":-250},
        "volume":{"type":"float","value":0.1},
        "whole":{"type":"float","value":2},
        "name":{"type":"string","value":"Ti\u00e9 \"cat\""}}})");
    const json expected = {{"coins", {{"type", "int"}, {"value", -250}}},
                           {"name", {{"type", "string"}, {"value", "Ti\xc3\xa9 \"cat\""}}},
                           {"volume", {{"type", "float"}, {"value", 0.1}}},
                           {"whole", {{"type", "float"}, {"value", 2.0}}}};
    EXPECT_EQ(written["prefs"], expected);
    EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"], expected);
    EXPECT_EQ(engine().prefs().getFloat("whole"), 2.0f) << "an int value of a float entry is stored as a float";
    EXPECT_EQ(engine().prefs().getString("name"), "Ti\xc3\xa9 \"cat\"");
}

TEST_F(DriverTest, SetPrefsWritesNothingWhenAnyEntryIsBad) {
    // Covers wrong value types, unknown or missing types, missing and surplus fields, and values
    // out of range: 2147483648 is one more than the largest int, and 1e39 is too big for a float.
    const std::vector<std::string> bad = {
        R"({"type":"int","value":"3"})",   R"({"type":"int","value":2.5})",    R"({"type":"int","value":2147483648})",
        R"({"type":"float","value":1e39})", R"({"type":"float","value":"x"})",  R"({"type":"string","value":3})",
        R"({"type":"bool","value":true})",  R"({"type":"int"})",                R"({"value":3})",
        R"({"type":"int","value":1,"extra":0})", R"(7)",
    };
    for (const auto& entry : bad) {
        // "a" sorts before "b": the good entry would be written first if writing began before checking.
        const json r = send(R"({"cmd":"set_prefs","prefs":{"a":{"type":"int","value":1},"b":)" + entry + "}}");
        EXPECT_EQ(r["ok"], false) << entry;
        EXPECT_NE(r.value("error", "").find("\"b\""), std::string::npos) << "the error names the key: " << r.dump();
        EXPECT_FALSE(engine().prefs().hasKey("a")) << entry;
        EXPECT_FALSE(engine().prefs().hasKey("b")) << entry;
    }
}

TEST_F(DriverTest, LogPagesThroughLinesWithNext) {
    // Asking without "since" gives the index after the last line so far. Starting from there keeps
    // the test independent of lines logged during the setup.
    const std::size_t start = ok(R"({"cmd":"log"})")["next"];
    const long frame = engine().time().frameCount();
    engine().log().warning("the cat yawns");
    // Puts one frame between the two messages, so their frame numbers differ. As next must be
    // start + 2, the step may log nothing itself.
    ok(R"({"cmd":"step"})");
    engine().log().error("the cat sleeps");

    const json r = ok(R"({"cmd":"log","since":)" + std::to_string(start) + "}");
    EXPECT_EQ(r["lines"], json({{{"level", "warning"}, {"text", "the cat yawns"}, {"frame", frame}},
                                {{"level", "error"}, {"text", "the cat sleeps"}, {"frame", frame + 1}}}));
    EXPECT_EQ(r["next"], start + 2);
    const json after = ok(R"({"cmd":"log","since":)" + std::to_string(start + 2) + "}");
    EXPECT_TRUE(after["lines"].empty());
    EXPECT_EQ(after["next"], start + 2);
}

TEST_F(DriverTest, ToastsListTheTextAndTheLongFlagOfEachToastShownSinceAnIndex) {
    auto& toasts = engine().service<platform::device::ToastPlugin>();
    const long frame = engine().time().frameCount();
    toasts.showToast("Congratulations! You are rewarded 500 Coins.", "pounce", false);
    ok(R"({"cmd":"step"})");
    toasts.showToast("No Ad Available,Check Your Internet.", "pounce", true);

    const json r = ok(R"({"cmd":"toasts"})");
    EXPECT_EQ(r["toasts"], json({{{"text", "Congratulations! You are rewarded 500 Coins."}, {"long", false}, {"frame", frame}},
                                 {{"text", "No Ad Available,Check Your Internet."}, {"long", true}, {"frame", frame + 1}}}));
    // Indices start at 0 and next is the one after the last toast, so "since":1 below leaves out
    // the first toast and returns only the second.
    EXPECT_EQ(r["next"], 2);
    const json after = ok(R"({"cmd":"toasts","since":1})");
    ASSERT_EQ(after["toasts"].size(), 1u);
    EXPECT_EQ(after["toasts"][0]["long"], true);
}

TEST_F(DriverTest, LogLinesDroppedFromMemoryAreCountedAndPagingGoesOnFromTheOldestKept) {
    // Only three lines are kept. Of the five logged below, "a" and "b" are lost, but indices go on
    // counting them: next is start + 5, not start + 3.
    engine().log().setCapacity(3);
    const std::size_t start = ok(R"({"cmd":"log"})")["next"];
    for (const char* text : {"a", "b", "c", "d", "e"}) engine().log().info(text);
    json r = ok(R"({"cmd":"log","since":)" + std::to_string(start) + "}");
    EXPECT_EQ(r["dropped"], 2);
    ASSERT_EQ(r["lines"].size(), 3u);
    EXPECT_EQ(r["lines"][0]["text"], "c");
    EXPECT_EQ(r["next"], start + 5);
    // Index start + 3 is "d", which is still held. "dropped" counts the lines lost from the
    // requested index on, not all lines ever lost, so here it is absent.
    r = ok(R"({"cmd":"log","since":)" + std::to_string(start + 3) + "}");
    EXPECT_FALSE(r.contains("dropped"));
    EXPECT_EQ(r["lines"].size(), 2u);
}

TEST_F(DriverTest, SetDtTakesFrameLengthsUpToTheEnginesMaximumFrameTime) {
    EXPECT_EQ(ok(R"({"cmd":"set_dt","dt":0.25})")["dt"], 0.25);
    const double max = engine().time().maximumDeltaTime();
    // The limit itself is allowed. dump writes enough digits to give back the same double, where
    // std::to_string would cut it to six decimals and the comparison would fail.
    EXPECT_EQ(ok(R"({"cmd":"set_dt","dt":)" + json(max).dump() + "}")["dt"], max);
    for (const std::string dt : {"0", "-1", "0.34", "1e10", "1e308"})
        refused(R"({"cmd":"set_dt","dt":)" + dt + "}",
                "set_dt: dt must be more than 0 and at most 0.33333334 s (the engine's maximum frame time), got ");
    refused(R"({"cmd":"set_dt","dt":"fast"})", "set_dt: dt must be a number");
    EXPECT_EQ(driver.dt(), max) << "a refused dt changes nothing";
}

TEST_F(DriverTest, QuitSavesAndStopsFrames) {
    EXPECT_FALSE(driver.quitRequested());
    EXPECT_EQ(ok(R"({"cmd":"quit"})"), json({{"ok", true}}));
    EXPECT_TRUE(driver.quitRequested());
    const long frame = engine().time().frameCount();
    // The step is still answered with ok and the current frame; it just has no effect. A client
    // therefore has to compare frame numbers to notice.
    EXPECT_EQ(ok(R"({"cmd":"step","frames":5})")["frame"], frame) << "the game runs no frame after a quit";
}

// Expects one JSON value per line. An empty or broken line makes parse throw, which fails the
// calling test.
std::vector<json> replyLines(const std::string& out) {
    std::vector<json> replies;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) replies.push_back(json::parse(line));
    return replies;
}

TEST_F(DriverTest, ServeAnswersEveryLineAndRefusesOverlongOnesWithoutStopping) {
    // A last line without a newline is still a line.
    std::istringstream unterminated(R"({"cmd":"step"})" "\n" R"({"cmd":"step"})");
    std::ostringstream out1;
    EXPECT_TRUE(app::serve(driver, unterminated, out1));
    EXPECT_EQ(replyLines(out1.str()).size(), 2u) << out1.str();

    std::string input = R"({"cmd":"step"})" "\n";
    // Ten bytes over the limit, hence the 1048586 in the expected error. The whole line must be
    // skipped up to its newline; otherwise its tail would be taken as another command and the
    // count of replies would be wrong.
    input += std::string(app::Driver::kMaxLineBytes + 10, ' ') + "\n";
    input += "\n";
    input += R"({"cmd":"step","frames":2})" "\n";
    input += R"({"cmd":"quit"})" "\n";
    input += R"({"cmd":"step"})" "\n"; // after the quit: never read
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_TRUE(app::serve(driver, in, out));

    const auto replies = replyLines(out.str());
    ASSERT_EQ(replies.size(), 5u) << out.str();
    EXPECT_EQ(replies[0]["ok"], true);
    EXPECT_EQ(replies[1]["ok"], false);
    EXPECT_NE(replies[1]["error"].get<std::string>().find("1048586 bytes is longer than the limit"), std::string::npos);
    EXPECT_EQ(replies[2]["ok"], false) << "an empty line is answered too";
    // The difference is exactly the two frames of the second step, so the overlong line and the
    // empty line ran none.
    EXPECT_EQ(replies[3]["frame"], replies[0]["frame"].get<long>() + 2);
    EXPECT_EQ(replies[4], json({{"ok", true}}));
    // What is left in the stream shows that serve did not read past the quit, not even to throw
    // the next line away.
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, R"({"cmd":"step"})") << "serving stops at the quit";
}

} // namespace
