#pragma once
// GameObject: a named node of a scene with a tag, a layer, an active flag, a Transform and components.
#include "engine/arena.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class Engine;

class GameObject final : public Object {
public:
    GameObject(Scene& scene, std::string name, std::uint64_t seq);
    ~GameObject() override;

    Scene& scene() const { return *scene_; }
    Engine& engine() const;
    Transform& transform() const { return *transform_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating runs awake() (first time) and onEnable() of the components of every object that becomes
    // active in the hierarchy; deactivating runs onDisable() and stops their routines.
    void setActive(bool active);
    bool destroyed() const { return destroyed_; }

    // Adds a component; on an object active in the hierarchy its awake() and onEnable() run at once.
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // Searches this object and then its descendants depth first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    std::uint64_t seq() const { return seq_; }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Engine;
    friend class Transform;
    friend class Component;

    void attach(std::shared_ptr<Component> c);
    const std::shared_ptr<detail::Arena>& componentArena() const;
    void moveToScene(Scene& scene);
    // Brings activeInHierarchy (and the components' lifecycle) in line with the hierarchy.
    void refreshActivation(bool wasActive);
    bool shouldBeActive() const;
    void activateSubtree();
    void deactivateSubtree();
    // Sets activeInHierarchy and keeps the scene's tag lists in step with it.
    void markActive(bool active);
    void wake(Component& c, Engine& e);
    void sleep(Component& c, Engine& e);
    template <class F>
    void forEachInSubtree(F&& f, bool includeInactive) const;

    Scene* scene_;
    std::uint64_t seq_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

namespace detail {
// Which frame hooks T overrides: `&T::update` names Component's own function unless T or a base between
// them overrides it.
template <class T>
constexpr std::uint8_t passesOf() {
    using Hook = void (Component::*)();
    std::uint8_t bits = 0;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), Hook>) bits |= passBit(Pass::Fixed);
    if constexpr (!std::is_same_v<decltype(&T::update), Hook>) bits |= passBit(Pass::Update);
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), Hook>) bits |= passBit(Pass::Late);
    if (bits || !std::is_same_v<decltype(&T::start), Hook>) bits |= passBit(Pass::Start);
    return bits;
}
} // namespace detail

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer sees use after free only in memory it hands out itself.
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
#else
    auto c = std::allocate_shared<T>(detail::ArenaAllocator<T>(componentArena()), std::forward<Args>(args)...);
#endif
    T& ref = *c;
    ref.passes_ = detail::passesOf<T>();
    attach(std::move(c));
    return ref;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class F>
void GameObject::forEachInSubtree(F&& f, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    if (!f(*this)) return;
    for (auto* child : transform_->children()) child->gameObject().forEachInSubtree(f, includeInactive);
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    forEachInSubtree(
        [&](const GameObject& o) {
            if (!found) found = o.getComponent<T>();
            return !found;
        },
        includeInactive);
    return found;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    forEachInSubtree(
        [&](const GameObject& o) {
            for (auto* t : o.getComponents<T>()) out.push_back(t);
            return true;
        },
        includeInactive);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

} // namespace engine
