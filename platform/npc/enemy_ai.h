#pragma once
// Enemy AI: an animal or a person that wanders around its home, notices the player, runs at it, bites it at
// a fixed rate while in reach, follows a companion when told to, and dies once when its health runs out.
//
// Behaviour lives in update() on the scaled clock, so switching the component off, pausing it or a time
// scale of 0 all freeze it. The health bar, the combat text and the death routine are routines of the
// component instead: routines outlive a disabled component, and the first thing a death routine does is
// switch the AI off.
//
// Hits reach their victim only through platform::Damageable, found on the target's object or above it, so
// this package knows nothing of the animal controller.
//
// Collider: the AI keeps a box collider as its body. It takes the BoxCollider already on its object when it
// wakes, else it adds a solid one (boxCenter, boxSize), so code that turns a dead body into something else
// can always count on it. The box is switched off at death.
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "engine/ui.h"

#include <limits>
#include <string>
#include <string_view>

namespace platform::npc {

enum class EnemyState { Idle, Wander, Follow, Chase, Attack, Dead };

class EnemyAi : public engine::Component {
public:
    // Animator parameters the AI drives.
    static constexpr std::string_view kSpeedParam = "Speed";   // float: ground speed this frame
    static constexpr std::string_view kAttackParam = "Attack"; // trigger: a bite
    static constexpr std::string_view kHitParam = "Hit";       // trigger: hurt and still alive
    static constexpr std::string_view kDeadParam = "Dead";     // bool: set at death

    // Movement over the ground; the AI keeps its height.
    float walkSpeed = 1.5f;
    float runSpeed = 5.0f;
    float turnSpeed = 540.0f; // degrees per second; 0 or less faces the way at once

    // Wandering: random points within wanderRadius of home, with a pause of wanderWaitMin..Max at each.
    float wanderRadius = 8.0f; // 0 or less: stands at home
    float wanderWaitMin = 1.0f;
    float wanderWaitMax = 3.0f;

    // Perception and combat.
    std::string targetTag = "Player"; // empty: never hostile
    float detectionRadius = 12.0f;
    float chaseRadius = 20.0f;   // a chase is given up beyond this distance
    float provokeTime = 5.0f;    // after damage as player it chases its target at any distance this long
    float attackRange = 2.0f;
    float attackCooldown = 1.5f; // scaled seconds between bites
    float attackDamage = 20.0f;
    engine::Ref<engine::Transform> contactPoint; // where bites land; the AI's own position when unset

    // Following a companion: keeps within followDistance, running while farther than followRunDistance.
    float followDistance = 2.5f;
    float followRunDistance = 6.0f;

    // Presentation, all optional.
    engine::Ref<engine::Image> healthBar;            // fill = health / max
    engine::Ref<engine::CanvasGroup> healthBarGroup; // the group on the bar's object when unset
    float healthBarShowTime = 3.0f;                  // fully visible after each hurt, then fades
    float healthBarFadeTime = 1.0f;
    engine::Ref<engine::Text> combatText; // shows the last damage, rising, for combatTextTime
    float combatTextTime = 1.0f;
    float combatTextRise = 1.0f; // units per second
    engine::Ref<engine::Animator> animator;       // the one on this object or below when unset
    engine::Ref<engine::AudioSource> audioSource; // the one on this object when unset
    engine::ClipRef attackClip;
    engine::ClipRef hurtClip;
    engine::ClipRef deathClip;

    engine::Vec3 boxCenter{0.0f, 0.5f, 0.0f}; // of the box added when the object has none
    engine::Vec3 boxSize{1.0f, 1.0f, 2.0f};
    float corpseTime = 3.0f; // the default death routine removes the body this long after death

    // Health, full at start; above 0 while alive, 0 once dead.
    float currentHealth() const { return health_; }
    float maxHealth() const { return maxHealth_; }
    // Sets the maximum and refills health to it; ignored once dead or for a value that is not positive.
    void setMaxHealth(float value);
    bool isDead() const { return dead_; }

    // Lowers health by `amount` (positive amounts only) and shows it; at 0 or below the AI dies once and its
    // death routine starts. Damage as player also turns the AI on the nearest target for provokeTime.
    // Ignored once dead.
    void damage(float amount, bool asPlayer);

    // Stops moving and attacking until resume(); health and death still work.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // Follows `target` as a companion (never attacking it) when not chasing; null stops following and makes
    // the present spot home.
    void setFollowTarget(engine::Transform* target);
    engine::Transform* followTarget() const { return follow_.get(); }

    EnemyState state() const { return state_; }
    // What it is chasing or attacking, or null.
    engine::Transform* chaseTarget() const { return target_.get(); }
    // Centre of wandering: the position at start unless set.
    const engine::Vec3& home() const { return home_; }
    void setHome(const engine::Vec3& home);

    // The health bar: showing, faded out (over healthBarFadeTime from its present alpha) or hidden at once.
    bool healthBarShowing() const;
    void showHealthBar();
    void fadeOutHealthBar();
    void hideHealthBar();
    bool usesCombatText() const { return combatText.assigned(); }
    void hideCombatText();

    // The body's box collider (see the note at the top of the file).
    engine::BoxCollider* boxCollider() const { return box_.get(); }

    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;

protected:
    // Runs once, at death, as a routine of this component; a game replaces it to count the kill, leave a
    // body and so on. The default fades the health bar and removes the object after corpseTime.
    virtual engine::Routine deathRoutine();

private:
    void bindParts();
    void die();
    engine::Transform* pickTarget(double now);
    engine::Transform* nearestTarget(float radius) const;
    bool canTarget(const engine::Transform& t) const;
    void engage(engine::Transform& target, double now, float dt);
    void landHit(engine::Transform& target);
    void followStep(float dt);
    void wanderStep(double now, float dt);
    // Walks towards `goal` on the ground until `stopDistance` from it; true once there.
    bool moveTowards(const engine::Vec3& goal, float speed, float stopDistance, float dt);
    void face(const engine::Vec3& direction, float dt);
    void setMoveSpeed(float speed);
    void play(const engine::ClipRef& clip);
    bool canRunRoutines() const;

    engine::GameObject* barObject() const;
    void setBarVisible(bool visible, float alpha);
    engine::Routine healthBarRoutine(float hold);
    void showCombatText(float amount);
    engine::Routine combatTextRoutine();

    float health_ = 100.0f;
    float maxHealth_ = 100.0f;
    bool dead_ = false;
    bool paused_ = false;
    bool bound_ = false;
    bool homeSet_ = false;
    EnemyState state_ = EnemyState::Idle;
    engine::Vec3 home_{0.0f};
    engine::Ref<engine::Transform> target_;
    engine::Ref<engine::Transform> follow_;
    engine::Ref<engine::BoxCollider> box_;
    double nextAttackAt_ = -std::numeric_limits<double>::infinity();
    double provokedUntil_ = -std::numeric_limits<double>::infinity();
    bool hasWanderPoint_ = false;
    engine::Vec3 wanderPoint_{0.0f};
    double wanderResumeAt_ = -std::numeric_limits<double>::infinity();
    bool barShowing_ = false;
    engine::RoutineHandle barRoutine_;
    engine::RoutineHandle textRoutine_;
    engine::Vec3 textBase_{0.0f};
    bool textBaseKnown_ = false;
};

} // namespace platform::npc
