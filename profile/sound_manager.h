#pragma once
// The persistent audio service: a music channel on its own object and an effects channel on `resource`
// (its first child). The first one to wake registers itself and survives scene loads; later ones remove
// themselves.
#include "engine/audio.h"
#include "engine/engine.h"

namespace profile {

class SoundManager : public engine::Component {
public:
    static engine::Ref<SoundManager> Instance();

    engine::Ref<engine::GameObject> resource;
    engine::ClipRef BgSound;
    engine::ClipRef menuSound;
    engine::ClipRef click;
    engine::ClipRef LevelComplete;
    // Wipes the whole profile when the service wakes; off in normal play.
    bool isDeletePrefs = false;

    void awake() override;

    // Music channel: this clip from the beginning.
    void PlayAudio(engine::ClipRef clip);
    // Effects channel: this clip from the beginning, cutting off one still playing.
    void PlayOneShotSounds(engine::ClipRef clip);
    // As above at `vol`, which stays the effects volume for later effects.
    void PlayOneShotSounds(engine::ClipRef clip, float vol);
    // Music channel volume.
    void SetVolume(float volume);

    engine::AudioSource& musicChannel() const;
    engine::AudioSource& effectsChannel() const;
};

} // namespace profile
