#pragma once
// The scene's audio sources played through SDL2 audio. The engine keeps what plays (clip, position, volume,
// mute, enabled, the listener's master volume and pause) as data; after each frame this layer copies that
// into a set of voices that the device's thread mixes. The sound service's music and effects channels are
// sources like any other, so its volumes, the volume slider and the sound toggles apply through them.
//
// The voices keep their own position between frames (the device clock is smoother than the frame clock)
// and follow the source again when they drift apart, so a long frame or a seek cannot leave them behind.
#include "render/clip_synth.h"
#include "render/window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {
class AudioSource;
}

namespace render {

struct Voice {
    std::shared_ptr<const Pcm> pcm;
    double position = 0.0; // seconds into the clip
    double length = 0.0;   // the clip's length, where it ends or wraps
    bool loop = false;
    float gain = 0.0f;        // wanted
    float appliedGain = 0.0f; // where the last buffer ended; moves to `gain` across the next one
    bool ended = false;
};

// Adds the voices into `out` (interleaved frames of `channels` samples, added to what is there) and moves
// them on by the frames mixed; a voice that reaches its end without looping is marked ended. Each output
// sample is clamped to -1..1 after the sum.
void mixVoices(std::span<float> out, int channels, int sampleRate, std::span<Voice> voices);

// The gain a source plays at now: its volume times the listener's, 0 when it is muted, not playing (a
// disabled source or an inactive object never is) or the listener is paused.
float sourceGain(const engine::AudioSource& source);

class AudioOutput final : public WindowLayer {
public:
    explicit AudioOutput(engine::Engine& engine, int sampleRate = 48000);
    ~AudioOutput() override;

    // Opens the default output device; without one the game stays silent, with a warning in the log.
    void attach(SDL_Window* window, void* glContext) override;
    void draw(int /*width*/, int /*height*/) override { sync(); }
    void detach() override;

    // Brings the voices in line with the scene's playing sources.
    void sync();
    // Mixes the next `frames` stereo frames into `out` (overwritten): what the device asks for.
    void render(float* out, int frames);

    bool deviceOpen() const { return device_ != 0; }
    int sampleRate() const { return sampleRate_; }
    std::size_t voiceCount();

private:
    struct Key {
        const void* source;
        int starts;
        auto operator<=>(const Key&) const = default;
    };
    std::shared_ptr<const Pcm> pcmFor(const std::string& name, float length);

    engine::Engine& engine_;
    int sampleRate_;
    std::uint32_t device_ = 0;
    bool audioStarted_ = false;
    std::mutex mutex_; // guards voices_ between the frame and the device thread
    std::map<Key, Voice> voices_;
    bool held_ = false;
    std::map<std::string, std::shared_ptr<const Pcm>> clips_; // by name and length
};

} // namespace render
