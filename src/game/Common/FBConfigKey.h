// The keys of every remote value. Most carry the platform prefix, so that one server template
// can hold an iOS and an Android build side by side; three were shared from the start and have
// none.
#pragma once

#include <string>
#include <string_view>

namespace Common {

class FBConfigKey {
private:
    static constexpr std::string_view Base = "Android";
    static std::string WithBase(std::string_view suffix) { return std::string(Base).append(suffix); }

public:
    FBConfigKey() = delete;

    static inline const std::string Camouflage = WithBase("Camouflage");
    static inline const std::string TotalStage = WithBase("TotalStage");
    static inline const std::string TestAd = WithBase("TestAd");
    static inline const std::string InterstitialNum = WithBase("InterstitialNum");
    static inline const std::string PopupRectangleNum = WithBase("PopupRectangleNum");
    static inline const std::string MovieAdNum = WithBase("MovieAdNum");
    static inline const std::string CamouflageVersion = WithBase("CamouflageVersion");
    static inline const std::string MaxBannerId = WithBase("MaxBanner");
    static inline const std::string MaxRectangleId = WithBase("MaxRectangles");
    static inline const std::string MaxPopupRectangleId = WithBase("MaxPopupRectangles");
    static inline const std::string MaxInterstitialId = WithBase("MaxInterstitials");
    static inline const std::string MaxMovieId = WithBase("MaxMovie");
    // Milliseconds, whatever the name says; the server template has always called it this.
    static inline const std::string TimeLimitSeconds = "TimeLimitSeconds";
    static inline const std::string MaxBannerRate = WithBase("MaxBannerRate");
    static inline const std::string MaxRectangleRate = WithBase("MaxRectangleRate");
    static inline const std::string MaxMovieAdRate = WithBase("MaxMovieAdRate");
    static inline const std::string FiveRectangleRefreshTime = WithBase("FiveRectangleRefreshTime");
    static inline const std::string MaxInterstitialRate = WithBase("MaxInterstitialRate");
    static inline const std::string FiveAppId = WithBase("LAPAppId");
    static inline const std::string FiveBannerAd = WithBase("LAPBanner");
    static inline const std::string FiveRectangleAd = WithBase("LAPRectangles");
    static inline const std::string FiveInterstitialAd = WithBase("LAPInterstitials");
    static inline const std::string FiveMovieAd = WithBase("LAPMovie");
    static inline const std::string InfoUrl = "InfoUrl";
    static inline const std::string RakutenActionCode = WithBase("RakutenActionCode");
    static inline const std::string MaxAppOpen = WithBase("MaxAppOpen");
    static inline const std::string UpdateVersion = WithBase("UpdateVersion");
    static inline const std::string ShowPopupRectangleStage = "ShowPopupRectangleStage";
};

} // namespace Common
