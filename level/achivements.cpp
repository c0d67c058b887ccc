/*
 * Pays a coin bonus once for each of seven milestones and keeps the claim and tick marks in step
 * with the profile. start() shows a claim object for each milestone reached, then replaces it with
 * a tick where the bonus was already taken. The L1 to L7 handlers all go through claim(), which
 * records the claim in the prefs, adds the coins and swaps the same two objects. Achievement
 * numbers run from 1, while the object lists and the reward table start at 0.
 */
#include "level/achivements.h"

#include "engine/engine.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"
#include "profile/sound_manager.h"

#include <array>
#include <string>

namespace level {

using profile::PrefsManager;
using profile::rules::addClamped;

namespace {
constexpr int kCount = 7;
constexpr std::array<std::int32_t, kCount> kCoins{200, 300, 500, 1000, 500, 2000, 2000};

// Names the saved marker of a paid bonus; with another format, bonuses already paid could be
// claimed again.
std::string claimKey(int k) { return "claim" + std::to_string(k); }

// Achievement k's milestone, read from the profile.
bool reached(int k) {
    const int unlocked = PrefsManager::GetLevelLocking();
    switch (k) {
    case 1: return unlocked >= 5;
    case 2: return unlocked >= 7;
    case 3: return PrefsManager::GetPlayerState(1) == 1;
    case 4: return unlocked >= 10;
    case 5: return PrefsManager::GetPlayerState(3) == 1;
    case 6: return unlocked >= 15;
    case 7: return unlocked >= 20;
    default: return false;
    }
}

// A list shorter than k or an empty entry is skipped. For k = 0 the cast wraps to a huge index,
// which the size test also rejects.
void setActive(const std::vector<engine::Ref<engine::GameObject>>& objects, int k, bool active) {
    const auto i = static_cast<std::size_t>(k - 1);
    if (i < objects.size() && objects[i]) objects[i]->setActive(active);
}
} // namespace

std::int32_t Achivements::rewardOf(int k) { return k >= 1 && k <= kCount ? kCoins[static_cast<std::size_t>(k - 1)] : 0; }

// The second pass must follow the first, which turns on Claim for a reached milestone even if its
// bonus was already taken.
void Achivements::start() {
    Amounts = PrefsManager::GetCoinsValue();
    if (TotalAmounts) TotalAmounts->text = std::to_string(Amounts);
    for (int k = 1; k <= kCount; ++k)
        if (reached(k)) setActive(Claim, k, true);
    // A claim made once stays made, whatever the profile reads now.
    for (int k = 1; k <= kCount; ++k) {
        if (engine().prefs().getInt(claimKey(k), 0) != 1) continue;
        setActive(Claim, k, false);
        setActive(Tick, k, true);
    }
}

void Achivements::L1_Claim() { claim(1); }
void Achivements::L2_Claim() { claim(2); }
void Achivements::L3_Claim() { claim(3); }
void Achivements::L4_Claim() { claim(4); }
void Achivements::L5_Claim() { claim(5); }
void Achivements::L6_Claim() { claim(6); }
void Achivements::L7_Claim() { claim(7); }

void Achivements::CongratulationClaim() {
    for (const auto& o : CongratulationsTextArray)
        if (o) o->setActive(false);
}

void Achivements::claim(int k) {
    // A bonus pays once: a repeated call (the driver, a second listener) finds the key already set.
    if (engine().prefs().getInt(claimKey(k), 0) == 1) return;
    CongratulationClaim();
    engine().prefs().setInt(claimKey(k), 1);
    // Starts from the stored balance, not from Amounts, so coins gained or spent since start()
    // count: with 1200 stored, claim 2 gives 1500.
    Amounts = addClamped(PrefsManager::GetCoinsValue(), rewardOf(k));
    PrefsManager::SetCoinsValue(Amounts);
    if (TotalAmounts) TotalAmounts->text = std::to_string(Amounts);
    setActive(Claim, k, false);
    setActive(Tick, k, true);
    if (auto sounds = profile::SoundManager::Instance()) sounds->PlayOneShotSounds(sounds->click);
}

} // namespace level
