/*
 * Keeps each object's activity in step with its own switch, its parent and its scene, and drives
 * component callbacks when that activity changes. Changes run down the tree, parent before
 * children, because a child reads its parent's finished flag. The scene's tag lists hold active
 * objects only, so changes of tag, activity or scene update them too.
 */
#include "engine/game_object.h"

#include "engine/engine.h"
#include "engine/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name, std::uint64_t seq) : scene_(&scene), seq_(seq) {
    name_ = std::move(name);
}

GameObject::~GameObject() = default;

Engine& GameObject::engine() const { return scene_->engine(); }

const std::shared_ptr<detail::Arena>& GameObject::componentArena() const { return engine().componentArena_; }

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    // Unlisted while tag_ still holds the old tag, the one it is listed under.
    if (activeInHierarchy_) scene_->unlistTagged(*this, tag_);
    tag_ = std::move(tag);
    if (activeInHierarchy_) scene_->listTagged(*this);
}

// Flag and tag list change together here; the early return prevents listing an object twice.
void GameObject::markActive(bool active) {
    if (active == activeInHierarchy_) return;
    activeInHierarchy_ = active;
    if (active) scene_->listTagged(*this);
    else scene_->unlistTagged(*this, tag_);
}

void GameObject::setLayer(int layer) {
    // Clamped before comparing, so asking for 40 while on layer 31 changes nothing.
    const int clamped = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (clamped == layer_) return;
    layer_ = clamped;
    if (transform_) transform_->reportChange(); // the physics mirrors the layer with the pose
}

// Looks one level up only: the parent's flag already sums up its ancestors. A root depends on its
// scene being loaded.
bool GameObject::shouldBeActive() const {
    if (destroyed_ || !activeSelf_) return false;
    if (auto* p = transform_ ? transform_->parent() : nullptr) return p->gameObject().activeInHierarchy_;
    return scene_->isLoaded();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    const bool was = activeInHierarchy_;
    activeSelf_ = active;
    refreshActivation(was);
}

void GameObject::refreshActivation(bool /*wasActive*/) {
    if (shouldBeActive()) activateSubtree();
    else deactivateSubtree();
}

// Pre-order. Callbacks may change the hierarchy under us, so every step re-checks what still holds.
void GameObject::activateSubtree() {
    if (activeInHierarchy_ || !shouldBeActive()) return;
    markActive(true);
    Engine& e = engine();
    // A copy, since callbacks may add or remove components. One attached meanwhile is woken by
    // attach(), as the flag is already set.
    const auto comps = components_;
    for (const auto& c : comps) {
        if (!activeInHierarchy_) return;
        wake(*c, e);
    }
    if (!activeInHierarchy_) return;
    const auto children = transform_->children();
    for (auto* child : children) child->gameObject().activateSubtree();
}

void GameObject::deactivateSubtree() {
    if (!activeInHierarchy_) return;
    markActive(false);
    Engine& e = engine();
    const auto comps = components_;
    for (const auto& c : comps) sleep(*c, e);
    const auto children = transform_->children();
    for (auto* child : children) child->gameObject().deactivateSubtree();
}

void GameObject::wake(Component& c, Engine& e) {
    if (c.destroyed_) return;
    if (!c.awoken_) {
        // Set before the call, so awake() runs at most once, even if it throws or leads back here.
        c.awoken_ = true;
        e.guarded(c, "awake", [&] { c.awake(); });
    }
    // Tested after awake(), which may have disabled, deactivated or destroyed the component. A
    // disabled component still gets awake().
    if (c.enabled_ && activeInHierarchy_ && !c.destroyed_) e.enableComponent(c);
}

void GameObject::sleep(Component& c, Engine& e) {
    e.disableComponent(c);
    c.stopAllRoutines();
}

void GameObject::attach(std::shared_ptr<Component> c) {
    Component& ref = *c;
    ref.owner_ = this;
    ref.seq_ = engine().nextSeq();
    components_.push_back(std::move(c));
    if (!transform_) transform_ = dynamic_cast<Transform*>(&ref);
    if (activeInHierarchy_) wake(ref, engine());
}

void GameObject::moveToScene(Scene& target) {
    if (scene_ == &target) return;
    Scene& from = *scene_;
    // Holds ownership while the object belongs to neither scene.
    auto self = from.release(*this);
    // Live components leave the old scene's lists before scene_ changes and join the new one's
    // after. Activity carries over without being recomputed.
    for (auto& c : components_)
        if (c->live_) from.delist(c.get());
    if (activeInHierarchy_) from.unlistTagged(*this, tag_);
    scene_ = &target;
    for (auto& c : components_)
        if (c->live_) target.enlist(c.get());
    if (activeInHierarchy_) target.listTagged(*this);
    target.adopt(std::move(self));
    for (auto* child : transform_->children()) child->gameObject().moveToScene(target);
}

} // namespace engine
