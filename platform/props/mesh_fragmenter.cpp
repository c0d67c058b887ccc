/*
 * Replaces a prop with a burst of small cubes that move without the physics engine. explode()
 * measures the visible renderers, switches renderers and colliders off, then gives each cube a
 * Fragment with a starting velocity and a resting height. Fragment::update() integrates the fall
 * from there, while the delayed destroy set in explode() ends the piece whether or not it has
 * landed.
 */
#include "platform/props/mesh_fragmenter.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/render_model.h"

#include <algorithm>

namespace platform::props {

using engine::Vec3;

MeshFragmenter::MeshFragmenter(engine::Engine& engine)
    : engine_(engine), random_(engine.config().seed ^ 0x9e3779b97f4a7c15ull) {}

bool MeshFragmenter::isBroken(const engine::GameObject& object) const { return broken_.count(object.seq()) > 0; }

void MeshFragmenter::explode(engine::GameObject& object) {
    // The destroyed test runs first so that such an object is not recorded; insert() then both
    // records the object and tells whether it was already broken.
    if (object.destroyed() || !broken_.insert(object.seq()).second) return;

    engine::Bounds box{object.transform().position(), Vec3{0.5f}};
    engine::MaterialRef look;
    bool first = true;
    for (auto* r : object.getComponentsInChildren<engine::Renderer>(true)) {
        if (r->enabled()) {
            const engine::Bounds b = r->bounds();
            // The first enabled renderer replaces the fallback box instead of growing it, and its
            // material is the one the pieces wear.
            if (first) box = b, look = r->sharedMaterial(), first = false;
            else box.encapsulate(b.min()), box.encapsulate(b.max());
        }
        // Switched off after its enabled state and bounds have been read, as both feed the box.
        r->setEnabled(false);
    }
    for (auto* c : object.getComponentsInChildren<engine::Collider>(true)) c->setEnabled(false);

    // A third of the box per axis, with a minimum so flat props still give visible pieces: 3 x 1.5
    // x 0.09 gives 1 x 0.5 x 0.05.
    const Vec3 piece = glm::max(box.size() / 3.0f, Vec3{0.05f});
    const float floor = box.min().y;
    for (int i = 0; i < fragmentCount; ++i) {
        auto& o = object.scene().createObject(object.name() + " fragment");
        const Vec3 at = box.center + Vec3{random_.range(-1.0f, 1.0f), random_.range(-1.0f, 1.0f),
                                            random_.range(-1.0f, 1.0f)} * box.extents;
        o.transform().setPosition(at);
        o.transform().setLocalScale(piece * random_.range(0.6f, 1.0f));
        o.transform().setEulerAngles(Vec3{random_.range(0.0f, 360.0f), random_.range(0.0f, 360.0f), 0.0f});
        auto& mesh = o.addComponent<engine::MeshRenderer>();
        mesh.mesh = "cube";
        if (look) mesh.setSharedMaterial(look);
        auto& f = o.addComponent<Fragment>();
        Vec3 out = at - box.center;
        // The added 0.5 also keeps the vector from being zero, which normalize() could not handle,
        // when a piece starts at the centre.
        out.y = std::max(out.y, 0.0f) + 0.5f; // pieces fly out and up, never into the ground
        f.velocity = glm::normalize(out) * burstSpeed * random_.range(0.7f, 1.3f);
        f.floor = floor + piece.y * 0.5f;
        engine_.destroy(o, std::max(fragmentLifetime, 0.01f));
    }
}

void Fragment::update() {
    const float dt = engine().time().deltaTime();
    // Zero velocity doubles as the mark of a piece at rest, so a landed piece is not pulled down
    // again.
    if (velocity == Vec3{0.0f} || dt <= 0.0f) return;
    velocity.y -= 9.81f * dt;
    Vec3 p = transform().position() + velocity * dt;
    if (p.y <= floor) p.y = floor, velocity = Vec3{0.0f};
    transform().setPosition(p);
}

} // namespace platform::props
