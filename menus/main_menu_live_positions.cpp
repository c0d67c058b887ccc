/*
 * Sends a walker from one way point to the next, starting over at point 0 whenever the component
 * is enabled.
 */
#include "menus/main_menu_live_positions.h"

#include "platform/locomotion/ai_walker.h"

#include <string>

namespace menus {

void MainMenuLivePositions::onEnable() { walkTo(0); }

void MainMenuLivePositions::MoveNextPoint() {
    // With three points the order is 0, 1, 2, 0. An empty list gives index 0, which walkTo()
    // reports and ignores.
    walkTo(currentPoint + 1 < static_cast<std::int32_t>(allPositios.size()) ? currentPoint + 1 : 0);
}

void MainMenuLivePositions::walkTo(std::int32_t index) {
    if (!walker) walker = getComponent<platform::locomotion::AiWalker>();
    if (!walker) {
        engine().log().warning("MainMenuLivePositions '" + gameObject().name() + "': no walker to move");
        return;
    }
    if (allPositios.empty()) {
        engine().log().warning("MainMenuLivePositions '" + gameObject().name() + "': no way points");
        return;
    }
    currentPoint = index;
    // A way point removed from the scene stops the animal rather than sending it nowhere.
    walker->setTarget(allPositios[static_cast<std::size_t>(index)].get());
}

} // namespace menus
