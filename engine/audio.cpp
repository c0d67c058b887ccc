#include "engine/audio.h"

#include "engine/engine.h"

#include <cmath>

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
    position_ = 0.0;
    ++starts_;
}

void AudioSource::stop() {
    playing_ = false;
    position_ = 0.0;
}

void AudioSource::update() {
    if (!playing_ || !clip_ || AudioListener::paused()) return;
    // Sound runs on real time: a paused game (time scale 0) still plays its music.
    // In doubles and by remainder, so any frame length moves the position on in constant time (a float sum
    // stops growing once the frame is huge against the clip, and a loop over whole periods would never end).
    const double length = clip_->length;
    const double step = engine().time().unscaledDeltaTime();
    // A frame too long for a float has no meaningful place in the clip: a loop starts over, a clip has ended.
    position_ = std::isfinite(step) ? position_ + step : length;
    if (position_ >= length) {
        if (loop && length > 0) {
            position_ = std::fmod(position_, length);
        } else {
            playing_ = false;
            position_ = 0.0;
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
