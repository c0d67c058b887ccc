/*
 * Takes one bite's damage: the count drops, the matching material goes on, and the animator and
 * effect run until a delayed OffAnim() switches them off.
 */
#include "level/tower_option.h"

#include "level/hud_support.h"

#include "engine/operations.h"

#include <string>

namespace level {

void TowerOption::UpdateHit() {
    // Lowered before it serves as an index: from 2, the first hit shows M[1], the second M[0], and
    // a third gives -1, which the range check turns into a warning.
    hitCount -= 1;
    if (hitCount >= 0 && static_cast<std::size_t>(hitCount) < M.size() && M[static_cast<std::size_t>(hitCount)]) {
        if (auto* mesh = gameObject().getComponentInChildren<engine::MeshRenderer>(true))
            mesh->setSharedMaterial(M[static_cast<std::size_t>(hitCount)]);
        else
            engine().log().warning("TowerOption on '" + gameObject().name() + "': no mesh renderer to show the hit");
    } else {
        engine().log().warning("TowerOption on '" + gameObject().name() + "': no material M[" +
                               std::to_string(hitCount) + "]");
    }
    // Reached with or without a material, so a missing look does not suppress the animation.
    if (auto* a = animator.get()) a->setEnabled(true);
    hud::setActive(Effect, true);
    invoke("OffAnim", kHitShowTime);
}

void TowerOption::OffAnim() {
    if (auto* a = animator.get()) a->setEnabled(false);
    hud::setActive(Effect, false);
}

void bindTowerOperations(engine::Operations& ops) {
    ops.type<TowerOption>("TowerOption").op("UpdateHit", &TowerOption::UpdateHit).op("OffAnim", &TowerOption::OffAnim);
}

} // namespace level
