#include "engine/core/Random.h"

namespace Engine {

// Our own mapping instead of std::uniform_int_distribution, whose draws differ between
// standard libraries: a seeded run must replay the same stages on every build.
int Random::Range(int lo, int hi) {
    if (hi <= lo) {
        return lo;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t raw = 0;
    do {
        raw = generator();
    } while (raw >= limit);
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(raw % span));
}

float Random::Range(float lo, float hi) {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 makes both ends reachable.
    const float unit = static_cast<float>(generator() >> 8) / static_cast<float>((1u << 24) - 1);
    return lo + (hi - lo) * unit;
}

std::uint32_t Random::EntropySeed() {
    std::random_device device;
    return device();
}

} // namespace Engine
