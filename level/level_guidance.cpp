/*
 * These are independent scene components that point the player somewhere or stage a chase: a
 * repeating jump effect, arrows turned towards a tagged object, a route line over the nav mesh,
 * and police and vehicles that stop at a trigger or a distance. Most of them find their partners
 * by tag, so the scene's tags must match the strings here. DrawMapPath is also reachable through
 * _instance and takes its line from the level manager when that has one.
 */
#include "level/level_guidance.h"

#include "engine/audio.h"
#include "engine/operations.h"
#include "engine/physics.h"
#include "level/level_manager.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/ai_driver.h"
#include "platform/props/markers.h"
#include "platform/props/vehicle_controller.h"

#include <stdexcept>

namespace level {

using platform::nav::NavMesh;

// Loop overwrites StartDelaytime with kJumpLead, so the scene's value is saved here and restored
// at each enabling; otherwise a second enabling would start with the short lead.
void EffectEnable::awake() { rememberedDelay_ = StartDelaytime; }

void EffectEnable::onEnable() {
    StartDelaytime = rememberedDelay_;
    loop_ = startRoutine(Loop());
}

void EffectEnable::onDisable() {
    // The loop is stopped first, so it cannot show the effect again after it has been hidden or
    // destroyed.
    stopRoutine(loop_);
    loop_ = {};
    if (!isInstiate) {
        if (Effect) Effect->setActive(false);
    } else if (copy_) {
        engine().destroy(*copy_);
    }
}

// After the first delay each round triggers the jump, waits kJumpLead, shows the effect and waits
// `time`, so jumps are kJumpLead + time apart. An object without an Animator still shows the
// effect.
engine::Routine EffectEnable::Loop() {
    co_await engine::seconds(StartDelaytime);
    if (!isActiveAndEnabled()) co_return;
    while (true) {
        StartDelaytime = kJumpLead;
        if (auto* animator = getComponent<engine::Animator>()) animator->setTrigger("jump");
        co_await engine::seconds(StartDelaytime);
        showEffect();
        co_await engine::seconds(time);
    }
}

void EffectEnable::showEffect() {
    if (!isInstiate) {
        // Hiding and showing again starts its particles and sounds over.
        Effect->setActive(false);
        Effect->setActive(true);
        return;
    }
    if (!EffectTemplate) throw std::logic_error("EffectEnable: '" + gameObject().name() + "' has no EffectTemplate");
    // The previous copy goes before the new one is made, so copies do not pile up round after
    // round.
    if (copy_) engine().destroy(*copy_);
    copy_ = EffectTemplate.instantiate(engine(), pos->position(), pos->rotation());
}

void ArrowPointer::start() { invoke("FindEnemy", kPickDelay); }

// The pick is made once per call. If nothing carries the tag the arrow keeps its direction until
// FindEnemy is called again.
void ArrowPointer::FindEnemy() { enemy = engine().findWithTag(isInvestigatedLevel ? "Proof" : "Enemy"); }

void ArrowPointer::fixedUpdate() {
    if (enemy) transform().lookAt(enemy->transform());
}

void ArrowThiefPointer::start() { enemy = engine().findWithTag("Enemy"); }

void ArrowThiefPointer::fixedUpdate() {
    if (enemy) transform().lookAt(enemy->transform());
}

namespace {
// Kept in the engine's statics rather than a C++ global, so the instance belongs to one engine.
// The last DrawMapPath to wake replaces an earlier one.
struct DrawMapPathCache {
    engine::Ref<DrawMapPath> instance;
};
} // namespace

engine::Ref<DrawMapPath> DrawMapPath::_instance() {
    return engine::Engine::current().statics<DrawMapPathCache>().instance;
}

void DrawMapPath::awake() { engine().statics<DrawMapPathCache>().instance = *this; }

void DrawMapPath::start() {
    if (auto manager = LevelManger::Instance(); manager && manager->line) line = manager->line;
    if (!line) engine().log().error("DrawMapPath on '" + gameObject().name() + "': the level manager has no route line");
    waitTime = 4.0f;
}

void DrawMapPath::update() {
    // Counts updates, not seconds. With waitTime 4, counts 1 to 4 are skipped and the fifth update
    // recomputes and resets the count.
    counter += 1.0f;
    if (!line) return; // reported at start
    if (!Target) {
        line->gameObject().setActive(false);
        return;
    }
    if (counter <= waitTime) return;
    recompute();
}

void DrawMapPath::recompute() {
    counter = 0.0f;
    const auto& ground = engine().service<NavMesh>();
    RoadArea = ground.areaMask("Walkable");
    const engine::Vec3 own = transform().position();
    if (auto found = ground.samplePosition(own, kGroundSearch, RoadArea)) {
        hit = *found;
        path = ground.calculatePath(own, Target->position(), RoadArea);
        draw(path.corners);
        // An empty path is not remembered, so `aa` keeps the last usable route for the fallback
        // below.
        if (!path.corners.empty()) {
            aa = path.corners;
            totalPositions = static_cast<int>(aa.size());
        }
    } else {
        draw(aa); // off the ground (a jump, a bridge): the last good route
    }
    // A dead enemy is dropped as target; the next update then finds none and hides the line.
    if (auto* ai = Target->gameObject().getComponent<platform::npc::EnemyAi>(); ai && ai->currentHealth() <= 0.0f)
        Target.reset();
}

void DrawMapPath::draw(const std::vector<engine::Vec3>& corners) {
    line->setPositions(corners);
    // Hidden while there was no target; a target set again brings the line back.
    line->gameObject().setActive(true);
}

void DrawMapPath::ResetTarget() {
    // The target becomes this object itself rather than none, so update does not hide the line.
    Target = transform();
    isTaxi = true;
}

// Draws at once from the given start, without waiting for the count; the next recompute replaces
// it with a route from this object. Target and line must be set beforehand.
void DrawMapPath::SetDestinationAtFirst(const engine::Transform& startTrans) {
    const auto& ground = engine().service<NavMesh>();
    RoadArea = ground.areaMask("Walkable");
    path = ground.calculatePath(startTrans.position(), Target->position(), RoadArea);
    draw(path.corners);
}

void DrawMapPath::SetDestinationAtFirstNamed(const std::string& startName) {
    engine::GameObject* start = engine().find(startName);
    if (!start) throw std::invalid_argument("DrawMapPath: no active object named '" + startName + "'");
    SetDestinationAtFirst(start->transform());
}

void PoliceManReached::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& police = other.gameObject();
    if (!police.compareTag("Police")) return;
    auto* agent = police.getComponent<platform::nav::NavAgent>();
    auto* animator = police.getComponentInChildren<engine::Animator>();
    // Checked before anything changes, so a badly set up officer is not left half stopped.
    if (!agent || !animator)
        throw std::logic_error("PoliceManReached: '" + police.name() + "' needs a NavAgent and an Animator");
    agent->setEnabled(false);
    animator->setInteger("val", 1);
}

void PoliceCatchManager::start() {
    enemy = engine().findWithTag("Enemy");
    player = engine().findWithTag("PlayerPoint");
    startRoutine(Chase());
}

engine::Routine PoliceCatchManager::Chase() {
    const engine::Ref<platform::nav::NavAgent> agent = getComponent<platform::nav::NavAgent>();
    if (!agent) throw std::logic_error("PoliceCatchManager: '" + gameObject().name() + "' has no NavAgent");
    while (!isCatch) {
        co_await engine::seconds(kStep);
        // The catch is measured to the enemy, while the agent is sent to the player's point. Both
        // are refreshed once per kStep, and the loop ends after the step that comes within
        // kCatchDistance.
        distance = glm::distance(transform().position(), enemy->transform().position());
        agent->setDestination(player->transform().position());
        if (distance <= kCatchDistance) isCatch = true;
    }
}

void StopVehicle::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag(Comparetag)) return;
    // The driver goes first, then the engine, then the controller; making the body kinematic ends
    // the motion that physics would otherwise carry on.
    if (auto* driver = getComponent<platform::props::AiDriver>()) driver->setEnabled(false);
    if (auto* vehicle = getComponent<platform::props::VehicleController>()) {
        vehicle->killEngine();
        vehicle->setEnabled(false);
    }
    if (auto* body = getComponent<engine::Rigidbody>()) body->setKinematic(true);
    target->setActive(true);
    if (auto* marker = gameObject().getComponentInChildren<platform::props::MinimapMarker>(true)) engine().destroy(*marker);
    for (auto* source : gameObject().getComponentsInChildren<engine::AudioSource>(true)) source->setVolume(0.0f);
}

void bindGuidanceOperations(engine::Operations& ops) {
    ops.type<EffectEnable>("EffectEnable");
    ops.type<ArrowPointer>("ArrowPointer").op("FindEnemy", &ArrowPointer::FindEnemy);
    ops.type<ArrowThiefPointer>("ArrowThiefPointer");
    // The by-name SetDestinationAtFirst takes an object's name and is bound to the Named variant,
    // which looks the object up and throws if it finds none.
    ops.type<DrawMapPath>("DrawMapPath")
        .op("ResetTarget", &DrawMapPath::ResetTarget)
        .op("SetDestinationAtFirst", &DrawMapPath::SetDestinationAtFirstNamed);
    ops.type<PoliceManReached>("PoliceManReached");
    ops.type<PoliceCatchManager>("PoliceCatchManager");
    ops.type<StopVehicle>("StopVehicle");
}

} // namespace level
