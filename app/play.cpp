#include "app/play.h"

#include "app/autoplay.h"
#include "app/modes.h"
#include "content/game_content.h"
#include "engine/engine.h"
#include "render/ad_screen.h"
#include "render/default_layers.h"
#include "render/screenshot.h"
#include "render/window.h"

#include <ostream>
#include <string>

namespace app {

void addPlayLayers(render::Window& window, engine::Engine& engine) { render::addDefaultLayers(window, engine); }

int runPlay(const Options& options, std::ostream& out, std::ostream& err) {
    std::string why;
    {
        auto engine = startEngine(options, err);
        if (!engine) return kStartupFailed;
        render::Window window(*engine, render::WindowOptions{});
        if (window.open(&why)) {
            try {
                content::boot(*engine, contentSources(options));
                addPlayLayers(window, *engine);
                if (options.screenshot.empty()) {
                    render::leaveAdsToThePlayer(*engine);
                    window.run();
                } else {
                    // Simulated frames, so the same command gives the same picture on any machine.
                    constexpr double kDt = 1.0 / 60.0;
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
    if (!options.screenshot.empty()) {
        err << "pounce: play: no window for a screenshot: " << why << "\n";
        return kStartupFailed;
    }
    err << "pounce: no window (" << why << "); the bot plays headless instead (pounce autoplay)\n";
    return runAutoplay(options, out, err);
}

} // namespace app
