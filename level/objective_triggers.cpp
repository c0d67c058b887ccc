/*
 * Turns contacts and activation in the scene into progress reports on the shared ObjectiveHandler,
 * and steers a scripted runner between waypoints. A Progressed volume reports on contact, while
 * WaitProgress reports through a delayed call by name. WaypointReached leaves the tracker alone
 * and sets a new destination on the agent of the object found at start.
 */
#include "level/objective_triggers.h"

#include "level/objective_handler.h"
#include "level/start_elestic_attack.h"
#include "level/ui_manager_object.h"

#include "engine/engine.h"
#include "engine/physics.h"
#include "platform/nav/nav_agent.h"

#include <stdexcept>

namespace level {

namespace {
constexpr float kWaitProgressDelay = 3.0f;

// The check-point effect of the player's attack controller: the one of the animal that entered, else the
// first in the scene.
engine::GameObject* checkPointEffect(engine::Engine& engine, const engine::GameObject& entering) {
    // Null is a valid result, when there is no controller or it has no effect set; the caller then
    // skips the effect.
    auto* attack = entering.getComponentInParent<StartElesticAttack>();
    if (!attack) attack = engine.findObjectOfType<StartElesticAttack>();
    return attack ? attack->CheckPointEffect.get() : nullptr;
}
} // namespace

void Progressed::onTriggerEnter(engine::Collider& other) {
    // The tracker counts each call it gets, so firsttime lets a single report through per volume.
    if (!firsttime || !other.gameObject().compareTag(tagGame)) return;
    ObjectiveHandler::Instance()->Progressed();
    firsttime = false;
    if (auto* effect = checkPointEffect(engine(), other.gameObject())) effect->setActive(true);
    if (Camera) Camera->setActive(false);
    engine().destroy(gameObject());
}

void WaitProgress::onEnable() {
    UIManagerObject::Instance()->HideGamePlay();
    invoke("ReportProgress", kWaitProgressDelay);
}

void WaitProgress::ReportProgress() { ObjectiveHandler::Instance()->Progressed(); }

void WaypointReached::start() { enemy = engine().findWithTag("Enemy"); }

void WaypointReached::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Enemy")) return;
    auto* agent = enemy->getComponent<platform::nav::NavAgent>();
    if (!agent) throw std::logic_error("WaypointReached: '" + enemy->name() + "' has no navigation agent");
    agent->setDestination(nextDestination->transform().position());
}

} // namespace level
