#include "engine/audio.h"

#include "engine/engine.h"

namespace engine {

namespace {
struct ListenerState {
    float volume = 1.0f;
    bool paused = false;
};
} // namespace

// On enable rather than awake: a source is not live yet while it wakes, and play() needs it live.
void AudioSource::onEnable() {
    if (playOnAwake && clip_ && !playing_) play();
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        engine().log().warning("cannot play a disabled audio source on '" + gameObject().name() + "'");
        return;
    }
    playing_ = clip_ != nullptr;
    position_ = 0.0f;
    ++starts_;
}

void AudioSource::stop() {
    playing_ = false;
    position_ = 0.0f;
}

void AudioSource::update() {
    if (!playing_ || !clip_ || AudioListener::paused()) return;
    // Sound runs on real time: a paused game (time scale 0) still plays its music.
    position_ += engine().time().unscaledDeltaTime();
    if (position_ >= clip_->length) {
        if (loop && clip_->length > 0) {
            while (position_ >= clip_->length) position_ -= clip_->length;
        } else {
            playing_ = false;
            position_ = 0.0f;
        }
    }
}

float AudioListener::volume() { return Engine::current().statics<ListenerState>().volume; }

void AudioListener::setVolume(float v) {
    Engine::current().statics<ListenerState>().volume = v < 0 ? 0 : (v > 1 ? 1 : v);
}

bool AudioListener::paused() { return Engine::current().statics<ListenerState>().paused; }

void AudioListener::setPaused(bool p) { Engine::current().statics<ListenerState>().paused = p; }

} // namespace engine
