// The menus' costs: a round trip from the menu into "GamePlay" and back through the loading screens a player
// sees, in wall time and in the simulated seconds the player waits; the build and activation of each scene
// alone; and a menu frame with nothing pressed against a frame of an empty scene.
#include "bench_main.h"
#include "game_bench.h"

#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/operations.h"
#include "engine/scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

using engine::bench::makeEngine;

constexpr double kDt = 1.0 / 60.0;
// Any wait longer than this is a screen that never lets the player through.
constexpr int kMaxFrames = static_cast<int>(60.0 / kDt);

// Goals, from figures of about 4-7.5 ms a round trip, 1.3-2.6 ms a gameplay build, 1-1.8 ms a menu build and
// 0.6-1.4 us an idle menu frame (5-8x an empty one, once 12) on a loaded 15-core machine:
// - A round trip runs two loading screens (some 450 frames of the menu or a level behind a bar) and builds each
//   scene once, 2-4.6 gameplay builds in all; 8 leaves room for noise, not for a screen whose frames cost a
//   build each.
// - A scene is built in one frame behind its loading screen; more than a frame at 60 Hz and the bar stalls.
// - The player waits the menu's screen (a second, then the bar at a third of its speed, then the half-second
//   load: 4.5 s) and the level's three-second screen; 10 s leaves room for a slower bar, not a doubled one.
// - An idle menu frame runs the menu's screens, the big cat's walk and the persistent services over an empty
//   frame's fixed cost (100-180 ns); 20 is about three times today's figure and above the worst seen on a busy
//   machine (12), so a menu that triples its per-frame work is caught, while the frame stays far below the
//   1/60 s budget either way.
constexpr double kRoundTripPerGamePlayBuild = 8.0;
constexpr double kFrameAt60HzNs = 1e9 / 60.0;
constexpr double kRoundTripWaitSeconds = 10.0;
constexpr double kIdleMenuPerEmptyFrame = 20.0;

// The shipped game booted on a throwaway profile, on a device that stays online (the no-internet blocker
// would freeze the loading screens on a host without a network).
class Session {
public:
    Session() {
        content::boot(*engine_);
        engine_->service<engine::Application>().setInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }

    engine::Engine& engine() { return *engine_; }
    std::string scene() const { return engine_->scenes().activeScene().name(); }

    // Frames until `name` is the active scene; how many, or -1 when it did not come.
    int stepUntilScene(std::string_view name) {
        for (int frames = 1; frames <= kMaxFrames; ++frames) {
            engine_->frame(kDt);
            if (scene() == name) return frames;
        }
        return -1;
    }

    // From the splash to the menu, and the menu's first frame, in which its components start.
    bool reachMenu() {
        if (stepUntilScene(content::kMenuSceneName) < 0) return false;
        engine_->frame(kDt);
        return true;
    }

    // Runs the registered operation as its button would; false (with `error` set) when nothing answers it.
    bool press(const std::string& op) {
        try {
            engine_->operations().call(*engine_, op, {});
            return true;
        } catch (const std::exception& e) {
            error = op + ": " + e.what();
            return false;
        }
    }

    // Loads `name` with the engine's loader: the frame that builds and activates it, and the first frame of
    // the scene, which starts its components.
    void loadDirect(std::string_view name) {
        engine_->scenes().loadScene(std::string(name));
        engine_->frame(kDt);
        engine_->frame(kDt);
    }

    std::string error;

private:
    engine::bench::TempDir dir_{"pounce-bench-menus"};
    std::unique_ptr<engine::Engine> engine_ = makeEngine(dir_.path());
};

// One round trip as a player makes it: the animal screen's Play shows the menu's loading screen, which takes
// the game into the level; the pause menu's home button takes it back behind the level's loading screen.
// The simulated seconds of each leg, or a negative figure with the session's error when a leg did not end.
struct RoundTrip {
    double toGamePlay = -1;
    double toMenu = -1;
    double total() const { return toGamePlay + toMenu; }
};

RoundTrip roundTrip(Session& s) {
    RoundTrip trip;
    if (!s.press("PlayerSelectionManager.Ps_PlayEvent")) return trip;
    const int in = s.stepUntilScene(content::kGamePlaySceneName);
    if (in < 0) {
        s.error = "the menu's loading screen did not reach GamePlay";
        return trip;
    }
    trip.toGamePlay = in * kDt;
    // The player's press comes after the level's first frame at the earliest.
    s.engine().frame(kDt);
    if (!s.press("UIManagerObject.RedirectHome")) return trip;
    const int out = s.stepUntilScene(content::kMenuSceneName);
    if (out < 0) {
        s.error = "the level's loading screen did not reach MenuScene";
        return trip;
    }
    trip.toMenu = out * kDt;
    s.engine().frame(kDt);
    return trip;
}

void BM_MenuGamePlayRoundTrip(benchmark::State& state) {
    Session s;
    if (!s.reachMenu()) {
        state.SkipWithError("the splash did not hand over to MenuScene");
        return;
    }
    double waited = 0;
    for (auto _ : state) {
        const RoundTrip trip = roundTrip(s);
        if (trip.toMenu < 0) {
            state.SkipWithError(s.error.c_str());
            break;
        }
        waited += trip.total();
    }
    state.counters["simulated_s"] = benchmark::Counter(waited, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MenuGamePlayRoundTrip)->Unit(benchmark::kMillisecond);

// The wall cost of entering `to` from `from` with the engine's loader alone (the old scene's unload, the
// build, awake/onEnable and the first frame's starts); the way back is left out of the timing.
void sceneChange(benchmark::State& state, std::string_view from, std::string_view to) {
    Session s;
    if (!s.reachMenu()) {
        state.SkipWithError("the splash did not hand over to MenuScene");
        return;
    }
    if (from != content::kMenuSceneName) s.loadDirect(from);
    for (auto _ : state) {
        s.loadDirect(to);
        state.PauseTiming();
        s.loadDirect(from);
        state.ResumeTiming();
    }
}

void BM_SceneChangeToGamePlay(benchmark::State& state) {
    sceneChange(state, content::kMenuSceneName, content::kGamePlaySceneName);
}
BENCHMARK(BM_SceneChangeToGamePlay)->Unit(benchmark::kMillisecond);

void BM_SceneChangeToMenu(benchmark::State& state) {
    sceneChange(state, content::kGamePlaySceneName, content::kMenuSceneName);
}
BENCHMARK(BM_SceneChangeToMenu)->Unit(benchmark::kMillisecond);

// The menu as a fresh profile first sees it, left alone for a while so its opening steps are behind it.
void BM_FrameIdleMenu(benchmark::State& state) {
    Session s;
    if (!s.reachMenu()) {
        state.SkipWithError("the splash did not hand over to MenuScene");
        return;
    }
    for (int i = 0; i < 120; ++i) s.engine().frame(kDt);
    for (auto _ : state) s.engine().frame(kDt);
}
BENCHMARK(BM_FrameIdleMenu);

using engine::bench::BM_FrameEmptyScene;
BENCHMARK(BM_FrameEmptyScene);

} // namespace

int main(int argc, char** argv) {
    // The player's wait is simulated time, the same on every machine: one trip measures it.
    RoundTrip trip;
    {
        Session s;
        if (s.reachMenu()) {
            trip = roundTrip(s);
            if (trip.toMenu < 0) std::printf("round trip: %s\n", s.error.c_str());
        } else {
            std::printf("round trip: the splash did not hand over to MenuScene\n");
        }
    }
    if (trip.toMenu >= 0)
        std::printf("simulated wait: menu -> GamePlay %.2f s, GamePlay -> menu %.2f s\n", trip.toGamePlay,
                    trip.toMenu);

    auto measured = engine::bench::runBenchmarks(argc, argv);
    if (!measured) return 1;
    auto figures = *measured;
    if (trip.toMenu >= 0) figures["round_trip_wait_seconds"] = trip.total();
    figures["10_seconds"] = kRoundTripWaitSeconds;
    figures["frame_at_60_hz"] = kFrameAt60HzNs;
    engine::bench::printRatios(
        figures, {{"BM_MenuGamePlayRoundTrip", "BM_SceneChangeToGamePlay", kRoundTripPerGamePlayBuild},
                  {"BM_SceneChangeToGamePlay", "frame_at_60_hz", 1.0},
                  {"BM_SceneChangeToMenu", "frame_at_60_hz", 1.0},
                  {"round_trip_wait_seconds", "10_seconds", 1.0},
                  {"BM_FrameIdleMenu", "BM_FrameEmptyScene", kIdleMenuPerEmptyFrame}});
    return 0;
}
