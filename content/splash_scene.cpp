#include "content/scenes.h"

#include "engine/audio.h"
#include "engine/engine.h"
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
} // namespace

void buildSplash(engine::Scene& scene) {
    buildSoundService(scene);
    buildAnalytics(scene);
}

} // namespace content
