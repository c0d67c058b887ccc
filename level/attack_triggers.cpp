/*
 * Decides what follows when the bite or an ability effect touches something: prey is hurt and may
 * go to the attack controller, props break for points, and towers take hits until they fall. Both
 * volumes pick victims through preyOf and break props through breakProp, so they agree on who may
 * be hurt and on paying once per prop. The ability volume keeps two guards between calls, spent_
 * for snow that has hit and setTrigger for the pause between stay hits. The HUD button lock stands
 * apart, with a timed MakeActive undoing what a press or click set.
 */
#include "level/attack_triggers.h"

#include "level/ai_show_for_attack.h"
#include "level/hud_support.h"
#include "level/objective_handler.h"
#include "level/start_elestic_attack.h"
#include "level/tower_option.h"
#include "level/ui_manager_object.h"

#include "engine/operations.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/markers.h"
#include "platform/props/mesh_fragmenter.h"

namespace level {

namespace {
constexpr int kAbilityMinDamage = 150, kAbilityMaxDamage = 152; // snow and venom: 150 or 151

// The NPC AI of prey the game may hurt, or null.
platform::npc::EnemyAi* preyOf(const engine::Collider& other) {
    const engine::GameObject& o = other.gameObject();
    if (other.isTrigger() || o.compareTag("Pet")) return nullptr;
    auto* ai = o.getComponent<platform::npc::EnemyAi>();
    // The root's tag is tested as well, so an untagged child collider of a pet is still spared.
    if (!ai || o.transform().root().gameObject().compareTag("Pet")) return nullptr;
    return ai;
}

// Breaks a prop for points; a prop already broken (two volumes in one step) pays nothing more.
bool breakProp(engine::Engine& engine, engine::GameObject& prop) {
    auto& fragmenter = engine.service<platform::props::MeshFragmenter>();
    if (fragmenter.isBroken(prop)) return false;
    fragmenter.explode(prop);
    return true;
}
} // namespace

void AttackHitVolume::onHit(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (auto* ai = preyOf(other)) {
        ai->damage(static_cast<float>(engine().random().range(kMinBite, kMaxBite)), true);
        if (auto* attack = gameObject().getComponentInParent<StartElesticAttack>()) attack->EatAbleObjects(o.transform());
    }
    // An empty tag turns this branch off. breakProp has to stay last in the condition, because it
    // does the breaking; it returns true only for the call that broke the prop, so the points are
    // paid once.
    if (!Explodetag.empty() && o.compareTag(Explodetag) && breakProp(engine(), o)) {
        if (auto hud = UIManagerObject::Instance()) {
            if (auto* effect = hud->textEffect.get()) {
                // Switching the effect off first makes it start anew when it is still on from an
                // earlier prop.
                effect->setActive(false);
                effect->setActive(true);
            }
            hud->PointsCounter(kPropPoints);
        }
    }
    if (!ExplodeTowertag.empty() && o.compareTag(ExplodeTowertag))
        if (auto* tower = o.getComponent<TowerOption>()) {
            // A hit that finds hitCount at 1 or more is left to UpdateHit; only one that finds it
            // below 1 brings the tower down.
            if (tower->hitCount >= 1) {
                tower->UpdateHit();
            } else {
                breakProp(engine(), o);
                // Without its tag the fallen tower fails the test above, so later hits cannot
                // count a second kill.
                o.setTag("Untagged");
                for (auto* marker : o.getComponentsInChildren<platform::props::MinimapMarker>(true)) engine().destroy(*marker);
                if (auto tracker = ObjectiveHandler::Instance()) tracker->EnemyKilled();
            }
        }
}

StartElesticAttack* AutoAttackTrigger::controller() {
    // The search runs again for as long as the reference is empty, so a controller that appears
    // later is still found.
    if (!attackController) {
        auto* found = gameObject().getComponentInParent<StartElesticAttack>();
        if (!found) found = engine().findObjectOfType<StartElesticAttack>();
        if (found) attackController.reset(found);
    }
    return attackController.get();
}

void AutoAttackTrigger::onTriggerEnter(engine::Collider& other) {
    if (other.isTrigger()) return;
    auto& random = engine().random();
    // A spent snow volume skips the whole enemy branch: if two enemies touch it in the same step,
    // only the first is hurt. The prop test further down does not look at spent_ and still runs.
    if (auto* ai = spent_ ? nullptr : preyOf(other)) {
        auto* looks = other.gameObject().getComponent<AIShowForAttack>();
        if (auto* attack = controller()) attack->EatAbleObjects(other.transform());
        if (isSnowAttack) {
            ai->damage(static_cast<float>(random.range(kAbilityMinDamage, kAbilityMaxDamage)), true);
            if (looks) looks->UpdateSnowEffect();
            spent_ = true;
            if (auto* own = gameObject().getComponent<engine::Collider>()) engine().destroy(*own);
        } else if (isFireRockAttack) {
            // Fire rock shares the damage range of the plain fire case below but gives the enemy
            // no look.
            ai->damage(static_cast<float>(random.range(minDamage, maxDamage)), true);
        } else if (isVenomAttack) {
            ai->damage(static_cast<float>(random.range(kAbilityMinDamage, kAbilityMaxDamage)), true);
            if (looks) looks->UpdateVenomEffect();
        } else {
            ai->damage(static_cast<float>(random.range(minDamage, maxDamage)), true);
            if (looks) looks->UpdateFireEffect();
        }
    }
    if (!Explodetag.empty() && other.gameObject().compareTag(Explodetag) && breakProp(engine(), other.gameObject()))
        if (auto hud = UIManagerObject::Instance()) hud->PointsCounter(AttackHitVolume::kPropPoints);
}

void AutoAttackTrigger::onTriggerStay(engine::Collider& other) {
    // One flag serves all the enemies inside: with two in the volume, whichever call comes first
    // deals its hit, and the other enemy's calls return here until SetTriggerFalse runs. spent_
    // keeps a snow volume from adding a stay hit to its entry hit.
    if (setTrigger || spent_) return;
    auto* ai = preyOf(other);
    if (!ai) return;
    ai->damage(static_cast<float>(engine().random().range(minDamage, maxDamage)), true);
    // Only a volume with none of the four kind flags reports its victim here, while an entry hit
    // reports it for every kind.
    if (!isSnowAttack && !isFireRockAttack && !isVenomAttack && !IsFireAttack)
        if (auto* attack = controller()) attack->EatAbleObjects(other.transform());
    setTrigger = true;
    invoke("SetTriggerFalse", kStayLock);
}

void AutoAttackTrigger::onTriggerExit(engine::Collider& other) {
    // Leaving fades the fire look alone, so a venom look is not touched when the enemy walks out.
    if (isSnowAttack || !preyOf(other)) return;
    if (auto* looks = other.gameObject().getComponent<AIShowForAttack>()) looks->SetFireEffectAlpha(0.0f);
}

void AutoAttackTrigger::SetTriggerFalse() { setTrigger = false; }

// The HUD's own flash, so a flash from an attack and one from a kill share one timer.
void AutoAttackTrigger::OnItNow() {
    if (auto hud = UIManagerObject::Instance()) hud->OnItNow();
}

void AutoAttackTrigger::OFFItNow() {
    if (auto hud = UIManagerObject::Instance()) hud->OFFItNow();
}

void AttackDelay::setInteractable(bool on) {
    if (auto* button = gameObject().getComponent<engine::Button>()) button->interactable = on;
}

void AttackDelay::ButtonClick() {
    // A click during the lock is dropped before it can schedule another MakeActive.
    if (isAttacking) return;
    setInteractable(false);
    isAttacking = true;
    invoke("MakeActive", kLockTime);
}

void AttackDelay::OnPointerDown() {
    // A press sets the lock but starts no timer; the release does. With no earlier unlock pending,
    // a button held for 3 s opens again 4 s after the press.
    isAttacking = true;
    setInteractable(false);
}

void AttackDelay::OnPointerUp() { invoke("MakeActive", kLockTime); }

void AttackDelay::MakeActive() {
    setInteractable(true);
    isAttacking = false;
}

void TargetElesticAttack::OnPointerClick() { engine().log().debug(gameObject().name()); }

void bindAttackTriggerOperations(engine::Operations& ops) {
    ops.type<AttackHitVolume>("AttackHitVolume");
    // SetTriggerFalse here and MakeActive below are also spelled as strings in the invoke calls
    // above, so a rename has to reach both places.
    ops.type<AutoAttackTrigger>("AutoAttackTrigger")
        .op("SetTriggerFalse", &AutoAttackTrigger::SetTriggerFalse)
        .op("OnItNow", &AutoAttackTrigger::OnItNow)
        .op("OFFItNow", &AutoAttackTrigger::OFFItNow);
    ops.type<AttackDelay>("AttackDelay")
        .op("ButtonClick", &AttackDelay::ButtonClick)
        .op("OnPointerDown", &AttackDelay::OnPointerDown)
        .op("OnPointerUp", &AttackDelay::OnPointerUp)
        .op("MakeActive", &AttackDelay::MakeActive);
    ops.type<TargetElesticAttack>("TargetElesticAttack").op("OnPointerClick", &TargetElesticAttack::OnPointerClick);
    // Registered without operations, which still gives the type a name to be found by.
    ops.type<TryAnimalForVideo>("TryAnimalForVideo");
}

} // namespace level
