// The HUD's operations by name.
#include "engine/operations.h"
#include "level/ui_manager_object.h"

namespace level {

// Each entry pairs a string with a method of UIManagerObject. Callers by name use the string, so
// renaming a method in C++ must leave its string as it is. Odd spellings such as ShowStatment,
// UpdateStaminAmount and OFFItNow are part of that contract. PointsCounter and OnItNow pass
// "OffEffect" and "OFFItNow" to invoke in the same spelling. The two are not interchangeable: both
// hide the praise effects, but only OffEffect also clears isEffectOn, which lets PointsCounter
// show the next one.
void bindHudOperations(engine::Operations& ops) {
    using U = UIManagerObject;
    // ShowLevelCompleteAfter is overloaded, so its bare name stands for no single method; the cast
    // picks the version taking a float and an int. The other entries need no cast.
    ops.type<U>("UIManagerObject")
        .op("ShowStatment", &U::ShowStatment)
        .op("ShowDialog", &U::ShowDialog)
        .op("DisableObjectivePanel", &U::DisableObjectivePanel)
        .op("UpdateHealthBar", &U::UpdateHealthBar)
        .op("UpdateStaminAmount", &U::UpdateStaminAmount)
        .op("RunSpriteSet", &U::RunSpriteSet)
        .op("StartEating", &U::StartEating)
        .op("PointsCounter", &U::PointsCounter)
        .op("UpdateAbilityCount", &U::UpdateAbilityCount)
        .op("UpdateFireEffectValue", &U::UpdateFireEffectValue)
        .op("UpdateSnowEffectValue", &U::UpdateSnowEffectValue)
        .op("UpdateFireBallEffectValue", &U::UpdateFireBallEffectValue)
        .op("UpdateVenomEffectValue", &U::UpdateVenomEffectValue)
        .op("UpdateAirFireEffectValue", &U::UpdateAirFireEffectValue)
        .op("HideAttackCanvas", &U::HideAttackCanvas)
        .op("ShowAttackCanvas", &U::ShowAttackCanvas)
        .op("MakeAllEffectDisable", &U::MakeAllEffectDisable)
        .op("OnItNow", &U::OnItNow)
        .op("OFFItNow", &U::OFFItNow)
        .op("ShowGamePlay", &U::ShowGamePlay)
        .op("HideGamePlay", &U::HideGamePlay)
        .op("ShowLevelCompleteAfter", static_cast<void (U::*)(float, int)>(&U::ShowLevelCompleteAfter))
        .op("ShowLevelFailAfter", &U::ShowLevelFailAfter)
        .op("ShowTimeUpAfter", &U::ShowTimeUpAfter)
        .op("ShowLevelComplete", &U::ShowLevelComplete)
        .op("ShowCompleteEffect", &U::ShowCompleteEffect)
        .op("LevelFail", &U::LevelFail)
        .op("ShowTimeUps", &U::ShowTimeUps)
        .op("ChangeTimeScale", &U::ChangeTimeScale)
        .op("OffEffect", &U::OffEffect)
        .op("ShowPauseMenu", &U::ShowPauseMenu)
        .op("HidePauseMenu", &U::HidePauseMenu)
        .op("RedirectToHome", &U::RedirectToHome)
        .op("RedirectHome", &U::RedirectHome)
        .op("ReplayButtonEvent", &U::ReplayButtonEvent)
        .op("ShowContinue", &U::ShowContinue)
        .op("HideContinue", &U::HideContinue)
        .op("HideLevelComplete", &U::HideLevelComplete)
        .op("Reset", &U::Reset)
        .op("FadeImageNow", &U::FadeImageNow);
}

} // namespace level
