#include "ads/mediator_link.h"

#include "engine/engine.h"
#include "level/by_name_calls.h"

namespace ads::mediator {

namespace {
constexpr const char* kType = "AdsMediatorManagerZR";

bool askBool(engine::Engine& engine, const char* op, const std::vector<engine::Value>& args = {}) {
    engine::Component* target = level::liveComponentNamed(engine, kType);
    if (!target) return false;
    const engine::Value answer = engine.operations().callOn(*target, op, args);
    const bool* yes = std::get_if<bool>(&answer);
    return yes && *yes;
}
} // namespace

bool showInterstitial(engine::Engine& engine, const std::string& placement, bool isrewarded) {
    return askBool(engine, "showInterstitial", {placement, isrewarded});
}
bool isInterAvailable(engine::Engine& engine) { return askBool(engine, "IsInterAvaliable"); }
bool playRewardedVideo(engine::Engine& engine, const std::string& placement) {
    return askBool(engine, "playRewardedVideo", {placement});
}
bool playInterstitialRewardedVideo(engine::Engine& engine) { return askBool(engine, "playInterstitialRewardedVideo"); }
void showBanner(engine::Engine& engine) { level::callIfPresent(engine, kType, "showBanner"); }
void hideBanner(engine::Engine& engine) { level::callIfPresent(engine, kType, "hideBanner"); }
void showRectBanner(engine::Engine& engine) { level::callIfPresent(engine, kType, "ShowRectBanner"); }
void hideRectBanner(engine::Engine& engine) { level::callIfPresent(engine, kType, "HideRectBanner"); }

} // namespace ads::mediator
