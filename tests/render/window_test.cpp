// The window on a virtual display with Mesa's software renderer: it opens and closes, pictures of the menu
// and of a level show the world with the animal in the middle, and the game plays the same in it as headless.
#include "app/autoplay.h"
#include "app/record.h"
#include "app/recording.h"
#include "app/replay.h"
#include "app/driver.h"
#include "app/driver_window.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/images.h"
#include "engine/render_model.h"
#include "engine/scene.h"
#include "engine_fixture.h"
#include "render/screenshot.h"
#include "render/window.h"
#include "xvfb_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

// 480 by 270 is repeated as plain numbers where the resize test checks the first aspect, so a
// change here has to be made there too.
constexpr render::WindowOptions kSmall{480, 270, false, true, "pounce test"};

// The engine is new for each test, while the display is started once and shared by the whole
// program.
class WindowTest : public testing_support::EngineTest {
protected:
    // The macro's GTEST_SKIP returns from this function only. GoogleTest then leaves the test body
    // out, but a derived SetUp() that calls this one goes on unless it checks IsSkipped().
    void SetUp() override { POUNCE_REQUIRE_DISPLAY(); }
};

TEST_F(WindowTest, OpensDrawsAndClosesOnTheWindowCloseAndOnTheGameQuit) {
    {
        // The inner block destroys this window before a second one is opened on the same engine.
        render::Window window(engine(), kSmall);
        std::string error;
        ASSERT_TRUE(window.open(&error)) << error;
        EXPECT_TRUE(window.frame(1.0 / 60));
        int w = 0, h = 0;
        const auto pixels = window.readPixels(w, h);
        // Four bytes a pixel, RGBA: 480 * 270 * 4 = 518400 bytes.
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(w) * h * 4);
        EXPECT_EQ(w, kSmall.width);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_FALSE(window.frame(1.0 / 60)) << "the window's close did not end the loop";
    }
    render::Window window(engine(), kSmall);
    ASSERT_TRUE(window.open(nullptr));
    // The quit is asked for before run() starts, so run() has to notice it and return 0 instead of
    // looping, and frame() has to go on answering false afterwards.
    engine().quit();
    EXPECT_EQ(window.run(), 0);
    EXPECT_FALSE(window.frame(1.0 / 60));
}

TEST_F(WindowTest, LosingTheFocusPausesTheGameUntilItComesBack) {
    render::Window window(engine(), render::WindowOptions{320, 180, false, false, "pounce test"});
    ASSERT_TRUE(window.open(nullptr));
    // SDL_PushEvent copies the event into the queue, so the local may go away. Nothing reacts
    // until the next window.frame() takes it out.
    auto focus = [&](Uint8 change) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = change;
        e.window.windowID = SDL_GetWindowID(window.sdl());
        SDL_PushEvent(&e);
    };
    auto& app = engine().service<engine::Application>();
    window.frame(1.0 / 60);
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(window.frame(1.0 / 60));
    EXPECT_TRUE(app.isPaused());
    EXPECT_FALSE(app.isFocused());
    // Counted after the frame that handled the loss. The paused frame must add nothing and the one
    // that regains the focus exactly one, so time spent in the background is not caught up.
    const long frames = engine().time().frameCount();
    window.frame(1.0 / 60);
    EXPECT_EQ(engine().time().frameCount(), frames) << "the game ran on in the background";
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    window.frame(1.0 / 60);
    EXPECT_FALSE(app.isPaused());
    EXPECT_EQ(engine().time().frameCount(), frames + 1);
}

TEST_F(WindowTest, AResizedWindowDrawsItsNewSizeUnstretchedAndF11TogglesFullScreen) {
    engine().createObject("Camera").addComponent<engine::Camera>();
    render::Window window(engine(), kSmall);
    ASSERT_TRUE(window.open(nullptr));
    // The aspect the world is projected at, read back from the renderer's projection.
    const auto viewAspect = [&] {
        // A projection scales x by s / aspect and y by s, so y's scale over x's gives width /
        // height: about 1.778 for 480 by 270. Both are on the diagonal, so row or column order
        // does not matter.
        const engine::Mat4& p = window.sceneRenderer().drawList().view.projection;
        return p[1][1] / p[0][0];
    };
    ASSERT_TRUE(window.frame(1.0 / 60));
    EXPECT_NEAR(viewAspect(), 480.0f / 270.0f, 1e-4f);

    // A portrait size, so a view left at the old aspect would squash the world across.
    SDL_SetWindowSize(window.sdl(), 300, 400);
    // The new size is only looked at after another frame, which has to change both the picture's
    // size and the projection: 300 / 400 = 0.75.
    ASSERT_TRUE(window.frame(1.0 / 60));
    int w = 0, h = 0;
    const auto pixels = window.readPixels(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(300) * 400 * 4);
    EXPECT_NEAR(viewAspect(), 300.0f / 400.0f, 1e-4f) << "the world is stretched to the new size";

    // Press and release are both queued before the single frame, so one call is one whole key
    // stroke. The release reuses the same event with only its type changed.
    const auto f11 = [&](bool repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window.sdl());
        e.key.keysym.sym = SDLK_F11;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        window.frame(1.0 / 60);
    };
    // Xvfb runs no window manager, which is what would lay a full-screen window over the screen, so what is
    // checked is the state the window asked SDL for, not the size the desktop gives it.
    const auto fullScreen = [&] {
        // SDL's desktop full-screen flag is made of more than one bit and contains that of plain
        // full screen, so the whole mask is compared; a non-zero test would accept either mode.
        return (SDL_GetWindowFlags(window.sdl()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
    ASSERT_FALSE(fullScreen());
    f11(false);
    EXPECT_TRUE(fullScreen()) << "F11 goes to desktop full screen";
    f11(true);
    EXPECT_TRUE(fullScreen()) << "a held key's repeats flip it back and forth";
    f11(false);
    EXPECT_FALSE(fullScreen()) << "a second F11 comes back to the window";
}

TEST_F(WindowTest, NoDisplayIsAClearErrorAndNoCrash) {
    // Copied into a string because setenv() may invalidate the pointer getenv() gave. It is not
    // null here: SetUp() skips the test unless a display was started, and starting one sets
    // DISPLAY.
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":4711", 1);
    render::Window window(engine(), kSmall);
    std::string error;
    EXPECT_FALSE(window.open(&error));
    // Put back before the checks: the display is started only once per program, so nothing would
    // set DISPLAY again for later tests.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_NE(error.find("display"), std::string::npos) << error;
    // A window that failed to open must still take calls: no frame runs and the picture is empty.
    EXPECT_FALSE(window.frame(1.0 / 60));
    int w = 0, h = 0;
    EXPECT_TRUE(window.readPixels(w, h).empty());
}

// The game through the driver with the window open, as `pounce drive --window` runs it.
class WindowDriveTest : public WindowTest {
protected:
    // The window is opened before the driver gets a pointer to it, and its commands are added
    // before the boot. Without the IsSkipped() check a skipped test would still try to open a
    // window.
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        window = std::make_unique<render::Window>(engine(), render::WindowOptions{640, 360, false, true, "pounce"});
        std::string error;
        ASSERT_TRUE(window->open(&error)) << error;
        driver = std::make_unique<app::Driver>(engine());
        app::addWindowCommands(*driver, window.get());
        driver->boot();
    }
    // A reply without an "ok" field counts as a failure. The check is an EXPECT because ASSERT
    // needs a function returning void, so a test goes on after a failed command.
    json ok(const std::string& line) {
        const json reply = json::parse(driver->handle(line));
        EXPECT_TRUE(reply.value("ok", false)) << line << " -> " << reply.dump();
        return reply;
    }
    // Pictures are compared with one another, so this calls redraw() and not frame(): the tests
    // count on the game standing still between two calls.
    std::vector<std::uint8_t> picture() {
        window->redraw();
        int w = 0, h = 0;
        return window->readPixels(w, h);
    }
    // Distinct colours in a picture, a cheap measure of it showing something.
    static std::size_t colours(const std::vector<std::uint8_t>& rgba) {
        std::set<std::uint32_t> seen;
        // Every seventh pixel is sampled, 32915 of the 230400 in a 640 by 360 picture. As 640 is
        // no multiple of 7, the sampled columns shift from row to row. Alpha is ignored, and an
        // empty picture gives 0.
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4 * 7)
            seen.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
        return seen.size();
    }
    // The preferences are set before the scene that is to use them is loaded, and the panel must
    // be active before its button is clicked. Each step goes through ok(), so a timeout is
    // reported with the command that ran into it.
    void startLevel(int level) {
        ok(R"({"cmd":"until","scene":"MenuScene","timeout":30})");
        ok(R"({"cmd":"set_prefs","prefs":{"Mode":{"type":"string","value":"challange"},
              "selectMode":{"type":"int","value":0},"LEVEL":{"type":"int","value":)" +
           std::to_string(level) + "}}}");
        ok(R"({"cmd":"load","scene":"GamePlay"})");
        ok(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})");
        ok(R"({"cmd":"click","name":"DisableObjectivePanel"})");
        ok(R"({"cmd":"step","frames":90})");
    }

    // Members are destroyed in reverse order: the driver goes first, while the window it points to
    // still exists, and the base class's engine goes last.
    std::unique_ptr<render::Window> window;
    std::unique_ptr<app::Driver> driver;
};

TEST_F(WindowDriveTest, TheMenuAndALevelArePicturedWithTheAnimalInTheMiddle) {
    ok(R"({"cmd":"until","scene":"MenuScene","timeout":30})");
    const auto path = dir_.path() / "menu.png";
    const json shot = ok(R"({"cmd":"screenshot","path":")" + path.string() + R"("})");
    EXPECT_EQ(shot["width"], 640);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    std::string why;
    const auto decoded = engine::decodeImage(png, engine::ImageLimits{}, &why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_EQ(decoded->width, 640);
    // PNG is lossless, so the decoded file can be compared byte for byte with a fresh redraw.
    EXPECT_EQ(decoded->pixels, picture()) << "the file is not the window's picture";
    EXPECT_GT(colours(decoded->pixels), 20u) << "the menu's world is blank";
    // A scripted window is no player: its links are recorded, never handed to the desktop's browser.
    EXPECT_FALSE(engine().service<engine::Application>().allowExternalOpen());

    startLevel(3);
    const auto with = picture();
    EXPECT_GT(colours(with), 40u) << "the level is blank";
    // Taking the animal's body away shows where it was drawn.
    engine::GameObject* player = engine().findWithTag("Player");
    ASSERT_NE(player, nullptr);
    engine::Transform* body = player->transform().find("Body");
    ASSERT_NE(body, nullptr);
    body->gameObject().setActive(false);
    const auto without = picture();
    body->gameObject().setActive(true);
    // The box starts inside out, so the first differing pixel sets all four sides. With no
    // difference maxX stays -1, which the assertion after the loop catches.
    int minX = 640, maxX = -1, minY = 360, maxY = -1;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 4;
            // Red and green differences are added and must exceed 24: 20 and 5 count, 12 and 12 do
            // not. Blue is not looked at.
            if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) > 24) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    ASSERT_GE(maxX, 0) << "the animal is not drawn";
    // The middle of the box must lie in the middle third across, 214 to 425, and between 91 and
    // 314 down. A box from x = 280 to 360 gives 320.
    const int cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    EXPECT_GT(cx, 640 / 3);
    EXPECT_LT(cx, 640 * 2 / 3);
    EXPECT_GT(cy, 360 / 4);
    EXPECT_LT(cy, 360 * 7 / 8);

    // Sent past ok(), which would fail the test: a file that cannot be written must come back as a
    // reply with "ok" false.
    EXPECT_FALSE(json::parse(driver->handle(R"({"cmd":"screenshot","path":"/nonexistent-dir/x.png"})"))["ok"]);
}

// `pounce play --screenshot` as a script runs it: the picture after the given play, then a clean exit.
TEST_F(WindowTest, PlayWritesAScreenshotAfterTheGivenSecondsAndQuits) {
    // The program is found relative to this test's own binary, so the build layout matters: from
    // <build>/tests/x it is <build>/app/pounce.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "pounce";
    const auto shot = dir_.path() / "splash.png";
    auto run = [&](const std::string& args) {
        const std::string command = testing_support::windowProgramPrefix() + "'" + exe.string() + "' play " + args + " --data-dir '" +
                                    (dir_.path() / "data").string() + "' --log-level off >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // A program killed by a signal gives -1, which matches neither expected code, so a crash
        // cannot pass for a usage error or a clean exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--after 2"), 64) << "--after without --screenshot is a usage error";
    ASSERT_EQ(run("--screenshot '" + shot.string() + "' --after 2"), 0);
    std::ifstream in(shot, std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    const auto picture = engine::decodeImage(png, engine::ImageLimits{});
    ASSERT_TRUE(picture) << "no PNG written";
    EXPECT_EQ(picture->width, 1280);
    EXPECT_EQ(picture->height, 720);
    EXPECT_FALSE(std::filesystem::exists(shot.string() + ".part"));
}

// The renderer only reads: the bot plays level 1 the same, event for event, headless and in the window.
TEST_F(WindowTest, TheBotPlaysTheSameGameInTheWindowAsHeadless) {
    // Both runs get an empty data directory and seed 7, so the window is the only difference. It
    // is constructed either way but opened only when asked for.
    auto play = [](bool inWindow) {
        testing_support::TempDir dir("pounce-window-same");
        engine::Engine e(engine::EngineConfig{dir.path(), 7, engine::LogLevel::Off});
        render::Window window(e, render::WindowOptions{160, 90, false, true, "pounce"});
        app::AutoplayLimits limits;
        if (inWindow) {
            EXPECT_TRUE(window.open(nullptr));
            // Replaces the bot's way of running a frame, so the window advances the game and draws
            // it.
            limits.frame = [&](double dt) { window.frame(dt); };
        }
        app::Options options;
        options.mode = app::Mode::Autoplay;
        options.levels = {1, 1};
        std::ostringstream out;
        const app::ResultTable table = app::playAutoplay(e, options, out, limits);
        e.quit();
        std::ifstream events(dir.path() / "events.jsonl");
        std::string log((std::istreambuf_iterator<char>(events)), {});
        EXPECT_FALSE(log.empty());
        // Stays "no row" unless the table holds exactly one, and then fails the check for a
        // leading "0 " below.
        std::string result = "no row";
        if (table.rows().size() == 1) {
            const app::LevelRow& r = table.rows().front();
            result = std::to_string(static_cast<int>(r.outcome)) + " " + std::to_string(r.gameSeconds) + " s, " +
                     std::to_string(r.kills) + " kills, " + std::to_string(r.coins) + " coins";
        }
        return std::pair{result, log};
    };
    const auto headless = play(false);
    const auto shown = play(true);
    EXPECT_EQ(headless.first, shown.first);
    // Two runs that fail alike would still be equal, so the outcome is checked too: the text
    // starts with its number, and 0 is a completed level.
    EXPECT_EQ(headless.first.substr(0, 2), "0 ") << "the bot did not complete level 1: " << headless.first;
    EXPECT_TRUE(headless.second == shown.second) << "the event logs differ";
}

// A run recorded headless replays in the window at its recorded frame lengths, hash for hash.
TEST_F(WindowTest, AHeadlessRecordingReplaysAlikeInTheWindow) {
    testing_support::TempDir dir("pounce-window-replay");
    const auto file = dir.path() / "level1.rec";
    {
        engine::Engine e(engine::EngineConfig{dir.path() / "data", 7, engine::LogLevel::Off});
        // The clock start is given here and again in the recorded header, and the seed 7 in both
        // the engine's config and the options. Each pair must agree, or the replay would start
        // from another state than the run did.
        app::makeDeterministic(e, app::kAutoplayClockStart);
        app::addGameHashParts(e);
        app::RunWatcher watcher(e);
        app::Options options;
        options.mode = app::Mode::Autoplay;
        options.seed = 7;
        options.levels = {1, 1};
        std::string why;
        ASSERT_TRUE(watcher.record(file, app::captureHeader(e, options, "autoplay", app::kAutoplayClockStart, 30), &why))
            << why;
        // The splash, the menus and the level's start are enough of a run: the session ends 20 s in.
        app::AutoplayLimits limits;
        // Setting this hook means running the engine's frame ourselves. The quitRequested() check
        // keeps quit() from being called again if the bot goes on for more frames.
        limits.frame = [&e](double dt) {
            e.frame(dt);
            if (e.time().realtimeSinceStartup() >= 20.0 && !e.quitRequested()) e.quit();
        };
        std::ostringstream out;
        app::playAutoplay(e, options, out, limits);
        // The bot may return before the 20 s are up, so the quit is made sure of before the
        // recording is finished.
        if (!e.quitRequested()) e.quit();
        ASSERT_TRUE(watcher.finish());
    }
    std::ifstream in(file);
    const app::Recording recording = app::readRecording(in, file.string());
    app::ReplayOptions options;
    options.window = true;
    options.windowWidth = 160;
    options.windowHeight = 90;
    const app::ReplayReport report = app::replay(recording, options);
    EXPECT_TRUE(report.same) << report.departure;
    // Guards against a match over a run cut short: 1200 frames are 20 s at 60 a second.
    EXPECT_GE(report.frames, 1200);
}

} // namespace
