/*
 * Runs the game in a desktop window and hands over to the headless bot when the window cannot
 * open. runPlay starts the engine, opens the window, attaches a RunWatcher when a recording or
 * hashes are asked for, boots the content, then either lets the window run its own loop or steps
 * fixed frames up to a screenshot. The watcher, the game's clock and the recording's header come
 * before the boot, so what happens during the boot is already watched. Failures end in an exit
 * code, with the reason on `err`.
 */
#include "app/play.h"

#include "app/autoplay.h"
#include "app/modes.h"
#include "app/record.h"
#include "content/game_content.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "render/ad_screen.h"
#include "render/default_layers.h"
#include "render/screenshot.h"
#include "render/window.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

namespace app {

void addPlayLayers(render::Window& window, engine::Engine& engine) { render::addDefaultLayers(window, engine); }

int runPlay(const Options& options, std::ostream& out, std::ostream& err) {
    // Declared outside the block below because it is printed after the window and the engine are
    // destroyed; runAutoplay thus starts with nothing of this attempt left alive.
    std::string why;
    {
        auto engine = startEngine(options, err);
        if (!engine) return kStartupFailed;
        render::Window window(*engine, render::WindowOptions{});
        if (window.open(&why)) {
            try {
                // A player at the window closes ads and follows links in the browser; a screenshot run, the
                // driver's window, a replay and the tests keep links recorded only.
                if (options.screenshot.empty()) {
                    render::leaveAdsToThePlayer(*engine);
                    engine->service<engine::Application>().setAllowExternalOpen(true);
                }
                // Declared after the engine and the window, so it is destroyed before them: its
                // destructor still reaches into the engine to detach its observers.
                std::unique_ptr<RunWatcher> watcher;
                if (!options.recordFile.empty() || options.hashEvery > 0) {
                    addGameHashParts(*engine);
                    watcher = std::make_unique<RunWatcher>(*engine);
                    watcher->printHashes(options.hashEvery, &err);
                }
                if (!options.recordFile.empty()) {
                    // The calendar runs on the game's clock from now, so a replay gives the same days.
                    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
                    // The same `now` goes to the calendar's clock and into the header; two
                    // readings could differ by a second and put a replay on another day.
                    makeDeterministic(*engine, now);
                    if (std::string error; !watcher->record(options.recordFile,
                                                            captureHeader(*engine, options, "play", now, options.hashEvery),
                                                            &error)) {
                        err << "pounce: play: --record: " << error << "\n";
                        return kStartupFailed;
                    }
                }
                {
                    const auto boot = engine->gameCode();
                    content::boot(*engine, contentSources(options));
                }
                addPlayLayers(window, *engine);
                if (options.screenshot.empty()) {
                    window.run();
                    // Quitting comes before finish(), so the end line's profile and event digest
                    // include what the quit itself changed.
                    if (!engine->quitRequested()) engine->quit();
                    if (watcher) {
                        if (std::string error; !watcher->finish(&error)) {
                            err << "pounce: play: --record: " << error << "\n";
                            return kGameFailed;
                        }
                        if (!options.recordFile.empty())
                            out << "pounce: the run is recorded in " << options.recordFile.string() << "\n";
                    }
                } else {
                    // Simulated frames, so the same command gives the same picture on any machine.
                    constexpr double kDt = 1.0 / 60.0;
                    // The small slack absorbs rounding: 180 steps of 1/60 s can add up to just
                    // under 3.0, which would otherwise cost one frame more.
                    while (engine->time().realtimeSinceStartup() + 1e-9 < options.screenshotAfter)
                        if (!window.frame(kDt)) break;
                    std::string error;
                    if (!render::saveScreenshot(window, options.screenshot, &error)) {
                        err << "pounce: play: screenshot: " << error << "\n";
                        engine->quit();
                        return kGameFailed;
                    }
                    out << "pounce: screenshot written to " << options.screenshot.string() << "\n";
                }
                if (!engine->quitRequested()) engine->quit();
                return savedOrFailed(*engine, err);
            } catch (const std::exception& e) {
                err << "pounce: the game failed: " << e.what() << "\n";
                return kGameFailed;
            }
        }
    }
    // The bot's run cannot stand in for a picture, so a screenshot run fails here while a plain
    // one goes on with the same options.
    if (!options.screenshot.empty()) {
        err << "pounce: play: no window for a screenshot: " << why << "\n";
        return kStartupFailed;
    }
    err << "pounce: no window (" << why << "); the bot plays headless instead (pounce autoplay)\n";
    return runAutoplay(options, out, err);
}

} // namespace app
