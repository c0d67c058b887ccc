#pragma once
// Effects as state: a particle system that plays for a duration or loops, and a line renderer's points.
// Nothing is simulated per particle; game code and the window only need to know what is playing and where.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/render_model.h"

#include <vector>

namespace engine {

class ParticleSystem : public Component {
public:
    // Seconds of one cycle; 0 or less plays until stopped.
    float duration = 0.0f;
    // Starts a new cycle when one ends instead of stopping.
    bool loop = false;
    // Plays each time the component becomes active and enabled.
    bool playOnAwake = false;
    bool unscaledTime = false;

    // Starts from the beginning of a cycle; a system already playing goes on. Does nothing while the
    // component is not active and enabled.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the current cycle.
    float time() const { return time_; }

    void onEnable() override;
    void onDisable() override { playing_ = false; }
    void update() override;

private:
    bool playing_ = false;
    float time_ = 0.0f;
};

// A particle effect that emits from the surface of a renderer (a look wrapped around a body), tinted by an
// alpha the window multiplies into its particles. Binding again after the body's mesh changed keeps it on
// the body's present shape.
class MeshParticleEffect : public ParticleSystem {
public:
    // The renderer it emits from; null until bound.
    Renderer* boundRenderer() const { return bound_.get(); }
    // Wraps the effect around `renderer` (null unbinds) and plays it from the start.
    void bindMesh(Renderer* renderer);
    float alpha() const { return alpha_; }
    // Kept within 0-1; non-finite values are ignored.
    void setAlpha(float a);

private:
    Ref<Renderer> bound_;
    float alpha_ = 1.0f;
};

class LineRenderer : public Renderer {
public:
    // Points are world positions; otherwise they are local to this object.
    bool useWorldSpace = true;
    Color color;

    float width() const { return width_; }
    // Negative widths are taken as 0.
    void setWidth(float w) { width_ = w > 0.0f ? w : 0.0f; }

    const std::vector<Vec3>& positions() const { return points_; }
    void setPositions(std::vector<Vec3> points) { points_ = std::move(points); }
    std::size_t positionCount() const { return points_.size(); }
    // Grows with points at the origin or drops the last ones.
    void setPositionCount(std::size_t n) { points_.resize(n, Vec3{0.0f}); }
    // Throws std::out_of_range for an index past the end.
    Vec3 getPosition(std::size_t index) const;
    void setPosition(std::size_t index, const Vec3& p);

    // The world box of the points, widened by half the line width; at the object's position when empty.
    Bounds bounds() const override;

private:
    std::vector<Vec3> points_;
    float width_ = 0.1f;
};

} // namespace engine
