#pragma once
// The layers a player's window has over the 3D world: the UI (first, so a press on a button is not also
// a press in the world), the keyboard, mouse and controller, and the sound.
#include "render/window.h"

namespace render {

// Adds them to `window`; they live as long as `engine` (they are a service of it), so the window must go
// first, as it does when it is made after the engine.
void addDefaultLayers(Window& window, engine::Engine& engine);
// A replay's: the UI and the sound, without the player's input.
void addViewLayers(Window& window, engine::Engine& engine);

} // namespace render
