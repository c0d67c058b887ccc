#pragma once
// A template for objects made at run time (an ability's effect, a projectile): the scene gives a builder
// that fills a fresh object, and each instantiate() makes a new copy. The builder runs while the new object
// is still inactive, so its components are configured before they wake, as the scene builders do.
#include "engine/engine.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace level {

class Prefab {
public:
    using Build = std::function<void(engine::GameObject&)>;

    Prefab() = default;
    Prefab(std::string name, Build build) : name_(std::move(name)), build_(std::move(build)) {}

    explicit operator bool() const { return static_cast<bool>(build_); }
    const std::string& name() const { return name_; }

    // A new active object in the active scene, named after the template, at `position` and `rotation`.
    // Throws std::logic_error when no template was set, so a guarded step reports it.
    engine::GameObject& instantiate(engine::Engine& engine, const engine::Vec3& position,
                                    const engine::Quat& rotation) const {
        if (!build_) throw std::logic_error("no template set for '" + name_ + "'");
        auto& o = engine.createObject(name_);
        o.setActive(false);
        o.transform().setPosition(position);
        o.transform().setRotation(rotation);
        build_(o);
        o.setActive(true);
        return o;
    }

private:
    std::string name_ = "Prefab";
    Build build_;
};

} // namespace level
