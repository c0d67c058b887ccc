#pragma once
// The coin pay-out of the level-complete screen. The balance is stored in full the moment the screen opens;
// the count-up (3 steps for the reward, 30 for the balance, each `rate` scaled seconds) only displays it.
#include "engine/audio.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <cstdint>
#include <vector>

namespace level {

class MoneyCounterAdd : public engine::Component {
public:
    std::vector<engine::Ref<engine::Text>> rewradMoneyText; // 0: the reward, 1: the coin balance
    float rate = 0.05f;                                     // scaled seconds between two counting steps
    engine::Ref<engine::AudioSource> coinsSource;
    engine::ClipRef coinsCountSound;
    engine::Ref<engine::GameObject> startsObj;              // shown 0.3 s after the screen opens
    engine::Ref<engine::GameObject> AllButton;              // shown when the count-up ends, below level 40
    engine::Ref<engine::GameObject> DoubleRewardBtn;
    std::int32_t reward = 0;
    std::vector<std::int32_t> addCointList;                 // values still to count
    std::int32_t numOfiteration = 0;
    std::int32_t tempMoney = 0;

    // The screen opens: pay, then count.
    void onEnable() override;

    // The level reward once more (the rewarded video of the 2x button was watched).
    void DoubleReward();
    // Pays the level reward and the collected coins into the stored balance.
    void AddCoins();
    // Shows the stars.
    void StartOn();
    // Starts the count-up.
    void ScoreCounter();

private:
    engine::Routine countUp();
    void show(std::size_t index, std::int32_t value);
};

} // namespace level
