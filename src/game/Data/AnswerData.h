// The answer table: correct-answer rates to brain ages, read once from "Master/answer" on the
// component's first frame and kept for the life of the scene.
//
// The text is one row per line, "totalPoint,imageNumber,comment1,comment2,comment3"; lines
// whose first field is not an integer (the header, blank lines) are not rows, and fields after
// the fifth are ignored. A row that starts with an integer but is otherwise malformed (fewer
// than five fields, an age that is not an integer) is logged with its line number and skipped.
//
// The start-up screen waits for IsComplete. It turns true once reading has ended whether or
// not it succeeded, so nothing waits forever; when the table is missing, unreadable or holds
// no rows, GetLoadError says so in words a player can read, and the error log has the detail.
#pragma once

#include "game/Common/Velmo/SceneSingleton.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Data {

// One row of the answer table.
struct Answer {
    Answer(std::int32_t totalPoint, std::int32_t imageNumber, std::string comment1, std::string comment2,
           std::string comment3);

    // The row applies to correct-answer rates (percent) of at least this.
    std::int32_t totalPoint;
    // The brain age the result screen shows, in years.
    std::int32_t imageNumber;
    // Kept with the row; no screen shows them.
    std::string comment1;
    std::string comment2;
    std::string comment3;
};

class AnswerData final : public Common::Velmo::SceneSingleton<AnswerData> {
public:
    static constexpr std::string_view ResourcePath = "Master/answer";

    // Reading has ended (successfully or not; see GetLoadError).
    bool IsComplete() const { return isComplete; }
    // Empty while all is well; otherwise a text for the player saying the game data is broken.
    const std::string& GetLoadError() const { return loadError; }

    // The row with the largest threshold not above `correctRate` (percent); of rows with the
    // same threshold, the first in the file. Nothing when no row qualifies.
    std::optional<Answer> GetAnswer(float correctRate) const;
    // A row drawn uniformly with the engine's generator; nothing (and a warning) when empty.
    std::optional<Answer> GetRandomAnswer() const;
    // In file order.
    const std::vector<Answer>& GetAnswers() const { return answers; }

    void OnStart() override;

private:
    void LocalDataRead();
    void CsvRead(std::string_view csvText);
    // After a read: an empty table cannot give any brain age, one without a row at 0% or below
    // leaves the lowest rates without one.
    void CheckCoverage();

    std::vector<Answer> answers;
    bool isComplete = false;
    std::string loadError;
};

} // namespace Data
