// The record of finished runs: one entry for every run whose result was shown, kept across
// launches, so the player can watch the brain age come down over days and weeks.
//
// Implements: the entry (RunRecord), the store the game sees (append one run, read them all,
// oldest first), the one installed store (with none installed, one in memory for the session),
// the ISO 8601 form of a finish time, and the record as CSV.
// Does not: group runs into days or draw anything (the game's history screen does), or invent
// runs from before it existed.
// Needs: the engine's local time.
//
// Main thread only.
#pragma once

#include "engine/device/Device.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Sdk::History {

struct RunRecord {
    // The game's local clock when the result showed, with its offset from UTC.
    Engine::LocalTime finishedAt;
    // The run's configured stage count (the rate's denominator).
    int stages = 0;
    int firstAnswersRight = 0;
    float ratePercent = 0.0f;
    // As the result showed it; none when the answer table gave no age.
    std::optional<int> brainAge;
    // Summed answer time of the run, every attempt included.
    float answerSeconds = 0.0f;
};

class RunHistoryStore {
public:
    virtual ~RunHistoryStore() = default;

    // Keeps the run before it returns. False when it could be kept for this session only (the
    // store says why in the log, once).
    virtual bool Append(const RunRecord& run) = 0;
    // Every run kept, oldest first (by the moment it finished; runs of one moment in the order
    // they were added).
    virtual std::vector<RunRecord> LoadAll() const = 0;
};

// For tests and for a game without a data folder: the runs of this session.
class MemoryRunHistory final : public RunHistoryStore {
public:
    bool Append(const RunRecord& run) override;
    std::vector<RunRecord> LoadAll() const override;

private:
    std::vector<RunRecord> runs;
};

// The store the game records into; with none set, one in memory.
void SetStore(RunHistoryStore* store);
RunHistoryStore& GetStore();

// Seconds since 1970-01-01T00:00:00Z of a local time with its offset.
std::int64_t ToUnixSeconds(const Engine::LocalTime& time);
// "2027-01-02T23:44:21+09:00"; "Z" is never used, so every row reads alike.
std::string FormatFinishedAt(const Engine::LocalTime& time);
// The form above (or "Z" for +00:00); nothing for anything else or a date that does not exist.
std::optional<Engine::LocalTime> ParseFinishedAt(std::string_view text);
// Oldest first by finish, keeping the order of runs that finished at the same moment.
void SortOldestFirst(std::vector<RunRecord>& runs);

// The export's first line, as it stands.
inline constexpr std::string_view CsvHeader =
    "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds";
// The header and one line per run, in the order given; a run without an age leaves that field
// empty. Numbers in their shortest exact form ("38.5", "12.25").
void WriteCsv(std::ostream& out, const std::vector<RunRecord>& runs);

} // namespace Sdk::History
