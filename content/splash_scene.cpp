#include "content/scenes.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "profile/sound_manager.h"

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
} // namespace

void buildSplash(engine::Scene& scene) { buildSoundService(scene); }

} // namespace content
