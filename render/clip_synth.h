#pragma once
// Sound made in code: the game ships no audio files, so each clip of the scene is synthesised from what its
// name says it is (music, a click, a roar...) at the length the clip declares.
#include <memory>
#include <string_view>
#include <vector>

namespace render {

enum class ClipKind { MenuMusic, LevelMusic, Fanfare, Click, Coin, Roar, Bite, Hurt, Death, Tone };

// What a clip named `name` sounds like; names the game does not use for a known sound get a soft tone.
ClipKind classifyClip(std::string_view name);

// Mono samples of a clip. Music is a pattern that repeats for the clip's whole length, so a 95-second loop
// costs a few seconds of samples; an effect holds its samples once and is silent after them.
struct Pcm {
    int sampleRate = 48000;
    std::vector<float> samples;
    bool repeats = false;

    // The sample at `seconds` into the clip: zero past an effect's samples or before the start.
    float at(double seconds) const;
};

// Deterministic: the same name, length and rate give the same samples (variants of one sound differ by
// their name). Lengths are capped (an effect at 20 s), so a clip declared absurdly long costs no memory.
std::shared_ptr<const Pcm> synthesizeClip(std::string_view name, float length, int sampleRate);

} // namespace render
