#pragma once
// Post-processing as data: a camera that carries this component has its image processed with the named
// profile at the chosen quality. Profiles are names only, with no pictures behind them, so the window draws
// the camera's view unprocessed; the game's rules about the effect (who adds it, on which camera) hold all the same.
#include "engine/component.h"

#include <string>

namespace platform::props {

enum class PostQuality { Basic, Medium, High };

class PostEffect : public engine::Component {
public:
    PostQuality quality = PostQuality::Basic;
    std::string profile;

    // Processing happens only on a camera; on any other object the effect is kept but warned about.
    void awake() override;
    // Enabled, on an active object with an enabled camera.
    bool isProcessing() const;
};

} // namespace platform::props
