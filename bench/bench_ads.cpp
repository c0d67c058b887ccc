// The cost of the ad side when nothing happens: a frame with the mediation manager and every handler idle
// (their ads loaded, nothing on screen) against a frame of the empty scene.
#include "bench_main.h"

#include "ads/ads_mediator_manager_zr.h"
#include "ads/operations.h"
#include "engine/engine.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "rewards/operations.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kUnits = 3; // per format: a waterfall of three

std::filesystem::path benchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("pounce-bench-ads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::unique_ptr<engine::Engine> makeEngine() {
    auto e = std::make_unique<engine::Engine>(engine::EngineConfig{benchDir(), 1, engine::LogLevel::Off});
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
    for (auto* ids : {&m.bannerAdUnitIds, &m.RectbannerAdUnitIds, &m.interstitalAdUnitIds, &m.rewardAdUnitIds,
                      &m.rewardInterstitialAdUnitIds}) {
        const std::string first = ids->front();
        ids->assign(kUnits, first);
    }
    addHandlers(e, root, "SmallBanner", m.bannerHandlers);
    addHandlers(e, root, "RectBanner", m.RectbannerHandlers);
    addHandlers(e, root, "Interstitial", m.interHandlers);
    addHandlers(e, root, "Rewarded", m.rewardedHandlers);
    addHandlers(e, root, "RewardedInter", m.RewardedInderstitialHandlers);
    root.setActive(true);
    // Past the start-up and every first load.
    for (int i = 0; i < 180; ++i) e.frame(kDt);
}

void BM_FrameAdsIdle(benchmark::State& state) {
    auto e = makeEngine();
    placeAds(*e);
    for (auto _ : state) e->frame(kDt);
    if (e->service<platform::admob::AdMobSdk>().loads().empty()) state.SkipWithError("the ads never loaded");
}
BENCHMARK(BM_FrameAdsIdle);

void BM_FrameEmptyScene(benchmark::State& state) {
    auto e = makeEngine();
    for (int i = 0; i < 180; ++i) e->frame(kDt);
    for (auto _ : state) e->frame(kDt);
}
BENCHMARK(BM_FrameEmptyScene);

} // namespace

int main(int argc, char** argv) {
    return engine::bench::runWithRatios(argc, argv, {{"BM_FrameAdsIdle", "BM_FrameEmptyScene", 3.0}});
}
