// The ranking board with achievements, a service of iOS.
//
// Implements: the full interface the screens call, inert: this build has no ranking service
// on any platform (the screens hide the ranking button outside iOS). No operation signs in, so
// IsLogin() stays false, and no callback is ever called.
// Does not: sign in, show a board, send scores or achievements, or reset them.
// Needs: nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace Common::Velmo {

class IosRankingManager {
public:
    // true: the operation reached the ranking service.
    using Callback = std::function<void(bool)>;

    IosRankingManager() = delete;

    static void Auth(const Callback& callBack = {});
    static bool IsLogin();
    static void ShowBoard();
    // `id`: the board, Util::GetGameCenterBundleId() followed by GameCenterKey::Ranking.
    static void ReportScore(std::int64_t score, std::string_view id, const Callback& callBack = {});
    static void GetRanking();
    // `percent`: how far the achievement is reached, 0 to 100.
    static void ReportAchievement(std::string_view key, float percent = 100.0f, const Callback& callBack = {});
    static void ResetAchievement();

private:
    static inline bool isLogin = false;
};

} // namespace Common::Velmo
