// The grant of a watched rewarded video: what each reward code gives. A grant that needs a screen or a
// component finds it when the reward arrives, since the player may have left that screen while the video
// played; without it that part is skipped and logged, and the coins, charges, toast and event still come.
// A target that fails while granting is reported as a warning event; the rest of the grant goes on.
#include "rewards/data_gf.h"

#include "rewards/analytics.h"
#include "rewards/reward_codes.h"
#include "rewards/store_script.h"
#include "rewards/toast_helper.h"

#include "engine/engine.h"
#include "level/by_name_calls.h"
#include "level/money_counter_add.h"
#include "level/start_elestic_attack.h"
#include "platform/locomotion/material_switcher.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <span>
#include <string>
#include <string_view>

namespace rewards {

using profile::PrefsManager;

namespace {

constexpr int kAbilityCharges = 3;
constexpr std::string_view kFailurePrefix = "Data_GF_RewardedAdWatched_";

void skipped(int code, std::string_view target) {
    engine::Engine::current().log().info("RewardedAdWatched: reward " + std::to_string(code) + " finds no " +
                                         std::string(target) + " loaded; that part is not granted");
}

void payCoins(int coins, const std::string& toast) {
    PrefsManager::SetCoinsValue(profile::rules::addClamped(PrefsManager::GetCoinsValue(), coins));
    ToastHelper::ShowToast(toast, false);
}

// Runs `grant` on the first live T.
template <class T, class F>
void onFound(int code, std::string_view name, F&& grant) {
    T* target = engine::Engine::current().findObjectOfType<T>();
    if (!target) return skipped(code, name);
    guardedStep(kFailurePrefix, [&] { grant(*target); });
}

// The screens of the menus are reached through the operations table by their registered names.
void onScreen(int code, std::string_view type, std::string_view op) {
    auto& engine = engine::Engine::current();
    engine::Component* screen = level::liveComponentNamed(engine, type);
    if (!screen) return skipped(code, type);
    guardedStep(kFailurePrefix, [&] { engine.operations().callOn(*screen, op, std::span<const engine::Value>{}); });
}

// The player's own looks: the switcher on (or below) the object tagged "Player", not an enemy's.
platform::locomotion::MaterialSwitcher* playerSwitcher() {
    auto* player = engine::Engine::current().findWithTag("Player");
    return player ? player->getComponentInChildren<platform::locomotion::MaterialSwitcher>() : nullptr;
}

struct AbilityReward {
    void (level::StartElesticAttack::*play)();
    const char* grantEvent;
};
// Codes 14-18, ability slots 0-4.
constexpr AbilityReward kAbilityRewards[] = {
    {&level::StartElesticAttack::PlayFireEffect, "Rewarded_FireEffect_Done"},
    {&level::StartElesticAttack::PlaySnowEffect, "Rewarded_SnowEffect_Done"},
    {&level::StartElesticAttack::FireBallEffect, "Rewarded_Fireball_Done"},
    {&level::StartElesticAttack::PlayVenomEffect, "Rewarded_VenomEffect_Done"},
    {&level::StartElesticAttack::PlayAirFireEffect, "Rewarded_TronadoEffect_Done"},
};

void grantAbility(int code) {
    const int slot = code - codes::kFirstAbility;
    const AbilityReward& reward = kAbilityRewards[slot];
    PrefsManager::SetAbalityStatus(slot, kAbilityCharges);
    // The play finds the slot charged and uses a charge at once: the player is left with two and the
    // ability running.
    onFound<level::StartElesticAttack>(code, "StartElesticAttack",
                                       [&](level::StartElesticAttack& attack) { (attack.*reward.play)(); });
    sendEvent(reward.grantEvent);
}

} // namespace

void Data_GF::RewardedAdWatched() {
    auto& engine = engine::Engine::current();
    engine.log().debug("Reward Received");
    const int code = AdType();
    switch (code) {
    case codes::kCoins500: payCoins(500, "Congratulations! You are rewarded 500 Coins."); break;
    case codes::kCoins1000:
    case codes::kCoins1000Too: payCoins(1000, "Congratulations! You are rewarded 1000 Coins."); break;
    case codes::kDoubleReward:
        onFound<level::MoneyCounterAdd>(code, "MoneyCounterAdd", [](level::MoneyCounterAdd& c) { c.DoubleReward(); });
        sendEvent("Rewarded_Double_On_Complete");
        ToastHelper::ShowToast("Congratulations! You got 2X Reward.", false);
        break;
    case codes::kStoreOffer: onFound<StoreScript>(code, "StoreScript", [](StoreScript& store) { store.WatchStatus(); }); break;
    case codes::kTryFreeModeAnimal: {
        const int id = ID();
        if (auto* looks = playerSwitcher()) guardedStep(kFailurePrefix, [&] { looks->CallBackFromVideo(id); });
        else skipped(code, "material switcher on the player");
        ToastHelper::ShowToast("Congratulations! New Lion Unlocked.", false);
        break;
    }
    case codes::kTryAnimal: onScreen(code, "PlayerSelectionManager", "TryAnimal"); break;
    case codes::kUnlockLevel: onScreen(code, "LevelSelecionHandler", "UnlockonVideo"); break;
    case codes::kPlayLevel:
        onScreen(code, "LevelSelecionHandler", "PlayonVideo");
        sendEvent("Rewarded_PlayonVideo_Done");
        break;
    case codes::kUnlockAnimal: onScreen(code, "PlayerSelectionManager", "WatchStatus"); break;
    case codes::kFirstAbility:
    case codes::kFirstAbility + 1:
    case codes::kFirstAbility + 2:
    case codes::kFirstAbility + 3:
    case codes::kLastAbility: grantAbility(code); break;
    case codes::kFreeMode:
        onScreen(code, "LevelSelecionHandler", "unlockFreeModeOnVideo");
        sendEvent("OpenWorldMode_UnlockOnVideo");
        break;
    default: break; // not a reward code: nothing but the line above
    }
}

} // namespace rewards
