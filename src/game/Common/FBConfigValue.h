// The built-in default of every remote value, one constant per key of FBConfigKey. The
// advert ids and the policy page come from the build configuration (config/build.json), so a
// release changes them without touching code.
#pragma once

#include "config/BuildConfig.h"

#include <cstdint>
#include <string_view>

namespace Common {

class FBConfigValue {
public:
    FBConfigValue() = delete;

    static constexpr bool Camouflage = false;
    static constexpr std::int32_t TotalStage = 200;
    static constexpr bool TestAd = false;
    static constexpr std::int32_t InterstitialNum = 2;
    static constexpr std::int32_t PopupRectangleNum = 1;
    static constexpr std::int32_t MovieAdNum = 3;
    static constexpr std::string_view CamouflageVersion = "0.9";
    static constexpr std::string_view MaxBannerId = BuildConfig::MediationBannerAdUnit;
    static constexpr std::string_view MaxRectangleId = BuildConfig::MediationRectangleAdUnit;
    static constexpr std::string_view MaxPopupRectangleId = BuildConfig::MediationPopupRectangleAdUnit;
    static constexpr std::string_view MaxInterstitialId = BuildConfig::MediationInterstitialAdUnit;
    static constexpr std::string_view MaxMovieId = BuildConfig::MediationRewardedVideoAdUnit;
    // Milliseconds.
    static constexpr std::int32_t TimeLimitSeconds = 5000;
    // Percent chances that the mediation network serves a slot, drawn once per launch.
    static constexpr std::int32_t MaxBannerRate = 50;
    static constexpr std::int32_t MaxRectangleRate = 50;
    static constexpr std::int32_t MaxMovieAdRate = 50;
    // Seconds.
    static constexpr std::int32_t FiveRectangleRefreshTime = 15;
    static constexpr std::int32_t MaxInterstitialAdRate = 50;
    static constexpr std::string_view FiveAppId = BuildConfig::DirectAppId;
    static constexpr std::string_view FiveBannerAd = BuildConfig::DirectBannerSlot;
    // Comma-separated slot ids, served in rotation.
    static constexpr std::string_view FiveRectangleAd = BuildConfig::DirectRectangleSlots;
    static constexpr std::string_view FiveInterstitialAd = BuildConfig::DirectInterstitialSlots;
    static constexpr std::string_view FiveMovieAd = BuildConfig::DirectRewardedVideoSlot;
    static constexpr std::string_view InfoUrl = BuildConfig::PolicyPageUrl;
    static constexpr std::string_view RakutenActionCode = BuildConfig::PointsRewardActionCode;
    static constexpr std::string_view MaxAppOpen = BuildConfig::MediationAppOpenAdUnit;
    static constexpr std::string_view UpdateVersion = "0.9.0";
    static constexpr std::int32_t ShowPopupRectangleStage = 60;
};

} // namespace Common
