#include "level/money_counter_add.h"

#include "level/level_manager.h"

#include "engine/engine.h"
#include "platform/loading/scene_loader.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <string>

namespace level {

using profile::PrefsManager;
using profile::rules::addClamped;

namespace {
constexpr float kStarsDelay = 0.3f;  // scaled seconds from the screen opening to the stars
constexpr float kCountDelay = 1.0f;  // ... to the count-up
constexpr int kRewardSteps = 3;
constexpr int kBalanceSteps = 30;
} // namespace

void MoneyCounterAdd::onEnable() {
    AddCoins();
    addCointList = {reward, PrefsManager::GetCoinsValue()};
    engine().time().setTimeScale(1.0f);
    invoke("StartOn", kStarsDelay);
    invoke("ScoreCounter", kCountDelay);
}

void MoneyCounterAdd::AddCoins() {
    auto manager = LevelManger::Instance();
    reward = manager->Levelreward;
    // Stored before any counting: leaving the screen early loses nothing.
    const std::int64_t earned = static_cast<std::int64_t>(reward) + manager->coinsCounter;
    PrefsManager::SetCoinsValue(addClamped(PrefsManager::GetCoinsValue(), earned));
}

void MoneyCounterAdd::StartOn() {
    if (startsObj) startsObj->setActive(true);
}

void MoneyCounterAdd::ScoreCounter() { startRoutine(countUp()); }

engine::Routine MoneyCounterAdd::countUp() {
    for (std::size_t i = 0; i < addCointList.size(); ++i) {
        const std::int32_t value = addCointList[i];
        numOfiteration = i == 0 ? kRewardSteps : kBalanceSteps;
        tempMoney = 0;
        const std::int32_t step = value / numOfiteration;
        const std::int32_t rest = value % numOfiteration;
        for (int n = 0; n < numOfiteration; ++n) {
            if (coinsSource) {
                coinsSource->setClip(coinsCountSound);
                coinsSource->play();
            }
            tempMoney += step;
            show(i, tempMoney);
            co_await engine::seconds(rate);
        }
        tempMoney += rest;
        show(i, tempMoney);
        if (coinsSource) coinsSource->stop();
    }
    show(1, PrefsManager::GetCoinsValue());
    show(0, reward);
    if (AllButton)
        AllButton->setActive(profile::rules::levelPlayed(PrefsManager::GetCurrentLevel()) < profile::rules::kLastLevel);
    addCointList.clear();
    // A button that leaves the scene (home on the last level shows at once) may have been pressed during
    // the count; freezing then would carry a time scale of 0 into the scene being loaded.
    if (!engine().service<platform::loading::SceneLoads>().running()) engine().time().setTimeScale(0.0f);
}

void MoneyCounterAdd::DoubleReward() {
    if (DoubleRewardBtn) DoubleRewardBtn->setActive(false);
    const std::int32_t balance = addClamped(PrefsManager::GetCoinsValue(), reward);
    PrefsManager::SetCoinsValue(balance);
    show(1, balance);
    show(0, addClamped(reward, reward));
}

void MoneyCounterAdd::show(std::size_t index, std::int32_t value) {
    if (index < rewradMoneyText.size() && rewradMoneyText[index]) rewradMoneyText[index]->text = std::to_string(value);
}

} // namespace level
