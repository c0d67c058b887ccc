// The draw list of a frame, made in one walk over the active hierarchy of each loaded scene (inactive
// subtrees, such as the levels not being played, are skipped whole):
//   1. the view: the enabled camera drawn last (highest depth) is the picture; the window's aspect, the
//      camera's field of view and clip planes; fog and the quality level as the application holds them;
//   2. renderers: mesh + first material name pick a look, its box is fitted to the renderer's bounds;
//   3. what shows without a renderer: coins (tag "coin"), playing effects (by the name of their object),
//      the ground and the scenery of the environment look that is switched on;
//   4. culling against the view, then batching per look; blob shadows or a shadow map by quality.
#include "render/scene_renderer.h"

#include "engine/application.h"
#include "engine/effects.h"
#include "engine/physics.h"
#include "engine/scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace render {

using engine::Mat4;
using engine::Vec3;

namespace {

constexpr std::string_view kCoinTag = "coin";
constexpr std::array<std::string_view, 3> kEnvironments = {"EnvJungle", "EnvCity", "EnvSnow"};
constexpr float kFogStart = 45.0f, kFogEnd = 170.0f; // metres, kept inside the far plane
constexpr float kGroundHalf = 400.0f; // 80 tiles of 10 m (meshes.cpp)
constexpr float kGroundTile = 10.0f;
constexpr float kSceneryCell = 16.0f, kSceneryReach = 240.0f, kSceneryClear = 8.0f;
constexpr float kShadowReach = 45.0f;   // half size of the shadow map's box around what the camera looks at
constexpr float kBlobAlpha = 0.35f;

// Quality levels 0-6: none, blob shadows from Low, a shadow map from Medium, sharper from Very High.
DrawList::Shadows shadowsFor(int quality) {
    if (quality <= 0) return DrawList::Shadows::None;
    return quality < 3 ? DrawList::Shadows::Blobs : DrawList::Shadows::Map;
}

Mat4 poseOf(const engine::Transform& t) { return t.localToWorld(); }

// Stretches the mesh's own box over `bounds` (local space of `pose`). Bounds left at the unit-cube default
// say nothing of the size, so the look keeps its own.
Mat4 fitted(const Mat4& pose, const MeshData& mesh, const engine::Bounds& bounds) {
    if (bounds.center == Vec3{0.0f} && bounds.extents == Vec3{0.5f}) return pose;
    const Vec3 size = mesh.max - mesh.min;
    Vec3 scale;
    for (int i = 0; i < 3; ++i) scale[i] = size[i] > 1e-3f ? bounds.extents[i] * 2.0f / size[i] : 1.0f;
    // A flat look (a pond) keeps its own thickness rather than swelling to a box.
    const Vec3 meshCenter = (mesh.min + mesh.max) * 0.5f;
    Mat4 m = glm::translate(pose, bounds.center);
    m = glm::scale(m, scale);
    return glm::translate(m, -meshCenter);
}

// The six planes of a view-projection matrix (inside: dot >= 0).
std::array<glm::vec4, 6> planesOf(const Mat4& vp) {
    const Mat4 t = glm::transpose(vp);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
    return p;
}

bool sphereInside(const std::array<glm::vec4, 6>& planes, const Vec3& c, float r) {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

// A small hash for scenery placement: the same look every time for the same cell.
std::uint32_t hash(int x, int z, std::uint32_t salt) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u ^ salt;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
float unit(std::uint32_t h) { return static_cast<float>(h & 0xffff) / 65535.0f; }

// The kind of effect an object shows, from its name ("FireEffect", "AirFireEffect", "SnowEffect", ...).
std::string_view effectKind(std::string_view name) {
    auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (has("AirFire") || has("Trando") || has("Tornado")) return "tornado";
    if (has("Fire")) return "fire";
    if (has("Snow")) return "snow";
    if (has("Venom")) return "venom";
    if (has("Blood")) return "blood";
    if (has("Coin") || has("coin")) return "sparkle";
    return "dust";
}

} // namespace

const MeshData& SceneRenderer::mesh(std::size_t index) const { return meshes_.at(index); }
const std::string& SceneRenderer::meshKey(std::size_t index) const { return keys_.at(index); }

std::size_t SceneRenderer::meshFor(const std::string& mesh, const std::string& material) {
    keyScratch_.assign(mesh);
    keyScratch_ += '|';
    keyScratch_ += material;
    if (auto it = byKey_.find(keyScratch_); it != byKey_.end()) return it->second;
    MeshData data;
    if (mesh == "#coin") data = coinMesh();
    else if (mesh == "#blob") data = blobShadowMesh();
    else if (mesh == "#bar") {
        MeshBuilder b;
        b.box(Vec3{0.0f}, Vec3{0.5f}, Rgb{1, 1, 1});
        data = b.finish();
    }
    else if (mesh == "#ground") data = groundMesh(material == "EnvSnow"  ? Rgb{0.90f, 0.93f, 0.96f}
                                                  : material == "EnvCity" ? Rgb{0.42f, 0.42f, 0.43f}
                                                  : material.empty()      ? Rgb{0.45f, 0.42f, 0.36f}
                                                                          : Rgb{0.36f, 0.55f, 0.24f});
    else if (mesh.rfind("#effect:", 0) == 0) data = effectMesh(std::string_view(mesh).substr(8));
    else data = buildMesh(mesh, material);
    meshes_.push_back(std::move(data));
    keys_.push_back(keyScratch_);
    byKey_.emplace(keyScratch_, meshes_.size() - 1);
    return meshes_.size() - 1;
}

void SceneRenderer::addInstance(std::size_t mesh, const Mat4& model, const engine::Color& tint, bool castsShadow) {
    const bool transparent = tint.a < 0.999f;
    if (tint.a <= 0.0f) return;
    // Cull by the bounding sphere of the mesh's box under the model matrix.
    const MeshData& m = meshes_[mesh];
    const Vec3 c = Vec3(model * glm::vec4((m.min + m.max) * 0.5f, 1.0f));
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
    const Vec3 e = (m.max - m.min) * 0.5f * Vec3{sx, sy, sz};
    const float r = glm::length(e);
    if (!sphereInside(planes_, c, r)) return;
    if (list_.view.fog && glm::length(c - list_.view.eye) - r > list_.view.fogEnd) return;

    if (opaque_.size() < meshes_.size()) {
        for (std::size_t i = opaque_.size(); i < meshes_.size(); ++i) {
            opaque_.push_back({i, false, true, {}});
            transparent_.push_back({i, true, false, {}});
        }
    }
    Batch* batch = transparent ? &transparent_[mesh] : &opaque_[mesh];
    if (!transparent) batch->castsShadow = castsShadow || batch->castsShadow;
    Instance in;
    in.model = model;
    in.tint[0] = tint.r;
    in.tint[1] = tint.g;
    in.tint[2] = tint.b;
    in.tint[3] = tint.a;
    batch->instances.push_back(in);
    ++list_.objectsDrawn;

    if (castsShadow && !transparent && list_.shadows == DrawList::Shadows::Blobs && c.y - e.y < 1.5f) {
        const float radius = std::max(e.x, e.z) * 0.9f;
        const Mat4 blob = glm::scale(glm::translate(Mat4(1.0f), {c.x, 0.02f, c.z}), {radius, 1.0f, radius});
        addInstance(meshFor("#blob", ""), blob, {0, 0, 0, kBlobAlpha}, false);
    }
}

void SceneRenderer::addRenderer(engine::Renderer& r) {
    if (!r.isActiveAndEnabled()) return;
    const std::string* meshName = nullptr;
    const engine::Bounds* local = nullptr;
    const engine::Transform* space = &r.transform();
    if (auto* m = dynamic_cast<engine::MeshRenderer*>(&r)) {
        meshName = &m->mesh;
        local = &m->localBounds;
    } else if (auto* s = dynamic_cast<engine::SkinnedMeshRenderer*>(&r)) {
        meshName = &s->mesh;
        local = &s->localBounds;
        if (s->rootBone) space = s->rootBone.get();
    } else {
        return; // lines belong to the map
    }
    static const std::string kNone;
    const auto& material = r.sharedMaterial();
    const std::size_t mesh = meshFor(*meshName, material ? material->name() : kNone);
    const engine::Color tint = material && material->hasColor(engine::Material::kMainColor) ? material->color()
                                                                                           : engine::Color{};
    addInstance(mesh, fitted(poseOf(*space), meshes_[mesh], *local), tint, true);
}

void SceneRenderer::addEffect(engine::GameObject& o, engine::ParticleSystem& p) {
    if (!p.isActiveAndEnabled() || !p.isPlaying()) return;
    float alpha = 0.85f;
    Vec3 center = o.transform().position();
    float radius = 1.0f;
    if (auto* look = dynamic_cast<engine::MeshParticleEffect*>(&p)) {
        alpha *= look->alpha();
        if (auto* body = look->boundRenderer()) {
            const engine::Bounds b = body->bounds();
            center = b.center - Vec3{0, b.extents.y, 0};
            radius = std::max(b.extents.x, b.extents.z) * 1.2f;
        }
    } else if (auto* sphere = o.getComponent<engine::SphereCollider>()) {
        radius = sphere->radius();
    }
    if (alpha <= 0.01f) return;
    // Turning and breathing with the effect's own clock, so a paused game holds it still.
    const float t = p.time();
    const float pulse = 1.0f + 0.08f * std::sin(t * 9.0f);
    const std::string_view kind = effectKind(o.name());
    keyScratch_.assign("#effect:");
    keyScratch_ += kind;
    const std::string key = keyScratch_;
    Mat4 m = glm::translate(Mat4(1.0f), center);
    m = glm::rotate(m, t * (kind == "tornado" ? 6.0f : 1.5f), Vec3{0, 1, 0});
    m = glm::scale(m, Vec3{radius * pulse, radius * (kind == "tornado" ? 1.0f : pulse), radius * pulse});
    addInstance(meshFor(key, ""), m, {1, 1, 1, alpha}, false);
}

// An image that belongs to no canvas stands in the world (an enemy's health bar, a parking spot's fill): a
// bar turned to the camera, filled as the image is.
void SceneRenderer::addWorldBar(engine::GameObject& o, const engine::Image& image) {
    float alpha = image.color.a;
    if (const auto* group = o.getComponent<engine::CanvasGroup>()) alpha *= group->alpha();
    if (alpha <= 0.01f) return;
    const Vec3 at = o.transform().position();
    const Vec3 toEye = list_.view.eye - at;
    const float yaw = std::atan2(toEye.x, toEye.z);
    constexpr float kWidth = 1.0f, kHeight = 0.12f;
    Mat4 facing = glm::rotate(glm::translate(Mat4(1.0f), at), yaw, Vec3{0, 1, 0});
    const std::size_t bar = meshFor("#bar", "");
    addInstance(bar, glm::scale(facing, Vec3{kWidth, kHeight, 0.02f}), {0.1f, 0.1f, 0.1f, alpha * 0.8f}, false);
    const float fill = image.fillAmount();
    if (fill <= 0.0f) return;
    // Filled from the left as seen from the camera, a hair in front of the backing.
    Mat4 filled = glm::translate(facing, Vec3{(fill - 1.0f) * kWidth * 0.5f, 0.0f, 0.015f});
    const engine::Color c = image.color;
    const bool white = c.r > 0.99f && c.g > 0.99f && c.b > 0.99f;
    const engine::Color tint = white ? engine::Color{1.0f - fill, 0.25f + 0.65f * fill, 0.15f, alpha}
                                     : engine::Color{c.r, c.g, c.b, alpha};
    addInstance(bar, glm::scale(filled, Vec3{kWidth * fill, kHeight * 0.8f, 0.02f}), tint, false);
}

void SceneRenderer::walk(engine::GameObject& o, bool underCanvas) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    // The UI layer draws canvases, and the on-screen buttons over things (markers) with what they hold.
    underCanvas = underCanvas || o.getComponent<engine::Canvas>() || o.getComponent<engine::Button>();
    if (underCanvas) return;
    bool hasRenderer = false;
    for (const auto& c : o.components()) {
        if (auto* image = dynamic_cast<engine::Image*>(c.get())) {
            addWorldBar(o, *image);
            continue;
        }
        if (auto* r = dynamic_cast<engine::Renderer*>(c.get())) {
            addRenderer(*r);
            hasRenderer = true;
        } else if (auto* p = dynamic_cast<engine::ParticleSystem*>(c.get())) {
            addEffect(o, *p);
        }
    }
    if (!hasRenderer && o.compareTag(kCoinTag)) {
        // Standing on edge, turning on real time as coins do while the game waits.
        const float spin = static_cast<float>(engine_.time().realtimeSinceStartup()) * 2.5f;
        Mat4 m = glm::translate(Mat4(1.0f), o.transform().position());
        m = glm::rotate(m, spin, Vec3{0, 1, 0});
        addInstance(meshFor("#coin", ""), m, {}, true);
    }
    for (engine::Transform* child : o.transform().children()) walk(child->gameObject(), underCanvas);
}

void SceneRenderer::addGround() {
    std::string env;
    for (engine::Scene* s : engine_.scenes().loadedScenes())
        for (engine::GameObject* root : s->rootObjects())
            for (std::string_view name : kEnvironments)
                if (root->activeInHierarchy() && root->name() == name) env = root->name();
    if (env.empty()) {
        // The menus' stage: a plain floor under the strolling cat.
        addInstance(meshFor("#ground", ""), glm::scale(Mat4(1.0f), Vec3{60.0f, 1.0f, 60.0f}), {}, false);
        return;
    }
    // The ground follows the view a whole tile at a time, so its tiles stay put under the animal.
    const float gx = std::round(focus_.x / kGroundTile) * kGroundTile, gz = std::round(focus_.z / kGroundTile) * kGroundTile;
    Mat4 g = glm::translate(Mat4(1.0f), {gx, 0.0f, gz});
    g = glm::scale(g, Vec3{kGroundHalf, 1.0f, kGroundHalf});
    addInstance(meshFor("#ground", env), g, {}, false);

    // The scenery is placed once per environment look and set of active levels, clear of what is there.
    std::string signature = env;
    for (engine::Scene* s : engine_.scenes().loadedScenes())
        for (engine::GameObject* root : s->rootObjects())
            if (root->activeInHierarchy()) {
                signature += '|';
                signature += root->name();
            }
    if (signature != sceneryFor_) {
        sceneryFor_ = signature;
        scenery_.clear();
        std::vector<Vec3> taken;
        for (engine::Scene* s : engine_.scenes().loadedScenes())
            for (const auto& o : s->objects())
                if (o->activeInHierarchy() && !o->destroyed() &&
                    (o->getComponent<engine::Renderer>() || o->getComponent<engine::Collider>()))
                    taken.push_back(o->transform().position());
        const std::array<std::string_view, 4> jungle = {"tree", "palm", "bush", "rock"};
        const std::array<std::string_view, 4> city = {"building", "building", "lamp", "tree"};
        const std::array<std::string_view, 4> snow = {"snowPine", "snowPine", "snowRock", "iceBlock"};
        const auto& set = env == "EnvCity" ? city : env == "EnvSnow" ? snow : jungle;
        const int cells = static_cast<int>(kSceneryReach / kSceneryCell);
        for (int x = -cells; x <= cells; ++x)
            for (int z = -cells; z <= cells; ++z) {
                const std::uint32_t h = hash(x, z, static_cast<std::uint32_t>(env.size()));
                if (unit(h) < 0.25f) continue; // clearings
                const Vec3 at{(x + unit(h >> 3) - 0.5f) * kSceneryCell, 0.0f, (z + unit(h >> 7) - 0.5f) * kSceneryCell};
                bool clear = true;
                for (const Vec3& t : taken)
                    if (glm::length(Vec3{t.x - at.x, 0, t.z - at.z}) < kSceneryClear) {
                        clear = false;
                        break;
                    }
                if (!clear) continue;
                std::string piece(set[(h >> 11) % set.size()]);
                std::string material = piece == "building" && (h & 0x100000) ? "Brick" : "";
                if (env == "EnvSnow" && (h >> 17) % 11 == 0) piece = "snowman";
                if (env == "EnvJungle" && (h >> 17) % 13 == 0) piece = "hut";
                const std::size_t mesh = meshFor(piece, material);
                const float size = 0.8f + 0.5f * unit(h >> 19);
                Mat4 m = glm::translate(Mat4(1.0f), at);
                m = glm::rotate(m, unit(h >> 5) * 6.283f, Vec3{0, 1, 0});
                scenery_.emplace_back(mesh, glm::scale(m, Vec3{size}));
            }
        // Water: a few ponds in the jungle, a frozen lake in the snow.
        if (env != "EnvCity")
            for (int i = 0; i < 4; ++i) {
                const float a = static_cast<float>(i) * 1.7f + 0.4f;
                const Vec3 at{std::cos(a) * 70.0f, 0.01f, std::sin(a) * 70.0f};
                Mat4 m = glm::scale(glm::translate(Mat4(1.0f), at), Vec3{7.0f, 1.0f, 7.0f});
                scenery_.emplace_back(meshFor("pond", env == "EnvSnow" ? "Ice" : ""), m);
            }
    }
    for (const auto& [mesh, m] : scenery_) addInstance(mesh, m, {}, true);
}

const DrawList& SceneRenderer::build(int width, int height) {
    list_.batches.clear();
    list_.objectsDrawn = 0;
    for (auto& b : opaque_) {
        b.instances.clear();
        b.castsShadow = false;
    }
    for (auto& b : transparent_) b.instances.clear();

    auto& app = engine_.service<engine::Application>();
    View& v = list_.view;
    const auto cameras = engine::Camera::allCameras(engine_);
    v.hasCamera = !cameras.empty();
    v.quality = app.qualityLevel();
    list_.shadows = shadowsFor(v.quality);
    list_.shadowMapSize = v.quality >= 5 ? 2048 : 1024;
    if (!v.hasCamera) {
        v.background = {0.05f, 0.05f, 0.07f, 1.0f};
        return list_;
    }
    const engine::Camera& cam = *cameras.back();
    const engine::Transform& t = cam.transform();
    const Mat4 pose = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // The engine's frame is left-handed (+z ahead); GL looks down -z.
    v.view = glm::scale(Mat4(1.0f), Vec3{1, 1, -1}) * glm::inverse(pose);
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : cam.aspect();
    v.projection = glm::perspective(glm::radians(cam.fieldOfView()), aspect, cam.nearClipPlane(), cam.farClipPlane());
    v.eye = t.position();
    v.background = cam.backgroundColor;
    v.fog = app.fog();
    v.fogEnd = std::min(kFogEnd, cam.farClipPlane());
    v.fogStart = std::min(kFogStart, v.fogEnd * 0.5f);
    focus_ = t.position() + t.rotation() * Vec3{0, 0, 15.0f};

    list_.lightDirection = glm::normalize(Vec3{0.35f, -1.0f, 0.5f}); // from behind the usual view, over a shoulder
    const Vec3 lightEye = focus_ - list_.lightDirection * 80.0f;
    list_.lightViewProjection = glm::ortho(-kShadowReach, kShadowReach, -kShadowReach, kShadowReach, 1.0f, 200.0f) *
                                glm::lookAt(lightEye, focus_, Vec3{0, 1, 0});

    planes_ = planesOf(v.projection * v.view);
    addGround();
    for (engine::Scene* s : engine_.scenes().loadedScenes())
        for (engine::GameObject* root : s->rootObjects()) walk(*root, false);

    for (const auto& b : opaque_)
        if (!b.instances.empty()) list_.batches.push_back(&b);
    for (const auto& b : transparent_)
        if (!b.instances.empty()) list_.batches.push_back(&b);
    return list_;
}

} // namespace render
