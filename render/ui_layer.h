#pragma once
// The UI model drawn with Dear ImGui: every enabled canvas in sort order, its objects placed by their
// layouts, images with their colour and fill, texts, buttons and sliders, canvas groups' alpha and
// interactability; over the 3D world, the markers of the scene (a target marker is a button drawn over
// what it marks); in the image named "Minimap", the minimap's markers around the player. Images outside
// any canvas (health bars over creatures) belong to the 3D world's renderer.
//
// What is drawn is first gathered into a list (render/ui_items.h); the mouse is tested against the list
// drawn last, which is what the player saw, and a hit presses its button through Button::click, the path
// the driver's click takes, so what a player cannot press (inactive, not interactable, under a group that
// forbids it) cannot be pressed here either.
//
// A full-screen ad of the simulated networks is drawn over everything (render/ad_screen.h) and takes every
// press, key and controller button until it ends: only its close button does anything (Return and a
// controller's A press it too, as a controller has no pointer).
#include "render/ad_screen.h"
#include "render/ui_items.h"
#include "render/window.h"

#include <memory>
#include <vector>

namespace render {

class UiLayer final : public WindowLayer {
public:
    explicit UiLayer(engine::Engine& engine);
    ~UiLayer() override;

    void attach(SDL_Window* window, void* glContext) override;
    bool handleEvent(const SDL_Event& event) override;
    void draw(int width, int height) override;
    void detach() override;

    // A press and release at `pixels` (top-left origin): what a mouse click or a touch does. Returns
    // whether a button ran.
    bool clickAt(const engine::Vec2& pixels);
    // Taps the shown target marker nearest the middle of the screen (a controller has no pointer).
    bool tapNearestMarker();
    // What was drawn last.
    const std::vector<UiItem>& items() const { return items_; }
    const std::optional<AdScreen>& ad() const { return ad_; }

private:
    struct Impl;
    bool press(const engine::Vec2& pixels);
    bool release(const engine::Vec2& pixels);
    void drag(const engine::Vec2& pixels);
    engine::Vec2 toPixels(int x, int y) const;

    engine::Engine& engine_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Impl> impl_;
    bool pressAd(const engine::Vec2& pixels);
    bool releaseAd(const engine::Vec2& pixels);
    void drawAd(int height);

    std::vector<UiItem> items_;
    std::optional<AdScreen> ad_; // the full-screen ad drawn last
    std::vector<AdBanner> banners_;
    bool adClosePressed_ = false;
    double adSeconds_ = 0.0; // the countdown's length, as first seen, for the ring that empties
    int width_ = 0, height_ = 0;
    engine::Ref<engine::Button> pressed_;
    engine::Ref<engine::Slider> dragging_;
    PixelBox dragBox_;
    engine::Vec2 pointer_{-1.0f};
    bool pressing_ = false;    // a press landed on the UI; its release belongs here too
    bool lastClicked_ = false;
};

} // namespace render
