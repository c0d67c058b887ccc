/*
 * Opens an SDL window with an OpenGL context and drives the engine from it. Each frame handles
 * events, lets the layers prepare, advances the game, then draws the world and the layers into one
 * framebuffer that is copied to the window. Layers are served in the order they were added, for
 * events and drawing alike, and are detached in reverse. The GL context and the objects made in it
 * live from open to close, and open undoes its own partial work when a step fails.
 */
#include "render/window.h"

#include "engine/application.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <thread>

namespace render {

struct Window::Impl {
    engine::Engine& engine;
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Not owned. close calls detach on each of them while a context exists, so a layer must
    // outlive the open window.
    std::vector<WindowLayer*> layers;
    // Set only after SDL's video start succeeded, so close balances that start once and no more.
    bool sdlStarted = false;
    bool closed = false;
    bool fullscreen = false;
    // True only when vsync was asked for and the driver accepted it; run paces itself otherwise.
    bool vsyncActive = false;
    // Everything is drawn into this framebuffer and then copied to the window, so the last frame can be
    // read back whatever the driver does with the window's buffers after a swap.
    GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;
    int fboWidth = 0, fboHeight = 0;

    SceneRenderer world;

    Impl(engine::Engine& e, WindowOptions o) : engine(e), options(std::move(o)), world(e) {}
    bool present();
    void handleEvents();
    void drawWorld(int width, int height);
    void close();
    void sizeFramebuffer(int width, int height);
};

// Makes the framebuffer on first use and gives it new storage when the size changes. With the same
// size it returns early, which spares an allocation in each frame.
void Window::Impl::sizeFramebuffer(int width, int height) {
    if (fbo && width == fboWidth && height == fboHeight) return;
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colorBuffer);
        glGenRenderbuffers(1, &depthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    fboWidth = width;
    fboHeight = height;
}

Window::Window(engine::Engine& engine, WindowOptions options)
    : impl_(std::make_unique<Impl>(engine, std::move(options))) {}

Window::~Window() { impl_->close(); }

// Takes down whatever open managed to set up, in reverse, and can be called again without effect.
// The context is made current first because the layers and the world free GL objects in it.
void Window::Impl::close() {
    if (context) {
        SDL_GL_MakeCurrent(window, context);
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) (*it)->detach();
        world.releaseGl();
        if (fbo) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteRenderbuffers(1, &colorBuffer);
            glDeleteRenderbuffers(1, &depthBuffer);
            // Zero marks the framebuffer as gone: readPixels then returns nothing, and
            // sizeFramebuffer would build a new one.
            fbo = 0;
        }
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlStarted = false;
}

// Returns true at once when the window is already open. On failure it gives the reason through
// error, if one was passed, and closes what had been set up so far, so it can be tried again.
bool Window::open(std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        impl_->close();
        return false;
    };
    if (impl_->window) return true;
    // Without a display named there is nothing to ask SDL (whose start-up alone loads the desktop bus).
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
        return fail("no display (set DISPLAY, or WAYLAND_DISPLAY)");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display: ") + SDL_GetError());
    impl_->sdlStarted = true;
    // SDL falls back to drawing into memory when it finds no display; a player would see nothing, so that
    // counts as no display unless it was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(chosen && *chosen))
        return fail("no display (set DISPLAY, or WAYLAND_DISPLAY)");
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= impl_->options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    impl_->window = SDL_CreateWindow(impl_->options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     impl_->options.width, impl_->options.height, flags);
    if (!impl_->window) return fail(std::string("cannot open a window: ") + SDL_GetError());
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    // epoxy gives the version as ten times major plus minor, so 3.3 is 33.
    if (epoxy_gl_version() < 33) return fail("no OpenGL 3.3 core context: the driver offers less");
    impl_->vsyncActive = impl_->options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!impl_->vsyncActive) SDL_GL_SetSwapInterval(0);
    // The world's GL objects come before the layers attach; close goes the other way round.
    if (std::string why; !impl_->world.initGl(&why)) return fail(why);
    for (WindowLayer* layer : impl_->layers) layer->attach(impl_->window, impl_->context);
    return true;
}

// Works before or after open: a layer added early is attached by open, a later one at once.
void Window::addLayer(WindowLayer& layer) {
    impl_->layers.push_back(&layer);
    if (impl_->context) layer.attach(impl_->window, impl_->context);
}

SDL_Window* Window::sdl() const { return impl_->window; }

// Empties SDL's queue. A request to close only sets closed, and frame acts on it once the queue is
// empty.
void Window::Impl::handleEvents() {
    auto& app = engine.service<engine::Application>();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            closed = true;
            continue;
        }
        // A window that is only for viewing answers to closing and nothing else: no pausing, no
        // full screen, no events for the layers.
        if (options.viewOnly) {
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
            continue;
        }
        // Events of other windows must not pause or close this one.
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window)) {
            // A hidden window (tests, screenshots) has no focus to lose; a shown one pauses the game with it.
            if (!options.hidden && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                app.focus(false);
                app.pause(true);
            } else if (!options.hidden && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                app.pause(false);
                app.focus(true);
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closed = true;
            }
        }
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && !event.key.repeat) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            // The layers never see the key press that switches full screen.
            continue;
        }
        // The first layer that returns true keeps the event from those after it.
        for (WindowLayer* layer : layers)
            if (layer->handleEvent(event)) break;
    }
}

void Window::Impl::drawWorld(int width, int height) {
    world.build(width, height);
    world.submit(width, height);
}

// Draws one frame and shows it; the caller makes sure that the window exists. It returns true even
// when there is nothing to draw, so a minimised window does not end the loop in run.
bool Window::Impl::present() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0) return true; // minimised
    sizeFramebuffer(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    drawWorld(width, height);
    // After the world, so the layers lie over it, and before the copy, so readPixels sees them
    // too.
    for (WindowLayer* layer : layers) layer->draw(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Framebuffer 0 is the window itself. Both sides have the same size, so each pixel is copied
    // as it is.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window);
    return true;
}

// Draws again without handling events or advancing the game. Returns false when the window is not
// open.
bool Window::redraw() {
    if (!impl_->window || !impl_->context) return false;
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    return impl_->present();
}

SceneRenderer& Window::sceneRenderer() { return impl_->world; }

// One turn of the loop; false means that it should stop. closed is checked again after the events,
// so a closing window does not advance the game once more.
bool Window::frame(double dt) {
    Impl& w = *impl_;
    if (!w.window || w.closed) return false;
    w.handleEvents();
    if (w.closed) return false;
    // Runs while the game is paused as well, unlike the engine's own frame.
    for (WindowLayer* layer : w.layers) layer->beforeFrame(dt);
    // In the background the game stands still, as on a device; the window keeps answering.
    if (w.options.viewOnly || !w.engine.service<engine::Application>().isPaused()) w.engine.frame(dt);
    if (w.engine.quitRequested()) {
        w.closed = true;
        return false;
    }
    return w.present();
}

// Calls frame until it returns false. The first frame has nothing to measure and is given a
// sixtieth of a second.
int Window::run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double dt = 1.0 / 60.0;
    while (frame(dt)) {
        // Without vsync the game's target frame rate paces the loop (60 when it names none), so a window
        // never spins a core for frames no one sees.
        if (!impl_->vsyncActive) {
            constexpr int kDefaultFps = 60;
            const int target = impl_->engine.service<engine::Application>().targetFrameRate();
            const int fps = target > 0 ? target : kDefaultFps;
            // The wait counts from the start of the frame, not its end. At 30 frames a second a
            // frame that took 10 ms waits about 23 more, and one that took 50 does not wait.
            std::this_thread::sleep_until(last + std::chrono::duration<double>(1.0 / fps));
        }
        const auto now = Clock::now();
        // Includes the wait and is not capped, so a long stall reaches the engine as one long
        // step.
        dt = std::chrono::duration<double>(now - last).count();
        last = now;
    }
    return 0;
}

// Returns the last drawn frame as RGBA, 4 bytes a pixel, top row first. The size is that of the
// framebuffer, which may differ from the window's if it was resized since. Before the first frame
// the result is empty and both sizes are 0.
std::vector<std::uint8_t> Window::readPixels(int& width, int& height) {
    width = height = 0;
    if (!impl_->context || !impl_->fbo) return {};
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    width = impl_->fboWidth;
    height = impl_->fboHeight;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom up.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // Swaps rows from the outside in. With 5 rows, 0 changes with 4 and 1 with 3, and the middle
    // one stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rows.begin() + y * stride, rows.begin() + (y + 1) * stride,
                         rows.begin() + (height - 1 - y) * stride);
    return rows;
}

} // namespace render
