#pragma once
// What an attack can hurt. The player's animal implements it; enemy hits reach it through this alone, so
// the enemy AI and the locomotion package do not depend on each other.
#include "engine/math.h"

namespace platform {

class Damageable {
public:
    virtual ~Damageable() = default;
    // `amount` of damage from an attacker whose hit lands at world position `from`.
    virtual void receiveDamage(float amount, const engine::Vec3& from) = 0;
    virtual bool isDead() const = 0;
};

} // namespace platform
