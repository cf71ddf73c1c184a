// The advert pacing of the between-stage screen: when an interstitial is due, and when the
// player must watch a rewarded video to go on. Kept apart from the screen so that the rules
// read in one place and can be checked visit by visit.
//
// Both counters start at 0 with the application and are never saved.
#pragma once

#include <cstdint>

namespace Next {

// What the ad manager answered on a visit on which an interstitial was due.
struct InterstitialAvailability {
    bool canShow = false;
    // The last load failed because the network had no advert to serve.
    bool isStockError = false;
};

struct AdPacing {
    // Interstitials due but not shown (for lack of stock excluded) that force the video.
    static constexpr std::int32_t ErrorsBeforeMovieAd = 3;

    // Visits since the last interstitial (or since launch).
    std::int32_t interstitialCount = 0;
    // Visits on which an interstitial was due but none could be shown.
    std::int32_t interstitialErrorCount = 0;

    // Whether this visit's count makes an interstitial due (every `interstitialNum`-th visit;
    // when one could not be shown, the next visit tries again).
    bool CountVisit(std::int64_t interstitialNum) {
        ++interstitialCount;
        return interstitialCount >= interstitialNum;
    }

    // The outcome of a due interstitial; true when it is to be shown now.
    bool OnInterstitialDue(InterstitialAvailability availability) {
        if (availability.canShow) {
            interstitialCount = 0;
            interstitialErrorCount = 0;
            return true;
        }
        // Nothing the game could have done differently when the network had nothing to serve.
        if (!availability.isStockError) {
            ++interstitialErrorCount;
        }
        return false;
    }

    // The video is the only way on: enough visits since the last video, or too many
    // interstitials that could not be shown.
    bool IsMovieAdRequired(std::int64_t movieAdCount, std::int64_t movieAdNum) const {
        return movieAdCount >= movieAdNum || interstitialErrorCount >= ErrorsBeforeMovieAd;
    }

    // A watched video also pays for the interstitials that could not be shown.
    void OnMovieAdWatched() {
        if (interstitialErrorCount >= ErrorsBeforeMovieAd) {
            interstitialCount = 0;
            interstitialErrorCount = 0;
        }
    }
};

} // namespace Next
