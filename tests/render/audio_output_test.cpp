// The mixer and the sound it is fed, without a sound device: what the device would be handed is what
// AudioOutput::render writes.
#include "render/audio_output.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using render::ClipKind;
using render::Pcm;
using render::Voice;

// A flat sound makes the expected mix plain arithmetic, value times gain, wherever in the clip a
// voice happens to be. At 100 samples a second, 100 samples last one second.
std::shared_ptr<const Pcm> constant(float value, int samples, bool repeats = false) {
    auto pcm = std::make_shared<Pcm>();
    pcm->sampleRate = 100;
    pcm->samples.assign(static_cast<std::size_t>(samples), value);
    pcm->repeats = repeats;
    return pcm;
}

// The length is in seconds and is separate from the sample count, so a voice can be made to end
// before its samples run out.
Voice voice(std::shared_ptr<const Pcm> pcm, float gain, double length, bool loop = false) {
    Voice v;
    v.pcm = std::move(pcm);
    // Both gains start equal, so the mixer has nothing to ramp and the first frame is already at
    // full gain. The ramp test changes gain alone afterwards.
    v.gain = v.appliedGain = gain;
    v.length = length;
    v.loop = loop;
    return v;
}

// The largest absolute sample, so negative swings count too. An empty buffer gives 0.
float peak(const std::vector<float>& s) {
    float p = 0.0f;
    for (float x : s) p = std::max(p, std::fabs(x));
    return p;
}

TEST(Mixer, SumsVoicesAtTheirGainsOnEveryChannelAndClampsTheSum) {
    // The sum is 0.5 x 0.5 + 0.2 x 1.0 = 0.45. The buffer holds ten frames of two interleaved
    // channels, and both channels must carry it.
    std::vector<Voice> voices = {voice(constant(0.5f, 100), 0.5f, 1.0), voice(constant(0.2f, 100), 1.0f, 1.0)};
    std::vector<float> out(2 * 10, 0.0f);
    render::mixVoices(out, 2, 100, voices);
    for (float s : out) EXPECT_NEAR(s, 0.45f, 1e-6f);

    // Two voices at 0.9 add up to 1.8, which must come out as exactly 1.
    std::vector<Voice> loud = {voice(constant(0.9f, 100), 1.0f, 1.0), voice(constant(0.9f, 100), 1.0f, 1.0)};
    std::vector<float> clipped(4, 0.0f);
    render::mixVoices(clipped, 1, 100, loud);
    for (float s : clipped) EXPECT_EQ(s, 1.0f);
}

TEST(Mixer, AClipEndsAtItsLengthAndALoopWrapsThere) {
    // 0.05 s at 100 Hz is five frames. Frames 0 to 4 carry both voices, 0.5 + 0.25 = 0.75, and
    // from frame 5 the loop is alone at 0.25. The loop's position wraps, so it stays below its
    // length.
    std::vector<Voice> voices = {voice(constant(1.0f, 100), 0.5f, 0.05), voice(constant(1.0f, 100), 0.25f, 0.05, true)};
    std::vector<float> out(10, 0.0f); // ten frames at 100 Hz: the clips are five frames long
    render::mixVoices(out, 1, 100, voices);
    EXPECT_NEAR(out[4], 0.75f, 1e-6f);
    EXPECT_NEAR(out[5], 0.25f, 1e-6f) << "the one-shot has ended, the loop goes on";
    EXPECT_TRUE(voices[0].ended);
    EXPECT_FALSE(voices[1].ended);
    EXPECT_LT(voices[1].position, 0.05);
}

TEST(Mixer, AGainChangeRampsAcrossOneBufferInsteadOfJumping) {
    std::vector<Voice> voices = {voice(constant(1.0f, 1000), 0.0f, 10.0)};
    // Changing gain but not appliedGain leaves the ramp to go from 0 to 1 over these 100 frames,
    // about 0.01 a frame. The target is reached by the last frame, and the sorted check rules out
    // any dip on the way. The clip lasts 10 s, so its end cannot disturb the ramp.
    voices[0].gain = 1.0f;
    std::vector<float> out(100, 0.0f);
    render::mixVoices(out, 1, 100, voices);
    EXPECT_LT(out[0], 0.05f);
    EXPECT_NEAR(out[99], 1.0f, 1e-5f);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
}

TEST(ClipSynth, NamesOfTheScenesClipsMapToTheirSounds) {
    // Numbered names such as attacksound1 still find their kind, and a name that matches nothing
    // falls back to a plain tone instead of failing.
    const std::pair<const char*, ClipKind> cases[] = {
        {"menuSound", ClipKind::MenuMusic}, {"BgSound", ClipKind::LevelMusic},   {"LevelComplete", ClipKind::Fanfare},
        {"click", ClipKind::Click},         {"ticksound", ClipKind::Click},      {"coinSound", ClipKind::Coin},
        {"coinsCountSound", ClipKind::Coin}, {"attacksound1", ClipKind::Bite},   {"jumpSound0", ClipKind::Roar},
        {"Injured", ClipKind::Hurt},        {"dieSound", ClipKind::Death},       {"whatever", ClipKind::Tone},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(render::classifyClip(name), kind) << name;
}

TEST(ClipSynth, EffectsSoundWithinTheirLengthAndMusicRepeatsForAnyLength) {
    // Half a second at 8000 Hz is 4000 samples, and reading at 0.6 s falls past the end, where the
    // sound must be 0 and not repeat.
    for (const char* name : {"click", "coinSound", "attacksound0", "jumpSound1", "Injured", "dieSound", "LevelComplete"}) {
        const auto pcm = render::synthesizeClip(name, 0.5f, 8000);
        ASSERT_EQ(pcm->samples.size(), 4000u) << name;
        EXPECT_GT(peak(pcm->samples), 0.05f) << name << " is audible";
        EXPECT_LE(peak(pcm->samples), 1.0f) << name;
        EXPECT_NEAR(pcm->samples.back(), 0.0f, 1e-3f) << name << " ends at rest, so a cut never clicks";
        EXPECT_EQ(pcm->at(0.6), 0.0f) << name << " is silent past its end";
    }
    const auto music = render::synthesizeClip("BgSound", 95.0f, 8000);
    ASSERT_TRUE(music->repeats);
    EXPECT_LT(music->samples.size(), 8000u * 20) << "a pattern, not 95 seconds of samples";
    const double pattern = static_cast<double>(music->samples.size()) / 8000.0;
    // Music read past its stored pattern wraps round. If the pattern were 16 s long, 90 s would
    // read the same sample as 90 - 5 x 16 = 10 s.
    EXPECT_EQ(music->at(90.0), music->at(90.0 - pattern * std::floor(90.0 / pattern)));
    // The digit in the name has to change the samples, so that the numbered variants of one sound
    // differ.
    EXPECT_NE(render::synthesizeClip("attacksound0", 0.5f, 8000)->samples, render::synthesizeClip("attacksound1", 0.5f, 8000)->samples);
    EXPECT_TRUE(render::synthesizeClip("click", -1.0f, 8000)->samples.empty()) << "a negative length is no sound";
    // The cap is 20 s, or 160000 samples. It has to act before the length becomes a sample count,
    // since 1e30 x 8000 fits no integer type.
    EXPECT_TRUE(render::synthesizeClip("click", 1e30f, 8000)->samples.size() <= 20u * 8000) << "lengths are capped";
}

// The scene's sources as the device hears them.
class AudioOutputTest : public testing_support::EngineTest {
protected:
    // Adds a source on an object of its own. It stays silent until the test calls play, steps a
    // frame and syncs the output.
    engine::AudioSource& source(const char* name, const char* clip, float length, bool loop) {
        auto& o = engine().createObject(name);
        auto& s = o.addComponent<engine::AudioSource>();
        s.setClip(engine::makeClip(clip, length));
        s.loop = loop;
        return s;
    }
    // Renders 4800 stereo frames, 0.6 s at 8000 Hz, and returns their peak. Each call moves the
    // voices on, so two calls in a row hear different stretches of the sound.
    float loudness() {
        std::vector<float> buffer(2 * 4800);
        output.render(buffer.data(), 4800);
        return peak(buffer);
    }
    render::AudioOutput output{engine(), 8000};
};

TEST_F(AudioOutputTest, PlaysWhatTheSceneAsksAtTheSourceAndListenerVolumesAndHonoursMuteAndEnabled) {
    auto& music = source("music", "BgSound", 95.0f, true);
    music.play();
    stepFrames(1);
    output.sync();
    const float full = loudness();
    ASSERT_GT(full, 0.05f);

    struct Case {
        const char* what;
        float sourceVolume;
        float listenerVolume;
        bool mute;
        bool enabled;
        float expected; // of the full loudness
    };
    // Source and listener volume multiply, so a half of each gives 0.5 x 0.5 = 0.25 of the full
    // loudness. Mute and disabling silence the source whatever the volumes are.
    const Case cases[] = {
        {"half volume", 0.5f, 1.0f, false, true, 0.5f},
        {"listener at a quarter", 1.0f, 0.25f, false, true, 0.25f},
        {"both", 0.5f, 0.5f, false, true, 0.25f},
        {"muted", 1.0f, 1.0f, true, true, 0.0f},
        {"disabled (the sound toggle)", 1.0f, 1.0f, false, false, 0.0f},
    };
    for (const auto& c : cases) {
        // A row may leave the source disabled or stopped, so it is enabled and playing again
        // before the next row's settings go on. The row's own enabled value is set last, so that
        // disabling acts on a source that is already playing.
        music.setEnabled(true);
        if (!music.isPlaying()) music.play();
        music.setVolume(c.sourceVolume);
        engine::AudioListener::setVolume(c.listenerVolume);
        music.mute = c.mute;
        music.setEnabled(c.enabled);
        stepFrames(1);
        output.sync();
        loudness(); // the gain ramps over the first buffer
        // The pattern is not flat, so compare peaks over a long stretch with a tolerance.
        EXPECT_NEAR(loudness(), full * c.expected, full * 0.12f + 1e-4f) << c.what;
    }
}

TEST_F(AudioOutputTest, VoicesFollowStartsStopsAndTheGamesPause) {
    auto& effect = source("fx", "coinSound", 0.3f, false);
    // A source that exists but was not played must not take up a voice.
    stepFrames(1);
    output.sync();
    EXPECT_EQ(output.voiceCount(), 0u);
    effect.play();
    stepFrames(1);
    output.sync();
    EXPECT_EQ(output.voiceCount(), 1u);
    EXPECT_GT(loudness(), 0.05f);
    effect.stop();
    stepFrames(1);
    output.sync();
    EXPECT_EQ(output.voiceCount(), 0u);

    auto& music = source("music", "menuSound", 60.0f, true);
    // The music is first synced while the game is paused. It has to stay fully silent then,
    // without a fading tail, and still come in after the pause is lifted.
    music.play();
    stepFrames(1);
    engine().service<engine::Application>().pause(true);
    output.sync();
    EXPECT_EQ(loudness(), 0.0f) << "a game in the background is silent";
    engine().service<engine::Application>().pause(false);
    output.sync();
    EXPECT_GT(loudness(), 0.05f);
}

TEST_F(AudioOutputTest, WithoutASoundDeviceTheGameGoesOnSilently) {
    // The value is copied before setenv, which may change the text that was points to. After that,
    // was serves just to tell an unset variable from an empty one.
    const char* was = std::getenv("SDL_AUDIODRIVER");
    const std::string before = was ? was : "";
    ::setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    // SDL has no driver of this name, so opening the device fails. The variable is put back
    // straight afterwards, so that later tests in the same process are not affected.
    output.attach(nullptr, nullptr);
    if (was) ::setenv("SDL_AUDIODRIVER", before.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(output.deviceOpen());
    // The source starts after the failed attach, and loudness pulls the samples itself, as a
    // device would.
    auto& music = source("music", "BgSound", 95.0f, true);
    music.play();
    stepFrames(2);
    output.sync();
    EXPECT_GT(loudness(), 0.0f) << "the mixer still runs";
}

} // namespace
