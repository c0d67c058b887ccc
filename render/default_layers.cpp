/*
 * Keeps the UI, input and sound layers together as one service of the engine and adds them to a
 * window, the UI ahead of the others.
 */
#include "render/default_layers.h"

#include "render/audio_output.h"
#include "render/input_layer.h"
#include "render/ui_layer.h"

namespace render {

namespace {
struct DefaultLayers {
    explicit DefaultLayers(engine::Engine& engine) : ui(engine), input(engine), audio(engine) {
        // Lets the input layer reach the UI without knowing it; capturing `this` requires the
        // object to stay where it was built.
        input.tapMarker = [this] { return ui.tapNearestMarker(); };
    }
    UiLayer ui;
    InputLayer input;
    AudioOutput audio;
};
} // namespace

void addDefaultLayers(Window& window, engine::Engine& engine) {
    auto& layers = engine.service<DefaultLayers>();
    window.addLayer(layers.ui);
    window.addLayer(layers.input);
    window.addLayer(layers.audio);
}

void addViewLayers(Window& window, engine::Engine& engine) {
    auto& layers = engine.service<DefaultLayers>();
    window.addLayer(layers.ui);
    window.addLayer(layers.audio);
}

} // namespace render
