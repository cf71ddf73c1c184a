/*
 * Turns option text into an advert profile and derives the advert generator's seed; the two
 * functions are independent and keep no state between calls.
 */
#include "app/ads/AdsOption.h"

#include <random>

namespace App {

Engine::Result<Sdk::Ads::House::HouseAdProfile> ReadAdsProfile(const std::string& option) {
    using Profile = Sdk::Ads::House::HouseAdProfile;
    if (option.empty()) {
        return Profile{};
    }
    const std::size_t first = option.find_first_not_of(" \t\r\n");
    // Text of white space alone gives npos, so it is never indexed and goes to the loader,
    // untrimmed, as a file name.
    Engine::Result<Profile> profile = first != std::string::npos && option[first] == '{'
                                          ? Sdk::Ads::House::ParseHouseAdProfile(option)
                                          : Sdk::Ads::House::LoadHouseAdProfile(option);
    if (!profile.IsOk()) {
        return Engine::Result<Profile>::Failure("--ads: " + profile.Error());
    }
    return profile;
}

std::uint32_t HouseAdSeed(std::optional<std::uint32_t> runSeed) {
    if (!runSeed) {
        return std::random_device{}();
    }
    // Mixed, so the network's draws are not the engine's own sequence over again.
    std::seed_seq mixed{*runSeed, 0x41445631u};
    std::uint32_t seed = 0;
    // The range holds one element, so a single 32-bit value is written, the same for equal run
    // seeds.
    mixed.generate(&seed, &seed + 1);
    return seed;
}

} // namespace App
