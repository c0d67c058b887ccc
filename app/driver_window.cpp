/*
 * Registers the screenshot command, which saves the window's picture and replies with the path and
 * the picture's size.
 */
#include "app/driver_window.h"

#include "app/driver.h"
#include "render/screenshot.h"
#include "render/window.h"

namespace app {

// The command keeps the raw pointer, so a window must outlive the last command served; null is
// accepted and refused per request.
void addWindowCommands(Driver& driver, render::Window* window) {
    driver.addCommand("screenshot", {"path"}, [window](const Request& request, Reply& reply) {
        const std::string path = request.string("path");
        if (path.empty()) request.fail("path must name a file, got an empty text");
        if (!window) request.fail("needs the window: run the driver as pounce drive --window");
        std::string error;
        if (!render::saveScreenshot(*window, path, &error)) request.fail(error);
        int width = 0, height = 0;
        // Drawable size is in pixels, which on high-density displays exceeds the window's size.
        SDL_GL_GetDrawableSize(window->sdl(), &width, &height);
        reply["path"] = path;
        reply["width"] = width;
        reply["height"] = height;
    });
}

} // namespace app
