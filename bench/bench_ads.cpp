// The cost of the ad side when nothing happens: a frame with both managers (the ironSource manager and the
// mediation manager), the app-open launcher and every handler idle (their ads loaded, nothing on screen)
// against a frame of the empty scene.
#include "bench_main.h"
#include "game_bench.h"

#include "ads/ads_manager_is.h"
#include "ads/ads_mediator_manager_zr.h"
#include "ads/app_open_ad_manager.h"
#include "ads/operations.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "rewards/operations.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using engine::bench::kFrameDt;
constexpr int kUnits = 3; // per format: a waterfall of three
constexpr double kIdlePerEmptyFrame = 5.0;

std::unique_ptr<engine::Engine> makeEngine(const std::filesystem::path& dir) {
    auto e = engine::bench::makeEngine(dir);
    rewards::registerOperations(e->operations());
    ads::registerOperations(e->operations());
    return e;
}

template <class H>
void addHandlers(engine::Engine& e, engine::GameObject& root, const std::string& name,
                 std::vector<engine::Ref<H>>& into) {
    for (int k = 0; k < kUnits; ++k) {
        auto& h = e.createObject(name + std::to_string(k), &root.transform()).addComponent<H>();
        h.setEnabled(false);
        into.push_back(&h);
    }
}

void placeAds(engine::Engine& e) {
    auto& root = e.createObject("AdsMediatorManagerZR");
    root.setActive(false);
    auto& m = root.addComponent<ads::AdsMediatorManagerZR>();
    // The benchmark's own units, one per format (the game has none built in), each list kUnits long.
    const std::string units[] = {"ca-app-pub-0000000000000001/0000000001", "ca-app-pub-0000000000000001/0000000002",
                                 "ca-app-pub-0000000000000001/0000000003", "ca-app-pub-0000000000000001/0000000004",
                                 "ca-app-pub-0000000000000001/0000000005"};
    int format = 0;
    for (auto* ids : {&m.bannerAdUnitIds, &m.RectbannerAdUnitIds, &m.interstitalAdUnitIds, &m.rewardAdUnitIds,
                      &m.rewardInterstitialAdUnitIds})
        ids->assign(kUnits, units[format++]);
    addHandlers(e, root, "SmallBanner", m.bannerHandlers);
    addHandlers(e, root, "RectBanner", m.RectbannerHandlers);
    addHandlers(e, root, "Interstitial", m.interHandlers);
    addHandlers(e, root, "Rewarded", m.rewardedHandlers);
    addHandlers(e, root, "RewardedInter", m.RewardedInderstitialHandlers);
    root.setActive(true);
    e.service<engine::Application>().setInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    e.createObject("AdsManager_IS").addComponent<ads::AdsManager_IS>().androidAppKey = "0a1b2c3d4";
    // The app-open ad shows at cold start; a short one, closed before the measuring starts.
    platform::admob::UnitBehaviour quick;
    quick.showSeconds = 0.5;
    e.service<platform::admob::AdMobSdk>().setBehaviour(platform::admob::AdFormat::AppOpen, quick);
    ads::AppOpenAdManager::Instance().ID_ANDROID = "ca-app-pub-0000000000000001/0000000006";
    e.createObject("AppOpenAdLauncher").addComponent<ads::AppOpenAdLauncher>();
    // Past the start-up and every first load.
    for (int i = 0; i < 180; ++i) e.frame(kFrameDt);
}

void BM_FrameAdsIdle(benchmark::State& state) {
    engine::bench::TempDir dir("pounce-bench-ads");
    auto e = makeEngine(dir.path());
    placeAds(*e);
    for (auto _ : state) e->frame(kFrameDt);
    if (e->service<platform::admob::AdMobSdk>().loads().empty() || !ads::AdsManager_IS::Instance())
        state.SkipWithError("the ads never came up");
}
BENCHMARK(BM_FrameAdsIdle);

using engine::bench::BM_FrameEmptyScene;
BENCHMARK(BM_FrameEmptyScene);

} // namespace

int main(int argc, char** argv) {
    return engine::bench::runWithRatios(argc, argv, {{"BM_FrameAdsIdle", "BM_FrameEmptyScene", kIdlePerEmptyFrame}});
}
