/*
 * Tests the application service: opening addresses, facts about the device, pause, focus and quit,
 * and the quality and frame rate settings. Most tests call the service and then look at what it
 * leaves behind: the list of opened addresses, the log, or the calls a probe component heard.
 * Launching is replaced by a callback, or by a script found through PATH, so no browser is needed.
 * Memory and network parsing are also tested as plain functions on made-up input.
 */
#include "engine/application.h"

#include "engine_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Writes down the application callbacks in the order they arrive, so a test can compare the whole
// sequence and notice a repeated or missing one.
class LifeProbe : public Component {
public:
    std::vector<std::string> heard;
    void onApplicationPause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
    void onApplicationFocus(bool focused) override { heard.push_back(focused ? "focus" : "blur"); }
    void onApplicationQuit() override { heard.push_back("quit"); }
};

class ApplicationTest : public testing_support::EngineTest {
protected:
    Application& app() { return engine().service<Application>(); }
};

TEST_F(ApplicationTest, UrlsAreAlwaysRecordedAndOnlyWebAddressesOpenWhenAllowed) {
    std::vector<std::string> launched;
    // Stands in for the desktop: it notes the address and reports success, so the launched flag
    // below depends on whether the service called it at all.
    app().setLauncher([&](const std::string& url, std::string&) {
        launched.push_back(url);
        return true;
    });
    // The query carries a marker that the log is searched for further down.
    const std::string store = "https://store.example/app?id=secret-token-123";
    app().openURL(store);
    EXPECT_TRUE(launched.empty()) << "opening is off unless the window allows it";

    app().setAllowExternalOpen(true);
    struct Case {
        std::string url;
        bool opens;
    };
    // The scheme is matched without regard to case. An address needs a host after the slashes, and
    // a space or a line break anywhere in it is enough to refuse it.
    const std::vector<Case> cases = {
        {store, true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"https://", false},
        {"https:///path-without-host", false},
        {"https://example.org/a b", false},
        {"https://example.org/\nrm -rf", false},
        {"", false},
    };
    for (const auto& c : cases) {
        launched.clear();
        app().openURL(c.url);
        EXPECT_EQ(launched.size(), c.opens ? 1u : 0u) << c.url;
        EXPECT_EQ(app().openedUrls().back().launched, c.opens) << c.url;
        EXPECT_EQ(app().openedUrls().back().url, c.url) << "recorded as given";
    }
    // Refused addresses are recorded as well; the extra entry is the first call, made while
    // opening was still off.
    EXPECT_EQ(app().openedUrls().size(), cases.size() + 1);
    EXPECT_FALSE(app().openedUrls().front().launched);
    EXPECT_TRUE(engine().log().contains("file:///... is not an http or https address", LogLevel::Warning));
    for (const auto& line : engine().log().lines())
        EXPECT_EQ(line.text.find("secret-token"), std::string::npos) << "addresses are never logged in full";

    // A launcher that fails: its error text must reach the warning, and the record must say the
    // address was not launched. The warning shows scheme and host and leaves out the path.
    app().setLauncher([](const std::string&, std::string& error) {
        error = "no desktop";
        return false;
    });
    app().openURL("https://example.org/policy");
    EXPECT_FALSE(app().openedUrls().back().launched);
    EXPECT_TRUE(engine().log().contains("could not open https://example.org/...: no desktop", LogLevel::Warning));
}

TEST_F(ApplicationTest, TheDesktopOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open first on PATH writes down its arguments.
    const auto bin = dir_.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto out = dir_.path() / "argv.txt";
    {
        // The script writes to a .part file and then renames it, so the loop waiting for argv.txt
        // can't find it half written. The enclosing block closes the stream, putting the script on
        // disk before it is run.
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".part'\nmv '" << out.string()
               << ".part' '" << out.string() << "'\n";
    }
    ::chmod((bin / "xdg-open").c_str(), 0755);
    // PATH is changed just around the call and put back before the first assertion that could end
    // the test, so later tests see the old value.
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);

    app().setAllowExternalOpen(true);
    // Holds characters a shell would act on, such as $( ), ; and &, but no space or line break, so
    // it passes the address check. A shell in between would change or split it.
    const std::string url = "https://example.org/?q=$(touch%20x);echo%20'hi'&a=1";
    app().openURL(url);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(app().openedUrls().back().launched);

    // The opener runs as a separate process, so the result is awaited for up to 500 * 10 ms = 5 s
    // while frames go on.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
        stepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The first line is the number of arguments the script received, the second the address
    // unchanged.
    EXPECT_EQ(text.str(), "1\n" + url + "\n");
}

TEST_F(ApplicationTest, DeviceFactsComeFromOverridesConfigOrTheSystem) {
    EXPECT_GT(app().systemMemorySize(), 0) << "read from the system";
    app().setSystemMemorySize(1024);
    EXPECT_EQ(app().systemMemorySize(), 1024);

    // The second engine gets its own data directory, so it doesn't share files with the fixture's
    // engine.
    testing_support::TempDir otherDir;
    EngineConfig c = config();
    c.dataDir = otherDir.path();
    c.memoryMb = 512;
    c.offline = true;
    {
        Engine small(c);
        auto& a = small.service<Application>();
        EXPECT_EQ(a.systemMemorySize(), 512);
        // A size set by hand wins over the configured 512 until it is set back to 0. Reachability
        // works alike, with a separate call to clear it.
        a.setSystemMemorySize(3000);
        EXPECT_EQ(a.systemMemorySize(), 3000);
        a.setSystemMemorySize(0);
        EXPECT_EQ(a.systemMemorySize(), 512) << "0 goes back to the configured size";

        EXPECT_EQ(a.internetReachability(), NetworkReachability::NotReachable);
        a.setInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
        EXPECT_EQ(a.internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
        a.clearInternetReachability();
        EXPECT_EQ(a.internetReachability(), NetworkReachability::NotReachable);
    }

    struct Case {
        const char* text;
        std::optional<int> mb;
    };
    // Sizes in kB are divided by 1024 and rounded down: 16314240 / 1024 = 15931.875 gives 15931. A
    // missing line, a value that is not a number, a unit other than kB or a negative size gives no
    // result.
    for (const Case& k : {Case{"MemTotal:       16314240 kB\nMemFree: 1 kB\n", 15931},
                          Case{"MemFree:  100 kB\nMemTotal: 2097152 kB", 2048}, Case{"MemFree: 100 kB\n", {}},
                          Case{"MemTotal: lots kB\n", {}}, Case{"MemTotal: 2097152 MB\n", {}},
                          Case{"MemTotal: -5 kB\n", {}}, Case{"", {}}})
        EXPECT_EQ(parseMemTotalMb(k.text), k.mb) << k.text;
}

TEST_F(ApplicationTest, ReachabilityCountsUsableInterfacesOtherThanLoopback) {
    using R = NetworkReachability;
    // After the name come three flags: up, loopback, has an address. Each variant below turns off
    // one that an interface needs to count.
    const NetInterface lo{"lo", true, true, true};
    const NetInterface eth{"eth0", true, false, true};
    const NetInterface ethDown{"eth0", false, false, true};
    const NetInterface ethNoAddress{"eth0", true, false, false};
    const NetInterface modem{"wwan0", true, false, true};
    struct Case {
        const char* what;
        std::vector<NetInterface> interfaces;
        R expected;
    };
    // Loopback never counts, even when up and with an address. The modem comes first in the last
    // row and still loses to the cable, so the order of the list doesn't decide.
    const std::vector<Case> cases = {
        {"nothing", {}, R::NotReachable},
        {"loopback only", {lo}, R::NotReachable},
        {"cable down", {lo, ethDown}, R::NotReachable},
        {"cable without address", {lo, ethNoAddress}, R::NotReachable},
        {"cable", {lo, eth}, R::ReachableViaLocalAreaNetwork},
        {"modem", {lo, modem}, R::ReachableViaCarrierDataNetwork},
        {"modem and cable", {modem, eth}, R::ReachableViaLocalAreaNetwork},
    };
    for (const auto& c : cases) EXPECT_EQ(reachabilityOf(c.interfaces), c.expected) << c.what;
}

TEST_F(ApplicationTest, PauseFocusAndQuitReachComponentsOncePerChange) {
    auto& probe = engine().createObject("game").addComponent<LifeProbe>();
    app().pause(true);
    // Already paused, so the probe must not hear a second "pause".
    app().pause(true);
    app().focus(false);
    app().pause(false);
    app().focus(true);
    EXPECT_EQ(probe.heard, (std::vector<std::string>{"pause", "blur", "resume", "focus"}));
    EXPECT_FALSE(app().isPaused());

    // Quitting is a request: components are told and a flag is set, and the engine is still there
    // for the checks that follow.
    app().quit();
    EXPECT_EQ(probe.heard.back(), "quit");
    EXPECT_TRUE(engine().quitRequested());
    EXPECT_EQ(app().quitCalls(), 1);
}

TEST_F(ApplicationTest, QualityLevelStaysWithinItsNames) {
    ASSERT_EQ(Application::qualityNames().size(), 7u);
    EXPECT_EQ(app().qualityLevel(), 6);
    // Seven names make 0 to 6 the valid range; -1 is raised to 0 and 99 lowered to 6.
    for (const auto& [set, expected] : std::vector<std::pair<int, int>>{{2, 2}, {-1, 0}, {99, 6}}) {
        app().setQualityLevel(set);
        EXPECT_EQ(app().qualityLevel(), expected) << set;
    }
    app().setTargetFrameRate(0);
    EXPECT_EQ(app().targetFrameRate(), -1) << "0 fps means the platform's default";
}

} // namespace
