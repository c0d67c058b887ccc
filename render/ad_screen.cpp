/*
 * Describes the ads on screen as rectangles and texts for drawing, and passes the player's close
 * back to the network concerned. shownAd takes the topmost full-screen ad and layout fills in its
 * geometry and countdown; the resulting AdScreen carries the network that closeAd needs.
 * shownBanners places the AdMob banners separately. Coordinates are in pixels, with y growing
 * downwards from the top.
 */
#include "render/ad_screen.h"

#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace admob = platform::admob;
namespace is = platform::ironsource;

namespace {

std::string titleOf(admob::AdFormat format) {
    switch (format) {
    case admob::AdFormat::Rewarded: return "Rewarded video";
    case admob::AdFormat::RewardedInterstitial: return "Rewarded interstitial";
    case admob::AdFormat::AppOpen: return "App open ad";
    // Interstitials and formats not listed above share this title.
    default: return "Interstitial";
    }
}

// Reads remaining and rewarded, so both must be set before the call. Taking 1e-9 off before
// rounding up keeps a tiny excess such as 2.0000000001 from reading as 3; 0.2 reads as 1, and zero
// or less as 0.
AdScreen layout(AdScreen ad, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    ad.panel = {{0.0f, 0.0f}, {w, h}};
    const float margin = h * 0.03f;
    const float buttonH = h * 0.09f;
    // The width follows the button's height but is capped at 40% of the screen for narrow ones. At
    // 1600 by 900 it is min(640, 340.2) = 340.2; at 400 by 900 it is min(160, 340.2) = 160.
    const float buttonW = std::min(w * 0.4f, buttonH * 4.2f);
    ad.closeButton = {{w - margin - buttonW, margin}, {w - margin, margin + buttonH}};
    // Whole seconds, rounded up, as a countdown reads: "1" until it is over.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, ad.remaining) - 1e-9));
    if (ad.rewarded) {
        ad.countdown = seconds > 0 ? "Reward in " + std::to_string(seconds) + " s" : "Reward earned";
        ad.closeLabel = seconds > 0 ? "Close (no reward)" : "Close";
    } else {
        ad.countdown = seconds > 0 ? "Ad ends in " + std::to_string(seconds) + " s" : "Ad over";
        ad.closeLabel = "Close";
    }
    return ad;
}

} // namespace

std::optional<AdScreen> shownAd(engine::Engine& engine, int width, int height) {
    const auto screen = [&](AdScreen::Network network, std::uint64_t id, std::string title, double remaining,
                            bool rewarded) {
        AdScreen ad;
        ad.network = network;
        ad.id = id;
        ad.title = std::move(title);
        ad.remaining = remaining;
        ad.rewarded = rewarded;
        return layout(std::move(ad), width, height);
    };
    // AdMob is asked first, so its ad is the one returned when both networks have one up. Within a
    // network the last entry counts as the top.
    if (auto* network = engine.findService<admob::AdMobSdk>()) {
        if (const auto shown = network->onScreen(); !shown.empty()) {
            const auto& top = shown.back();
            return screen(AdScreen::Network::AdMob, top.id, titleOf(top.format), top.remaining,
                          top.format == admob::AdFormat::Rewarded || top.format == admob::AdFormat::RewardedInterstitial);
        }
    }
    if (auto* network = engine.findService<is::IronSourceSdk>()) {
        if (const auto shown = network->onScreen(); !shown.empty()) {
            const auto& top = shown.back();
            const bool rewarded = top.format == is::AdFormat::Rewarded;
            return screen(AdScreen::Network::IronSource, top.id, rewarded ? "Rewarded video" : "Interstitial",
                          top.remaining, rewarded);
        }
    }
    return std::nullopt;
}

std::vector<AdBanner> shownBanners(engine::Engine& engine, int width, int height) {
    std::vector<AdBanner> out;
    auto* network = engine.findService<admob::AdMobSdk>();
    if (!network) return out;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Banner sizes are in density-independent pixels, for a screen about 400 of them high.
    const float dp = h / 400.0f;
    for (const auto& banner : network->visibleBanners()) {
        // On a 1600 by 800 screen dp is 2, so a 320 by 50 banner becomes 640 by 100. The caps keep
        // a banner from growing larger than the screen.
        const float bw = banner.size.width == admob::AdSize::kFullWidth ? w : std::min(w, banner.size.width * dp);
        const float bh = std::min(h, banner.size.height * dp);
        // Starts centred at the bottom edge, and each case changes just the coordinates that
        // differ. The banner above gets x = 480 and y = 700, while TopRight moves it to x = 960
        // and y = 0.
        float x = (w - bw) / 2.0f, y = h - bh;
        switch (banner.position) {
        case admob::AdPosition::Top: y = 0.0f; break;
        case admob::AdPosition::TopLeft: x = 0.0f; y = 0.0f; break;
        case admob::AdPosition::TopRight: x = w - bw; y = 0.0f; break;
        case admob::AdPosition::BottomLeft: x = 0.0f; break;
        case admob::AdPosition::BottomRight: x = w - bw; break;
        case admob::AdPosition::Center: y = (h - bh) / 2.0f; break;
        case admob::AdPosition::Bottom: break;
        }
        out.push_back({{{x, y}, {x + bw, y + bh}}});
    }
    return out;
}

// Returns false when the ad's network has no service in this engine; otherwise the result is the
// network's own answer.
bool closeAd(engine::Engine& engine, const AdScreen& ad) {
    if (ad.network == AdScreen::Network::AdMob) {
        auto* network = engine.findService<admob::AdMobSdk>();
        return network && network->closeShownAd();
    }
    auto* network = engine.findService<is::IronSourceSdk>();
    return network && network->closeShownAd();
}

// Both networks need the setting, since shownAd can return an ad from either.
void leaveAdsToThePlayer(engine::Engine& engine) {
    engine.service<admob::AdMobSdk>().setAutoEnd(false);
    engine.service<is::IronSourceSdk>().setAutoEnd(false);
}

} // namespace render
