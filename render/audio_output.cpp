/*
 * Copies the playing audio sources into voices once a frame and mixes those voices into the buffer
 * the sound device asks for. sync() runs on the frame's side: it builds a new set of voices, then
 * takes over positions and gains from the old set under the mutex. render() runs on SDL's audio
 * thread through deviceCallback and holds the same mutex while it mixes, so it meets either the
 * old set or the new one. Between two syncs the voices advance by themselves.
 */
#include "render/audio_output.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Past this a voice follows its source again: more than a few device buffers, less than anyone hears as
// a jump back.
constexpr double kDriftSeconds = 0.25;
// At 48000 Hz a buffer of 1024 frames lasts about 21 ms, which is also how long a gain change
// takes to ramp.
constexpr int kDeviceFrames = 1024;
constexpr int kChannels = 2;

// Adds one voice without clamping, so the callers can clamp the finished sum. The gain moves in a
// straight line and arrives on the last frame: from 0 to 1 over 4 frames it is 0.25, 0.5, 0.75, 1.
void mixOne(std::span<float> out, int channels, int sampleRate, Voice& v) {
    if (v.ended || !v.pcm || channels <= 0 || sampleRate <= 0) return;
    const std::size_t frames = out.size() / static_cast<std::size_t>(channels);
    const double step = 1.0 / sampleRate;
    const float from = v.appliedGain;
    const float delta = frames ? (v.gain - from) / static_cast<float>(frames) : 0.0f;
    // Kept within the clip after every step, so the position a voice reports is always one it can play.
    const auto wrap = [&v] {
        if (v.position < v.length) return true;
        // The length check keeps fmod from dividing by zero; a looping clip of no length ends
        // instead.
        if (v.loop && v.length > 0) {
            v.position = std::fmod(v.position, v.length);
            return true;
        }
        v.ended = true;
        return false;
    };
    for (std::size_t i = 0; i < frames && wrap(); ++i) {
        const float s = v.pcm->at(v.position) * (from + delta * static_cast<float>(i + 1));
        for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] += s;
        v.position += step;
    }
    // The last step may have landed on the clip's end, so the position is wrapped, or the voice
    // marked ended, before anyone reads it.
    wrap();
    v.appliedGain = v.gain;
}

void clampAll(std::span<float> out) {
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
}

// SDL counts in bytes: a stereo float frame takes 8, so 8192 bytes are 1024 frames.
void deviceCallback(void* self, Uint8* stream, int bytes) {
    static_cast<AudioOutput*>(self)->render(reinterpret_cast<float*>(stream),
                                            bytes / static_cast<int>(sizeof(float) * kChannels));
}

} // namespace

void mixVoices(std::span<float> out, int channels, int sampleRate, std::span<Voice> voices) {
    for (Voice& v : voices) mixOne(out, channels, sampleRate, v);
    clampAll(out);
}

float sourceGain(const engine::AudioSource& source) {
    if (source.mute || !source.isPlaying() || !source.isActiveAndEnabled() || engine::AudioListener::paused())
        return 0.0f;
    return source.volume() * engine::AudioListener::volume();
}

AudioOutput::AudioOutput(engine::Engine& engine, int sampleRate)
    : engine_(engine), sampleRate_(std::clamp(sampleRate, 8000, 192000)) {}

AudioOutput::~AudioOutput() { detach(); }

void AudioOutput::attach(SDL_Window*, void*) {
    if (device_) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine_.log().warning(std::string("no sound: ") + SDL_GetError());
        return;
    }
    audioStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kDeviceFrames;
    want.callback = deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device converts whatever it needs from our format, so the mixer has one format to write.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        engine_.log().warning(std::string("no sound device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
        return;
    }
    // SDL opens a device paused; the callback does not run before this.
    SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::detach() {
    if (device_) SDL_CloseAudioDevice(device_); // waits for a callback under way
    device_ = 0;
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
}

// The length is part of the key, so one name declared with two lengths gets two entries. Voices
// share the samples with this cache.
std::shared_ptr<const Pcm> AudioOutput::pcmFor(const std::string& name, float length) {
    auto& slot = clips_[name + '\n' + std::to_string(length)];
    if (!slot) slot = synthesizeClip(name, length, sampleRate_);
    return slot;
}

void AudioOutput::sync() {
    // A game in the background is silent and holds its place, as on a device.
    const bool held = engine_.service<engine::Application>().isPaused();
    std::map<Key, Voice> wanted;
    for (engine::AudioSource* source : engine_.findObjectsOfType<engine::AudioSource>()) {
        const auto& clip = source->clip();
        if (!clip || !source->isPlaying()) continue;
        Voice v;
        // A new clip is synthesised here, before the lock is taken, so the device thread does not
        // wait for it.
        v.pcm = pcmFor(clip->name, clip->length);
        v.position = source->time();
        v.length = clip->length;
        v.loop = source->loop;
        v.gain = held ? 0.0f : sourceGain(*source);
        v.appliedGain = v.gain;
        // The key holds the start count too: once it changes, the voice is new and inherits no
        // position.
        wanted.emplace(Key{source, source->starts()}, std::move(v));
    }
    std::lock_guard lock(mutex_);
    for (auto& [key, v] : wanted) {
        auto it = voices_.find(key);
        if (it == voices_.end()) continue;
        Voice& old = it->second;
        double drift = std::fabs(old.position - v.position);
        // On a loop the shorter way round counts: 9.95 and 0.05 in a 10-second clip are 0.1 apart,
        // not 9.9.
        if (v.loop && v.length > 0) drift = std::min(drift, v.length - drift);
        if (!held && drift <= kDriftSeconds) {
            v.position = old.position;
            v.ended = old.ended;
        }
        // Taken over even when the position jumps, so a volume change still ramps from what was
        // last heard.
        v.appliedGain = old.appliedGain;
    }
    voices_ = std::move(wanted);
    held_ = held;
}

void AudioOutput::render(float* out, int frames) {
    const std::span<float> buffer(out, static_cast<std::size_t>(std::max(frames, 0)) * kChannels);
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    std::lock_guard lock(mutex_);
    // The buffer is already silent, and returning here leaves the positions where they are.
    if (held_) return;
    for (auto& [key, v] : voices_) mixOne(buffer, kChannels, sampleRate_, v);
    clampAll(buffer);
}

std::size_t AudioOutput::voiceCount() {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

} // namespace render
