// input, urls, device and app: what the driver feeds the game and what the game sees of it.
#include "driver_fixture.h"

#include "engine/application.h"
#include "engine/http.h"
#include "engine/input.h"
#include "platform/analytics_sdk/recorder.h"
#include "platform/store/store_review.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// What the game read of the controls, frame by frame.
struct ControlsProbe : engine::Component {
    // One frame's readings. The Down and Up fields are edges, true only in the frame where the
    // state changes, while jump and fire are levels that stay true as long as the button is held;
    // the tests need both kinds to tell a press from a hold.
    struct Seen {
        bool jumpDown = false;
        bool jump = false;
        bool fire = false;
        bool fireUp = false;
        bool spaceDown = false;
        float horizontal = 0.0f;
    };
    // Keyed by the engine's frame number rather than appended to a list, so seen() can pick out
    // exactly the frames one step command ran and leave earlier ones aside.
    std::map<long, Seen> frames;
    // The controls are read inside the frame, as game code would read them: an edge lasts a single
    // frame, so asking for it after the step had returned would miss it.
    void update() override {
        frames[engine().time().frameCount()] = {engine::Input::getButtonDown("Jump"), engine::Input::getButton("Jump"),
                                                engine::Input::getButton("Fire"),
                                                engine::Input::getButtonUp("Fire"), engine::Input::getKeyDown("space"),
                                                engine::Input::getAxis("Horizontal")};
    }
};

// Both callbacks write into one list, so a test can check the order of focus and pause changes
// against each other and not just that each arrived.
struct LifeProbe : engine::Component {
    std::vector<std::string> heard;
    void onApplicationPause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
    void onApplicationFocus(bool focused) override { heard.push_back(focused ? "focus" : "blur"); }
};

// Both probes sit on one object of the engine the driver steps. Commands go in through the
// driver's JSON lines, and the effects are read back from the probes or straight from the engine's
// services.
class DriverDeviceTest : public testing_support::DriverFixture {
protected:
    DriverDeviceTest() {
        auto& o = engine().createObject("Probe");
        controls = &o.addComponent<ControlsProbe>();
        life = &o.addComponent<LifeProbe>();
        // One frame runs before any command, so the probes are already part of the running scene
        // when a test begins and its first step is an ordinary frame.
        engine().frame(1.0 / 60.0);
    }

    // Runs `n` frames through the driver and returns what the probe saw in them, in order.
    std::vector<ControlsProbe::Seen> seen(int n) {
        // The frame counter names the last frame run, so the step starts one later: with the
        // counter at 1 and n = 3, frames 2, 3 and 4 are returned. This must be read before the
        // step, which moves the counter on.
        const long first = engine().time().frameCount() + 1;
        ok(R"({"cmd":"step","frames":)" + std::to_string(n) + "}");
        std::vector<ControlsProbe::Seen> out;
        // at() throws if the probe has no entry for a frame, so a step that ran fewer frames than
        // asked fails the test instead of handing back default, all-false readings.
        for (long f = first; f < first + n; ++f) out.push_back(controls->frames.at(f));
        return out;
    }
    engine::Application& app() { return engine().service<engine::Application>(); }
    platform::store::ReviewService& store() { return engine().service<platform::store::ReviewService>(); }

    ControlsProbe* controls = nullptr;
    LifeProbe* life = nullptr;
};

TEST_F(DriverDeviceTest, AButtonOrKeyPressIsDownDuringExactlyTheNextFrame) {
    // Comparing the whole object also pins that the reply carries nothing besides ok.
    EXPECT_EQ(ok(R"({"cmd":"input","button":"Jump"})"), json({{"ok", true}}));
    ok(R"({"cmd":"input","key":"Space"})"); // key names are not case-sensitive
    // No frame ran between the two commands, so the button and the key must both show up in the
    // first of these three frames.
    const auto frames = seen(3);
    EXPECT_TRUE(frames[0].jumpDown && frames[0].jump);
    EXPECT_TRUE(frames[0].spaceDown);
    for (int i : {1, 2}) EXPECT_FALSE(frames[i].jumpDown || frames[i].jump || frames[i].spaceDown) << "frame " << i;

    // Two presses between the same frames are still one press.
    ok(R"({"cmd":"input","button":"Jump"})");
    ok(R"({"cmd":"input","button":"Jump"})");
    // The second frame matters here: if presses were queued one per frame, the second Jump would
    // surface in again[1].
    const auto again = seen(2);
    EXPECT_TRUE(again[0].jumpDown);
    EXPECT_FALSE(again[1].jumpDown);
}

TEST_F(DriverDeviceTest, HeldButtonsAndAxesLastUntilChanged) {
    ok(R"({"cmd":"input","button":"Fire","held":true})");
    ok(R"({"cmd":"input","axis":"Horizontal","value":-0.5})");
    // Four frames run with no further input command, so a value that lasted only one frame would
    // fail from the second on.
    for (const auto& f : seen(4)) {
        EXPECT_TRUE(f.fire);
        // -0.5 is exact in binary floating point, so the way from JSON through the driver to the
        // axis can be checked with plain equality.
        EXPECT_EQ(f.horizontal, -0.5f);
    }
    ok(R"({"cmd":"input","button":"Fire","held":false})");
    ok(R"({"cmd":"input","axis":"Horizontal","value":0})");
    // The release is an edge like a press: fireUp holds in the first frame after it and is gone in
    // the second, while the axis is back at zero at once.
    const auto after = seen(2);
    EXPECT_FALSE(after[0].fire);
    EXPECT_TRUE(after[0].fireUp);
    EXPECT_FALSE(after[1].fireUp);
    EXPECT_EQ(after[0].horizontal, 0.0f);
}

TEST_F(DriverDeviceTest, UrlsPageThroughWhatTheGameOpened) {
    EXPECT_EQ(ok(R"({"cmd":"urls"})"), json({{"ok", true}, {"urls", json::array()}, {"next", 0}}));
    // Each entry is stamped with the frame count at the time of the call. The first address gets
    // this number; the step then runs one frame, so the next two get frame + 1.
    const long frame = engine().time().frameCount();
    app().openURL("https://example.org/store");
    ok(R"({"cmd":"step"})");
    app().openURL("https://example.org/policy");
    app().openURL("not an address"); // refused by the desktop, still recorded as asked for

    // since is an index into the list, counted from 0, so 1 skips the first address and returns
    // the other two.
    json r = ok(R"({"cmd":"urls","since":1})");
    EXPECT_EQ(r["urls"], json::parse(R"([{"url":"https://example.org/policy","launched":false,"frame":)" +
                                     std::to_string(frame + 1) + R"(},
        {"url":"not an address","launched":false,"frame":)" + std::to_string(frame + 1) + "}]"));
    EXPECT_EQ(r["next"], 3);
    EXPECT_EQ(ok(R"({"cmd":"urls","since":0})")["urls"][0]["frame"], frame);
    for (const char* since : {"3", "99"}) {
        r = ok(std::string(R"({"cmd":"urls","since":)") + since + "}");
        EXPECT_TRUE(r["urls"].empty());
        EXPECT_EQ(r["next"], 3) << "past the end, next stays at the end";
    }

    // A long run's list comes in bounded pages.
    for (std::size_t i = 0; i < app::Driver::kMaxEntriesPerReply; ++i) app().openURL("https://example.org/" + std::to_string(i));
    // The list now holds 3 + kMaxEntriesPerReply entries. From index 2 that leaves one more than a
    // page may carry, so this reply is full and the following one holds just the last address,
    // whose number is kMaxEntriesPerReply - 1.
    r = ok(R"({"cmd":"urls","since":2})");
    EXPECT_EQ(r["urls"].size(), app::Driver::kMaxEntriesPerReply);
    EXPECT_EQ(r["next"], 2 + app::Driver::kMaxEntriesPerReply);
    r = ok(R"({"cmd":"urls","since":)" + r["next"].dump() + "}");
    ASSERT_EQ(r["urls"].size(), 1u);
    EXPECT_EQ(r["urls"][0]["url"], "https://example.org/" + std::to_string(app::Driver::kMaxEntriesPerReply - 1));
}

TEST_F(DriverDeviceTest, EventsListWhatEveryServiceReceivedInOrder) {
    auto& recorder = engine().service<platform::AnalyticsRecorder>();
    // All indexes below are relative to this one, so whatever was recorded earlier does not shift
    // them.
    const std::size_t start = recorder.next(); // booting may already have reported something
    recorder.record("firebase", "event", "Start_Mode_1_Level_22", platform::EventFields::object());
    recorder.record("gameanalytics", "progression", "Mode 1 Level 22", platform::EventFields{{"status", "Start"}});
    json r = ok(R"({"cmd":"events","since":)" + std::to_string(start) + "}");
    ASSERT_EQ(r["events"].size(), 2u);
    EXPECT_EQ(r["events"][0]["service"], "firebase");
    EXPECT_EQ(r["events"][0]["name"], "Start_Mode_1_Level_22");
    EXPECT_EQ(r["events"][1]["name"], "Mode 1 Level 22");
    EXPECT_EQ(r["events"][1]["fields"]["status"], "Start");
    EXPECT_EQ(r["next"], start + 2);
    r = ok(R"({"cmd":"events","since":)" + r["next"].dump() + "}");
    EXPECT_TRUE(r["events"].empty());
    EXPECT_EQ(r["next"], start + 2);
    refused(R"({"cmd":"events","since":-1})", "since");
}

// Memory keeps the newest events; the driver says how many a reader missed and goes on from the oldest kept,
// while events.jsonl keeps every one.
TEST_F(DriverDeviceTest, EventsDroppedFromMemoryAreCountedAndTheFileKeepsThemAll) {
    auto& recorder = engine().service<platform::AnalyticsRecorder>();
    // Ten events follow, taking indexes start to start + 9. With room for four, start + 6 to start
    // + 9 remain, which gives 6 dropped for a reader asking from start.
    recorder.setCapacity(4);
    const std::size_t start = recorder.next();
    for (int i = 0; i < 10; ++i) recorder.record("game", "event", "e" + std::to_string(i));

    json r = ok(R"({"cmd":"events","since":)" + std::to_string(start) + "}");
    EXPECT_EQ(r["dropped"], 6);
    ASSERT_EQ(r["events"].size(), 4u);
    EXPECT_EQ(r["events"][0]["index"], start + 6);
    EXPECT_EQ(r["events"][0]["name"], "e6");
    EXPECT_EQ(r["next"], start + 10);
    // The oldest kept event is start + 6, so a reader at start + 8 has missed nothing: it gets e8
    // and e9, and the dropped field is left out rather than sent as 0.
    r = ok(R"({"cmd":"events","since":)" + std::to_string(start + 8) + "}");
    EXPECT_FALSE(r.contains("dropped")) << "nothing asked for was dropped";
    EXPECT_EQ(r["events"].size(), 2u);
    r = ok(R"({"cmd":"events","since":)" + std::to_string(start + 99) + "}");
    EXPECT_TRUE(r["events"].empty());
    EXPECT_EQ(r["next"], start + 10) << "a reader ahead of the list is brought back to its end";

    ok(R"({"cmd":"step"})"); // the frame end writes the file out
    std::ifstream in(dir_.path() / platform::AnalyticsRecorder::kFileName);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(json::parse(line)["name"]);
    // The file may begin with events from before this test, so the ten are counted back from its
    // end. The assertion must stop the test when there are fewer, because the unsigned subtraction
    // below would wrap around.
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(names[names.size() - 10], "e0");
    EXPECT_EQ(names.back(), "e9");
}

TEST_F(DriverDeviceTest, DeviceFactsHoldFromNowOn) {
    // The reply echoes only the facts the command named; memory_mb and review are absent here.
    EXPECT_EQ(ok(R"({"cmd":"device","reachable":false})"), json({{"ok", true}, {"reachability", "NotReachable"}}));
    EXPECT_EQ(app().internetReachability(), engine::NetworkReachability::NotReachable);
    EXPECT_TRUE(engine().service<engine::Http>().offline()) << "an unreachable device downloads nothing";
    ok(R"({"cmd":"step","frames":120})"); // past the interface probe's interval: the fact still holds
    EXPECT_EQ(app().internetReachability(), engine::NetworkReachability::NotReachable);

    const json r = ok(R"({"cmd":"device","reachable":true,"memory_mb":512})");
    EXPECT_EQ(r["reachability"], "ReachableViaLocalAreaNetwork");
    EXPECT_EQ(r["memory_mb"], 512);
    EXPECT_EQ(app().internetReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(app().systemMemorySize(), 512);
    EXPECT_FALSE(engine().service<engine::Http>().offline());
    // A command naming one fact leaves the others alone: reachability stays as set above, and the
    // review command that follows keeps the 3072.
    EXPECT_EQ(ok(R"({"cmd":"device","memory_mb":3072})"), json({{"ok", true}, {"memory_mb", 3072}}));
    EXPECT_EQ(app().internetReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(ok(R"({"cmd":"device","review":"ErrorLaunchingFlow"})"),
              json({{"ok", true}, {"review", "ErrorLaunchingFlow"}}));
    EXPECT_EQ(store().failure(), platform::store::ReviewErrorCode::ErrorLaunchingFlow);
    EXPECT_EQ(app().systemMemorySize(), 3072);
}

TEST_F(DriverDeviceTest, BackgroundAndForegroundReachTheComponentsOnceEach) {
    json r = ok(R"({"cmd":"app","state":"background"})");
    EXPECT_EQ(r["paused"], true);
    EXPECT_EQ(r["focused"], false);
    EXPECT_EQ(r["frame"], engine().time().frameCount()) << "the reply is as for step, and no frame ran";
    EXPECT_TRUE(r.contains("scene") && r.contains("time") && r.contains("timeScale"));
    // Going to the background takes focus away before pausing; coming back undoes it in the
    // opposite order, resume and then focus.
    EXPECT_EQ(life->heard, (std::vector<std::string>{"blur", "pause"}));

    ok(R"({"cmd":"app","state":"background"})");
    EXPECT_EQ(life->heard.size(), 2u) << "a repeat is no change";
    r = ok(R"({"cmd":"app","state":"foreground"})");
    EXPECT_EQ(r["paused"], false);
    EXPECT_EQ(r["focused"], true);
    EXPECT_EQ(life->heard, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
    EXPECT_FALSE(app().isPaused());
}

TEST_F(DriverDeviceTest, MalformedCommandsChangeNothingAndTheDriverGoesOn) {
    // All three facts get known values first, different from those in the refused commands below,
    // so that even a partly applied command would show at the end.
    ok(R"({"cmd":"device","reachable":true,"memory_mb":2048,"review":"ErrorRequestingFlow"})");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"cmd":"input"})", "input: needs one of button, key, axis"},
        {R"({"cmd":"input","button":"Jump","key":"space"})", "give only one of button and key"},
        {R"({"cmd":"input","button":5})", "input: button must be a string"},
        {R"({"cmd":"input","key":""})", "input: key must not be empty"},
        {R"({"cmd":"input","button":"Jump","held":"yes"})", "input: held must be true or false"},
        {R"({"cmd":"input","button":"Jump","value":1})", "input: value goes with an axis"},
        {R"({"cmd":"input","axis":"Horizontal"})", "input: value is missing"},
        {R"({"cmd":"input","axis":"Horizontal","value":"left"})", "input: value must be a number"},
        {R"({"cmd":"input","axis":"Horizontal","value":1e39})", "input: value must be a number from"},
        {R"({"cmd":"input","axis":"Horizontal","value":1,"held":true})", "input: held goes with a button or a key"},
        {R"({"cmd":"input","button":"Jump","hold":true})",
         "input: hold is not a field of this command (it takes cmd, button, key, axis, value, held)"},
        {R"({"cmd":"urls","since":-1})", "urls: since must be an integer of 0 or more, got -1"},
        {R"({"cmd":"urls","since":"0"})", "urls: since must be an integer"},
        {R"({"cmd":"device"})", "device: needs one or more of reachable, memory_mb, review"},
        {R"({"cmd":"device","reachable":"no"})", "device: reachable must be true or false"},
        {R"({"cmd":"device","reachable":false,"memory_mb":0})", "device: memory_mb must be a positive integer, got 0"},
        {R"({"cmd":"device","reachable":false,"memory_mb":-512})", "memory_mb must be a positive integer, got -512"},
        {R"({"cmd":"device","reachable":false,"memory_mb":1.5})", "memory_mb must be a positive integer, got 1.5"},
        {R"({"cmd":"device","reachable":false,"memory_mb":"512"})",
         "memory_mb must be a positive integer, got \"512\""},
        {R"({"cmd":"device","reachable":false,"memory_mb":3000000000})", "memory_mb must be an integer from 1 to"},
        {R"({"cmd":"device","wifi":true})", "device: wifi is not a field of this command"},
        {R"({"cmd":"device","reachable":false,"memory_mb":512,"review":"Timeout"})",
         "device: review must be one of \"NoError\", \"ErrorRequestingFlow\", \"ErrorLaunchingFlow\", got \"Timeout\""},
        {R"({"cmd":"device","review":"noerror"})", "device: review must be one of"},
        {R"({"cmd":"device","review":0})", "device: review must be one of"},
        {R"({"cmd":"app"})", "app: state is missing"},
        {R"({"cmd":"app","state":"sleep"})", "app: state must be \"background\" or \"foreground\", got \"sleep\""},
        {R"({"cmd":"app","state":true})", "app: state must be a string"},
    };
    // A frame runs after each refusal. Several lines hold a valid part beside the bad one, such as
    // pressing Jump with a wrong held, and a press applied before the check would appear in that
    // frame. The step being answered also shows that the driver still takes commands.
    for (const auto& [line, error] : cases) {
        refused(line, error);
        const auto f = seen(1)[0];
        EXPECT_FALSE(f.jump || f.fire || f.spaceDown) << line;
        EXPECT_EQ(f.horizontal, 0.0f) << line;
    }
    EXPECT_EQ(app().internetReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork)
        << "a refused device command sets neither fact";
    // The case with an unknown review name is the telling one: its reachable and memory_mb are
    // both valid, so 512 here would mean facts were applied before the whole command had been
    // checked.
    EXPECT_EQ(app().systemMemorySize(), 2048);
    EXPECT_EQ(store().failure(), platform::store::ReviewErrorCode::ErrorRequestingFlow);
    // Neither the refused app commands nor the frames run so far may have sent a pause or focus
    // callback.
    EXPECT_TRUE(life->heard.empty());
}

} // namespace
