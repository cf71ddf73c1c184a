/*
 * Turns the run that has just ended into one history record and appends it to the store. The rate
 * and age come from the caller; the stage count, answers and answer time are read here from
 * configuration and saved settings, so the call has to come before those saved values are reset.
 */
#include "game/History/RunRecording.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Result/ResultPresenter.h"

#include <algorithm>
#include <limits>

namespace History {

Sdk::History::RunRecord MakeFinishedRun(float ratePercent, std::optional<int> brainAge) {
    using Common::Velmo::PrefsUtility;
    Sdk::History::RunRecord run;
    run.finishedAt = Engine::GetRuntime().GetDevice().GetLocalTime();
    const std::int64_t total = Common::Velmo::FBConfigUtility::GetValueLong(Common::FBConfigKey::TotalStage);
    // The configured count is 64-bit and the field an int, so it is clamped before the cast: -5
    // becomes 0 stages, which also makes the count of right answers 0.
    run.stages = static_cast<int>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<int>::max()));
    const std::vector<bool> answers = PrefsUtility::GetList<bool>(Common::PrefsKey::CorrectCount);
    // Counted as the rate counts them, so a record never has more right than stages.
    run.firstAnswersRight = static_cast<int>(Result::ResultPresenter::CountFirstAnswersRight(answers, run.stages));
    run.ratePercent = ratePercent;
    run.brainAge = brainAge;
    run.answerSeconds = Engine::GetRuntime().GetSettings().GetFloat(Common::PrefsKey::AnswerTime, 0.0f);
    return run;
}

void RecordFinishedRun(float ratePercent, std::optional<int> brainAge) {
    Sdk::History::GetStore().Append(MakeFinishedRun(ratePercent, brainAge));
}

} // namespace History
