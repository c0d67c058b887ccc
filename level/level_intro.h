#pragma once
// The configuration of one level, on its root object. Activating the root pushes the level's settings into
// the level manager, the countdown and the HUD and plays the intro set-up; closing the statement (EndIt)
// switches the play objects on, hands the objectives to the tracker and removes this component, so a later
// StartLevel in the same scene finds nothing to start. All fields are level data; the root starts inactive
// (its activation is the level's start), and the intro camera pair is optional.
#include "level/objective_types.h"

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/render_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace level {

class LevelIntro : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> ToEnable;  // intro-only: shown at start, hidden at play
    std::vector<engine::Ref<engine::GameObject>> ToDisable; // play objects: hidden after the delay
    std::vector<Objective> All;
    std::string LevelStatment;
    engine::Ref<engine::GameObject> position;               // the player's start point
    engine::Ref<engine::Camera> Cam;                        // intro camera
    engine::Ref<engine::GameObject> CamDummie;              // the pose the intro camera takes
    std::int32_t time = 0;                                  // countdown length, seconds
    std::int32_t coins = 0;                                 // coin reward
    float disableThingDelay = 0.0f;                         // scaled seconds before ToDisable hides
    float DisableCutSceneDelay = 2.0f;                      // pause after the statement is typed
    bool isAutoAttack = true;
    bool DontRotate = false;
    TargetAnimal CompleteAnimal = TargetAnimal::Goat;
    level::PointsBar PointsBar = level::PointsBar::None;

    // Runs when the level root is activated.
    void awake() override;

    // Play starts: intro objects off, play objects on, objectives handed over, this component removed.
    void EndIt();
    // Hides the play objects during the intro (run by name after disableThingDelay).
    void DisableThingsDelay();
    // The hand-over to the objective tracker, the last step of EndIt.
    void EndItAgain();
};

} // namespace level
