#pragma once
// Breaking props apart: the prop's renderers and colliders switch off (the object itself stays, so the
// code that broke it can go on using it) and a few fragments burst from where it stood, fall to its base
// and vanish after a few seconds of game time.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/random.h"

#include <cstdint>
#include <unordered_set>

namespace engine {
class Engine;
class GameObject;
} // namespace engine

namespace platform::props {

class MeshFragmenter {
public:
    explicit MeshFragmenter(engine::Engine& engine);

    int fragmentCount = 6;
    float fragmentLifetime = 3.0f; // scaled seconds
    float burstSpeed = 4.0f;

    // Breaks `object` (renderers and colliders of it and its children). An object already broken is left
    // alone, so two hits in one frame give one burst.
    void explode(engine::GameObject& object);
    // `object` has been broken in this run.
    bool isBroken(const engine::GameObject& object) const;

private:
    engine::Engine& engine_;
    engine::Random random_; // its own stream: cosmetic scatter must not shift the game's random numbers
    std::unordered_set<std::uint64_t> broken_;
};

// One flying piece; falls under gravity until it rests at `floor`.
class Fragment : public engine::Component {
public:
    engine::Vec3 velocity{0.0f};
    float floor = 0.0f;

    void update() override;
};

} // namespace platform::props
