// The operations by name of the enemies, their action zones and the ragdoll switch (the HUD's praise
// effect is the HUD's own).
#include "engine/operations.h"
#include "level/ai_show_for_attack.h"
#include "level/animal_action_zone.h"
#include "level/ragdoll.h"

namespace level {

void bindEnemyOperations(engine::Operations& ops) {
    using A = AIShowForAttack;
    ops.type<A>("AIShowForAttack")
        .op("ShowHudIfVisible", &A::ShowHudIfVisible)
        .op("OffIt", &A::OffIt)
        .op("UpdateFireEffect", &A::UpdateFireEffect)
        .op("UpdateSnowEffect", &A::UpdateSnowEffect)
        .op("UpdateVenomEffect", &A::UpdateVenomEffect)
        .op("SetFireEffectAlpha", &A::SetFireEffectAlpha)
        .op("SetSnowEffectAlpha", &A::SetSnowEffectAlpha)
        .op("SetVenomEffectAlpha", &A::SetVenomEffectAlpha)
        .op("DeleteMaterial", &A::DeleteMaterial)
        .op("DisaperAfterDead", &A::DisaperAfterDead);
    ops.type<AnimalActionZone>("AnimalActionZone").op("Progressed", &AnimalActionZone::Progressed);
    ops.type<AE_RagdollPhysx>("AE_RagdollPhysx")
        .op("CollisionEnter", &AE_RagdollPhysx::CollisionEnter)
        .op("Death", &AE_RagdollPhysx::Death);
}

} // namespace level
