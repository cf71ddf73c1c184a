// What --ads names: the house-ad network's profile, from a file or written on the command line.
#pragma once

#include "engine/core/Result.h"
#include "sdk/ads/house/HouseAdProfile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace App {

// Empty text: the default profile. Text starting with "{" (after white space) is the profile
// itself; anything else names a file. A failure, with the reason, when the file cannot be read or
// the text is not a profile.
Engine::Result<Sdk::Ads::House::HouseAdProfile> ReadAdsProfile(const std::string& option);

// The house network draws its fills from a generator of its own; a seeded run seeds it from the
// run's seed (kept apart from the engine's draws), so the same seed fills the same adverts.
std::uint32_t HouseAdSeed(std::optional<std::uint32_t> runSeed);

} // namespace App
