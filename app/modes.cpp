/*
 * Runs the program in the mode the options chose and turns the outcome into an exit code. run()
 * picks the mode; the summary and the driver are written out here and share one path: start the
 * engine, boot the content, run, quit, then try to save what is still pending. Quitting must come
 * before the save check, so that changes made while closing are counted too. Exceptions after the
 * engine has started end as a line on the error stream and kGameFailed.
 */
#include "app/modes.h"

#include "app/autoplay.h"
#include "app/driver.h"
#include "app/driver_window.h"
#include "app/play.h"
#include "app/record.h"
#include "app/replay.h"
#include "content/game_content.h"
#include "engine/engine.h"
#include "render/window.h"

#include <fmt/format.h>

#include <istream>
#include <memory>
#include <ostream>

namespace app {

namespace {
// Differs from kGameFailed (1) and kStartupFailed (2), so a caller can tell a run that worked but
// was not saved.
constexpr int kNotSaved = 3;
} // namespace

// Gives the store one more try at its pending changes; the count and the error are read after that
// try, so they describe what still failed.
int savedOrFailed(engine::Engine& engine, std::ostream& err) {
    engine::Prefs& store = engine.prefs();
    if (store.retryPending()) return 0;
    err << "pounce: " << store.pendingCount() << " change" << (store.pendingCount() == 1 ? "" : "s")
        << " to the profile store not saved: " << store.lastError() << "\n";
    return kNotSaved;
}

content::ContentSources contentSources(const Options& options) {
    return content::ContentSources{options.contentDir, options.settingsFile};
}

// Only StartupError turns into a null result; other exceptions pass through to the caller.
std::unique_ptr<engine::Engine> startEngine(const Options& options, std::ostream& err) {
    engine::EngineConfig config;
    config.offline = options.offline;
    config.dataDir = options.dataDir;
    config.seed = options.seed;
    config.echoLevel = options.logLevel;
    try {
        return std::make_unique<engine::Engine>(std::move(config));
    } catch (const engine::StartupError& e) {
        err << "pounce: cannot start: " << e.what() << "\n";
        return nullptr;
    }
}

namespace {

// Two names give "A, B"; an empty list gives "none", so the printed line never ends in a bare
// colon.
std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s.empty() ? "none" : s;
}

} // namespace

int runSummary(const Options& options, std::ostream& out, std::ostream& err) {
    constexpr int kFrames = 300;
    constexpr double kDt = 1.0 / 60.0;
    auto engine = startEngine(options, err);
    if (!engine) return kStartupFailed;
    try {
        std::vector<std::string> loaded;
        // Added before boot, so that scenes loaded during boot are listed too.
        engine->scenes().addLoadedListener(
            [&](engine::Scene& s, engine::LoadSceneMode) { loaded.push_back(s.name()); });
        content::boot(*engine, contentSources(options));
        int frames = 0;
        // 300 frames of 1/60 s make 5 s. A quit request ends the loop early, which is why the
        // count lives outside it and is printed instead of kFrames.
        for (; frames < kFrames && !engine->quitRequested(); ++frames) engine->frame(kDt);

        const auto& clock = engine->time();
        out << fmt::format("pounce: {} frames headless at 60 fps, {:.2f} s of real time, {:.2f} s of game time\n",
                           frames, clock.realtimeSinceStartup(), clock.time());
        out << fmt::format("scenes loaded: {}; active scene: {}\n", joined(loaded),
                           engine->scenes().activeScene().name());
        for (const engine::Scene* scene : engine->scenes().loadedScenes()) {
            std::vector<std::string> roots;
            for (const auto* root : scene->rootObjects())
                if (root->activeInHierarchy()) roots.push_back(root->name());
            // Destroyed objects can still stand in the scene's list, so they are left out of the
            // count.
            std::size_t objects = 0;
            for (const auto& o : scene->objects())
                if (!o->destroyed()) ++objects;
            out << fmt::format("scene {}: {} object{}; active roots: {}\n", scene->name(), objects,
                               objects == 1 ? "" : "s", joined(roots));
        }
        // Taken before quit(), so it shows the store as the frames left it.
        const std::size_t keys = engine->prefs().entries().size();
        out << fmt::format("profile: {} key{} in {}\n", keys, keys == 1 ? "" : "s", engine->prefs().file().string());
        engine->quit();
        // Tested after quit(), so the game closes properly even when the output is broken. That
        // failure wins over an unsaved store.
        if (!out) return kGameFailed;
        return savedOrFailed(*engine, err);
    } catch (const std::exception& e) {
        err << "pounce: the game failed: " << e.what() << "\n";
        return kGameFailed;
    }
}

int runDrive(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    auto engine = startEngine(options, err);
    if (!engine) return kStartupFailed;
    try {
        Driver driver(*engine);
        // Declared after the driver and the engine, so it is destroyed before both; the engine it
        // refers to is still alive then.
        std::unique_ptr<render::Window> window;
        if (options.window) {
            window = std::make_unique<render::Window>(*engine, render::WindowOptions{});
            if (std::string why; !window->open(&why)) {
                err << "pounce: drive --window: " << why << "\n";
                return kStartupFailed;
            }
        }
        // Registered without a window as well, with a null pointer, so the command exists and can
        // answer with its own error.
        addWindowCommands(driver, window.get());
        // Declared outside the if so that the watcher lives through serve() and the quit. It is
        // set up before boot.
        std::unique_ptr<RunWatcher> hashes;
        if (options.hashEvery > 0) {
            addGameHashParts(*engine);
            hashes = std::make_unique<RunWatcher>(*engine);
            hashes->printHashes(options.hashEvery, &err);
        }
        driver.boot(contentSources(options));
        if (window) addPlayLayers(*window, *engine);
        const bool delivered = serve(driver, in, out);
        // The end of input closes the game as a quit would, so components hear of it and the store is saved.
        engine->quit();
        // Checked only after quit(), so a reader that went away does not stop the game from
        // closing.
        if (!delivered) {
            err << "pounce: standard output closed; the driver stopped\n";
            return kGameFailed;
        }
        return savedOrFailed(*engine, err);
    } catch (const std::exception& e) {
        err << "pounce: the game failed: " << e.what() << "\n";
        return kGameFailed;
    }
}

int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    // There is no default case, so a compiler can warn when a new Mode is not handled. Summary
    // leaves the switch for the return below it.
    switch (options.mode) {
    case Mode::Drive: return runDrive(options, in, out, err);
    case Mode::Play: return runPlay(options, out, err);
    case Mode::Autoplay: return runAutoplay(options, out, err);
    case Mode::Replay: return runReplay(options, out, err);
    case Mode::Summary: break;
    }
    return runSummary(options, out, err);
}

} // namespace app
