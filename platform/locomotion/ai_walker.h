#pragma once
// AiWalker: walks its object over the ground toward a target transform (a way point) at a set speed, turning
// as it goes, and says once per target when it has arrived. The way points are the scene's; a listener of
// `targetReached` usually hands the walker the next one.
//
// It moves the transform itself, so it belongs on an animal without an active AnimalController (a menu
// background animal). The Animator's "Speed" follows its pace.
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "platform/locomotion/signal.h"

namespace platform::locomotion {

class AiWalker : public engine::Component {
public:
    float speed = 2.0f;            // units per second
    float turnRate = 360.0f;       // degrees per second; 0 or less faces the way at once
    float stoppingDistance = 0.2f; // arrived within this distance on the ground
    engine::Ref<engine::Animator> animator; // the one on this object or below when unset

    Signal<AiWalker&> targetReached{"AiWalker.targetReached"};

    // Walks to `target` (null stops); each call is a new errand that ends with one targetReached.
    void setTarget(engine::Transform* target);
    engine::Transform* target() const { return target_.get(); }
    // Arrived at the present target.
    bool reached() const { return reached_; }
    bool walking() const { return target_ && !reached_; }

    void update() override;

private:
    void setPace(float pace);

    engine::Ref<engine::Transform> target_;
    bool reached_ = false;
};

} // namespace platform::locomotion
