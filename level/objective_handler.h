#pragma once
// Walks a level through its ordered objectives. Each objective switches its scene objects on when it becomes
// current and is met by a progress report or, for a Kill objective, by the last of its enemies dying.
// Between two objectives a translucent overlay fades in to alpha 0.4 and out again on the scaled clock; the
// objects are swapped at the peak. The last objective asks the HUD to complete the level.
#include "level/objective_types.h"
#include "profile/generic_instance.h"

#include "engine/ui.h"

#include <string>
#include <vector>

namespace engine {
class Operations;
}

namespace level {

class ObjectiveHandler : public profile::GenericInstance<ObjectiveHandler> {
public:
    engine::Ref<engine::Image> toFade;          // overlay of the fade; hidden when idle
    int currentLevel = 0;                       // index of the level played, as the level manager has it
    bool Started = false;
    int Progress = 0;                           // index of the current objective
    int Enemies = 0;                            // still to kill in the current Kill objective
    engine::Ref<engine::Text> lastcheckpointtext; // hint text; its parent is the hint panel
    bool fading = false;
    bool fadeIn = false;
    bool fadeOut = false;
    std::vector<Objective> CurrentObjectives;
    int CurrentLevelAnimal = 0;                 // TargetAnimal of the completion request
    int currentPointBar = 0;                    // PointsBar of the level
    engine::Ref<engine::GameObject> selectedPlayer;

    void awake() override;
    void update() override;

    // Takes the level's list over and starts its first objective (no fade for the first one).
    void InitObjeiveMech(std::vector<Objective> All, TargetAnimal targetAnimal, PointsBar pointsBar);
    // The current objective is met; every call counts, also after the last one.
    void Progressed();
    // An enemy of the current Kill objective died; ignored outside a Kill objective.
    void EnemyKilled();
    // Refreshes the HUD counters of the level (and the points bar of level 19).
    void level_caseScenerio();

    // Hint text shown 3 s after the call and hidden 15 s after it.
    void checklastobjective(const std::string& text);
    // Hint text shown after 0.1 s and hidden after 5 s.
    void settextontext(const std::string& settext);
    void settextontext() { settextontext(std::string()); }
    void on_highlightedtext();
    void off_highlightedtext();

    // Level hooks bound in the scene.
    // Lets the third object of the fourth objective fall (its rigid body stops being kinematic).
    void EnableIt();
    // Starts a transport job: the animal's vehicle props, the earlier objectives' vehicles off, a dialog.
    void VehicleMakeActive();
    void VehicleMakeActiveLevel9();

private:
    void advance();
    void swapObjects();
    void showHint(bool on);
};

} // namespace level
