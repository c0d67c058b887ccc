#pragma once
// `pounce play`: the game in the desktop window; without a display it says so and the bot plays headless.
#include "app/options.h"

#include <iosfwd>

namespace engine {
class Engine;
}
namespace render {
class Window;
}

namespace app {

// The window's layers over the 3D world: the UI, the player's input and the sound.
void addPlayLayers(render::Window& window, engine::Engine& engine);

// Plays in a window until it closes or the game quits; with options.screenshot, writes the window after
// options.screenshotAfter seconds of play (frames of 1/60 s) and quits. Returns the exit code.
int runPlay(const Options& options, std::ostream& out, std::ostream& err);

} // namespace app
