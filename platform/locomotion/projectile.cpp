/*
 * Books the object's removal in start() when lifetime is positive, then moves it along its current
 * forward each frame.
 */
#include "platform/locomotion/projectile.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/transform.h"

namespace platform::locomotion {

void Projectile::start() {
    if (lifetime > 0.0f) engine().destroy(gameObject(), lifetime);
}

void Projectile::update() {
    transform().setPosition(transform().position() + transform().forward() * (speed * engine().time().deltaTime()));
}

} // namespace platform::locomotion
