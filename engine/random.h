#pragma once
// Seeded random numbers with the ranges game code expects; the same seed gives the same sequence on every
// machine (no std:: distributions, whose output differs between libraries).
#include <array>
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { setSeed(seed); }
    void setSeed(std::uint64_t seed);

    // In [min, max); min when max <= min.
    int range(int min, int max);
    // In [min, max], both ends included.
    float range(float min, float max);
    // In [0, 1].
    float value();
    std::uint64_t next();
    // Where the sequence stands (for state hashes).
    std::array<std::uint64_t, 4> state() const { return {s_[0], s_[1], s_[2], s_[3]}; }

private:
    std::uint64_t s_[4];
};

} // namespace engine
