#pragma once
// SlowMotion: eases the engine's time scale down to `targetScale` when asked, at a rate set by `speed`: the
// scale moves by 1/speed per second of real time (0.2 s: 1 to 0.25 in 0.15 s), while the physics step follows
// as baseFixedStep x scale, so bodies and triggers keep their spatial resolution in slow motion.
//
// The game sets `startRequested`; the component clears it as the slow-down begins. It never restores the
// time scale by itself: whoever asked for slow motion ends it. While the time scale is 0 (the game paused)
// a request waits and an easing stands still.
#include "engine/component.h"

namespace platform::camera {

class SlowMotion : public engine::Component {
public:
    bool startRequested = false;
    float targetScale = 0.25f;
    float speed = 0.2f;          // real seconds per unit of time scale; 0 or less jumps at once
    float baseFixedStep = 0.02f; // the physics step at time scale 1

    bool easing() const { return easing_; }

    void update() override;

private:
    bool easing_ = false;
};

} // namespace platform::camera
