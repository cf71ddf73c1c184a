// The engine's one random generator. Unseeded in play, seedable for reproducible runs.
#pragma once

#include <cstdint>
#include <random>

namespace Engine {

class Random {
public:
    explicit Random(std::uint32_t seed) : generator(seed) {}
    void Seed(std::uint32_t seed) { generator.seed(seed); }

    // Uniform integer in [lo, hi): the upper bound is excluded. lo >= hi gives lo.
    int Range(int lo, int hi);
    // Uniform float in [lo, hi]: both bounds included.
    float Range(float lo, float hi);
    // Uniform float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }
    std::uint32_t NextRaw() { return static_cast<std::uint32_t>(generator()); }

    // A seed from the operating system's entropy, for unseeded play.
    static std::uint32_t EntropySeed();

private:
    std::mt19937 generator;
};

} // namespace Engine
