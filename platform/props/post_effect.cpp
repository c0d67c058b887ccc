/*
 * Reports whether a post effect has a live camera on its object; awake() only warns, while
 * isProcessing() looks the camera up afresh on each call.
 */
#include "platform/props/post_effect.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render_model.h"

namespace platform::props {

void PostEffect::awake() {
    if (!getComponent<engine::Camera>())
        engine().log().warning("post effect on '" + gameObject().name() + "' has no camera to process");
}

bool PostEffect::isProcessing() const {
    const auto* camera = getComponent<engine::Camera>();
    return isActiveAndEnabled() && camera && camera->isActiveAndEnabled();
}

} // namespace platform::props
