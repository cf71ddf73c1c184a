/*
 * Keeps one pointer to the points-reward service in use and answers with a built-in fallback while
 * it is null. The fallback counts nothing, refuses each report with a warning and has no portal,
 * so callers need no null test. Action codes are checked by their form only.
 */
#include "sdk/reward/Reward.h"

#include "engine/log/Log.h"

#include <algorithm>

namespace Sdk::Reward {

namespace {

class NoRewardService final : public RewardService {
public:
    int GetUnclaimedCount() const override { return 0; }
    bool ReportAction(std::string_view actionCode) override {
        Engine::Log::Warning("No points-reward service: action \"" + std::string(actionCode) + "\" is not reported");
        return false;
    }
    void OpenPortal() override { Engine::Log::Warning("No points-reward service: there is no portal to open"); }
};

NoRewardService noService;
RewardService* installed = nullptr;

} // namespace

bool IsActionCode(std::string_view code) {
    constexpr std::size_t ActionCodeLength = 16;
    const auto isCodeCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '~';
    };
    // The size is compared first, so a code of 15 characters fails before its characters are
    // looked at.
    return code.size() == ActionCodeLength && std::all_of(code.begin(), code.end(), isCodeCharacter);
}

void SetService(RewardService* service) { installed = service; }

RewardService& GetService() { return installed != nullptr ? *installed : noService; }

} // namespace Sdk::Reward
