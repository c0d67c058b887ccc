#pragma once
// The player's animal: the locomotion controller with the game's damage rules. The base pipeline refuses
// hits while dead, immune or inside the damage delay and takes life -= damage - defense; the game adds the
// blood effect of the snow set, the HUD health bar and the failed level when the animal dies.
//
// What the scene provides: bloodEffect, the blood effect object (the same one as the attack controller's
// StartElesticAttack.bloodEffect), kept inactive; it is switched on and its particle systems played at the
// animal on each accepted hit in level mode 1.
#include "platform/locomotion/animal_controller.h"

#include <string_view>

namespace level {

class PlayerAnimal : public platform::locomotion::AnimalController {
public:
    static constexpr int kBloodLevelMode = 1; // "selectMode" of the set that shows blood
    static constexpr float kFailDelay = 3.0f;
    static constexpr std::string_view kDeathStatment = "Beware Of Other Animals";

    engine::Ref<engine::GameObject> bloodEffect;

protected:
    void playBloodEffect(const engine::Vec3& from) override;
    void onDamaged(float damage, const engine::Vec3& from) override;
    void onDeath() override;
};

} // namespace level
