#include "platform/camera/slow_motion.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::camera {

void SlowMotion::update() {
    auto& clock = engine().time();
    if (startRequested) {
        if (clock.timeScale() <= 0.0f) return;
        startRequested = false;
        easing_ = true;
    }
    if (!easing_) return;
    const float scale = clock.timeScale();
    if (scale <= 0.0f) return;
    const float target = std::max(0.0f, targetScale);
    const float step = speed > 0.0f ? clock.unscaledDeltaTime() / speed : std::numeric_limits<float>::infinity();
    float next = scale > target ? std::max(target, scale - step) : std::min(target, scale + step);
    // A run of float steps lands a hair off the target; do not spend a frame on the hair.
    if (std::fabs(next - target) < 1e-5f) next = target;
    clock.setTimeScale(next);
    clock.setFixedDeltaTime(baseFixedStep * next);
    if (next == target) easing_ = false;
}

} // namespace platform::camera
