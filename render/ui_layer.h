#pragma once
// The UI model drawn with Dear ImGui: every enabled canvas in sort order, its objects placed by their
// layouts, images with their colour and fill, texts, buttons and sliders, canvas groups' alpha and
// interactability; over the 3D world, the markers of the scene (a target marker is a button drawn over
// what it marks) and the bars that float over creatures; in the image named "Minimap", the minimap's
// markers around the player.
//
// What is drawn is first gathered into a list of items (collectUi), which is pure and runs headless; the
// mouse is tested against the list drawn last, which is what the player saw, and a hit presses its button
// through Button::click, the path the driver's click takes, so what a player cannot press (inactive, not
// interactable, under a group that forbids it) cannot be pressed here either.
//
// Objects the scene places without a layout take their parent's rectangle, except buttons and sliders:
// those of one parent are set side by side along its bottom edge, so each can be seen and pressed alone.
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_model.h"
#include "render/window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class GameObject;
class Slider;
class Sprite;
} // namespace engine

namespace render {

// A rectangle in window pixels, (0, 0) at the top left.
struct PixelBox {
    engine::Vec2 min{0.0f};
    engine::Vec2 max{0.0f};
    bool contains(const engine::Vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    engine::Vec2 size() const { return max - min; }
};

struct UiItem {
    enum class Kind { Image, Text, Button, Slider, Marker, WorldBar, MapIcon };
    Kind kind = Kind::Image;
    engine::Ref<engine::GameObject> object;
    PixelBox box;
    engine::Color color;   // alpha already multiplied by the groups above
    float fill = 1.0f;     // images and bars: the part shown, from the left
    float value = 0.0f;    // sliders: 0-1 along the track
    std::string text;      // texts, and the label of a button that has no text of its own
    float fontSize = 14.0f; // in pixels
    bool plain = false;    // an image with no sprite and no tint: drawn in the theme's colours
    bool interactable = false;
    bool takesClicks = false; // hit by the pointer (a raycast target under a group that blocks)
    bool onScreen = true;  // markers: false when pinned to the edge, pointing the way
    std::shared_ptr<engine::Sprite> sprite;
    engine::Ref<engine::Button> button;  // the button this item presses (its own or an ancestor's)
    engine::Ref<engine::Slider> slider;
};

// Everything to draw for a window of `width` x `height` pixels, in drawing order (later over earlier):
// markers and floating bars first, then the canvases by sort order.
std::vector<UiItem> collectUi(engine::Engine& engine, int width, int height);

// The item a press at `point` lands on: the last drawn that takes clicks there; null when none does.
const UiItem* hitTest(const std::vector<UiItem>& items, const engine::Vec2& point);

// Where a world point shows in a window of `aspect` through `camera`: viewport fractions, (0, 0) at the
// bottom left; nothing when it is behind the camera.
std::optional<engine::Vec2> worldToViewport(const engine::Camera& camera, const engine::Vec3& world, float aspect);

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

private:
    struct Impl;
    bool press(const engine::Vec2& pixels);
    bool release(const engine::Vec2& pixels);
    void drag(const engine::Vec2& pixels);
    engine::Vec2 toPixels(int x, int y) const;

    engine::Engine& engine_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Impl> impl_;
    std::vector<UiItem> items_;
    int width_ = 0, height_ = 0;
    engine::Ref<engine::Button> pressed_;
    engine::Ref<engine::Slider> dragging_;
    PixelBox dragBox_;
    engine::Vec2 pointer_{-1.0f};
    bool pressing_ = false;    // a press landed on the UI; its release belongs here too
    bool lastClicked_ = false;
};

} // namespace render
