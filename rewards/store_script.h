#pragma once
// The coin store: offers that each pay a fixed number of coins once a fixed number of rewarded videos has
// been watched for them. Progress per offer is kept in the store under "GetWatchVideo" + offer number and
// survives restarts; it starts again from 0 after each payout.
//
// What the scene provides: numberOfvideo and reward (one entry per offer, from the store's data), a
// watchvideoCount and a rewardText label per offer (a missing label is skipped), money and cashtext.
#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rewards {

class StoreScript : public engine::Component {
public:
    std::vector<std::int32_t> numberOfvideo;            // per offer: videos to watch
    std::vector<std::int32_t> reward;                   // per offer: coins paid when they are watched
    std::vector<engine::Ref<engine::Text>> watchvideoCount; // per offer: "watched / needed"
    std::vector<engine::Ref<engine::Text>> rewardText;      // per offer: its coins
    engine::Ref<engine::Text> money;
    engine::Ref<engine::Text> cashtext;
    std::int32_t CurrentVideoNo = 0; // the offer whose video is being watched
    std::int32_t nextvideoNo = 0;

    // The store of the loaded scene; empty when there is none.
    static engine::Ref<StoreScript> instance();

    void start() override;
    void update() override;

    // The button of offer `no`: asks for a video for it (reward code 6). An offer the store does not have
    // is refused with a warning and asks for nothing.
    void ShowRewardedAd(int no);
    // The video of offer CurrentVideoNo was watched: counts it, pays the offer when its count is reached.
    void WatchStatus();

    // The stored progress of offer `no` (a negative stored value reads as 0).
    std::int32_t watchedCount(int no) const;
    static std::string countKey(int no) { return "GetWatchVideo" + std::to_string(no); }

private:
    bool hasOffer(int no, const char* step) const;
    void showProgress(int no);
    void showBalance();
};

} // namespace rewards
