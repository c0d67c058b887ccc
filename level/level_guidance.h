#pragma once
// What guides the player through a level and what moves its set pieces: a repeating effect, arrows that
// turn to the target, the route line of the minimap, and the police and traffic of the chase levels.
#include "engine/animator.h"
#include "engine/effects.h"
#include "engine/engine.h"
#include "level/prefab.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Operations;
}

namespace level {

// A repeating effect. Each enable waits StartDelaytime (as set in the scene), then loops: fire the
// animator trigger "jump", wait 0.5 s, restart the effect (or make a fresh copy at `pos`), wait `time`.
// Scene: an Animator on this object (optional), and `Effect` (shown again each round) or, with
// `isInstiate`, `EffectTemplate` and `pos`.
class EffectEnable : public engine::Component {
public:
    static constexpr float kJumpLead = 0.5f; // from the "jump" trigger to the effect

    engine::Ref<engine::GameObject> Effect;
    Prefab EffectTemplate;
    bool isInstiate = false;
    engine::Ref<engine::Transform> pos;
    float time = 9.0f;
    float StartDelaytime = 0.5f;

    // The copy made last, while isInstiate is set.
    engine::GameObject* currentCopy() const { return copy_.get(); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine Loop();
    void showEffect();

    float rememberedDelay_ = 0.5f;
    engine::RoutineHandle loop_;
    engine::Ref<engine::GameObject> copy_;
};

// Turns to the level's target every physics step: after 2 s, the "Proof" in an investigation level, else
// the "Enemy". Scene: nothing but the arrow's own object.
class ArrowPointer : public engine::Component {
public:
    static constexpr float kPickDelay = 2.0f;

    bool isInvestigatedLevel = false;
    engine::Ref<engine::GameObject> enemy;

    void start() override;
    void fixedUpdate() override;
    // Picks the target by tag (reached by the delayed call of start()).
    void FindEnemy();
};

// As ArrowPointer, on the "Enemy" picked at start.
class ArrowThiefPointer : public engine::Component {
public:
    engine::Ref<engine::GameObject> enemy;

    void start() override;
    void fixedUpdate() override;
};

// The route line of the minimap from this object to `Target` over the "Walkable" ground, recomputed on
// every fifth frame. Scene: the level manager's `line` (taken at start; `line` as set serves when the
// manager has none), a NavAgent on this object (optional), and `Target`. Off the ground it keeps drawing the last good route; a target whose NPC AI
// has died is dropped.
class DrawMapPath : public engine::Component {
public:
    static constexpr float kGroundSearch = 2.0f;

    engine::Ref<engine::Transform> Target;
    engine::Ref<engine::LineRenderer> line;
    engine::Ref<platform::nav::NavAgent> agent;
    platform::nav::NavPath path;
    platform::nav::NavHit hit;
    platform::nav::AreaMask RoadArea = 0;
    std::vector<engine::Vec3> aa;
    int totalPositions = 0;
    bool isTaxi = false;
    float waitTime = 0.0f;
    float counter = 0.0f;

    // The route drawer of the loaded scenes (the last one woken), or empty.
    static engine::Ref<DrawMapPath> _instance();

    void awake() override;
    void start() override;
    void update() override;

    // Points the route at this object itself and marks a taxi job.
    void ResetTarget();
    // One route from `startTrans` to Target, drawn at once.
    void SetDestinationAtFirst(const engine::Transform& startTrans);
    // The by-name form: from the first active object named `startName`.
    void SetDestinationAtFirstNamed(const std::string& startName);

private:
    void recompute();
    void draw(const std::vector<engine::Vec3>& corners);
};

// A volume where chasing policemen stop: a "Police" object entering loses its navigation agent and its
// animator's "val" becomes 1 (the arrest pose).
class PoliceManReached : public engine::Component {
public:
    void onTriggerEnter(engine::Collider& other) override;
};

// On a policeman with a NavAgent: every 0.2 s runs towards the "PlayerPoint" and measures how far the
// "Enemy" is; within 1 unit the chase is over (isCatch).
class PoliceCatchManager : public engine::Component {
public:
    static constexpr float kStep = 0.2f;
    static constexpr float kCatchDistance = 1.0f;

    engine::Ref<engine::GameObject> enemy;
    engine::Ref<engine::GameObject> player;
    bool isCatch = false;
    float distance = 0.0f;

    void start() override;

private:
    engine::Routine Chase();
};

// On an AI-driven vehicle: a collider tagged Comparetag stops it for good (driver and controller off,
// engine off, body kinematic, minimap marker removed, silent) and shows `target`.
class StopVehicle : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;
    std::string Comparetag = "Stoper";

    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace level
