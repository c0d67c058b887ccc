/*
 * Runs one enemy through a per-frame choice: fight a target if there is one, else follow a
 * companion, else wander. update() makes that choice, and chasing, following and wandering share
 * moveTowards(), which steps, turns and reports speed to the animator. damage() is the way in from
 * outside: it lowers health, shows bar and text, may provoke a chase, and hands over to die() at
 * zero. Bar, text and death run as routines beside update(), with a stored handle for bar and text
 * so a new one replaces the old. bindParts() has to run before the presentation parts are used, so
 * both start() and damage() call it.
 */
#include "platform/npc/enemy_ai.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "platform/damageable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::npc {

using engine::Transform;
using engine::Vec3;

namespace {

// Distance that counts as arrived. It also keeps near-zero vectors from being normalized or
// divided by.
constexpr float kArrive = 1e-3f;
constexpr float kTwoPi = 6.28318530718f;

Vec3 flat(Vec3 v) {
    v.y = 0.0f;
    return v;
}

// Yaw in degrees with 0 along +z and 90 along +x, hence x before z in atan2.
float yawOf(const Vec3& direction) { return glm::degrees(std::atan2(direction.x, direction.z)); }

// Whole numbers read best in combat text; fractions only when there are some.
std::string damageText(float amount) {
    char buf[32];
    // The 0.05 limit matches the one decimal printed: 12.04 gives "12" rather than "12.0", while
    // 12.5 stays "12.5".
    if (std::abs(amount - std::round(amount)) < 0.05f) std::snprintf(buf, sizeof buf, "%.0f", amount);
    else std::snprintf(buf, sizeof buf, "%.1f", amount);
    return buf;
}

} // namespace

void EnemyAi::setMaxHealth(float value) {
    // Written as a negated comparison so NaN is refused along with zero and negatives.
    if (dead_ || !(value > 0.0f)) return;
    maxHealth_ = value;
    health_ = value;
    if (healthBar) healthBar->setFillAmount(1.0f);
}

void EnemyAi::setHome(const Vec3& home) {
    home_ = home;
    homeSet_ = true;
    // A point drawn around the old home is dropped, so the next wander step picks one around the
    // new home.
    hasWanderPoint_ = false;
}

void EnemyAi::awake() {
    if (auto* box = gameObject().getComponent<engine::BoxCollider>()) {
        box_ = box;
    } else {
        auto& added = gameObject().addComponent<engine::BoxCollider>();
        added.setCenter(boxCenter);
        added.setSize(boxSize);
        box_ = &added;
    }
}

void EnemyAi::start() { bindParts(); }

// Fields are set after the component is added, so parts are looked up at start (or at the first hurt,
// should that come earlier), not at awake.
void EnemyAi::bindParts() {
    // Set once and never cleared, so a hurt before start() binds everything and the later start()
    // changes nothing.
    if (bound_) return;
    bound_ = true;
    // A home given through setHome() before binding wins over the spawn position.
    if (!homeSet_) home_ = transform().position();
    if (!animator.assigned())
        if (auto* a = gameObject().getComponentInChildren<engine::Animator>()) animator = a;
    if (!audioSource.assigned())
        if (auto* s = gameObject().getComponent<engine::AudioSource>()) audioSource = s;
    if (healthBar && !healthBarGroup.assigned())
        if (auto* g = healthBar->gameObject().getComponent<engine::CanvasGroup>()) healthBarGroup = g;
    // A bar appears when the enemy is first hurt; text only while it has something to say.
    if (!barShowing_) setBarVisible(false, 0.0f);
    if (healthBar) healthBar->setFillAmount(health_ / maxHealth_);
    if (combatText && !textRoutine_) {
        textBase_ = combatText->transform().localPosition();
        textBaseKnown_ = true;
        hideCombatText();
    }
}

void EnemyAi::damage(float amount, bool asPlayer) {
    if (dead_ || !(amount > 0.0f)) return; // also refuses NaN, which would poison health for good
    bindParts();
    health_ = std::max(0.0f, health_ - amount);
    if (healthBar) healthBar->setFillAmount(health_ / maxHealth_);
    showHealthBar();
    showCombatText(amount);
    if (asPlayer && !targetTag.empty()) {
        // The deadline moves forward with each such hit. An existing target is kept; otherwise the
        // search has no distance limit, so a shot from beyond detectionRadius still finds its
        // prey.
        provokedUntil_ = engine().time().time() + provokeTime;
        if (!target_) target_ = nearestTarget(std::numeric_limits<float>::infinity());
    }
    // Bar and text are already up at this point, so the killing blow is shown too and the death
    // routine has a visible bar to fade. A fatal hit skips the hit trigger and hurt clip.
    if (health_ <= 0.0f) {
        die();
        return;
    }
    if (animator) animator->setTrigger(kHitParam);
    play(hurtClip);
}

// dead_ goes up first: damage(), update() and setMaxHealth() all test it, which is what makes
// death happen once.
void EnemyAi::die() {
    dead_ = true;
    state_ = EnemyState::Dead;
    target_.reset();
    if (animator) {
        animator->setFloat(kSpeedParam, 0.0f);
        animator->setBool(kDeadParam, true);
    }
    play(deathClip);
    if (box_) box_->setEnabled(false);
    // Routines need a live, active object, so an inactive one is marked dead without starting any.
    if (!canRunRoutines()) {
        engine().log().warning("EnemyAi on '" + gameObject().name() + "' died while inactive; no death routine");
        return;
    }
    startRoutine(deathRoutine());
}

engine::Routine EnemyAi::deathRoutine() {
    // The fade runs as its own routine, so corpseTime counts from death and not from the end of
    // the fade.
    fadeOutHealthBar();
    co_await engine::seconds(corpseTime);
    hideCombatText();
    engine().destroy(gameObject());
}

void EnemyAi::pause() {
    paused_ = true;
    setMoveSpeed(0.0f);
}

void EnemyAi::resume() { paused_ = false; }

void EnemyAi::setFollowTarget(Transform* target) {
    if (!target) {
        // Home moves only if a companion was really being followed; a null passed at any other
        // time leaves it alone.
        if (follow_) setHome(transform().position());
        follow_.reset();
        return;
    }
    follow_ = target;
    // A companion is never prey.
    if (target_ && !canTarget(*target_)) target_.reset();
}

// update() no longer runs once disabled, so the animator would otherwise keep its last walking
// speed.
void EnemyAi::onDisable() { setMoveSpeed(0.0f); }

void EnemyAi::update() {
    if (dead_ || paused_) return;
    const float dt = engine().time().deltaTime();
    // moveTowards() divides by dt, so a frozen clock must stop here.
    if (!(dt > 0.0f)) return;
    const double now = engine().time().time();

    // Assigned but null means the companion existed and was destroyed, unlike a reference that was
    // never set.
    if (follow_.assigned() && !follow_) {
        // The companion is gone: stay around where it was left.
        follow_.reset();
        setHome(transform().position());
    }
    if (Transform* target = pickTarget(now)) engage(*target, now, dt);
    else if (follow_) followStep(dt);
    else wanderStep(now, dt);
}

// Decides whether an object may be hunted, at any distance; callers add their own range test. An
// object without a Damageable still qualifies.
bool EnemyAi::canTarget(const Transform& t) const {
    const engine::GameObject& o = t.gameObject();
    if (&o == &gameObject() || o.destroyed() || !o.activeInHierarchy() || targetTag.empty() ||
        !o.compareTag(targetTag))
        return false;
    // Checked both up and down the hierarchy, so a tagged child or parent of the companion is
    // spared as well.
    if (const Transform* companion = follow_.get())
        if (&t == companion || t.isChildOf(*companion) || companion->isChildOf(t)) return false;
    if (const auto* victim = o.getComponentInParent<Damageable>())
        if (victim->isDead()) return false;
    return true;
}

Transform* EnemyAi::nearestTarget(float radius) const {
    if (targetTag.empty()) return nullptr;
    const Vec3 here = transform().position();
    Transform* best = nullptr;
    float bestDistance = radius;
    for (engine::GameObject* o : engine().findObjectsWithTag(targetTag)) {
        if (!canTarget(o->transform())) continue;
        const float d = glm::length(o->transform().position() - here);
        // The limit is inclusive, so a target exactly at the radius counts and an infinite radius
        // accepts any finite distance.
        if (d <= bestDistance) {
            if (best && d == bestDistance) continue; // ties go to the first found, for determinism
            best = &o->transform();
            bestDistance = d;
        }
    }
    return best;
}

// Keeps the current target while it is valid and searches again only after losing it. Two radii
// stop flicker: with 12 to detect and 20 to chase, a target at 15 is not noticed, but one already
// chased is kept.
Transform* EnemyAi::pickTarget(double now) {
    if (Transform* t = target_.get()) {
        const bool inReach = glm::length(t->position() - transform().position()) <= chaseRadius;
        // Provocation lifts the distance limit only; a target that dies or becomes a companion is
        // still dropped.
        if (canTarget(*t) && (inReach || now < provokedUntil_)) return t;
        target_.reset();
        hasWanderPoint_ = false; // lost it: pick a new point from here
    }
    target_ = nearestTarget(detectionRadius);
    return target_.get();
}

void EnemyAi::engage(Transform& target, double now, float dt) {
    const Vec3 to = target.position() - transform().position();
    // Reach is measured in full 3D, height included, whereas walking and turning use the flat
    // distance.
    if (glm::length(to) <= attackRange) {
        state_ = EnemyState::Attack;
        setMoveSpeed(0.0f);
        if (glm::length(flat(to)) > kArrive) face(glm::normalize(flat(to)), dt);
        // With a cooldown of 1.5 and a bite due at 10.0, a frame at 10.01 sets the next to 11.5,
        // not 11.51. If the target only comes into reach at 14.0, the next is 15.5, so missed
        // bites do not pile up. The initial minus infinity makes the first bite immediate.
        if (now >= nextAttackAt_) {
            // Keep the beat while biting on (frames rarely fall on the due time), start afresh otherwise.
            nextAttackAt_ = (now - nextAttackAt_ <= dt ? nextAttackAt_ : now) + attackCooldown;
            landHit(target);
        }
        return;
    }
    state_ = EnemyState::Chase;
    // Close in a little inside reach, so a target that barely moves does not break off every bite.
    moveTowards(target.position(), runSpeed, attackRange * 0.8f, dt);
}

// The animation and sound play even when nothing on the target can take damage.
void EnemyAi::landHit(Transform& target) {
    if (animator) animator->setTrigger(kAttackParam);
    play(attackClip);
    auto* victim = target.gameObject().getComponentInParent<Damageable>();
    if (!victim || victim->isDead()) return;
    const Vec3 at = contactPoint ? contactPoint->position() : transform().position();
    victim->receiveDamage(attackDamage, at);
}

void EnemyAi::followStep(float dt) {
    state_ = EnemyState::Follow;
    const Vec3 goal = follow_->position();
    const float d = glm::length(flat(goal - transform().position()));
    if (d <= followDistance) {
        setMoveSpeed(0.0f);
        return;
    }
    // By default it runs beyond 6, walks between 6 and 2.5, and stops at 2.5.
    moveTowards(goal, d > followRunDistance ? runSpeed : walkSpeed, followDistance, dt);
}

void EnemyAi::wanderStep(double now, float dt) {
    if (!(wanderRadius > 0.0f)) {
        const bool atHome = moveTowards(home_, walkSpeed, 0.0f, dt);
        state_ = atHome ? EnemyState::Idle : EnemyState::Wander;
        return;
    }
    if (!hasWanderPoint_) {
        // The pause is a deadline rather than a countdown, so time spent chasing or following also
        // uses it up.
        if (now < wanderResumeAt_) {
            state_ = EnemyState::Idle;
            setMoveSpeed(0.0f);
            return;
        }
        // Uniform over the disc: the square root keeps points from bunching at the centre.
        auto& random = engine().random();
        const float angle = random.range(0.0f, kTwoPi);
        // A random value of 0.25 gives half the radius, and that inner half holds a quarter of the
        // disc's area.
        const float r = wanderRadius * std::sqrt(random.value());
        wanderPoint_ = home_ + Vec3(std::sin(angle) * r, 0.0f, std::cos(angle) * r);
        hasWanderPoint_ = true;
    }
    state_ = EnemyState::Wander;
    if (moveTowards(wanderPoint_, walkSpeed, 0.0f, dt)) {
        hasWanderPoint_ = false;
        // The inner max keeps the range in order when wanderWaitMax is set below wanderWaitMin;
        // the wait is then wanderWaitMin.
        wanderResumeAt_ = now + engine().random().range(wanderWaitMin, std::max(wanderWaitMin, wanderWaitMax));
        state_ = EnemyState::Idle;
    }
}

bool EnemyAi::moveTowards(const Vec3& goal, float speed, float stopDistance, float dt) {
    const Vec3 here = transform().position();
    const Vec3 to = flat(goal - here);
    const float d = glm::length(to);
    if (d <= stopDistance + kArrive) {
        setMoveSpeed(0.0f);
        return true;
    }
    const Vec3 direction = to / d;
    // Capped so a long frame cannot overshoot. At speed 5 and dt 0.1 the full step is 0.5, but
    // from 1.8 away with a stop at 1.6 it is 0.2. The animator then gets 2, the speed really
    // covered.
    const float step = std::min(std::max(speed, 0.0f) * dt, d - stopDistance);
    transform().setPosition(here + direction * step);
    face(direction, dt);
    setMoveSpeed(step / dt);
    return d - step <= stopDistance + kArrive;
}

void EnemyAi::face(const Vec3& direction, float dt) {
    const float wanted = yawOf(direction);
    float yaw = wanted;
    if (turnSpeed > 0.0f) {
        const float current = yawOf(transform().forward());
        // Wraps the difference into -180..180 to turn the short way. From 170 to -170 the raw
        // difference is -340, which becomes 20, so the turn passes through 180.
        const float delta = std::remainder(wanted - current, 360.0f);
        const float most = turnSpeed * dt;
        yaw = current + std::clamp(delta, -most, most);
    }
    // Built from yaw alone, so any pitch or roll on the object is lost.
    transform().setRotation(engine::angleAxis(yaw, engine::kUp));
}

void EnemyAi::setMoveSpeed(float speed) {
    if (animator) animator->setFloat(kSpeedParam, speed);
}

void EnemyAi::play(const engine::ClipRef& clip) {
    if (!clip || !audioSource) return;
    audioSource->setClip(clip);
    audioSource->play();
}

bool EnemyAi::canRunRoutines() const { return !gameObject().destroyed() && gameObject().activeInHierarchy(); }

// --- health bar -------------------------------------------------------------------------------------------

engine::GameObject* EnemyAi::barObject() const {
    // The group's object is preferred over the bar image's own, since the group may sit higher and
    // hold the whole bar.
    engine::GameObject* o = nullptr;
    if (healthBarGroup) o = &healthBarGroup->gameObject();
    else if (healthBar) o = &healthBar->gameObject();
    // Hiding the bar must never hide the enemy itself.
    return o == &gameObject() ? nullptr : o;
}

void EnemyAi::setBarVisible(bool visible, float alpha) {
    barShowing_ = visible;
    if (healthBarGroup) healthBarGroup->setAlpha(alpha);
    if (auto* o = barObject()) o->setActive(visible);
}

bool EnemyAi::healthBarShowing() const { return barShowing_ && healthBar; }

void EnemyAi::showHealthBar() {
    if (!healthBar) return;
    // Stops a hold or fade already under way, so each hurt starts the full show time again.
    stopRoutine(barRoutine_);
    barRoutine_ = {};
    setBarVisible(true, 1.0f);
    if (canRunRoutines()) barRoutine_ = startRoutine(healthBarRoutine(healthBarShowTime));
}

void EnemyAi::fadeOutHealthBar() {
    if (!healthBarShowing()) {
        hideHealthBar();
        return;
    }
    stopRoutine(barRoutine_);
    barRoutine_ = {};
    // A hold of zero goes straight to fading. Without routines there is nothing to fade with, so
    // the bar is hidden at once.
    if (canRunRoutines()) barRoutine_ = startRoutine(healthBarRoutine(0.0f));
    else hideHealthBar();
}

void EnemyAi::hideHealthBar() {
    stopRoutine(barRoutine_);
    barRoutine_ = {};
    setBarVisible(false, 0.0f);
}

engine::Routine EnemyAi::healthBarRoutine(float hold) {
    if (hold > 0.0f) co_await engine::seconds(hold);
    // Fades from wherever the alpha stands, so a fade asked for mid-fade does not flash back to full.
    const float from = healthBarGroup ? healthBarGroup->alpha() : 1.0f;
    // The remaining time is scaled by alpha: at 0.5 with a fade time of 1 it is 0.5 seconds, which
    // resumes at the same slope. With no group it simply waits out the fade time before hiding.
    float left = from * std::max(healthBarFadeTime, 0.0f);
    while (left > 0.0f) {
        co_await engine::nextFrame();
        left -= engine().time().deltaTime();
        if (healthBarGroup && healthBarFadeTime > 0.0f)
            healthBarGroup->setAlpha(std::max(left, 0.0f) / healthBarFadeTime);
    }
    // The handle is cleared by hand instead of through hideHealthBar(), which would try to stop
    // the routine running this line.
    barRoutine_ = {};
    setBarVisible(false, 0.0f);
}

// --- combat text ------------------------------------------------------------------------------------------

void EnemyAi::showCombatText(float amount) {
    if (!combatText) return;
    if (!textBaseKnown_) {
        textBase_ = combatText->transform().localPosition();
        textBaseKnown_ = true;
    }
    // The old routine must end before the text is put back, or two would move it at once.
    stopRoutine(textRoutine_);
    textRoutine_ = {};
    combatText->text = damageText(amount);
    combatText->transform().setLocalPosition(textBase_);
    if (&combatText->gameObject() != &gameObject()) combatText->gameObject().setActive(true);
    if (canRunRoutines()) textRoutine_ = startRoutine(combatTextRoutine());
}

void EnemyAi::hideCombatText() {
    stopRoutine(textRoutine_);
    textRoutine_ = {};
    if (!combatText) return;
    if (textBaseKnown_) combatText->transform().setLocalPosition(textBase_);
    // Text placed on the enemy's own object is left active, since switching that off would disable
    // the enemy.
    if (&combatText->gameObject() != &gameObject()) combatText->gameObject().setActive(false);
}

engine::Routine EnemyAi::combatTextRoutine() {
    float shown = 0.0f;
    while (shown < combatTextTime) {
        co_await engine::nextFrame();
        // The text may have been destroyed during the wait, so it is tested again after each
        // frame.
        if (!combatText) co_return;
        shown += engine().time().deltaTime();
        // Offset from the stored base by total time shown, not added to the current position, so
        // repeated hits cannot make the text drift.
        combatText->transform().setLocalPosition(textBase_ + engine::kUp * (combatTextRise * shown));
    }
    // Cleared first, so hideCombatText() gets an empty handle and does not stop the routine that
    // is calling it.
    textRoutine_ = {};
    hideCombatText();
}

} // namespace platform::npc
