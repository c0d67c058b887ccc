#pragma once
// One-purpose components of the level scenery: fail volumes, timers that hide, destroy or stop things,
// cinematic and secondary cameras, the environment's look, and followers. The ones that move or animate
// their object are in level/scene_motion.h.
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/render_model.h"

#include <string>
#include <vector>

namespace engine {
class Operations;
}

namespace level {

// A fall volume: the player entering fails the level after 2 s. Scene: a trigger collider.
class Failed : public engine::Component {
public:
    static constexpr const char* kFallStatment = "Beware fall from Height.";

    void onTriggerEnter(engine::Collider& other) override;

private:
    bool reported_ = false;
};

// A loaded car's body: a collision with an object on layer number `layermask` fails the level after 0.5 s.
// Scene: a solid collider (a dynamic body on one side), `layermask` set (-1 matches no layer).
class PropsTrigger : public engine::Component {
public:
    static constexpr const char* kDropStatment = "Drive carefully Dont Let Loaded Cars fall down.";

    int layermask = -1;

    void onCollisionEnter(engine::Collision& collision) override;

private:
    bool reported_ = false;
};

// Stops its own animator `time` s after the scene starts. Scene: an Animator on this object.
class GangThief : public engine::Component {
public:
    float time = 1.0f;

    void start() override;

private:
    engine::Routine StopAnimator();
};

// A waypoint of the cinematic camera (tagged "CinematicCam", with a NavAgent): the camera reaching it goes
// on to `nextDestinationPoint`, or is hidden at the last one. Scene: a trigger collider.
class CamWayPointController : public engine::Component {
public:
    bool isLastDestination = false;
    engine::Ref<engine::Transform> nextDestinationPoint;
    engine::Ref<engine::GameObject> cinematicCam; // found by tag at start

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
};

// A 6 s camera shot at the scene start, with the gameplay canvas ("MainCanvas", its first child) hidden
// meanwhile; the shot's own object is hidden at the end.
class SecondaryCamera : public engine::Component {
public:
    static constexpr float kShotSeconds = 6.0f;

    void start() override;

private:
    engine::Routine Shot(engine::Ref<engine::GameObject> canvas);
};

// Hides its own object `time` s after each enable.
class DisableAfter : public engine::Component {
public:
    float time = 2.0f;

    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine Hide();
    engine::RoutineHandle timer_;
};

// Destroys its own object DestroyTime s after it is enabled.
class DestroyAfter : public engine::Component {
public:
    float DestroyTime = 0.0f;

    void onEnable() override;
};

// Disables its own animator `time` s after each enable. Scene: an Animator on this object.
class DisableAnimator : public engine::Component {
public:
    float time = 2.0f;

    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine StopAnimator();
    engine::RoutineHandle timer_;
};

// Hides every object of Allonjects when enabled.
class DisableCustomObject : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> Allonjects;

    void onEnable() override;
};

// Hidden by UpdateOff() (a button or an animation event).
class OffAfterComplete : public engine::Component {
public:
    void UpdateOff();
};

// Hidden once the highest unlocked level is 4 or more (first-levels hints).
class OffAfterLevel : public engine::Component {
public:
    static constexpr int kLevel = 4;

    void onEnable() override;
};

// Picks one of the environment looks at random at the scene start and gives `camera` its skybox.
// Scene: `TerrainTextures` (one set a look) and `skyboxes` (one a look, same order), `camera`.
class ChangeEnviroment : public engine::Component {
public:
    std::vector<std::vector<engine::MaterialRef>> TerrainTextures;
    std::vector<engine::MaterialRef> skyboxes;
    engine::Ref<engine::Camera> camera;
    int chosen = -1; // the look picked

    void start() override;
};

// A camera without post-processing gets it at the scene start: quality Basic, profile `effectProfile`,
// and no extra depth textures.
class PostEffectActivater : public engine::Component {
public:
    std::string effectProfile;

    void start() override;
};

// Makes the NPC AI on its object follow `Target` as a companion; on enable Target leaves its parent.
class SetFollower : public engine::Component {
public:
    engine::Ref<engine::Transform> Target;

    void onEnable() override;
    // Follows `targetTransform` from now on, where it is in the hierarchy.
    void UpdateTarget(engine::Transform& targetTransform);
};

// Reloads the scene that is loaded now.
class RestartButton : public engine::Component {
public:
    void RestartGame();
};

// Asks the mesh-explosion facility to break its own object at the scene start.
class ExplodeObject : public engine::Component {
public:
    void start() override;
};

} // namespace level
