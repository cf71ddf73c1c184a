// Process-wide state of one run that is never saved. Everything starts false or 0 with the
// process; the Parts of the game that own each value set it.
#pragma once

#include <atomic>

namespace Common {

struct GlobalParams {
    // The stage being played, 1-based.
    static inline int StageNumber = 0;
    // The remote configuration fetch has ended, with or without success. The fetch may end on
    // a worker thread: written with release order, after FBConfigUtility::IsFetchError.
    static inline std::atomic<bool> FetchFirebaseRemoteConfig{false};
    // Which network serves each slot: true the mediation network, false the direct one.
    static inline bool IsShowBannerMax = false;
    static inline bool IsShowRectangleMax = false;
    static inline bool IsShowMovieAdMax = false;
    static inline bool IsShowInterstitialMax = false;

    // Back to process start, for tests that run many games in one process.
    static void ResetForTests() {
        StageNumber = 0;
        FetchFirebaseRemoteConfig = false;
        IsShowBannerMax = IsShowRectangleMax = IsShowMovieAdMax = IsShowInterstitialMax = false;
    }
};

} // namespace Common
