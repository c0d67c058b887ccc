// The HUD's elements: bars, the points counter and its praise effects, ability counts and overlays, the
// eat fill, and the controls shown and hidden around attacks and screens.
#include "level/hud_support.h"
#include "level/objective_handler.h"
#include "level/ui_manager_object.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <algorithm>
#include <string>

namespace level {

using profile::PrefsManager;

namespace {
constexpr int kPointsForFullBar = 1000; // above it every points call counts as progress
constexpr int kPropPoints = 40;         // a broken prop: the only points that show a praise effect
constexpr float kEffectSeconds = 1.0f;  // a praise effect blocks further ones this long
constexpr float kPraiseSeconds = 1.5f;  // a flashed praise effect stays this long
constexpr float kEatFillPerFrame = 0.005f;
// The eat fill sums 0.005 in single precision; without a little slack it ends a hair below 1 after its 200
// frames and takes one more.
constexpr float kFullFill = 1.0f - 1e-4f;

void setAlpha(const engine::Ref<engine::GameObject>& object, float alpha) {
    if (auto* o = object.get())
        if (auto* group = o->getComponent<engine::CanvasGroup>()) group->setAlpha(alpha);
}
} // namespace

void UIManagerObject::UpdateHealthBar(float value) {
    if (auto* bar = healthBar.get()) bar->setFillAmount(value);
}

void UIManagerObject::UpdateStaminAmount(float value) {
    if (auto* bar = staminaBar.get()) bar->setFillAmount(value);
}

void UIManagerObject::RunSpriteSet(bool isrun) {
    if (auto* image = runbutton.get()) image->sprite = isrun ? run : walk;
}

void UIManagerObject::StartEating() {
    isStartEating = true;
    EatFillImage = hud::onFirstChild<engine::Image>(EatButton);
}

void UIManagerObject::update() {
    if (!isStartEating) return;
    auto* fill = EatFillImage.get();
    if (!fill) {
        isStartEating = false;
        engine().log().warning("HUD: EatButton has no fill image under it; eating ends unfinished");
        return;
    }
    fill->setFillAmount(fill->fillAmount() + kEatFillPerFrame * engine().time().timeScale());
    if (fill->fillAmount() >= kFullFill) {
        fill->setFillAmount(1.0f);
        isStartEating = false;
        ObjectiveHandler::Instance()->Progressed();
    }
}

void UIManagerObject::PointsCounter(int point) {
    pointsCounterChecking = profile::rules::addClamped(pointsCounterChecking, point);
    if (auto* label = hud::onFirstChild<engine::Text>(pointcounter)) label->text = std::to_string(pointsCounterChecking);
    if (auto* bar = hud::onFirstChild<engine::Image>(pointsBar))
        bar->setFillAmount(static_cast<float>(pointsCounterChecking) / kPointsForFullBar);

    const bool free = PrefsManager::GetGameMode() == profile::rules::kFreeMode;
    if (pointsCounterChecking > kPointsForFullBar && !free) ObjectiveHandler::Instance()->Progressed();
    else if (free) PrefsManager::SetCoinsValue(profile::rules::addClamped(PrefsManager::GetCoinsValue(), point));

    if (!isEffectOn && pointsCounterChecking >= 1) {
        if (point == kPropPoints && !PerfactAttacksound.empty()) {
            const int pick = engine().random().range(0, static_cast<int>(PerfactAttacksound.size()));
            hud::setActive(PerfactAttacksound[static_cast<std::size_t>(pick)], true);
        }
        invoke("OffEffect", kEffectSeconds);
        isEffectOn = true;
    }
}

void UIManagerObject::OffEffect() {
    isEffectOn = false;
    MakeAllEffectDisable();
}

void UIManagerObject::MakeAllEffectDisable() {
    for (const auto& effect : PerfactAttacksound) hud::setActive(effect, false);
}

void UIManagerObject::OnItNow() {
    if (!PerfactAttacksound.empty()) {
        const int pick = engine().random().range(0, static_cast<int>(PerfactAttacksound.size()));
        hud::setActive(PerfactAttacksound[static_cast<std::size_t>(pick)], true);
    }
    // A newer flash gets its own full time on screen.
    cancelInvoke("OFFItNow");
    invoke("OFFItNow", kPraiseSeconds);
}

void UIManagerObject::OFFItNow() { MakeAllEffectDisable(); }

void UIManagerObject::UpdateAbilityCount(int count, int AbilityNo) {
    if (AbilityNo < 0 || static_cast<std::size_t>(AbilityNo) >= AllAbilityCount.size()) {
        engine().log().warning("HUD: no charge text for ability " + std::to_string(AbilityNo));
        return;
    }
    // No charges left: the button offers a video instead. A count below zero is out of range and reads as
    // none left, shown as 0.
    if (auto* label = AllAbilityCount[static_cast<std::size_t>(AbilityNo)].get())
        label->text = count == 0 ? "AD" : std::to_string(std::max(count, 0));
}

void UIManagerObject::setOverlayFill(const engine::Ref<engine::GameObject>& button, float fillValue) {
    if (auto* overlay = hud::onFirstChild<engine::Image>(button)) overlay->setFillAmount(fillValue);
}

void UIManagerObject::UpdateFireEffectValue(float fillValue) { setOverlayFill(fireEffectButton, fillValue); }
void UIManagerObject::UpdateSnowEffectValue(float fillValue) { setOverlayFill(snowEffectbutton, fillValue); }
void UIManagerObject::UpdateFireBallEffectValue(float fillValue) { setOverlayFill(FireBallButton, fillValue); }
void UIManagerObject::UpdateVenomEffectValue(float fillValue) { setOverlayFill(VenomEffectValue, fillValue); }
void UIManagerObject::UpdateAirFireEffectValue(float fillValue) { setOverlayFill(AirFireEffect, fillValue); }

namespace {
void setControlsUsable(const engine::Ref<engine::GameObject>& controls, bool usable) {
    if (auto* o = controls.get())
        if (auto* group = o->getComponent<engine::CanvasGroup>()) {
            group->setAlpha(usable ? 1.0f : 0.0f);
            group->interactable = usable;
            group->blocksRaycasts = usable;
        }
}
} // namespace

void UIManagerObject::HideAttackCanvas() {
    setAlpha(map, 0.0f);
    setControlsUsable(controlsCanvas, false);
}

void UIManagerObject::ShowAttackCanvas() {
    setAlpha(map, 1.0f);
    setControlsUsable(controlsCanvas, true);
}

void UIManagerObject::ShowGamePlay() {
    if (auto* panel = ObjectivePanelMain.get(); panel && panel->activeSelf()) panel->setActive(false);
    hud::setActive(controlsCanvas, true);
    // Controls an attack faded out come back usable too: a screen closed before the attack's end (pause,
    // continue after a failure) must not hand back controls that can be neither seen nor touched.
    ShowAttackCanvas();
}

void UIManagerObject::HideGamePlay() {
    hud::setActive(controlsCanvas, false);
    setAlpha(map, 0.0f);
    MakeAllEffectDisable();
}

} // namespace level
