#pragma once
// Audio model: clips, sources and the listener's master volume. A headless run is silent; what plays is
// still tracked (clip, position, volume) so game code and tests see the same state a window would play.
#include "engine/component.h"

#include <memory>
#include <string>

namespace engine {

struct AudioClip {
    std::string name;
    float length = 1.0f; // seconds
};

using ClipRef = std::shared_ptr<const AudioClip>;

inline ClipRef makeClip(std::string name, float length) {
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
}

class AudioSource : public Component {
public:
    const ClipRef& clip() const { return clip_; }
    void setClip(ClipRef clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }
    // Clamped to 0-1.
    void setVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    // Starts the clip from the beginning; a source that is disabled or on an inactive object does not play.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Playback position in seconds of the current clip.
    float time() const { return static_cast<float>(position_); }
    // How many times play() started a clip; lets tests tell a restart from a continuation.
    int starts() const { return starts_; }

    void onEnable() override;
    void update() override;
    void onDisable() override { playing_ = false; }

private:
    ClipRef clip_;
    float volume_ = 1.0f;
    bool playing_ = false;
    double position_ = 0.0;
    int starts_ = 0;
};

// The ears of the scene. The master volume is class-wide, as every listener shares it.
class AudioListener : public Component {
public:
    static float volume();
    // Clamped to 0-1.
    static void setVolume(float v);
    static bool paused();
    static void setPaused(bool paused);
};

} // namespace engine
