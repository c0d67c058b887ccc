#pragma once
// The 3D world from the engine's render model. Drawing is split in two: build() walks the active scenes and
// makes the frame's draw list on the CPU (what is seen, with which look, where), submit() hands it to GL.
// build() reads the scene and changes nothing in it, so a game in the window plays exactly as headless.
//
// Looks are instanced: every renderer wearing the same mesh and material draws in one call, so the
// number of draw calls follows the number of distinct looks on screen, not the number of objects.
#include "engine/effects.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/render_model.h"
#include "engine/ui.h"
#include "render/meshes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace render {

// One instance of a look: where it stands and its tint (alpha fades effects).
struct Instance {
    engine::Mat4 model{1.0f};
    float tint[4] = {1, 1, 1, 1};
};

// All instances of one look in this frame.
struct Batch {
    std::size_t mesh = 0; // index into the renderer's meshes
    bool transparent = false;
    bool castsShadow = true;
    std::vector<Instance> instances;
};

struct View {
    engine::Mat4 view{1.0f};
    engine::Mat4 projection{1.0f};
    engine::Vec3 eye{0.0f};
    engine::Color background;
    bool fog = false;
    float fogStart = 0.0f, fogEnd = 0.0f;
    int quality = 0;
    bool hasCamera = false;
};

// What one frame draws, and what it cost to make.
struct DrawList {
    View view;
    std::vector<const Batch*> batches; // opaque first, then transparent
    engine::Vec3 lightDirection{0.0f, -1.0f, 0.0f};
    engine::Mat4 lightViewProjection{1.0f};
    enum class Shadows { None, Blobs, Map } shadows = Shadows::None;
    int shadowMapSize = 0;
    std::size_t objectsDrawn = 0;
};

class SceneRenderer {
public:
    explicit SceneRenderer(engine::Engine& engine);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Makes the frame's draw list for a view of `width` x `height` pixels (no GL needed).
    const DrawList& build(int width, int height);
    const DrawList& drawList() const { return list_; }

    // GL side; needs a current 3.3 core context. False with `error` set when the shaders do not build.
    bool initGl(std::string* error);
    // Draws the last built list into the bound framebuffer.
    void submit(int width, int height);
    void releaseGl();
    // Draw calls of the last submit().
    int drawCalls() const { return drawCalls_; }

    // The mesh of a batch (tests and benchmarks look at what is drawn).
    const MeshData& mesh(std::size_t index) const;
    const std::string& meshKey(std::size_t index) const;

private:
    struct Gl;
    std::size_t meshFor(const std::string& mesh, const std::string& material);
    void addInstance(std::size_t mesh, const engine::Mat4& model, const engine::Color& tint, bool castsShadow);
    void walk(engine::GameObject& object, bool underCanvas);
    void addWorldBar(engine::GameObject& object, const engine::Image& image);
    void addRenderer(engine::Renderer& renderer);
    void addEffect(engine::GameObject& object, engine::ParticleSystem& effect);
    void addScenery();
    void addGround();

    engine::Engine& engine_;
    DrawList list_;
    std::vector<MeshData> meshes_;
    std::vector<std::string> keys_;
    std::unordered_map<std::string, std::size_t> byKey_;
    // The batches of each mesh, kept from frame to frame so their storage is reused.
    std::vector<Batch> opaque_, transparent_;
    std::array<glm::vec4, 6> planes_{};
    std::string keyScratch_;
    // The scenery of the environment look in force, placed once per look.
    std::string sceneryFor_;
    std::vector<std::pair<std::size_t, engine::Mat4>> scenery_;
    engine::Vec3 focus_{0.0f};
    std::unique_ptr<Gl> gl_;
    int drawCalls_ = 0;
};

} // namespace render
