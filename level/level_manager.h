#pragma once
// The gameplay scene's level controller: switches on the current level's root (or sets up free mode),
// places the player's animal and the follow camera, counts the coins of this play and gives the HUD and
// the level content their entry points.
//
// Scene order matters: the level root is activated while this component wakes, and the root's level intro
// pushes its settings into the HUD and the countdown at once, so those controllers must already be active
// in the hierarchy (create their objects before this one's).
#include "engine/effects.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "profile/generic_instance.h"

#include <vector>

namespace engine {
class Operations;
}

namespace level {

class LevelManger : public profile::GenericInstance<LevelManger> {
public:
    int coinsCounter = 0;
    int Levelreward = 0;
    int currentLevel = 0;
    std::vector<engine::Ref<engine::GameObject>> Levels;
    std::vector<engine::Ref<engine::GameObject>> Players;
    std::vector<engine::Ref<engine::GameObject>> carPositionFreeMode;
    std::vector<engine::Ref<engine::GameObject>> FreeModeAnimals;
    engine::Ref<engine::GameObject> selectPlayer;
    engine::Ref<engine::GameObject> Level1Camera;
    engine::Ref<engine::GameObject> playerposition;
    engine::Ref<engine::GameObject> AllCoins;
    engine::Ref<engine::GameObject> FreeLookCam;
    engine::Ref<engine::GameObject> EnvJungle;
    engine::Ref<engine::GameObject> EnvCity;
    engine::Ref<engine::Text> coinAdd;
    engine::Ref<engine::LineRenderer> line;
    std::vector<engine::Ref<engine::Transform>> visibleTargets;

    void awake() override;
    void start() override;

    // Ends the level intro and starts the objectives; does nothing once the intro is gone.
    void StartLevel();
    // Counts picked-up coins; in free mode they are stored at once.
    void AddCoins(int coinstoAdd);
    // The finish point was reached: the HUD completes the level after 4 s.
    void CallLevelComplete();
    // True when `Target` was in the player's view at the last sight check.
    bool CheckTarget(const engine::GameObject& Target) const;
    // Every roaming free-mode animal on, then number `value` off (the player has taken its look).
    void EnableFreeModeEnemy(int value);
    // Shows the HUD points counter from zero (free mode).
    void OnScore();
    // Puts the animal back on its feet: 5 units up, upright, same heading.
    void ResetPlayer();
    // End of the first level's intro camera.
    void MakeCameraAnimate();
    void SetEnvironment(bool isJungle);
    // Collected coins come back every 8 s for as long as the scene lives.
    engine::Routine ActiveCoin();
    void RemoveAudioSource();

private:
    friend void bindLevelManagerOperations(engine::Operations& ops);
    void placeAt(const engine::GameObject& spot);
    // The by-name entry of ActiveCoin.
    void startActiveCoin();
    // Turns the follow camera to the animal's heading once, 1 s into the scene.
    engine::Routine AlignCamera();
};

// The view check of the player's animal: five times a second it fills LevelManger::visibleTargets with the
// targets inside the view cone that no obstacle hides.
class FieldOfView : public engine::Component {
public:
    float viewRadius = 20.0f;
    float viewAngle = 120.0f;
    std::uint32_t targetMask = 0;
    std::uint32_t obstacleMask = 0;

    void start() override;

    // Runs FindVisibleTargets every `delay` scaled seconds, for as long as the object is active.
    engine::Routine FindTargetsWithDelay(float delay);
    void FindVisibleTargets();
    // Horizontal unit vector at `angleInDegrees`, relative to the object's yaw unless global (for drawing the cone).
    engine::Vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;

private:
    std::vector<engine::Collider*> found_;
};

// Data of the completion tableau: entries 0-14 by target animal, 15 and 16 the two companion figures.
class FinalPointAnimal : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> AllAnimals;
    engine::Ref<engine::GameObject> SimpleTiger;
};

// Sends a stored level of 20 or more back to level 1 when its scene starts.
class LevelSpawningManager : public engine::Component {
public:
    void start() override;
};

} // namespace level
