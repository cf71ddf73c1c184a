// How the desktop house-ad network behaves: how long a load takes, how often each format fills,
// and which error a format is forced to fail with, so a run can exercise every failure path.
//
// JSON form (every member optional; a missing one keeps its default):
//   {"latency": 0.5, "rewardCountdown": 5,
//    "banner": {"fillRate": 1.0, "mediationError": 204, "directError": 3},
//    "rectangle": {...}, "interstitial": {...}, "rewarded": {...}, "appOpen": {...}}
// A forced error code makes every load of that format on that network fail with it.
#pragma once

#include "engine/core/Result.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Sdk::Ads::House {

enum class AdFormat { Banner, Rectangle, Interstitial, Rewarded, AppOpen };
inline constexpr std::size_t AdFormatCount = 5;

struct FormatProfile {
    // 0 never fills, 1 always.
    double fillRate = 1.0;
    std::optional<int> mediationError;
    std::optional<int> directError;
};

struct HouseAdProfile {
    // Game seconds from a load request to its answer.
    float latencySeconds = 0.5f;
    // Game seconds a rewarded video plays before it can be closed with its reward.
    float rewardCountdownSeconds = 5.0f;
    std::array<FormatProfile, AdFormatCount> formats{};

    const FormatProfile& Of(AdFormat format) const { return formats[static_cast<std::size_t>(format)]; }
    FormatProfile& Of(AdFormat format) { return formats[static_cast<std::size_t>(format)]; }
};

// Fails, with the reason, for text that is not a profile (bad JSON, an unknown member, a value
// of the wrong type or out of range); nothing is half-applied.
Engine::Result<HouseAdProfile> ParseHouseAdProfile(std::string_view json);
// A profile file is a few lines; what is larger, or is no regular file (a device, a pipe, a
// folder), is refused with the reason.
inline constexpr std::size_t MaxProfileBytes = 1024 * 1024;
Engine::Result<HouseAdProfile> LoadHouseAdProfile(const std::string& path);

} // namespace Sdk::Ads::House
