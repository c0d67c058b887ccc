#pragma once
// Tutorial overlays of the first levels and the typed text of a first game. An overlay shows at the
// scene start only in its level, outside free mode, and until the tutorial-shown flag ("TutorialShow") is
// set, which only closing a TutorialLevel overlay in level 3 does.
//
// Scene: each tutorial component's first child is its overlay, whose children are the pages and pointers
// (all shown with it); the overlay's close button is named "ButtonClicked" and calls ButtonClicked().
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"

#include <string>
#include <vector>

namespace engine {
class Operations;
}

namespace level {

// The level-1 overlay.
class TutorialLevel : public engine::Component {
public:
    static constexpr int kLevel = 1;
    static constexpr int kFlagLevel = 3; // closing it in this level marks the tutorial as seen

    void start() override;
    void ButtonClicked();
};

// The level-2 overlay: it also hides ObjectDiable and puts Camera where `position` is while it shows.
class TutorialLevel1 : public engine::Component {
public:
    static constexpr int kLevel = 2;

    engine::Ref<engine::GameObject> Camera;
    engine::Ref<engine::GameObject> position;
    std::vector<engine::Ref<engine::GameObject>> ObjectDiable;

    void start() override;
    // Hides the overlay; ObjectDiable stays hidden.
    void ButtonClicked();
};

// As TutorialLevel1 in level CurrentLevel; closing it shows ObjectDiable again.
class TutorialLevelWise : public engine::Component {
public:
    int CurrentLevel = 1;
    engine::Ref<engine::GameObject> Camera;
    engine::Ref<engine::GameObject> position;
    std::vector<engine::Ref<engine::GameObject>> ObjectDiable;

    void start() override;
    void ButtonClicked();
};

// Types `objectiveText` out letter by letter on the real clock (so it runs while the game is frozen) for a
// player who has not finished a game yet. Scene: an AudioSource on this object for `ticksound`, an Image
// on it (disabled on enable), `objectiveText` holding the text, `ChildObject` (optional).
class FirstTimeGame : public engine::Component {
public:
    static constexpr float kFirstWait = 1.0f;
    static constexpr float kLetterWait = 0.05f;

    engine::Ref<engine::Text> objectiveText;
    engine::ClipRef ticksound;
    bool isTextAnimation = true;
    engine::Ref<engine::GameObject> ChildObject;

    void onEnable() override;
    // Starts typing the text now in objectiveText, unless the first game is over; a typing already
    // running starts over with it.
    void StartText();
    engine::Routine TextSteps(std::string ObjectiveStatments);

private:
    engine::RoutineHandle typingRoutine_;
};

} // namespace level
