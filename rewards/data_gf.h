#pragma once
// Data_GF: the game's class-wide data and hooks, a component of the first scene that lives on through every
// later scene load.
//
// Rewarded videos: a requester stores the reward code in AdType() (and, for a try-animal zone, the animal in
// ID()) before it asks RewardedAdsController for the video; the ad side calls RewardedAdWatched() once per
// earned reward, which grants what the code names (reward_grants.cpp). The code is never cleared, so a
// second report without a new request grants the same again.
//
// Analytics hooks: each assembles the parameter set of its report. No analytics service takes these sets;
// they are recorded as the game's own entries (service "game", kind "parameters", named by the hook) so
// that the driver and the tests see what the game would have sent.
#include "engine/engine.h"

#include <string>

namespace rewards {

class Data_GF : public engine::Component {
public:
    // The reward a rewarded video asked for now grants (the reward codes), and the argument of the one code
    // that takes one (the animal offered by a try-animal zone). Class-wide, 0 at start.
    static int& AdType();
    static int& ID();

    // The scene started: the object is kept across scene loads.
    void start() override;

    // Grants the reward of AdType(): coins, the screen's or the animal's grant where that is loaded now, the
    // ability charges, the toast and the grant event. What needs a screen that is not loaded is skipped (and
    // logged); the rest of the grant still comes. Codes outside the table grant nothing.
    static void RewardedAdWatched();

    // {"Mode " + (mode + 1): {"LevelNo " + level: {"TigerIndex": player, "Time ": time}}}.
    static void SendCompleteEvent(int currentLevel, int currentPlayer, int mode, const std::string& Time);
    // {"LevelNo " + level: {"Reason " + reason: ""}}.
    static void SendFailEvent(int currentLevel, const std::string& levelFailReason);
    // {"Screen": name}.
    static void SendScreenName(const std::string& currentScene);
    // {AdType: Status}, and the debug line AdType + " " + Status.
    static void SendImpressionName(const std::string& AdType, const std::string& Status);
    // {PlaceName: Name}.
    static void SendExcaptionName(const std::string& PlaceName, const std::string& Name);
};

} // namespace rewards
