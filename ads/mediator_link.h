#pragma once
// The AdMob side (AdsMediatorManagerZR) as the ironSource manager reaches it: the shared instance when
// there is one; without it every show answers false and the banner calls do nothing.
#include <string>

namespace engine {
class Engine;
}

namespace ads::mediator {

bool showInterstitial(engine::Engine& engine, const std::string& placement, bool isrewarded);
bool isInterAvailable(engine::Engine& engine);
bool playRewardedVideo(engine::Engine& engine, const std::string& placement);
bool playInterstitialRewardedVideo(engine::Engine& engine);
void showBanner(engine::Engine& engine);
void hideBanner(engine::Engine& engine);
void showRectBanner(engine::Engine& engine);
void hideRectBanner(engine::Engine& engine);

} // namespace ads::mediator
