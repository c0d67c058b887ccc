#pragma once
// The achievements panel: seven one-time coin bonuses for progress milestones, claimed once each and
// remembered under "claim1" ... "claim7".
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <cstdint>
#include <vector>

namespace level {

class Achivements : public engine::Component {
public:
    std::int32_t Amounts = 0;                             // the balance shown
    engine::Ref<engine::Text> TotalAmounts;
    std::vector<engine::Ref<engine::GameObject>> Claim;   // seven claim buttons
    std::vector<engine::Ref<engine::GameObject>> Tick;    // seven done marks
    std::vector<engine::Ref<engine::GameObject>> CongratulationsTextArray;

    void start() override;

    // Claim buttons 1 ... 7.
    void L1_Claim();
    void L2_Claim();
    void L3_Claim();
    void L4_Claim();
    void L5_Claim();
    void L6_Claim();
    void L7_Claim();
    // Hides the congratulation texts before a claim shows its own.
    void CongratulationClaim();

    // Coins and key of achievement k (1-7).
    static std::int32_t rewardOf(int k);

private:
    void claim(int k);
};

} // namespace level
