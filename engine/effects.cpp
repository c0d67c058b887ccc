/*
 * Keeps playback state for particle effects and the points of a line. play() starts a cycle at
 * zero, update() advances it while playing, and on reaching a positive duration it wraps or stops.
 * Indexed point access checks its range before touching the list.
 */
#include "engine/effects.h"

#include "engine/engine.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

void ParticleSystem::play() {
    if (!isActiveAndEnabled() || playing_) return;
    playing_ = true;
    time_ = 0.0f;
}

void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::onEnable() {
    // onEnable, not awake: the component is live here, and a re-enabled effect plays again.
    if (playOnAwake) play();
}

void ParticleSystem::update() {
    if (!playing_) return;
    const Clock& clock = engine().time();
    time_ += unscaledTime ? clock.unscaledDeltaTime() : clock.deltaTime();
    if (duration <= 0.0f || time_ < duration) return;
    // duration is above 0 here. fmod copes with a frame spanning several cycles: 2.75 with a
    // duration of 1 leaves 0.75.
    if (loop) time_ = std::fmod(time_, duration);
    else playing_ = false;
}

void MeshParticleEffect::bindMesh(Renderer* renderer) {
    bound_.reset(renderer);
    // Stopped first, since play() ignores a running effect.
    stop();
    play();
}

void MeshParticleEffect::setAlpha(float a) {
    // Infinities are dropped here rather than clamped.
    if (!std::isfinite(a)) return;
    alpha_ = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
}

Vec3 LineRenderer::getPosition(std::size_t index) const {
    if (index >= points_.size())
        throw std::out_of_range("LineRenderer point " + std::to_string(index) + " of " +
                                std::to_string(points_.size()));
    return points_[index];
}

void LineRenderer::setPosition(std::size_t index, const Vec3& p) {
    if (index >= points_.size())
        throw std::out_of_range("LineRenderer point " + std::to_string(index) + " of " +
                                std::to_string(points_.size()));
    points_[index] = p;
}

Bounds LineRenderer::bounds() const {
    const Transform& t = transform();
    auto world = [&](const Vec3& p) { return useWorldSpace ? p : t.transformPoint(p); };
    if (points_.empty()) return Bounds{t.position(), Vec3{0.0f}};
    // Seeded from the first point, so the origin is not pulled in.
    Bounds b{world(points_.front()), Vec3{0.0f}};
    for (const Vec3& p : points_) b.encapsulate(world(p));
    // Added after the transform, so width is in world units: 0.1 adds 0.05 per side.
    b.extents += Vec3{width_ * 0.5f};
    return b;
}

} // namespace engine
