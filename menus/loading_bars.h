#pragma once
// The small self-running parts of loading screens and stat bars: a fake percentage bar, two fill animators
// for the image on their first child, and a timer that takes its object off the screen.
#include "engine/engine.h"

namespace engine {
class Image;
class Slider;
class Text;
} // namespace engine

namespace menus {

// Counts from 0 to 100 % at `multiplaxer` percent a second while enabled, then hides its own object.
class LoadingProgress : public engine::Component {
public:
    engine::Ref<engine::Slider> slider; // 0-1
    float loadingProgress = 0.0f;       // percent
    engine::Ref<engine::Text> ShowLoadingAmount;
    int multiplaxer = 1;

    void onEnable() override;
    void update() override;
};

// Fills the image of its first child up to endpoint / 100, at 0.6 of the bar a second.
class filled : public engine::Component {
public:
    float stratpoint = 0.0f; // elapsed units (60 a second)
    float endpoint = 50.0f;
    engine::Ref<engine::Image> image;

    void onEnable() override;
    void onDisable() override;
    void update() override;
    // Restarts the fill from empty towards `endpoint`.
    void SetEndpoint(float endpoint);

    static constexpr float kUnitsPerSecond = 60.0f;
};

// As filled, but the image grows by a tenth of the bar a second, and time runs at normal speed from its start.
class FilledLoading : public engine::Component {
public:
    float stratpoint = 0.0f;
    float endpoint = 50.0f;
    engine::Ref<engine::Image> image;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
};

// Takes its own object off the screen `time` seconds after it starts.
class LoadingScript : public engine::Component {
public:
    float time = 0.0f;

    void start() override;
    void HideLoading();
};

} // namespace menus
