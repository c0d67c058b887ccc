/*
 * Handles the tap on an enemy's marker button: it hands the enemy to the attack controller, starts
 * the pounce and then clears the navigation markers. start() prepares the button to receive
 * touches and may show the tutorial hand. The controller is looked up at the first tap that needs
 * it and kept for later ones.
 */
#include "level/change_canvas_group.h"

#include "level/hud_support.h"
#include "level/start_elestic_attack.h"

#include "engine/operations.h"
#include "engine/ui.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/markers.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "rewards/analytics.h"

namespace level {

void ChangeCanvasGroup::start() {
    auto* group = gameObject().getComponent<engine::CanvasGroup>();
    if (!group) group = &gameObject().addComponent<engine::CanvasGroup>();
    group->interactable = true;
    group->blocksRaycasts = true;
    using profile::PrefsManager;
    if (PrefsManager::GetCurrentLevel() == kTutorialLevel && PrefsManager::GetGameMode() != profile::rules::kFreeMode &&
        PrefsManager::GetTutorial() == 0)
        hud::setActive(hand, true);
}

namespace {
// A marker on an object of its own goes with its object; one an enemy carries on itself is only hidden,
// so the enemy stays.
void hideMarker(platform::props::NavigationMarker& marker) {
    if (marker.gameObject().getComponent<platform::npc::EnemyAi>()) marker.hide();
    else marker.gameObject().setActive(false);
}
} // namespace

void ChangeCanvasGroup::ButtonSetTarget() {
    rewards::guardedStep("ChangeCanvasGroup_ButtonSetTarget_", [&] {
        if (!attackController)
            if (auto* found = engine().findObjectOfType<StartElesticAttack>()) attackController.reset(found);
        if (auto* attack = attackController.get()) {
            // Target must not change under a running pounce. The return leaves only this guarded
            // step, and it also skips the hiding below, so the markers stay up for another tap.
            if (attack->pounceRunning()) {
                engine().log().debug("ChangeCanvasGroup: a pounce is running; the tap waits for its end");
                return;
            }
            // StartAttack takes no argument, so the target has to be in place before the call.
            attack->Target = AiPlayer;
            attack->StartAttack();
        }
        if (auto* own = AiPlayer->gameObject().getComponentInChildren<platform::props::NavigationMarker>()) hideMarker(*own);
        // One tap clears the markers of other enemies too, not just the one that was chosen.
        for (auto* marker : engine().findObjectsOfType<platform::props::NavigationMarker>()) hideMarker(*marker);
    });
}

void bindChangeCanvasGroupOperations(engine::Operations& ops) {
    ops.type<ChangeCanvasGroup>("ChangeCanvasGroup").op("ButtonSetTarget", &ChangeCanvasGroup::ButtonSetTarget);
}

} // namespace level
