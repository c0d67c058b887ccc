#pragma once
// The animal walking behind the main menu: it goes round the way points in order, for as long as the menu
// is up. The walker's target-reached event in the scene calls MoveNextPoint().
#include "engine/engine.h"

#include <cstdint>
#include <vector>

namespace platform::locomotion {
class AiWalker;
}

namespace menus {

class MainMenuLivePositions : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> allPositios;
    std::int32_t currentPoint = 0;
    // The animal's walker; when not set, the one on this object.
    engine::Ref<platform::locomotion::AiWalker> walker;

    void onEnable() override;
    // The next way point, 0 after the last.
    void MoveNextPoint();

private:
    void walkTo(std::int32_t index);
};

} // namespace menus
