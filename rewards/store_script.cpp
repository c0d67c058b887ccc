/*
 * Counts watched videos per offer and turns a full count into coins. A button calls
 * ShowRewardedAd, which notes the offer in CurrentVideoNo and the reward code in Data_GF; when the
 * reward arrives, WatchStatus reads CurrentVideoNo to know which offer to credit. Counts live in
 * the preferences, so the labels are rebuilt from there rather than from a member.
 */
#include "rewards/store_script.h"

#include "rewards/data_gf.h"
#include "rewards/rewarded_ads_controller.h"

#include "engine/engine.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <algorithm>

namespace rewards {

using profile::PrefsManager;

namespace {
// Must equal codes::kStoreOffer, the code on which the reward dispatcher calls WatchStatus.
constexpr int kStoreReward = 6;

struct Registered {
    engine::Ref<StoreScript> instance;
};

void setText(const std::vector<engine::Ref<engine::Text>>& labels, int no, const std::string& text) {
    // A negative number becomes a huge index here and fails the bounds test, so it is skipped like
    // a missing label.
    const auto i = static_cast<std::size_t>(no);
    if (i < labels.size() && labels[i]) labels[i]->text = text;
}
} // namespace

engine::Ref<StoreScript> StoreScript::instance() { return engine::Engine::current().statics<Registered>().instance; }

void StoreScript::start() {
    showBalance();
    nextvideoNo = 0;
    // The store started last replaces an earlier one.
    engine().statics<Registered>().instance = this;
    for (int i = 0; i < static_cast<int>(numberOfvideo.size()); ++i) showProgress(i);
    for (int i = 0; i < static_cast<int>(reward.size()); ++i) setText(rewardText, i, std::to_string(reward[static_cast<std::size_t>(i)]));
}

void StoreScript::update() {
    if (money) money->text = std::to_string(PrefsManager::GetCoinsValue());
}

bool StoreScript::hasOffer(int no, const char* step) const {
    // An offer needs an entry in both lists: with 3 video counts and 2 rewards, offer 2 is
    // refused.
    const bool known = no >= 0 && static_cast<std::size_t>(no) < numberOfvideo.size() &&
                       static_cast<std::size_t>(no) < reward.size();
    if (!known) {
        engine().log().warning(std::string("StoreScript.") + step + ": no offer " + std::to_string(no) + " (the store has " +
                               std::to_string(std::min(numberOfvideo.size(), reward.size())) + ")");
        return false;
    }
    // A need of 0 or less would let every single video pay out in WatchStatus.
    if (numberOfvideo[static_cast<std::size_t>(no)] < 1) {
        engine().log().warning(std::string("StoreScript.") + step + ": offer " + std::to_string(no) + " needs " +
                               std::to_string(numberOfvideo[static_cast<std::size_t>(no)]) + " videos");
        return false;
    }
    return true;
}

void StoreScript::ShowRewardedAd(int no) {
    if (!hasOffer(no, "ShowRewardedAd")) return;
    // Both values are set before the request, since the reward may arrive while the call below is
    // still running.
    CurrentVideoNo = no;
    Data_GF::AdType() = kStoreReward;
    if (auto ads = RewardedAdsController::Instance()) ads->ShowRewardedAd();
    else engine().log().warning("StoreScript.ShowRewardedAd: no rewarded-video entry point");
}

std::int32_t StoreScript::watchedCount(int no) const {
    const int stored = engine().prefs().getInt(countKey(no), 0);
    if (stored < 0) {
        engine().log().warning("StoreScript: stored " + countKey(no) + " is " + std::to_string(stored) + "; counted as 0");
        return 0;
    }
    return stored;
}

void StoreScript::WatchStatus() {
    const int n = CurrentVideoNo;
    // Checked again because CurrentVideoNo is public and may have changed since the request.
    if (!hasOffer(n, "WatchStatus")) return;
    const auto i = static_cast<std::size_t>(n);
    auto& prefs = engine().prefs();
    const std::int32_t count = profile::rules::addClamped(watchedCount(n), 1);
    prefs.setInt(countKey(n), count);
    engine().log().debug("Watch Status Called");
    // Reached or passed: a count stored above the need (the offer's need was lowered since) pays too, rather
    // than never paying again.
    if (count >= numberOfvideo[i]) {
        PrefsManager::SetCoinsValue(profile::rules::addClamped(PrefsManager::GetCoinsValue(), reward[i]));
        prefs.setInt(countKey(n), 0);
    }
    // Runs after the reset, so a paid offer shows "0 / 3" and not "3 / 3".
    showProgress(n);
    showBalance();
}

void StoreScript::showProgress(int no) {
    const auto i = static_cast<std::size_t>(no);
    if (i >= numberOfvideo.size()) return;
    setText(watchvideoCount, no, std::to_string(watchedCount(no)) + " / " + std::to_string(numberOfvideo[i]));
}

void StoreScript::showBalance() {
    const std::string balance = std::to_string(PrefsManager::GetCoinsValue());
    if (money) money->text = balance;
    if (cashtext) cashtext->text = balance;
}

} // namespace rewards
