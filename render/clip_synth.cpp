/*
 * Turns a clip's name and length into mono samples. synthesizeClip picks a kind from the name with
 * classifyClip and a seed from its hash, then has writeMusic fill one four-bar pattern or
 * writeEffect fill a single sound. Both compute each sample from its time, using the small
 * oscillators and envelopes above them. Pcm::at reads the result back by time, wrapping a pattern
 * and giving silence after an effect.
 */
#include "render/clip_synth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace render {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr float kMaxEffectSeconds = 20.0f;
// Music repeats a pattern of whole bars; the clip's declared length only decides where the loop wraps.
constexpr int kBarsPerPattern = 4;

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// can hold.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// FNV-1a: a seed per name, so attacksound0 and attacksound1 are two takes of one sound.
std::uint64_t hashName(std::string_view name) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A xorshift generator. Zero would stay zero for ever, so the seed's lowest bit is set; seeds 4
// and 5 therefore give the same noise.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed | 1) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // The top 53 bits divided by 2^52 give 0 to 2, shifted down to -1 to 1.
        return static_cast<float>(static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0);
    }

private:
    std::uint64_t state_;
};

// Note 69 is 440 Hz and 12 semitones double it: 81 gives 880 Hz, 57 gives 220 Hz.
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The three wave shapes take their phase in cycles, not radians. saw gives 0 at phase 0, 0.5 at
// 0.25 and jumps to -1 at 0.5; triangle folds that, so it starts at -1 and peaks at 0.5.
float saw(double phase) { return static_cast<float>(2.0 * (phase - std::floor(phase + 0.5))); }
float triangle(double phase) { return 2.0f * std::fabs(saw(phase)) - 1.0f; }
float square(double phase) { return phase - std::floor(phase) < 0.5 ? 1.0f : -1.0f; }

// Attack-decay envelope: rises over `attack` seconds, then falls exponentially with time constant `decay`.
float envelope(double t, double attack, double decay) {
    if (t < 0) return 0.0f;
    if (t < attack) return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / decay));
}

// A note of `seconds` with a soft start and end, so notes joined end to end do not click.
float noteGate(double t, double seconds) {
    constexpr double kEdge = 0.01;
    if (t < 0 || t > seconds) return 0.0f;
    // The smallest of the three wins: 5 ms into a longer note the gate is 0.5, from 10 ms it is 1,
    // and it falls the same way at the end.
    return static_cast<float>(std::min({1.0, t / kEdge, (seconds - t) / kEdge}));
}

struct Song {
    double bpm;
    std::array<int, kBarsPerPattern> roots; // midi notes of the bars' chords
    bool minor;
    bool drums;
};

// Bass on the beat, an arpeggio in eighths, a pad under it; the level's music adds a kick and a hat.
void writeMusic(std::vector<float>& out, int rate, const Song& song, std::uint64_t seed) {
    // At 116 beats a minute a beat is 0.517 s and the pattern 8.28 s, or 397241 samples at 48000
    // Hz.
    const double beat = 60.0 / song.bpm;
    const double bar = 4 * beat;
    out.assign(static_cast<std::size_t>(std::llround(bar * kBarsPerPattern * rate)), 0.0f);
    // Only the hat draws noise, so without drums the seed changes nothing.
    Noise noise(seed);
    // Semitones above the root: root, minor or major third, fifth, octave.
    const std::array<int, 4> triad = {0, song.minor ? 3 : 4, 7, 12};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The length was rounded to whole samples, so the cap keeps a rounding error at the very
        // end from indexing past the last root.
        const int barIndex = std::min(kBarsPerPattern - 1, static_cast<int>(t / bar));
        const int root = song.roots[static_cast<std::size_t>(barIndex)];
        const double inBar = t - barIndex * bar;
        const double inBeat = std::fmod(inBar, beat);
        const double eighth = beat / 2;
        const int step = static_cast<int>(inBar / eighth);
        const double inEighth = inBar - step * eighth;

        float s = 0.0f;
        // The wave runs on `t` while its envelope restarts with `inBeat`, so the bass is struck
        // anew on each beat. The weights of all parts add up to about 0.8, which leaves a music
        // voice at gain 1 below the clamp.
        s += 0.22f * triangle(noteHz(root - 12) * t) * envelope(inBeat, 0.01, 0.35);
        // Eight steps a bar climb the four notes twice.
        const int arp = root + 12 + triad[static_cast<std::size_t>(step % 4)];
        s += 0.12f * std::sin(static_cast<float>(kTau * noteHz(arp) * t)) * envelope(inEighth, 0.005, 0.15) *
             noteGate(inEighth, eighth);
        for (int k = 0; k < 3; ++k)
            s += 0.035f * saw(noteHz(root + triad[static_cast<std::size_t>(k)]) * t) * noteGate(inBar, bar);
        if (song.drums) {
            // The kick's pitch drops from 140 Hz towards 50 Hz; after 0.1 s it is about 54 Hz.
            const double f = 50.0 + 90.0 * std::exp(-inBeat * 30.0);
            s += 0.30f * std::sin(static_cast<float>(kTau * f * inBeat)) * envelope(inBeat, 0.002, 0.12);
            s += 0.05f * noise.next() * envelope(inEighth, 0.001, 0.02);
        }
        out[i] = s;
    }
}

void writeEffect(std::vector<float>& out, int rate, ClipKind kind, float length, std::uint64_t seed) {
    out.assign(static_cast<std::size_t>(std::max(0.0f, std::min(length, kMaxEffectSeconds)) * rate), 0.0f);
    Noise noise(seed);
    // A take of a sound: a small pitch change per name.
    const double pitch = 1.0 + 0.12 * (static_cast<double>(seed % 1000) / 1000.0 - 0.5);
    // Divided by below, so it must stay above zero.
    const double len = std::max(length, 0.01f);
    // Sounds with a gliding pitch add up their phase sample by sample. Multiplying the current
    // pitch by `t` would bend the glide: a fall from 760 to 380 Hz would reach 0 Hz at the end.
    double phase = 0.0;
    // State of a one-pole low pass: each sample it moves a fixed share of the way to its input,
    // 0.15 for Roar and 0.08 for the duller Death.
    float low = 0.0f;
    float prev = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = t / len; // 0 to 1 across the clip
        float s = 0.0f;
        switch (kind) {
        case ClipKind::Click: {
            s = 0.6f * std::sin(static_cast<float>(kTau * 1800.0 * pitch * t)) * envelope(t, 0.001, 0.008);
            s += 0.15f * noise.next() * envelope(t, 0.0005, 0.003);
            break;
        }
        case ClipKind::Coin: {
            // The first note is shortened in a brief clip so that the second still has room: 0.05
            // s of a 0.15-second clip. The envelope restarts at the split, which hides the jump in
            // pitch.
            const double split = std::min(0.07, len / 3);
            const double hz = t < split ? noteHz(83) : noteHz(88);
            s = 0.35f * square(hz * t) * envelope(t < split ? t : t - split, 0.002, t < split ? 0.05 : 0.12);
            break;
        }
        case ClipKind::Roar: {
            // A falling growl: a sawtooth with a fast tremble, through a low pass, over a rough breath.
            const double hz = pitch * (150.0 - 80.0 * u);
            phase += hz * (1.0 + 0.05 * std::sin(kTau * 28.0 * t)) / rate;
            low += 0.15f * (saw(phase) + 0.6f * noise.next() - low);
            const float shape = std::min(1.0f, static_cast<float>(t / 0.06)) * static_cast<float>(std::pow(1.0 - u, 1.5));
            s = 0.75f * low * shape;
            break;
        }
        case ClipKind::Bite: {
            // Two snaps of the jaws, each a crack of noise over a low thump.
            const double second = std::min(0.14, len / 2);
            // Time since the latest snap, so both snaps run through the same envelopes.
            const double at = t < second ? t : t - second;
            const float crack = noise.next() - prev;
            s = 0.45f * crack * envelope(at, 0.001, 0.012) +
                0.5f * std::sin(static_cast<float>(kTau * 110.0 * pitch * at)) * envelope(at, 0.002, 0.05);
            break;
        }
        case ClipKind::Hurt: {
            const double hz = pitch * (760.0 - 380.0 * u) * (1.0 + 0.04 * std::sin(kTau * 9.0 * t));
            phase += hz / rate;
            s = 0.4f * (0.7f * std::sin(static_cast<float>(kTau * phase)) + 0.3f * saw(phase)) *
                std::min(1.0f, static_cast<float>(t / 0.02)) * static_cast<float>(1.0 - u);
            break;
        }
        case ClipKind::Death: {
            // Falls by equal ratios, from 220 Hz to 77 Hz before the pitch change per name.
            const double hz = pitch * (220.0 * std::pow(0.35, u));
            phase += hz / rate;
            low += 0.08f * (saw(phase) + 0.3f * noise.next() - low);
            s = 0.8f * low * std::min(1.0f, static_cast<float>(t / 0.05)) * static_cast<float>(std::pow(1.0 - u, 2.0));
            break;
        }
        case ClipKind::Fanfare: {
            constexpr std::array<int, 4> notes = {72, 76, 79, 84};
            const double stepLen = len / 5; // the last note rings twice as long
            // Four notes share five steps: at step 4.2 the index is held at 3, so the last note
            // goes on ringing instead of running past the array.
            const int k = std::min(3, static_cast<int>(t / stepLen));
            const double at = t - k * stepLen;
            s = 0.35f * triangle(noteHz(notes[static_cast<std::size_t>(k)]) * t) * envelope(at, 0.005, k == 3 ? 0.6 : 0.25);
            break;
        }
        case ClipKind::Tone:
        default:
            s = 0.25f * std::sin(static_cast<float>(kTau * 660.0 * pitch * t)) * envelope(t, 0.005, 0.06);
            break;
        }
        // Every effect ends at zero, whatever its envelope leaves, so a cut-off never clicks.
        const double tail = (len - t - 1.0 / rate) / 0.005;
        // Fades over the last 5 ms of `len`, down to 0 one sample before it; the max keeps a
        // negative tail from flipping the sign.
        if (tail < 1.0) s *= static_cast<float>(std::max(0.0, tail));
        prev = s;
        out[i] = s;
    }
}

} // namespace

// The first match wins, so the order of the tests is part of the result: "levelcomplete" is a
// Fanfare because "complete" is tried before "level". Parts match inside longer words too, so
// "window" counts as "win".
ClipKind classifyClip(std::string_view name) {
    const std::string n = lower(name);
    if (has(n, "menu")) return ClipKind::MenuMusic;
    if (has(n, "complete") || has(n, "win")) return ClipKind::Fanfare;
    if (has(n, "bg") || has(n, "music") || has(n, "level")) return ClipKind::LevelMusic;
    if (has(n, "die") || has(n, "death") || has(n, "dead")) return ClipKind::Death;
    if (has(n, "injur") || has(n, "hurt") || has(n, "damage")) return ClipKind::Hurt;
    if (has(n, "attack") || has(n, "bite")) return ClipKind::Bite;
    if (has(n, "jump") || has(n, "roar")) return ClipKind::Roar;
    if (has(n, "coin")) return ClipKind::Coin;
    if (has(n, "click") || has(n, "tick") || has(n, "button")) return ClipKind::Click;
    return ClipKind::Tone;
}

float Pcm::at(double seconds) const {
    // Written as a negated comparison so that NaN gives silence as well.
    if (samples.empty() || !(seconds >= 0)) return 0.0f;
    const double index = seconds * sampleRate;
    if (repeats) {
        const auto n = static_cast<double>(samples.size());
        // With 100 samples, index 250.7 wraps to 50.7 and reads sample 50; nothing is
        // interpolated.
        return samples[static_cast<std::size_t>(std::fmod(index, n))];
    }
    // Compared as doubles before the cast, since converting a value too large for size_t is
    // undefined.
    if (index >= static_cast<double>(samples.size())) return 0.0f;
    return samples[static_cast<std::size_t>(index)];
}

std::shared_ptr<const Pcm> synthesizeClip(std::string_view name, float length, int sampleRate) {
    auto pcm = std::make_shared<Pcm>();
    pcm->sampleRate = std::clamp(sampleRate, 8000, 192000);
    // An unusable length becomes 0, which leaves an effect without samples. Music is unaffected,
    // as its pattern does not depend on the length.
    if (!std::isfinite(length) || length < 0) length = 0;
    const ClipKind kind = classifyClip(name);
    const std::uint64_t seed = hashName(name);
    if (kind == ClipKind::MenuMusic) {
        writeMusic(pcm->samples, pcm->sampleRate, Song{84.0, {60, 57, 65, 67}, false, false}, seed);
        pcm->repeats = true;
    } else if (kind == ClipKind::LevelMusic) {
        writeMusic(pcm->samples, pcm->sampleRate, Song{116.0, {57, 53, 55, 52}, true, true}, seed);
        pcm->repeats = true;
    } else {
        writeEffect(pcm->samples, pcm->sampleRate, kind, length, seed);
    }
    return pcm;
}

} // namespace render
