#include "platform/props/markers.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <algorithm>
#include <cmath>

namespace platform::props {

using engine::Vec2;
using engine::Vec3;

Vec2 MinimapMarker::mapPosition() const {
    const Vec3 p = transform().position();
    return {p.x, p.z};
}

std::vector<MinimapMarker*> MinimapMarker::shownMarkers(engine::Engine& engine) {
    auto all = engine.findObjectsOfType<MinimapMarker>();
    std::erase_if(all, [](const MinimapMarker* m) { return !m->isShown(); });
    return all;
}

std::optional<ScreenPlacement> ScreenMarker::placement(const engine::Camera& camera) const {
    if (!isShown()) return std::nullopt;
    const Vec3 point = markedPoint();
    const engine::Transform& eye = camera.transform();
    // In the camera's frame, its scale left out: x right, y up, z ahead.
    const Vec3 local = glm::inverse(eye.rotation()) * (point - eye.position());
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
    ScreenPlacement out;
    out.distance = glm::length(local);
    // Normalised device units, -1 to 1 across the view.
    const Vec2 spread{local.x / (tanHalf * camera.aspect()), local.y / tanHalf};
    if (local.z > camera.nearClipPlane()) {
        const Vec2 ndc = spread / local.z;
        if (std::fabs(ndc.x) <= 1.0f && std::fabs(ndc.y) <= 1.0f) {
            out.viewport = (ndc + 1.0f) * 0.5f;
            out.onScreen = true;
            return out;
        }
    }
    if (!showOffScreen) return std::nullopt;
    // Out of view (or behind): along the direction of the point from the view centre, out to the edge.
    const float half = 0.5f - std::clamp(edgeMargin, 0.0f, 0.5f);
    const float big = std::max(std::fabs(spread.x), std::fabs(spread.y));
    const Vec2 dir = big > 1e-6f ? spread / big : Vec2{0.0f, -1.0f}; // dead behind: the bottom edge
    out.viewport = Vec2{0.5f} + dir * half;
    return out;
}

Vec3 TargetMarker::markedPoint() const {
    const engine::Transform* t = target.get();
    return (t ? t->position() : transform().position()) + offset; // no target: not shown, any point will do
}

} // namespace platform::props
