#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the frame loop on real time, and the
// layers (UI, input, sound) that draw over the 3D world. The window reads the engine's scene and never
// changes the game except through what a player could do (the engine's pause, focus and quit).
#include "engine/engine.h"
#include "render/scene_renderer.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

// A part of the window's work; the window calls its layers in the order added.
class WindowLayer {
public:
    virtual ~WindowLayer() = default;
    virtual void attach(SDL_Window* /*window*/, void* /*glContext*/) {} // once the GL context exists
    virtual bool handleEvent(const SDL_Event& /*event*/) { return false; } // true: consumed, later layers skip it
    virtual void beforeFrame(double /*dt*/) {}                         // before engine.frame(dt)
    virtual void draw(int /*width*/, int /*height*/) {}                // after the 3D world, context current
    virtual void detach() {}                                           // before the context goes
};

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool hidden = false;
    std::string title = "pounce";
    // A replay's window: it shows the game and heeds only its close; focus, keys and presses leave the game
    // alone, and every frame runs, since a recorded pause is part of what is replayed.
    bool viewOnly = false;
};

class Window {
public:
    Window(engine::Engine& engine, WindowOptions options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with `error` set when no display or no GL 3.3 context is to be had.
    bool open(std::string* error);
    void addLayer(WindowLayer& layer);
    // One frame: events, layers' beforeFrame, engine frame, 3D world, layers' draw, swap. False once quit.
    bool frame(double dt);
    // Frames on real time until the window closes or the game quits.
    int run();
    // The last drawn frame as RGBA rows, top row first.
    std::vector<std::uint8_t> readPixels(int& width, int& height);
    SDL_Window* sdl() const;

    // Draws the present state again without running a frame (the driver's screenshots between its steps).
    // False when the window is not open.
    bool redraw();
    // The 3D world's renderer (draw calls, the draw list).
    SceneRenderer& sceneRenderer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace render
