// The result's entry into the run record: the run that has just finished, as the result shows
// it, with the game's local time. Called by the result screen before the run is reset.
#pragma once

#include "sdk/history/RunHistory.h"

#include <optional>

namespace History {

// The finished run from the saved progress (first answers, answer seconds), the stage count
// and the rate and age the result computed.
Sdk::History::RunRecord MakeFinishedRun(float ratePercent, std::optional<int> brainAge);
// Appends it to the installed store; written through before it returns.
void RecordFinishedRun(float ratePercent, std::optional<int> brainAge);

} // namespace History
