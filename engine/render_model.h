#pragma once
// Render model: what the window would draw, kept as data so that headless runs answer the same questions
// (is this renderer seen by a camera? which material does it wear?). Materials are shared through
// shared_ptr, so changing a shared one changes every renderer that wears it; material() gives a renderer
// its own copy first.
//
// Cameras list themselves while enabled on an active object, so a visibility query costs one frustum test
// per enabled camera, not a search of the scene.
#include "engine/bounds.h"
#include "engine/component.h"
#include "engine/math.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

// Linear RGBA, each channel 0-1 by convention (not clamped: HDR colours are legal).
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    bool operator==(const Color&) const = default;
};

class Material {
public:
    explicit Material(std::string name = "Material") : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Colour, float and texture-offset properties by name; a property that was never set reads as its
    // default (white, 0, no offset).
    Color getColor(std::string_view property) const;
    void setColor(std::string_view property, const Color& c) { colors_.insert_or_assign(std::string(property), c); }
    float getFloat(std::string_view property) const;
    void setFloat(std::string_view property, float v) { floats_.insert_or_assign(std::string(property), v); }
    Vec2 getTextureOffset(std::string_view property) const;
    void setTextureOffset(std::string_view property, const Vec2& o) {
        offsets_.insert_or_assign(std::string(property), o);
    }
    bool hasProperty(std::string_view property) const;
    // A colour property of that name was set.
    bool hasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }

    // The main tint and main texture, under the conventional property names.
    static constexpr std::string_view kMainColor = "_Color";
    static constexpr std::string_view kMainTexture = "_MainTex";
    Color color() const { return getColor(kMainColor); }
    void setColor(const Color& c) { setColor(kMainColor, c); }
    Vec2 mainTextureOffset() const { return getTextureOffset(kMainTexture); }
    void setMainTextureOffset(const Vec2& o) { setTextureOffset(kMainTexture, o); }

private:
    std::string name_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vec2, std::less<>> offsets_;
};

using MaterialRef = std::shared_ptr<Material>;

// Anything drawn with materials and culled by its world bounds.
class Renderer : public Component {
public:
    const std::vector<MaterialRef>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<MaterialRef> materials) { materials_ = std::move(materials); }
    // The first material slot (null when there is none).
    MaterialRef sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
    void setSharedMaterial(MaterialRef m);
    // This renderer's own copy of its first material, made on first use so that changes stay here; a
    // renderer without materials gets a fresh one.
    Material& material();

    // Box in world space that holds everything this renderer draws.
    virtual Bounds bounds() const = 0;
    // Enabled, on an active object, and its world bounds meet the view frustum of an enabled camera.
    bool isVisible() const;

private:
    std::vector<MaterialRef> materials_;
    MaterialRef instance_; // the copy material() made, while it is still in slot 0
};

class MeshRenderer : public Renderer {
public:
    // Which mesh the window draws ("cube", an asset name); empty draws the bounds box.
    std::string mesh;
    // Bounds of the mesh in the object's local space; a unit cube unless set.
    Bounds localBounds{Vec3{0.0f}, Vec3{0.5f}};

    Bounds bounds() const override;
};

class SkinnedMeshRenderer : public Renderer {
public:
    std::string mesh;
    // Bounds in the space of `rootBone` (of this object when no bone is set); animation stays inside them.
    Bounds localBounds{Vec3{0.0f}, Vec3{0.5f}};
    Ref<Transform> rootBone;
    bool updateWhenOffscreen = false;

    Bounds bounds() const override;
};

struct Plane {
    Vec3 normal{0.0f, 1.0f, 0.0f}; // unit, pointing inside
    float distance = 0.0f;         // inside when dot(normal, p) + distance >= 0
    float signedDistance(const Vec3& p) const { return glm::dot(normal, p) + distance; }
};

// The six planes of a perspective view volume: near, far, left, right, bottom, top.
struct Frustum {
    std::array<Plane, 6> planes;
    bool contains(const Vec3& p) const;
    // Conservative box test: false only when the box is wholly outside one plane.
    bool intersects(const Bounds& box) const;
};

// Bit flags of the extra textures a camera renders for its effects.
enum class DepthTextureMode : unsigned { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
inline DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
    return static_cast<DepthTextureMode>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline bool hasFlag(DepthTextureMode set, DepthTextureMode flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

class Camera final : public Component {
public:
    // Vertical field of view in degrees, kept within 1-179.
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees);
    float nearClipPlane() const { return near_; }
    float farClipPlane() const { return far_; }
    // Near is kept above 0.01 and far beyond near, so the view volume never collapses.
    void setClipPlanes(float nearPlane, float farPlane);
    void setNearClipPlane(float v) { setClipPlanes(v, far_); }
    void setFarClipPlane(float v) { setClipPlanes(near_, v); }
    // Width over height; non-positive values are ignored.
    float aspect() const { return aspect_; }
    void setAspect(float a);

    DepthTextureMode depthTextureMode = DepthTextureMode::None;
    MaterialRef skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // Drawing order: lower depth first.
    float depth = 0.0f;

    // The view volume from this camera's world pose (its scale is ignored).
    const Frustum& frustum() const;
    bool sees(const Bounds& worldBounds) const { return frustum().intersects(worldBounds); }
    // The world point at `viewport` (x, y fractions of the view, (0, 0) bottom left) that lies
    // `viewport.z` units ahead of the camera along its view axis.
    Vec3 viewportToWorldPoint(const Vec3& viewport) const;

    // Enabled cameras on active objects of `engine`, by depth, then creation order.
    static std::vector<Camera*> allCameras(Engine& engine);
    static std::vector<Camera*> allCameras();
    // The first of allCameras() tagged "MainCamera", or nullptr.
    static Camera* main();

    void onEnable() override;
    void onDisable() override;

private:
    // The view volume is rebuilt only when the pose or the lens changed: a visibility pass asks for it
    // once per renderer.
    struct FrustumKey {
        Vec3 position{0.0f};
        Quat rotation{1, 0, 0, 0};
        Vec3 lens{0.0f}; // field of view, aspect, near
        float far = 0.0f;
        bool operator==(const FrustumKey&) const = default;
    };

    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    float aspect_ = 16.0f / 9.0f;
    mutable FrustumKey frustumKey_;
    mutable Frustum frustum_;
    mutable bool frustumValid_ = false;
};

} // namespace engine
