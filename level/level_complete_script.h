#pragma once
// The level-complete screen: the stopwatch text, the unlock of the next level when it opens, and the next
// and replay buttons, which leave the scene behind the loading overlay. Showing the screen is what completes
// the level here (and pays, in MoneyCounterAdd beside it), so the screen object starts hidden.
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <cstdint>

namespace engine {
class Operations;
}

namespace level {

class LevelCompleteScript : public engine::Component {
public:
    engine::Ref<engine::Text> timetocompleteLevel;
    engine::Ref<engine::GameObject> LOADING; // loading overlay holding a scene loader
    engine::Ref<engine::GameObject> nextbutton;
    engine::Ref<engine::GameObject> homeButton;
    engine::Ref<engine::GameObject> starObject;
    std::int32_t reward = 0;

    // The screen opens.
    void onEnable() override;

    // To the animal selection of the menu with the next level stored.
    void NextButtonEvent();
    // Stores the next level (after level 20 of the first set: level 21 of the snow set).
    void LoadLevelOnClick();
    // The same level again.
    void ReplayButtonEvent();

private:
    void loadBehindOverlay(const char* scene);
};

} // namespace level
