#include "level/player_animal.h"

#include "engine/effects.h"
#include "level/ui_manager_object.h"
#include "profile/prefs_manager.h"

#include <string>

namespace level {

void PlayerAnimal::playBloodEffect(const engine::Vec3& /*from*/) {
    if (profile::PrefsManager::GetLevelMode() != kBloodLevelMode) return;
    auto* blood = bloodEffect.get();
    if (!blood) return;
    // An effect placed on the animal stays where the scene put it; one shared with the prey is brought here.
    if (!blood->transform().isChildOf(transform())) blood->transform().setPosition(transform().position());
    blood->setActive(true);
    for (auto* system : blood->getComponentsInChildren<engine::ParticleSystem>()) system->play();
}

void PlayerAnimal::onDamaged(float /*damage*/, const engine::Vec3& /*from*/) {
    if (auto hud = UIManagerObject::Instance()) hud->UpdateHealthBar(life / 100.0f);
}

void PlayerAnimal::onDeath() {
    if (auto hud = UIManagerObject::Instance()) hud->ShowLevelFailAfter(kFailDelay, std::string(kDeathStatment));
}

} // namespace level
