// The vibration levels a touch can give, and the one pulse of each.
#pragma once

#include <cstdint>

namespace Common::Velmo {

enum class VibrationType : std::int32_t {
    None = 0,
    Weak = 1,
    Middle = 2,
    Strong = 3,
};

// One pulse: its length and its strength on the platform's 1-255 scale.
struct VibrationPulse {
    std::int64_t milliseconds;
    std::int32_t amplitude;
};

// Weak is the answer buttons' tap: short and light enough to give at every answer.
inline constexpr VibrationPulse WeakPulse{40, 20};
inline constexpr VibrationPulse MiddlePulse{60, 40};
inline constexpr VibrationPulse StrongPulse{100, 200};

} // namespace Common::Velmo
