#include "game/Common/Velmo/IosRankingManager.h"

namespace Common::Velmo {

// With no ranking service there is nobody to answer: callbacks wait for an answer, so they are
// not called with a made-up one.

void IosRankingManager::Auth(const Callback&) {}

bool IosRankingManager::IsLogin() { return isLogin; }

void IosRankingManager::ShowBoard() {}

void IosRankingManager::ReportScore(std::int64_t, std::string_view, const Callback&) {}

void IosRankingManager::GetRanking() {}

void IosRankingManager::ReportAchievement(std::string_view, float, const Callback&) {}

void IosRankingManager::ResetAchievement() {}

} // namespace Common::Velmo
