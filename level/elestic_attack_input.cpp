/*
 * Turns keys and HUD buttons into orders for the player's animal and keeps its stamina. Each input
 * step settles movement and stamina first, then attack, zone actions, one-shot requests, jump and
 * the run toggle, so a later order can overrule an earlier one. While the special attack runs, the
 * steering is forced forward; InputForElesticAttack switches this on and off. isrun holds the
 * player's own choice of running, and the HUD sprite is set from it.
 */
#include "level/elestic_attack_input.h"

#include "engine/engine.h"
#include "engine/input.h"
#include "level/animal_action_zone.h"
#include "level/hud_support.h"
#include "level/ui_manager_object.h"
#include "platform/locomotion/animal_controller.h"

#include <algorithm>

namespace level {

using platform::locomotion::Gait;

namespace {
bool showing(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
} // namespace

ElesticAttackInput::ElesticAttackInput() {
    attackButton = "RandomAttack";
    attackKey = "x";
    actionKey = "e";
    jumpKey = "space";
    runKey = "z";
}

void ElesticAttackInput::InputForElesticAttack(bool isStartAttack, bool startJumpAttack) {
    isStartElesticAttack = isStartAttack;
    auto* a = controller();
    if (startJumpAttack && a) a->jump();
    // The attack set the gait directly and left isrun alone, so applying isrun again returns the
    // animal to the pace the player had chosen.
    if (!isStartAttack) {
        if (a) a->cameraRelative = true;
        if (auto hud = UIManagerObject::Instance()) hud->RunSpriteSet(isrun);
        setRun(isrun);
    }
}

void ElesticAttackInput::setRun(bool run) {
    isrun = run;
    setRunning(run); // keeps the base toggle and the gait in step
}

void ElesticAttackInput::setStamina(float value) {
    // Clamped before the division, so the HUD gets a share between 0 and 1.
    staminaAmount = std::clamp(value, 0.0f, kStaminaFull);
    if (auto hud = UIManagerObject::Instance()) hud->UpdateStaminAmount(staminaAmount / kStaminaFull);
}

void ElesticAttackInput::movementAndStamina() {
    auto* a = controller();
    const float dt = engine().time().deltaTime();
    const engine::Vec2 axes = readAxes();
    // The axes are ignored during the attack, and stamina recovers even though the animal runs.
    if (isStartElesticAttack) {
        setMovement(0.0f, 1.0f);
        a->setGait(Gait::Run);
        a->cameraRelative = false;
        if (staminaAmount < kStaminaFull) setStamina(staminaAmount + kStaminaRegen * dt);
        return;
    }
    setMovement(axes);
    // Both the run gait and some steering are needed to drain; standing still with run switched on
    // recovers stamina.
    if (a->gait() == Gait::Run && (axes.x != 0.0f || axes.y != 0.0f)) {
        setStamina(staminaAmount - kStaminaDrain * dt);
        // Running ends below 1, not at 0. If run is switched on again with stamina still under 1,
        // the next moving step ends it again.
        if (staminaAmount < 1.0f) {
            setRun(false);
            if (auto hud = UIManagerObject::Instance()) hud->RunSpriteSet(false);
        }
    } else if (staminaAmount < kStaminaFull) {
        setStamina(staminaAmount + kStaminaRegen * dt);
    }
}

void ElesticAttackInput::inputStep() {
    auto* a = controller();
    movementAndStamina();
    auto hud = UIManagerObject::Instance();

    if (held(attackButton, attackKey)) a->setAttack(hud && hud->isAutoAttack ? -1 : kCustomAttack);
    else a->setAttack(0);

    auto& in = engine().service<engine::Input>();
    // The one action key serves all three offers, but each only while its HUD button is showing;
    // the virtual buttons need no such test.
    const bool key = in.keyDown(actionKey);
    if (in.buttonDown(drinkButton) || (key && hud && showing(hud->DrinkWater))) {
        a->setAction(AnimalActionZone::kDrink);
        if (hud) hud::setActive(hud->DrinkWater, false);
    }
    if (in.buttonDown(eatButton) || (key && hud && showing(hud->EatButton))) {
        a->setAction(AnimalActionZone::kEat);
        if (hud) hud->StartEating();
    }
    if (pressed(actionButton, actionKey)) a->setActionFlag(true);
    if (in.buttonDown(lieDownButton) || (key && hud && showing(hud->LieDown))) {
        a->setAction(AnimalActionZone::kLieDown);
        if (hud) hud::setActive(hud->LieDown, false);
    }

    // Has to come after the held-button test, which would otherwise reset the attack to 0. The
    // flag is cleared at once, so one request gives one attack order.
    if (isMadeCustomAttack) {
        isMadeCustomAttack = false;
        a->setAttack(kCustomAttack);
    }
    if (isFireBallAttack) {
        isFireBallAttack = false;
        a->setIntParam(kFireBallParam);
        // Overrules the movement set earlier in this step, so the animal does not follow the axes
        // in the step that starts this attack.
        setMovement(0.0f, 0.0f);
    }

    if (held(jumpButton, jumpKey)) a->jump();
    if (pressed(runButton, runKey)) {
        setRun(!isrun);
        if (hud) hud->RunSpriteSet(isrun);
    }
}

} // namespace level
