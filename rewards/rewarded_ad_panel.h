#pragma once
// The reward buttons of the screens (coins, the double reward, trying or unlocking an animal, a level, free
// mode): each calls RewardedAd with the reward code set on the button.
#include "engine/component.h"

namespace rewards {

class RewardedAdPanel : public engine::Component {
public:
    // Stores `AdType` as the pending reward, asks for the video when the entry point exists, then sends the
    // request event of the codes that have one (5, 10, 11, 12, 13).
    void RewardedAd(int AdType);
};

// The request event of a reward code, or nullptr for a code that has none.
const char* rewardRequestEvent(int adType);

} // namespace rewards
