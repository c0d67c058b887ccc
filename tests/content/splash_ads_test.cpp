// The ad services of the splash: built on the accounts of the build settings, brought up there, and still
// serving after the menu replaced the splash.
#include "content/game_content.h"
#include "content/gameplay_scene.h"
#include "content/level_data.h"

#include "ads/ads_manager_is.h"
#include "ads/ads_mediator_manager_zr.h"
#include "ads/app_open_ad_manager.h"
#include "engine/application.h"
#include "engine_fixture.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

TEST(SplashAds, TheAdServicesComeUpOnTheBuildsAccountsAndOutliveTheSplash) {
    // Accounts other than the shipped ones, so a setting that is not placed from the file shows.
    testing_support::TempDir content;
    for (const auto& entry : std::filesystem::directory_iterator(content::dataDirectory()))
        std::filesystem::copy(entry.path(), content.path() / entry.path().filename());
    json settings = json::parse(std::ifstream(content.path() / "settings.json"));
    json& ads = settings["ads"];
    ads["rewardAdUnitIds"] = {"ca-app-pub-1111111111111111/1111111111", "ca-app-pub-1111111111111111/2222222222"};
    ads["interstitalAdUnitIds"] = {"ca-app-pub-1111111111111111/3333333333"};
    ads["appOpenAdUnitId"] = "ca-app-pub-1111111111111111/4444444444";
    ads["ironSourceAppKey"] = "abcdef012";
    ads["consentTestDeviceId"] = "00000000000000000000000000000ABC";
    std::ofstream(content.path() / "settings.json") << settings.dump(2);
    const content::BuildSettings expected = content::loadGameData(content.path()).settings;

    testing_support::TempDir data;
    engine::EngineConfig config;
    config.dataDir = data.path();
    config.echoLevel = engine::LogLevel::Off;
    config.loopbackOnly = true;
    engine::Engine engine(config);
    engine.service<engine::Application>().setInternetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    content::boot(engine, content.path());
    for (int f = 0; f < 60 * 20 && engine.scenes().activeScene().name() != content::kMenuSceneName; ++f)
        engine.frame(1.0 / 60.0);
    ASSERT_EQ(engine.scenes().activeScene().name(), content::kMenuSceneName);

    auto mediation = ads::AdsMediatorManagerZR::instance();
    ASSERT_TRUE(mediation) << "the mediation manager outlives the splash";
    EXPECT_EQ(mediation->rewardAdUnitIds, expected.admob.rewardAdUnitIds);
    EXPECT_EQ(mediation->interstitalAdUnitIds, expected.admob.interstitalAdUnitIds);
    EXPECT_EQ(mediation->bannerAdUnitIds, expected.admob.bannerAdUnitIds);
    // One handler per unit, each brought up and named for the analytics events it sends.
    ASSERT_EQ(mediation->rewardedHandlers.size(), 2u);
    EXPECT_EQ(mediation->rewardedHandlers[1]->gameObject().name(), "AdmobRewarded1");
    for (const auto& h : mediation->handlerStates()) EXPECT_TRUE(h.enabled && h.ready) << h.format << " " << h.index;

    auto manager = ads::AdsManager_IS::Instance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->androidAppKey, "abcdef012");
    EXPECT_TRUE(engine.service<platform::ironsource::IronSourceSdk>().initialized()) << "the key is a valid one";
    EXPECT_EQ(ads::AppOpenAdManager::Instance().ID_ANDROID, expected.appOpenAdUnitId);

    // Every AdMob load asked for a unit of the build, and every unit of the build was asked for.
    std::set<std::string> asked;
    for (const auto& l : engine.service<platform::admob::AdMobSdk>().loads()) asked.insert(l.adUnitId);
    std::set<std::string> units{expected.appOpenAdUnitId};
    for (const auto* list : {&expected.admob.bannerAdUnitIds, &expected.admob.RectbannerAdUnitIds,
                             &expected.admob.interstitalAdUnitIds, &expected.admob.rewardAdUnitIds,
                             &expected.admob.rewardInterstitialAdUnitIds})
        units.insert(list->begin(), list->end());
    EXPECT_EQ(asked, units);
}

} // namespace
