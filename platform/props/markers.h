#pragma once
// Markers that point the player at things: icons on the minimap, and on-screen markers that sit over what
// they mark or, when it is out of view, at the screen edge on its side. They are data for the window and
// the driver; game code shows, hides or destroys them.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_model.h"
#include "engine/transform.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace platform::props {

class Marker : public engine::Component {
public:
    std::string icon;
    engine::Color color;

    // Markers start shown; hiding keeps the component for a later show().
    void show() { shown_ = true; }
    void hide() { shown_ = false; }
    // Shown, and its component live (enabled, on an active object, not destroyed).
    virtual bool isShown() const { return shown_ && isActiveAndEnabled(); }

private:
    bool shown_ = true;
};

class MinimapMarker : public Marker {
public:
    bool rotateWithObject = false;
    float scale = 1.0f;

    // Where the icon sits on the map: the object's ground position (x, z).
    engine::Vec2 mapPosition() const;
    // The markers the minimap draws now, in scene order.
    static std::vector<MinimapMarker*> shownMarkers(engine::Engine& engine);
};

// Where an on-screen marker is drawn: viewport fractions (0, 0 bottom left, 1, 1 top right).
struct ScreenPlacement {
    engine::Vec2 viewport{0.5f};
    bool onScreen = false; // false: pinned to the edge, pointing the way
    float distance = 0.0f; // from the camera to the marked point
};

class ScreenMarker : public Marker {
public:
    engine::Vec3 offset{0.0f}; // added to the marked point (a marker floats above a head)
    bool showOffScreen = true; // out of view: pinned to the screen edge on its side
    float edgeMargin = 0.05f;  // viewport fraction kept clear at the edges

    // The world point marked.
    virtual engine::Vec3 markedPoint() const = 0;
    // Where to draw it for `camera`; nothing when hidden, or out of view with showOffScreen off. Beyond the
    // far plane counts as in view: markers are drawn over the scene, not in it.
    std::optional<ScreenPlacement> placement(const engine::Camera& camera) const;
};

// Marks its own object.
class NavigationMarker : public ScreenMarker {
public:
    engine::Vec3 markedPoint() const override { return transform().position() + offset; }
};

// Marks `target`; shown only while the target is there.
class TargetMarker : public ScreenMarker {
public:
    engine::Ref<engine::Transform> target;

    engine::Vec3 markedPoint() const override;
    bool isShown() const override { return target && Marker::isShown(); }
};

} // namespace platform::props
