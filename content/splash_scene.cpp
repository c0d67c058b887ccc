#include "content/scenes.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menus/check_internet.h"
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

} // namespace

void buildSplash(engine::Scene& scene) {
    buildSoundService(scene);
    buildAnalytics(scene);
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
