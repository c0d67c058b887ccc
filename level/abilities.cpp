// The five abilities of the player's attack controller. A use costs a charge from the profile ("AbilityNo" +
// slot), starts the slot's effect and locks its HUD button behind a meter that drains while the effect lasts
// and then refills at 0.25 per second; an empty slot asks for a rewarded video instead. Meters run on the
// scaled clock, so slow motion stretches an ability as it stretches the pounce.
#include "level/elestic_attack_input.h"
#include "level/hud_support.h"
#include "level/start_elestic_attack.h"
#include "level/ui_manager_object.h"

#include "profile/prefs_manager.h"
#include "rewards/analytics.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/reward_codes.h"
#include "rewards/rewarded_ads_controller.h"

#include <algorithm>
#include <stdexcept>

namespace level {

using profile::PrefsManager;

namespace {
constexpr float kRefillPerSecond = 0.25f;
// Has to stay above zero: with dt 0 (a stopped clock), a meter resting at 0 would meet value <= 0
// again and repeat the end-of-effect branch on each step.
constexpr float kEmptyMeter = 0.01f; // where a drained meter starts refilling
constexpr float kFireBallDelay = 0.8f;

// These values index kSlots and are also the numbers under which PrefsManager keeps the charges,
// so renumbering them would move a player's stored charges to another ability.
enum Slot { kFireRing = 0, kSnowRing = 1, kFireBallSlot = 2, kVenom = 3, kTornado = 4 };
} // namespace

// One row per ability. The pointers to members let useAbility, meterStep and setCooldown share one
// path, although each ability has its own separately named fields in the controller and the HUD.
struct StartElesticAttack::AbilitySlot {
    int index;
    bool StartElesticAttack::*active;
    bool StartElesticAttack::*refilling;
    float StartElesticAttack::*value;
    float drain; // per second while the effect lasts
    int rewardCode;
    const char* requestEvent;
    engine::Ref<engine::GameObject> UIManagerObject::*button;
    void (UIManagerObject::*showValue)(float);
};

namespace codes = rewards::codes;
using S = StartElesticAttack;
using U = UIManagerObject;
// Rows must stay in Slot order, because kSlots[index] is looked up by slot number. A full meter
// lasts 1 / drain seconds: 0.15 gives about 6.7 s of fire ring, 0.125 gives 8 s of tornado.
const S::AbilitySlot S::kSlots[5] = {
    {kFireRing, &S::isFireEffect, &S::increaseInFire, &S::timeValue, 0.15f, codes::kFirstAbility + kFireRing, "Rewarded_FireEffect_Requested",
     &U::fireEffectButton, &U::UpdateFireEffectValue},
    {kSnowRing, &S::isSnowEffect, &S::IncreaseSnow, &S::SnowtimeValue, 0.5f, codes::kFirstAbility + kSnowRing, "Rewarded_SnowEffect_Requested",
     &U::snowEffectbutton, &U::UpdateSnowEffectValue},
    {kFireBallSlot, &S::isFireBallEffect, &S::IncreaseFireBall, &S::timeFireBallValue, 0.5f, codes::kFirstAbility + kFireBallSlot,
     "Rewarded_Fireball_Requested", &U::FireBallButton, &U::UpdateFireBallEffectValue},
    {kVenom, &S::isVenomEffect, &S::increaseInvenom, &S::venomTimeValue, 0.3f, codes::kFirstAbility + kVenom, "Rewarded_VenomEffect_Requested",
     &U::VenomEffectValue, &U::UpdateVenomEffectValue},
    {kTornado, &S::isAirFireEffect, &S::increaseInAirFire, &S::AirFiretimeValue, 0.125f, codes::kFirstAbility + kTornado,
     "Rewarded_TronadoEffect_Requested", &U::AirFireEffect, &U::UpdateAirFireEffectValue},
};

void StartElesticAttack::PlayFireEffect() { useAbility(kFireRing); }
void StartElesticAttack::PlaySnowEffect() { useAbility(kSnowRing); }
void StartElesticAttack::FireBallEffect() { useAbility(kFireBallSlot); }
void StartElesticAttack::PlayVenomEffect() { useAbility(kVenom); }
void StartElesticAttack::PlayAirFireEffect() { useAbility(kTornado); }

void StartElesticAttack::abilitiesUpdate(float dt) {
    for (const auto& slot : kSlots) meterStep(slot, dt);
}

// The caller must pass 0 to 4. The charge is taken only after the effect has started, so the
// exception for an unset FireBall leaves both charge and meter as they were.
void StartElesticAttack::useAbility(int index) {
    const AbilitySlot& slot = kSlots[index];
    if (this->*slot.active) {
        // The button is locked while the meter runs; a call by name (a late reward, the driver) waits too.
        engine().log().debug("StartElesticAttack: ability " + std::to_string(index) + " is not ready");
        return;
    }
    const int charges = PrefsManager::GetAbilityStatus(index);
    if (charges <= 0) {
        // Set before the ad is requested, so this slot's code is already in place when the video
        // starts.
        rewards::Data_GF::AdType() = slot.rewardCode;
        auto ads = rewards::RewardedAdsController::Instance();
        // The fire ring needs both the ad controller and firebasecall; with either absent it shows
        // no ad and sends no event. The other slots send their event even without a controller.
        if (index == kFireRing) {
            if (ads && rewards::firebasecall::Instance()) {
                ads->ShowRewardedAd();
                rewards::sendEvent(slot.requestEvent);
            }
            return;
        }
        if (ads) ads->ShowRewardedAd();
        else engine().log().warning("StartElesticAttack: no rewarded-video entry point for ability " + std::to_string(index));
        rewards::sendEvent(slot.requestEvent);
        return;
    }

    auto* in = inputComponent();
    switch (index) {
    case kFireRing: FireEffect->setActive(true); break;
    case kVenom: VenomEffect->setActive(true); break;
    case kTornado: AirFireEffect->setActive(true); break;
    case kSnowRing:
        // The instance is kept so that meterStep can destroy it when the meter runs out; the three
        // effects above are only switched on and off.
        NewSnowEffect = snowEffect.instantiate(engine(), transform().position() + SnowEffectOffSet, transform().rotation());
        if (in) in->isMadeCustomAttack = true;
        break;
    case kFireBallSlot:
        if (!FireBall || !positionFireBall)
            throw std::logic_error("StartElesticAttack.FireBallEffect: FireBall and positionFireBall must be set");
        if (in) in->isFireBallAttack = true;
        startRoutine(FireBallRoutine());
        break;
    default: break;
    }
    this->*slot.active = true;
    // The fireball's button locks at once, but its overlay stays hidden until FireBallRoutine
    // launches the ball.
    setCooldown(index, true, index != kFireBallSlot);
    // Charges is at least 1 here, so the stored count does not drop below 0. The store comes first
    // because UpdateAbilityCount reads the count back from the profile.
    PrefsManager::SetAbalityStatus(index, charges - 1);
    UpdateAbilityCount(index);
}

engine::Routine StartElesticAttack::FireBallRoutine() {
    co_await engine::seconds(kFireBallDelay);
    // Read after the wait, so the ball starts from where the launch point is by then, not from
    // where it was at the press.
    const engine::Transform& from = *positionFireBall;
    NewFireBall = FireBall.instantiate(engine(), from.position(), from.rotation());
    // The button is already locked, so this adds the overlay. At normal speed a full meter has
    // drained to 0.6 by now (0.8 s at 0.5 per second), well before meterStep unlocks the button.
    setCooldown(kFireBallSlot, true, true);
}

// One step of the cycle: drain, empty, refill, full. The active flag stays true through both
// halves and refilling tells them apart, so useAbility refuses the slot until the meter is full
// again.
void StartElesticAttack::meterStep(const AbilitySlot& slot, float dt) {
    if (!(this->*slot.active)) return;
    float& value = this->*slot.value;
    bool& refilling = this->*slot.refilling;
    // For the fire ring with dt 0.1, draining takes off 0.015 and refilling adds 0.025; a refill
    // from 0.01 takes about 4 s.
    value += dt * (refilling ? kRefillPerSecond : -slot.drain);
    if (auto ui = UIManagerObject::Instance()) ((*ui).*slot.showValue)(value);
    if (value <= 0.0f) {
        switch (slot.index) {
        case kFireRing: hud::setActive(FireEffect, false); break;
        case kVenom: hud::setActive(VenomEffect, false); break;
        case kTornado: hud::setActive(AirFireEffect, false); break;
        case kSnowRing:
            if (auto* snow = NewSnowEffect.get()) engine().destroy(*snow);
            break;
        default: break; // the fireball flies on by itself
        }
        refilling = true;
        value = kEmptyMeter;
    } else if (value >= 1.0f && refilling) {
        // The refilling test matters at the start of a use: a first step with dt 0 leaves a full
        // meter at 1.0, which would otherwise end the ability at once.
        refilling = false;
        this->*slot.active = false;
        value = 1.0f;
        setCooldown(slot.index, false, false);
    }
}

// Changes only the HUD; a missing manager, button object, Button component or child is skipped.
// The overlay is the button object's first child, so the order of its children matters.
void StartElesticAttack::setCooldown(int index, bool locked, bool showOverlay) {
    auto ui = UIManagerObject::Instance();
    if (!ui) return;
    auto* button = ((*ui).*kSlots[index].button).get();
    if (!button) return;
    if (auto* b = button->getComponent<engine::Button>()) b->interactable = !locked;
    if (button->transform().childCount() > 0) button->transform().child(0).gameObject().setActive(showOverlay);
}

// The parameter is the slot number, not a count; the count shown is read from the profile and
// raised to 0 if negative.
void StartElesticAttack::UpdateAbilityCount(int value) {
    if (auto hud = UIManagerObject::Instance()) hud->UpdateAbilityCount(std::max(PrefsManager::GetAbilityStatus(value), 0), value);
}

} // namespace level
