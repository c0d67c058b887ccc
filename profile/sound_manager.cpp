/*
 * Plays music and effects through two audio sources, one on the service's own object and one on a
 * separate effects object. Waking settles which instance stays registered and finds the effects
 * object; the play and volume calls then look up their source each time and throw when it is
 * absent.
 */
#include "profile/sound_manager.h"

#include <stdexcept>

namespace profile {

namespace {
struct Registered {
    engine::Ref<SoundManager> instance;
};
} // namespace

engine::Ref<SoundManager> SoundManager::Instance() {
    return engine::Engine::current().statics<Registered>().instance;
}

void SoundManager::awake() {
    auto& registered = engine().statics<Registered>();
    // Ends here for a duplicate, so it neither replaces the registered service nor reaches the
    // profile wipe below.
    if (registered.instance && registered.instance.get() != this) {
        engine().destroy(gameObject());
        return;
    }
    registered.instance = this;
    engine().scenes().dontDestroyOnLoad(gameObject());
    // An effects object assigned beforehand is kept; the child count is checked because child 0
    // may not exist.
    if (!resource && transform().childCount() > 0) resource = &transform().child(0).gameObject();
    if (isDeletePrefs) engine().prefs().deleteAll();
}

engine::AudioSource& SoundManager::musicChannel() const {
    auto* source = getComponent<engine::AudioSource>();
    if (!source) throw engine::MissingReference("SoundManager '" + gameObject().name() + "' has no AudioSource");
    return *source;
}

engine::AudioSource& SoundManager::effectsChannel() const {
    auto* source = resource->getComponent<engine::AudioSource>();
    if (!source) throw engine::MissingReference("SoundManager resource '" + resource->name() + "' has no AudioSource");
    return *source;
}

void SoundManager::PlayAudio(engine::ClipRef clip) {
    auto& music = musicChannel();
    music.setClip(std::move(clip));
    music.play();
}

void SoundManager::PlayOneShotSounds(engine::ClipRef clip) {
    auto& fx = effectsChannel();
    fx.setClip(std::move(clip));
    fx.play();
}

void SoundManager::PlayOneShotSounds(engine::ClipRef clip, float vol) {
    auto& fx = effectsChannel();
    fx.setClip(std::move(clip));
    // Set before play() so the clip starts at the new volume.
    fx.setVolume(vol);
    fx.play();
}

void SoundManager::SetVolume(float volume) { musicChannel().setVolume(volume); }

} // namespace profile
