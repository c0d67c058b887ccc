#pragma once
#include "engine/engine.h"

namespace engine {
class Operations;
}

namespace level {

class StartElesticAttack;

// The marker button of an enemy: a tap makes AiPlayer the attack controller's target and starts the pounce,
// and the navigation markers go. In level 2 (levels mode) its tutorial hand shows until the tutorial has
// been seen. The button's CanvasGroup (added when missing) is made interactable and touch-blocking at start.
// attackController is the player's; unset, the first in the scene.
class ChangeCanvasGroup : public engine::Component {
public:
    static constexpr int kTutorialLevel = 2;

    engine::Ref<engine::Transform> AiPlayer;
    engine::Ref<engine::GameObject> hand;
    engine::Ref<StartElesticAttack> attackController;

    void start() override;
    void ButtonSetTarget();
};

} // namespace level
