/*
 * Answers which material a renderer wears and whether a camera sees it, without drawing anything.
 * A visibility query tests the renderer's world box against the frustums of the cameras listed in
 * the engine's statics. Cameras join that list in onEnable and leave it in onDisable; the sorted
 * camera queries work on a copy. Each camera keeps its last frustum under a key of pose and lens,
 * so repeated queries skip the plane maths.
 */
#include "engine/render_model.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Cameras that are enabled on active objects, in the order they became so.
struct CameraList {
    std::vector<Camera*> cameras;
};

template <class Map, class T>
T lookup(const Map& map, std::string_view key, T fallback) {
    auto it = map.find(key);
    return it != map.end() ? it->second : fallback;
}

// `normal` must not be zero; it is made unit length so that signedDistance gives true distances.
// Normal (0, 0, 2) through (0, 0, 3) gives (0, 0, 1) and -3, so a point at z = 5 lies 2 inside.
Plane planeThrough(const Vec3& normal, const Vec3& point) {
    const Vec3 n = glm::normalize(normal);
    return Plane{n, -glm::dot(n, point)};
}
} // namespace

Color Material::getColor(std::string_view property) const { return lookup(colors_, property, Color{}); }

float Material::getFloat(std::string_view property) const { return lookup(floats_, property, 0.0f); }

Vec2 Material::getTextureOffset(std::string_view property) const {
    return lookup(offsets_, property, Vec2{0.0f});
}

bool Material::hasProperty(std::string_view property) const {
    return colors_.find(property) != colors_.end() || floats_.find(property) != floats_.end() ||
           offsets_.find(property) != offsets_.end();
}

void Renderer::setSharedMaterial(MaterialRef m) {
    if (materials_.empty()) materials_.push_back(std::move(m));
    else materials_.front() = std::move(m);
}

Material& Renderer::material() {
    // Slot 0 may have been replaced since the copy was made; the comparison notices that, and the
    // new material is copied instead of returning the stale one.
    if (!instance_ || materials_.empty() || materials_.front() != instance_) {
        const MaterialRef shared = sharedMaterial();
        instance_ = shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>();
        if (shared) instance_->setName(shared->name() + " (Instance)");
        setSharedMaterial(instance_);
    }
    return *instance_;
}

bool Renderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    const auto& cameras = engine().statics<CameraList>().cameras;
    if (cameras.empty()) return false;
    const Bounds world = bounds();
    return std::any_of(cameras.begin(), cameras.end(), [&](const Camera* c) { return c->sees(world); });
}

Bounds MeshRenderer::bounds() const { return localBounds.transformed(transform().localToWorld()); }

Bounds SkinnedMeshRenderer::bounds() const {
    const Transform* space = rootBone ? rootBone.get() : &transform();
    return localBounds.transformed(space->localToWorld());
}

bool Frustum::contains(const Vec3& p) const {
    return std::all_of(planes.begin(), planes.end(), [&](const Plane& pl) { return pl.signedDistance(p) >= 0.0f; });
}

bool Frustum::intersects(const Bounds& box) const {
    for (const Plane& pl : planes) {
        // Half the box's size measured along the normal: extents of 0.5 and normal (0.6, 0, 0.8)
        // give 0.7. A centre 0.6 outside still reaches in, one 0.8 outside does not.
        const float reach = glm::dot(box.extents, glm::abs(pl.normal));
        if (pl.signedDistance(box.center) + reach < 0.0f) return false;
    }
    return true;
}

void Camera::setFieldOfView(float degrees) {
    // NaN would pass through the clamp, so non-finite input leaves the old angle in place.
    if (std::isfinite(degrees)) fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::setClipPlanes(float nearPlane, float farPlane) {
    if (!std::isfinite(nearPlane) || !std::isfinite(farPlane)) return;
    // Near is settled first because far is measured from it: (5, 2) becomes near 5, far 5.01.
    near_ = std::max(nearPlane, 0.01f);
    far_ = std::max(farPlane, near_ + 0.01f);
}

void Camera::setAspect(float a) {
    if (std::isfinite(a) && a > 0.0f) aspect_ = a;
}

Vec3 Camera::viewportToWorldPoint(const Vec3& viewport) const {
    const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
    // Maps 0..1 to -1..1. At 90 degrees and aspect 1, viewport (1, 0.5, 10) gives (1, 0) here and
    // (10, 0, 10) in the camera's frame.
    const Vec2 ndc = Vec2{viewport.x, viewport.y} * 2.0f - 1.0f;
    // In the camera's frame (x right, y up, z ahead), its scale left out.
    const Vec3 local{ndc.x * tanHalf * aspect_ * viewport.z, ndc.y * tanHalf * viewport.z, viewport.z};
    return transform().position() + transform().rotation() * local;
}

const Frustum& Camera::frustum() const {
    const Vec3 pos = transform().position();
    const Quat rot = transform().rotation();
    // Must hold every value the planes are built from: the setters do not clear frustumValid_, so
    // an input left out would keep a stale frustum.
    const FrustumKey key{pos, rot, Vec3{fieldOfView_, aspect_, near_}, far_};
    if (frustumValid_ && key == frustumKey_) return frustum_;
    const Vec3 f = rot * kForward;
    const Vec3 r = rot * kRight;
    const Vec3 u = rot * kUp;
    const float tanV = std::tan(glm::radians(fieldOfView_) * 0.5f);
    const float tanH = tanV * aspect_;
    // A side plane passes through the eye; its inward normal leans towards the view direction.
    Frustum& fr = frustum_;
    fr.planes[0] = planeThrough(f, pos + f * near_);
    fr.planes[1] = planeThrough(-f, pos + f * far_);
    fr.planes[2] = planeThrough(r + f * tanH, pos);
    fr.planes[3] = planeThrough(-r + f * tanH, pos);
    fr.planes[4] = planeThrough(u + f * tanV, pos);
    fr.planes[5] = planeThrough(-u + f * tanV, pos);
    frustumKey_ = key;
    frustumValid_ = true;
    return fr;
}

void Camera::onEnable() {
    auto& list = engine().statics<CameraList>().cameras;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

// The list holds raw pointers, so a camera has to leave it before it is destroyed.
void Camera::onDisable() { std::erase(engine().statics<CameraList>().cameras, this); }

std::vector<Camera*> Camera::allCameras(Engine& engine) {
    // Sorting a copy keeps the shared list in enabling order and lets callers enable or disable
    // cameras while they loop.
    std::vector<Camera*> out = engine.statics<CameraList>().cameras;
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->creationSeq() < b->creationSeq();
    });
    return out;
}

std::vector<Camera*> Camera::allCameras() { return allCameras(Engine::current()); }

Camera* Camera::main() {
    for (Camera* c : allCameras())
        if (c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

} // namespace engine
