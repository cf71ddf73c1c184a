/*
 * Turns the --ads text into an advert profile, and the run's optional seed into one for the advert
 * network. Parse and load errors get the flag's name in front, so the message shows where they
 * came from.
 */
#include "app/ads/AdsOption.h"

#include <random>

namespace App {

std::optional<Sdk::Ads::House::HouseAdProfile> ReadAdsProfile(const std::string& option, std::string& error) {
    if (option.empty()) {
        return Sdk::Ads::House::HouseAdProfile{};
    }
    const std::size_t first = option.find_first_not_of(" \t\r\n");
    // Text of white space alone has no first character and is treated as a file name.
    if (first != std::string::npos && option[first] == '{') {
        auto profile = Sdk::Ads::House::ParseHouseAdProfile(option, &error);
        if (!profile) {
            error = "--ads: " + error;
        }
        return profile;
    }
    auto profile = Sdk::Ads::House::LoadHouseAdProfile(option, &error);
    if (!profile) {
        error = "--ads: " + error;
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
    mixed.generate(&seed, &seed + 1);
    return seed;
}

} // namespace App
