/*
 * Builds the table of fallback remote settings by pairing each key with its default. The Entry
 * overload that fits the constant's type decides whether a flag, a number or text goes into the
 * row, so a new setting needs a key, a value and a row here. With the "Android" prefix the first
 * row becomes "AndroidCamouflage" with false, and the second "AndroidTotalStage" with 200.
 */
#include "game/Common/Consts.h"

#include "game/Common/FBConfigKey.h"
#include "game/Common/FBConfigValue.h"

#include <string>

namespace Common {

namespace {

using Sdk::RemoteConfig::DefaultEntry;

// The overload is picked by the constant's type, so pass typed constants and not a bare string
// literal: a literal converts to bool in preference to std::string_view and would be stored as
// true.
DefaultEntry Entry(const std::string& key, bool value) { return {key, value}; }
DefaultEntry Entry(const std::string& key, std::int32_t value) { return {key, value}; }
// Copies the characters into a std::string, since a view only points at them and C++ does not
// convert a view to a string implicitly.
DefaultEntry Entry(const std::string& key, std::string_view value) { return {key, std::string(value)}; }

} // namespace

// FBConfigKey's strings are inline variables defined before this one in this file, so they
// are initialised first.
const Sdk::RemoteConfig::Defaults Consts::FBConfigParameter = {
    Entry(FBConfigKey::Camouflage, FBConfigValue::Camouflage),
    Entry(FBConfigKey::TotalStage, FBConfigValue::TotalStage),
    Entry(FBConfigKey::TestAd, FBConfigValue::TestAd),
    Entry(FBConfigKey::InterstitialNum, FBConfigValue::InterstitialNum),
    Entry(FBConfigKey::PopupRectangleNum, FBConfigValue::PopupRectangleNum),
    Entry(FBConfigKey::MovieAdNum, FBConfigValue::MovieAdNum),
    Entry(FBConfigKey::CamouflageVersion, FBConfigValue::CamouflageVersion),
    Entry(FBConfigKey::MaxBannerId, FBConfigValue::MaxBannerId),
    Entry(FBConfigKey::MaxRectangleId, FBConfigValue::MaxRectangleId),
    Entry(FBConfigKey::MaxPopupRectangleId, FBConfigValue::MaxPopupRectangleId),
    Entry(FBConfigKey::MaxInterstitialId, FBConfigValue::MaxInterstitialId),
    Entry(FBConfigKey::MaxMovieId, FBConfigValue::MaxMovieId),
    Entry(FBConfigKey::TimeLimitSeconds, FBConfigValue::TimeLimitSeconds),
    Entry(FBConfigKey::MaxBannerRate, FBConfigValue::MaxBannerRate),
    Entry(FBConfigKey::MaxRectangleRate, FBConfigValue::MaxRectangleRate),
    Entry(FBConfigKey::MaxMovieAdRate, FBConfigValue::MaxMovieAdRate),
    Entry(FBConfigKey::FiveRectangleRefreshTime, FBConfigValue::FiveRectangleRefreshTime),
    Entry(FBConfigKey::MaxInterstitialRate, FBConfigValue::MaxInterstitialAdRate),
    Entry(FBConfigKey::FiveAppId, FBConfigValue::FiveAppId),
    Entry(FBConfigKey::FiveBannerAd, FBConfigValue::FiveBannerAd),
    Entry(FBConfigKey::FiveRectangleAd, FBConfigValue::FiveRectangleAd),
    Entry(FBConfigKey::FiveInterstitialAd, FBConfigValue::FiveInterstitialAd),
    Entry(FBConfigKey::FiveMovieAd, FBConfigValue::FiveMovieAd),
    Entry(FBConfigKey::InfoUrl, FBConfigValue::InfoUrl),
    Entry(FBConfigKey::RakutenActionCode, FBConfigValue::RakutenActionCode),
    Entry(FBConfigKey::MaxAppOpen, FBConfigValue::MaxAppOpen),
    Entry(FBConfigKey::UpdateVersion, FBConfigValue::UpdateVersion),
    Entry(FBConfigKey::ShowPopupRectangleStage, FBConfigValue::ShowPopupRectangleStage),
};

} // namespace Common
