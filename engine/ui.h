#pragma once
// UI model: components with data and behaviour and no drawing. The window draws them and the driver and
// the bot read them; all three click through the same Button::click(), so a button that a player could not
// press (inactive, disabled, not interactable, under a group that is not interactable) cannot be pressed by
// a script either.
//
// Rectangles are in canvas units with (0, 0) at the bottom left: a RectLayout places its rectangle between
// anchor fractions of its parent's rectangle, plus offsets in canvas units.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_model.h"
#include "engine/values.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Sprite; // engine/images.h

using ListenerId = std::uint64_t;

struct Rect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Edges included, so adjacent rectangles both claim a point on their shared edge.
    bool contains(const Vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool operator==(const Rect&) const = default;
};

// Root of a UI tree; canvases with a higher sort order are drawn over (and hit before) lower ones.
class Canvas : public Component {
public:
    int sortOrder = 0;
};

class RectLayout : public Component {
public:
    Vec2 anchorMin{0.0f};
    Vec2 anchorMax{1.0f};
    Vec2 offsetMin{0.0f};
    Vec2 offsetMax{0.0f};

    // This rectangle in a canvas of `canvasSize`, through the layouts of the parents up to the canvas; an
    // object without a layout passes its parent's rectangle through.
    Rect resolve(const Vec2& canvasSize) const;
};

// Places its active children as rows from its top edge down, each `rowHeight` of its own height with
// `spacing` between them (both fractions), as the list of a scroll view does; a child's insides keep their
// own layouts. More rows than fit share the height. Rows are placed late in each frame, so entries added
// during it show in place.
class VerticalLayoutGroup : public Component {
public:
    float rowHeight = 0.25f;
    float spacing = 0.02f;
    void lateUpdate() override;
};

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    bool raycastTarget = true;
};

class Image : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color;
    bool raycastTarget = true;

    float fillAmount() const { return fill_; }
    // Clamped to 0-1 (NaN is ignored), so a loading bar never overshoots.
    void setFillAmount(float fill);

private:
    float fill_ = 1.0f;
};

// Alpha and interactivity for a whole subtree; groups multiply down the hierarchy until one that ignores
// its parents.
class CanvasGroup : public Component {
public:
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float alpha() const { return alpha_; }
    void setAlpha(float a);

    // False when an enabled group on `object` or above it forbids interaction.
    static bool allowsInteraction(const GameObject& object);
    // False when an enabled group on `object` or above it lets touches through.
    static bool blocksRaycastsAt(const GameObject& object);
    // Product of the enabled groups' alphas on `object` and above it.
    static float effectiveAlpha(const GameObject& object);

private:
    float alpha_ = 1.0f;
};

class Button : public Component {
public:
    bool interactable = true;

    // Adds a listener run on each click, in the order added.
    ListenerId addListener(std::function<void()> listener);
    // Adds a listener that runs operation `op` of `target`'s registered type with `args`. Throws
    // OperationError at once when the type has no such operation or the arguments do not fit it.
    ListenerId addListener(Component& target, std::string op, std::vector<Value> args = {});
    // Returns whether a listener of that id was there.
    bool removeListener(ListenerId id);
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Active and enabled, interactable, and no group above forbids it.
    bool isInteractable() const;
    // Runs the listeners (a failing one is logged and the rest still run) with this object selected.
    // Does nothing and returns false when the button is not interactable.
    bool click();

private:
    struct Listener {
        ListenerId id;
        std::function<void()> fn;
        Ref<Component> target;
        std::string op;
        std::vector<Value> args;
        std::string fullName; // "Type.Operation", for the report when the target has gone
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
};

class Slider : public Component {
public:
    bool interactable = true;
    // Values are rounded to whole numbers (a level picker, a count).
    bool wholeNumbers = false;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // A maximum below the minimum is raised to it; the value is clamped again (and listeners hear of a change).
    void setRange(float minValue, float maxValue);
    float value() const { return value_; }
    // Clamps to the range; listeners run only when the stored value changes. NaN is ignored.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

    ListenerId addListener(std::function<void(float)> listener);
    // Binds operation `op` of `target`, which must take one float; checked at once (OperationError).
    ListenerId addListener(Component& target, std::string op);
    bool removeListener(ListenerId id);
    void removeAllListeners() { listeners_.clear(); }

private:
    float constrain(float v) const;
    void notify();

    struct Listener {
        ListenerId id;
        std::function<void(float)> fn;
        Ref<Component> target;
        std::string op;
        std::string fullName;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
};

// The engine-wide UI selection: a click selects its button's object before the listeners run.
class EventSystem {
public:
    // The selected object, or nullptr when none is or it has been destroyed.
    static GameObject* currentSelectedGameObject();
    static void setSelectedGameObject(GameObject* object);

    // The top object under `point` (canvas units, canvas of `canvasSize`) that takes touches: an Image or
    // Text raycast target with a RectLayout, under an enabled canvas, not under a group that lets touches
    // through. Higher canvas sort order wins, then later in the hierarchy (drawn on top). nullptr for none.
    static GameObject* raycast(Engine& engine, const Vec2& point, const Vec2& canvasSize);
    // A touch at `point`: clicks the nearest Button on the hit object or above it. Returns whether a button
    // clicked; a hit on a non-interactable button is swallowed, as the screen would.
    static bool clickAt(Engine& engine, const Vec2& point, const Vec2& canvasSize);
};

// Clicks the first object named `name` (scene load order, then creation order) that is active in the
// hierarchy and has an interactable Button. On failure returns false and, when `error` is given, says why:
// "no active object named X", "X has no button" or "X is not interactable".
bool clickByName(Engine& engine, std::string_view name, std::string* error = nullptr);

} // namespace engine
