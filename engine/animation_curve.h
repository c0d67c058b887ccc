#pragma once
// A curve of keys (time, value, slopes) evaluated with cubic Hermite segments, as scene data uses for
// speeds and blends that change over time. Before the first key and after the last the curve holds the
// end values.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;  // slope arriving at the key
    float outTangent = 0.0f; // slope leaving it
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are kept sorted by time (a later key at an equal time replaces the earlier).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    // One value for all time.
    static AnimationCurve constant(float value);

    void addKey(const Keyframe& key);
    const std::vector<Keyframe>& keys() const { return keys_; }
    // 0 for a curve without keys.
    float evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

} // namespace engine
