#pragma once
// The simulated networks' ads as the window shows them: a full-screen ad covers the whole game with what
// it is, its countdown and a close button (the player's close, which the network counts as watched only
// once the countdown has run out); banners are strips where the game placed them. Gathered headless from
// the networks' state, so the layout and the close are tested without a display.
#include "render/ui_items.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace render {

struct AdScreen {
    enum class Network { AdMob, IronSource };
    Network network = Network::AdMob;
    std::uint64_t id = 0;  // the network's number for the shown ad
    std::string title;     // what is showing: "Rewarded video", "Interstitial", ...
    std::string countdown; // what the countdown says now
    std::string closeLabel;
    double remaining = 0.0; // seconds of the countdown left
    bool rewarded = false;  // closing before the countdown ends forfeits the reward
    PixelBox panel;
    PixelBox closeButton;
};

struct AdBanner {
    PixelBox box;
};

// The full-screen ad on top in a window of `width` x `height` pixels; none when no network shows one.
// Only networks the game has started are asked.
std::optional<AdScreen> shownAd(engine::Engine& engine, int width, int height);
std::vector<AdBanner> shownBanners(engine::Engine& engine, int width, int height);

// The player's press on the close button of `ad`: ends it on its network. False when it is gone already.
bool closeAd(engine::Engine& engine, const AdScreen& ad);

// A person in the window closes full-screen ads themselves: from now on the networks keep a shown ad until
// its close button is pressed instead of ending it on their own after its countdown.
void leaveAdsToThePlayer(engine::Engine& engine);

} // namespace render
