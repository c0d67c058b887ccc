#pragma once
// A defence tower the animal breaks by biting it: each bite while hitCount is 1 or more counts a hit and
// shows the next damaged look; the bite after the last one breaks it (the bite volume does that and counts
// it as a kill). The scene provides M, one material per remaining hit count (M[hitCount - 1] .. M[0]), worn
// by the MeshRenderer on this object or below; `animator` and `Effect` play the hit for a second.
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/render_model.h"

#include <cstdint>
#include <vector>

namespace engine {
class Operations;
}

namespace level {

class TowerOption : public engine::Component {
public:
    static constexpr float kHitShowTime = 1.0f;

    std::int32_t hitCount = 2;
    std::vector<engine::MaterialRef> M;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> Effect;

    // One hit: the next damaged look, the hit animation and effect for 1 s.
    void UpdateHit();
    // End of the hit animation.
    void OffAnim();
};

} // namespace level
