#include "content/scenes.h"

#include "ads/ads_manager_is.h"
#include "ads/ads_mediator_manager_zr.h"
#include "ads/app_open_ad_manager.h"
#include "ads/ump_manager.h"
#include "content/level_data.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menus/check_internet.h"
#include "menus/loading_bars.h"
#include "menus/scene_switcher.h"
#include "menus/splash.h"
#include "profile/sound_manager.h"
#include "rewards/ab_test_controller.h"
#include "rewards/adjust_custom_event.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/pref_listner.h"
#include "rewards/rewarded_ads_controller.h"

namespace content {

namespace {
void buildSoundService(engine::Scene& scene) {
    auto& service = scene.createObject("SoundManager");
    service.setTag("SoundManager");
    auto& music = service.addComponent<engine::AudioSource>();
    music.loop = true;
    auto& effects = scene.createObject("resource", &service.transform());
    effects.addComponent<engine::AudioSource>();

    auto& sound = service.addComponent<profile::SoundManager>();
    sound.resource = &effects;
    sound.BgSound = engine::makeClip("BgSound", 95.0f);
    sound.menuSound = engine::makeClip("menuSound", 60.0f);
    sound.click = engine::makeClip("click", 0.15f);
    sound.LevelComplete = engine::makeClip("LevelComplete", 3.2f);
    service.addComponent<engine::AudioListener>();
}

// The analytics services wake here first and persist across every later scene load.
void buildAnalytics(engine::Scene& scene) {
    scene.createObject("firebasecall").addComponent<rewards::firebasecall>();
    scene.createObject("ABTestController").addComponent<rewards::ABTestController>();
    scene.createObject("AdjustCustomEvent").addComponent<rewards::AdjustCustomEvent>();
    scene.createObject("UseOfPrefListner").addComponent<rewards::UseOfPrefListner>();
    // Every rewarded-video request of the game (an empty ability, a try-animal zone) goes through it.
    scene.createObject("RewardedAdsController").addComponent<rewards::RewardedAdsController>();
    scene.createObject("Data_GF").addComponent<rewards::Data_GF>();
}
// The no-internet blocker persists with its panel, so the panel is its child.
void buildConnectivityBlocker(engine::Scene& scene) {
    auto& blocker = scene.createObject("CheckInternet");
    blocker.addComponent<engine::Canvas>();
    auto& panel = scene.createObject("PanelToShow", &blocker.transform());
    panel.setActive(false);
    panel.addComponent<engine::Image>().color = engine::Color{0.0f, 0.0f, 0.0f, 0.85f};
    scene.createObject("NoInternetText", &panel.transform()).addComponent<engine::Text>().text =
        "No internet connection. Please check your connection and try again.";
    auto& check = blocker.addComponent<menus::CheckInternet>();
    check.PanelToShow = panel;
    auto& retry = scene.createObject("Retry", &panel.transform());
    retry.addComponent<engine::Image>();
    retry.addComponent<engine::Button>().addListener(check, "Retry");
}

// One disabled handler per ad unit of a waterfall, below the manager so they persist with it. Their object
// names are part of the handlers' analytics event names.
template <class H>
void addHandlers(engine::Scene& scene, engine::GameObject& root, const std::string& name, std::size_t count,
                 std::vector<engine::Ref<H>>& into) {
    for (std::size_t k = 0; k < count; ++k) {
        auto& handler = scene.createObject(name + std::to_string(k), &root.transform()).addComponent<H>();
        handler.setEnabled(false);
        into.emplace_back(handler);
    }
}

void buildMediation(engine::Scene& scene, const ads::AdMobSettings& units) {
    auto& root = scene.createObject("AdsMediatorManagerZR");
    // Configured before it wakes: the start-up reads the lists and the handler arrays at once.
    root.setActive(false);
    auto& manager = root.addComponent<ads::AdsMediatorManagerZR>();
    manager.bannerAdUnitIds = units.bannerAdUnitIds;
    manager.RectbannerAdUnitIds = units.RectbannerAdUnitIds;
    manager.interstitalAdUnitIds = units.interstitalAdUnitIds;
    manager.rewardAdUnitIds = units.rewardAdUnitIds;
    manager.rewardInterstitialAdUnitIds = units.rewardInterstitialAdUnitIds;
    addHandlers(scene, root, "AdmobBanner", units.bannerAdUnitIds.size(), manager.bannerHandlers);
    addHandlers(scene, root, "AdmobRectBanner", units.RectbannerAdUnitIds.size(), manager.RectbannerHandlers);
    addHandlers(scene, root, "AdmobInterstitial", units.interstitalAdUnitIds.size(), manager.interHandlers);
    addHandlers(scene, root, "AdmobRewarded", units.rewardAdUnitIds.size(), manager.rewardedHandlers);
    addHandlers(scene, root, "AdmobRewardedInterstitial", units.rewardInterstitialAdUnitIds.size(),
                manager.RewardedInderstitialHandlers);
    root.setActive(true);
}

// The ironSource manager, the game's one way to an ad, with the overlay it shows before an interstitial: the
// overlay's own bar hides it once full.
void buildAdManager(engine::Scene& scene, const BuildSettings& settings) {
    auto& root = scene.createObject("AdsManager_IS");
    auto& manager = root.addComponent<ads::AdsManager_IS>();
    manager.androidAppKey = settings.ironSourceAppKey;

    auto& overlay = scene.createObject("Loading", &root.transform());
    overlay.setActive(false);
    overlay.addComponent<engine::Canvas>().sortOrder = 30;
    overlay.addComponent<engine::Image>().color = engine::Color{0.0f, 0.0f, 0.0f, 0.9f};
    scene.createObject("LoadingAdText", &overlay.transform()).addComponent<engine::Text>().text = "Loading ad...";
    auto& bar = scene.createObject("LoadingAdBar", &overlay.transform()).addComponent<engine::Slider>();
    bar.setRange(0.0f, 1.0f);
    auto& amount = scene.createObject("LoadingAdAmount", &overlay.transform()).addComponent<engine::Text>();
    amount.text = "0%";
    auto& progress = overlay.addComponent<menus::LoadingProgress>();
    progress.slider = bar;
    progress.ShowLoadingAmount = amount;
    manager.Loading = overlay;
    manager.progress = progress;
}

// The ad services wake here with the analytics and persist: the AdMob waterfall, the ironSource manager in
// front of it, the app-open ad (which starts the AdMob network) and the consent question.
void buildAdServices(engine::Scene& scene, const BuildSettings& settings) {
    buildMediation(scene, settings.admob);
    buildAdManager(scene, settings);
    // The shared app-open manager is the engine's; its unit comes from the build before the launcher loads.
    ads::AppOpenAdManager::Instance().ID_ANDROID = settings.appOpenAdUnitId;
    scene.createObject("AppOpenAdLauncher").addComponent<ads::AppOpenAdLauncher>();
    scene.createObject("UmpManager").addComponent<ads::UmpManager>().testDeviceHashedId = settings.consentTestDeviceId;
}

} // namespace

void buildSplash(engine::Scene& scene, const GameData& data) {
    buildSoundService(scene);
    buildAnalytics(scene);
    buildAdServices(scene, data.settings);
    buildConnectivityBlocker(scene);
    // The one start-up controller: analytics and the device settings; the loading screen hands over.
    scene.createObject("Initialize").addComponent<menus::Initialize>();
    // The splash's loading screen hands over to the menu, pacing its bar for a cold-start app-open ad.
    buildLoadingScreen(scene, "SplashLoading", "MenuScene", true);
}

// The bar fills in 1 s at full speed and stands still until the screen sets its pace.
engine::GameObject& buildLoadingScreen(engine::Scene& scene, const std::string& name, const std::string& sceneName,
                                       bool appOpen) {
    auto& screen = scene.createObject(name);
    screen.addComponent<engine::Canvas>();
    auto& bar = scene.createObject("loaderFill", &screen.transform());
    auto& fill = bar.addComponent<engine::Image>();
    fill.setFillAmount(0.0f);
    auto& anim = bar.addComponent<engine::Animator>();
    anim.setFloat("speedMultiplier", 0.0f);
    auto& clip = bar.addComponent<engine::FillClip>();
    clip.target = fill;
    clip.rate = 1.0f;
    auto& label = scene.createObject("loaderText", &screen.transform()).addComponent<engine::Text>();
    label.text = "0%";

    auto& switcher = screen.addComponent<menus::SceneSwitcher>();
    switcher.sceneName = sceneName;
    switcher.anim = anim;
    switcher.loaderFill = fill;
    switcher.loaderText = label;
    switcher.IsAppOpen = appOpen;
    return screen;
}

} // namespace content
