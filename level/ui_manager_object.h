#pragma once
// The gameplay HUD: the typed objective statement, the bars, points and ability counts drawn over the 3D
// view, and every end-of-play screen (complete with its tableau, failed, time up, continue, pause). It owns
// the time scale of the statement, pause, failed and time-up screens, and sends a level's start, complete
// and fail analytics.
//
// Timing: end screens and the statement's pauses are delayed calls and waits on the scaled clock, so a
// screen still pending when another one has set the time scale to 0 appears only once time runs again; the
// typing and the fade wait on the real clock so they go on while the game is frozen.
//
// Scene objects the HUD references by field (content names them exactly so; buttons are named after the
// operation they call: "DisableObjectivePanel", "ShowPauseMenu", "HidePauseMenu", "RedirectToHome",
// "RedirectHome", "ReplayButtonEvent", "ShowContinue", "HideContinue", "HideLevelComplete", "Reset"):
//   screens     loading (carries a platform::loading::SceneLoader), pauseMenu, levelCompleteMenu,
//               levelFailMenu, timeupsDialog, ContinuePannel, ObjectivePanel, ObjectivePanelMain, fadeImage,
//               CompleteEffect (carries a FinalPointAnimal), controlsCanvas (CanvasGroup), map (CanvasGroup)
//   bars        healthBar, staminaBar (Image); pointcounter (first child: Text); pointsBar (first child:
//               Image); TowerCounterBar, TraioteryCounterBar (first child: Text)
//   buttons     DrinkWater, EatButton (first child: Image, the eat fill), LieDown; fireEffectButton,
//               snowEffectbutton, FireBallButton, VenomEffectValue, AirFireEffect (first child: Image, the
//               ability overlay); runbutton (Image)
//   texts       AllAbilityCount (five Texts, by ability slot), objectiveText, objectiveTextMainStatment,
//               LevelfailSetment, timerText
//   effects     PerfactAttacksound (praise effect objects), textEffect
//   other       counterUp (the CounterUp on LevelManger.Players[0]); the HUD's own object carries the
//               AudioSource for ticksound
// Both statement panels carry a "DisableObjectivePanel" button (a mid-level dialog shows only
// ObjectivePanel); the eat fill image starts at fill 0, as the HUD never resets it.
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "level/objective_types.h"
#include "profile/generic_instance.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Operations;
class Sprite;
} // namespace engine

namespace level {

class CounterUp;

class UIManagerObject : public profile::GenericInstance<UIManagerObject> {
public:
    // The statement of free mode, typed in place of a level's.
    static constexpr const char* kFreeModeStatment =
        " Collect coins while practicing your Attacking skills and break props to get coins.";

    // Screens and overlays.
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::GameObject> pauseMenu;
    engine::Ref<engine::GameObject> levelCompleteMenu;
    engine::Ref<engine::GameObject> levelFailMenu;
    engine::Ref<engine::GameObject> timeupsDialog;
    engine::Ref<engine::GameObject> ContinuePannel;
    engine::Ref<engine::GameObject> ObjectivePanel;
    engine::Ref<engine::GameObject> ObjectivePanelMain;
    engine::Ref<engine::GameObject> fadeImage;
    engine::Ref<engine::GameObject> CompleteEffect;
    engine::Ref<engine::GameObject> controlsCanvas;
    engine::Ref<engine::GameObject> map;

    // HUD elements.
    engine::Ref<engine::Image> healthBar;
    engine::Ref<engine::Image> staminaBar;
    engine::Ref<engine::GameObject> pointcounter;
    engine::Ref<engine::GameObject> pointsBar;
    engine::Ref<engine::GameObject> TowerCounterBar;
    engine::Ref<engine::GameObject> TraioteryCounterBar;
    engine::Ref<engine::GameObject> DrinkWater;
    engine::Ref<engine::GameObject> EatButton;
    engine::Ref<engine::GameObject> LieDown;
    engine::Ref<engine::GameObject> fireEffectButton;
    engine::Ref<engine::GameObject> snowEffectbutton;
    engine::Ref<engine::GameObject> FireBallButton;
    engine::Ref<engine::GameObject> VenomEffectValue;
    engine::Ref<engine::GameObject> AirFireEffect;
    std::vector<engine::Ref<engine::Text>> AllAbilityCount; // by ability slot
    engine::Ref<engine::Image> runbutton;
    std::shared_ptr<engine::Sprite> run;
    std::shared_ptr<engine::Sprite> walk;
    std::vector<engine::Ref<engine::GameObject>> PerfactAttacksound;
    engine::Ref<engine::GameObject> textEffect;
    engine::Ref<engine::Text> objectiveText;
    engine::Ref<engine::Text> objectiveTextMainStatment;
    engine::Ref<engine::Text> LevelfailSetment;
    engine::Ref<engine::Text> timerText;
    engine::ClipRef ticksound;
    engine::Ref<CounterUp> counterUp;

    // State.
    float CutSceneDelay = 0.0f; // written by the level intro, or by the level manager in free mode
    std::string CurrentObjectiveStatment;
    bool isAutoAttack = false;
    int pointsCounterChecking = 0;
    bool isEffectOn = false;
    float timer = 200.0f;
    int TargetAnimal = 0; // level::TargetAnimal of the completed level
    std::string statment;
    bool isStartEating = false;
    engine::Ref<engine::Image> EatFillImage;

    void start() override;
    void update() override;

    // Types the level's statement (free mode: the fixed one) on the objective panel.
    void ShowStatment();
    // A statement in mid-level: shown at once, time frozen until DisableObjectivePanel.
    void ShowDialog(const std::string& objectiveStatment);
    // Closes the statement panel and starts (or resumes) play.
    void DisableObjectivePanel();

    // Bars, 0-1.
    void UpdateHealthBar(float value);
    void UpdateStaminAmount(float value);
    void RunSpriteSet(bool isrun);
    // Starts the eat fill; progress is reported when it is full.
    void StartEating();
    // Adds to this scene's points: above 1000 each call reports progress (levels); free mode pays coins.
    void PointsCounter(int point);
    // Charges of one ability slot; "AD" when none are left.
    void UpdateAbilityCount(int count, int AbilityNo);
    // Fill of the overlay on each ability button while it runs.
    void UpdateFireEffectValue(float fillValue);
    void UpdateSnowEffectValue(float fillValue);
    void UpdateFireBallEffectValue(float fillValue);
    void UpdateVenomEffectValue(float fillValue);
    void UpdateAirFireEffectValue(float fillValue);

    // Controls during an attack: faded out and untouchable, then back.
    void HideAttackCanvas();
    void ShowAttackCanvas();
    // Hides every praise effect.
    void MakeAllEffectDisable();
    // Flashes one praise effect at random (a kill, an animation event of an attack); OFFItNow hides them
    // all 1.5 s later.
    void OnItNow();
    void OFFItNow();
    void ShowGamePlay();
    void HideGamePlay();

    // End reports: each sends its events at once and schedules its screen on the scaled clock.
    void ShowLevelCompleteAfter(float time, level::TargetAnimal targetAnimal);
    // The by-name form (driver, delayed calls) with the enumeration's value.
    void ShowLevelCompleteAfter(float time, int targetAnimal);
    void ShowLevelFailAfter(float time, const std::string& LevelFailStatment);
    // Free mode's end of the countdown.
    void ShowTimeUpAfter(float time);

    // Scheduled by the end reports.
    void ShowLevelComplete();
    void ShowCompleteEffect();
    void LevelFail();
    void ShowTimeUps();
    void ChangeTimeScale();
    void OffEffect();

    // Panel buttons.
    void ShowPauseMenu();
    void HidePauseMenu();
    // To the menu, marking the first game as played.
    void RedirectToHome();
    // To the menu.
    void RedirectHome();
    // Reloads the gameplay scene.
    void ReplayButtonEvent();
    void ShowContinue();
    void HideContinue();
    void HideLevelComplete();
    // Continue after a failure: the failed screen and any failure still pending go, time runs and the
    // controls are back.
    void Reset();
    // Shows the fade image for 1.5 s of real time.
    void FadeImageNow();

    // Routines.
    engine::Routine TextSteps(std::string ObjectiveStatments);
    engine::Routine FadeImage();
    engine::Routine WaitForRealSeconds(float time);

private:
    void leaveScene(const std::string& sceneName);
    void arrangeTableau(level::TargetAnimal targetAnimal);
    void setOverlayFill(const engine::Ref<engine::GameObject>& button, float fillValue);
    bool completeShowing();
    void playClick();
};

} // namespace level
