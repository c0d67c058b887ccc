#pragma once
// Per-scene singleton access for the controllers of the gameplay scene: T::Instance() finds the first active
// T in the loaded scenes on first use and caches it until that object is destroyed (its scene unloaded),
// after which the next call finds the new scene's controller. It never creates one.
#include "engine/engine.h"

namespace profile {

template <class T>
class GenericInstance : public engine::Component {
public:
    // The controller, or an empty reference when the loaded scenes have none.
    static engine::Ref<T> Instance() {
        auto& cache = engine::Engine::current().statics<Cache>();
        if (!cache._instance) cache._instance = engine::Engine::current().findObjectOfType<T>();
        return cache._instance;
    }

private:
    struct Cache {
        engine::Ref<T> _instance;
    };
};

} // namespace profile
