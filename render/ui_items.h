#pragma once
// The UI model as the window draws it: a list of items in window pixels, gathered in one walk over the
// loaded scenes. Pure and headless, so layout, order, alpha and hits are tested without a display.
//
// Drawing order: the markers over the 3D world first, then every enabled canvas by sort
// order, each depth first. Objects the scene places without a layout take their parent's rectangle, except
// buttons and sliders: those of one parent are set side by side along its bottom edge, so each can be seen
// and pressed alone; and texts straight on a screen-wide parent, which get a line each (render/ui_items.cpp).
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_model.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Engine;
class GameObject;
class Slider;
class Sprite;
} // namespace engine

namespace render {

// Text sizes of the UI model are for a window this high; they scale with the window.
inline constexpr float kUiReferenceHeight = 720.0f;
inline constexpr float kUiMinTextPixels = 11.0f;

// A rectangle in window pixels, (0, 0) at the top left.
struct PixelBox {
    engine::Vec2 min{0.0f};
    engine::Vec2 max{0.0f};
    bool contains(const engine::Vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    engine::Vec2 size() const { return max - min; }
};

struct UiItem {
    enum class Kind { Image, Text, Button, Slider, Marker, MapIcon };
    Kind kind = Kind::Image;
    engine::Ref<engine::GameObject> object;
    PixelBox box;
    engine::Color color;   // alpha already multiplied by the groups above
    float fill = 1.0f;     // images: the part shown, from the left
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
// markers first, then the canvases by sort order.
std::vector<UiItem> collectUi(engine::Engine& engine, int width, int height);

// The item a press at `point` lands on: the last drawn that takes clicks there; null when none does.
const UiItem* hitTest(const std::vector<UiItem>& items, const engine::Vec2& point);

// Where a world point shows in a window of `aspect` through `camera`: viewport fractions, (0, 0) at the
// bottom left; nothing when it is behind the camera.
std::optional<engine::Vec2> worldToViewport(const engine::Camera& camera, const engine::Vec3& world, float aspect);

} // namespace render
