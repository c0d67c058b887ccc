#pragma once
// Projectile: a thrown object (the fireball) that flies straight along its forward at `speed` on the scaled
// clock and removes itself after `lifetime`. It hurts nothing by itself: the damage volume on the same
// object does, as it would on anything else that moves.
#include "engine/component.h"

namespace platform::locomotion {

class Projectile : public engine::Component {
public:
    float speed = 18.0f;   // units per second
    float lifetime = 3.0f; // scaled seconds; 0 or less flies until removed

    void start() override;
    void update() override;
};

} // namespace platform::locomotion
