/*
 * Loads the answer table once at start and then answers lookups from memory. OnStart calls
 * LocalDataRead, which passes the text to CsvRead to append the rows and then to CheckCoverage to
 * judge the result, and sets isComplete last. GetAnswer and GetRandomAnswer only read the rows,
 * and give nothing while the table is empty.
 */
#include "game/Data/AnswerData.h"

#include "engine/i18n/I18n.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "game/Common/Velmo/ListExtension.h"
#include "game/Common/Velmo/Util.h"
#include "game/Data/detail/MasterTableText.h"

#include <algorithm>
#include <utility>

namespace Data {

namespace {

constexpr std::size_t AnswerFieldCount = 5;

// What the player is told; the error log says what exactly went wrong.
// `japanese` holds the table's path as {0}.
std::string BrokenDataText(std::string_view japanese) { return Engine::I18n::Tr(japanese, AnswerData::ResourcePath); }

} // namespace

Answer::Answer(std::int32_t totalPoint, std::int32_t imageNumber, std::string comment1, std::string comment2,
               std::string comment3)
    : totalPoint(totalPoint),
      imageNumber(imageNumber),
      comment1(std::move(comment1)),
      comment2(std::move(comment2)),
      comment3(std::move(comment3)) {}

std::optional<Answer> AnswerData::GetAnswer(float correctRate) const {
    const Answer* best = nullptr;
    for (const Answer& answer : answers) {
        // Compared in single precision, like the rate itself; strictly larger only, so the
        // first of equal thresholds stays.
        if (static_cast<float>(answer.totalPoint) <= correctRate && (!best || answer.totalPoint > best->totalPoint)) {
            best = &answer;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return *best;
}

std::optional<Answer> AnswerData::GetRandomAnswer() const {
    // Tested first because a draw needs at least one row.
    if (answers.empty()) {
        Engine::Log::Warning(std::string(ResourcePath) + ": no rows to draw an answer from");
        return std::nullopt;
    }
    return Common::Velmo::ListExtension::GetAtRandom(answers);
}

void AnswerData::OnStart() { LocalDataRead(); }

void AnswerData::LocalDataRead() {
    // A text that loads but is empty takes this branch too; CheckCoverage then reports it as a
    // table without rows.
    if (const std::optional<std::string> text = Engine::GetRuntime().GetResources().LoadText(ResourcePath)) {
        CsvRead(*text);
        CheckCoverage();
    } else {
        Engine::Log::Error(std::string(ResourcePath) +
                           ": the answer table is missing or unreadable; no brain age can be given");
        loadError = BrokenDataText("ゲームデータ({0})を読み込めませんでした。アプリを入れ直してください。");
    }
    // Set on both paths and after loadError, so whoever sees it true can rely on the error text
    // being final.
    isComplete = true;
}

// Appends to the rows already held without clearing them, so a second call would duplicate the
// table. One bad row is skipped and the rest are still read.
void AnswerData::CsvRead(std::string_view csvText) {
    detail::ForEachDataLine(csvText, ResourcePath, [this](const detail::DataLine& line) {
        if (line.fields.size() < AnswerFieldCount) {
            detail::WarnSkippedLine(ResourcePath, line.lineNumber,
                                    std::to_string(line.fields.size()) + " fields, a row needs " +
                                        std::to_string(AnswerFieldCount));
            return;
        }
        // The whole field must be a number: " 35 " gives 35, while "35a" drops the row.
        const std::optional<std::int32_t> imageNumber = Common::Velmo::Util::ParseInt32(line.fields[1]);
        if (!imageNumber) {
            detail::WarnSkippedLine(ResourcePath, line.lineNumber,
                                    "the brain age \"" + std::string(line.fields[1]) + "\" is not an integer");
            return;
        }
        answers.emplace_back(line.key, *imageNumber, std::string(line.fields[2]), std::string(line.fields[3]),
                             std::string(line.fields[4]));
    });
}

void AnswerData::CheckCoverage() {
    if (answers.empty()) {
        Engine::Log::Error(std::string(ResourcePath) + ": the answer table holds no rows; no brain age can be given");
        loadError = BrokenDataText("ゲームデータ({0})に脳年齢の行がありません。アプリを入れ直してください。");
        return;
    }
    // The empty case has returned above, so there is a lowest row to dereference.
    const auto lowest = std::min_element(answers.begin(), answers.end(), [](const Answer& a, const Answer& b) {
        return a.totalPoint < b.totalPoint;
    });
    // Only a warning, with loadError left empty, since the table still serves the higher rates:
    // with a lowest threshold of 20, a rate of 19.5 gets nothing but 20 gets a row.
    if (lowest->totalPoint > 0) {
        Engine::Log::Warning(std::string(ResourcePath) + ": the lowest threshold is " +
                             std::to_string(lowest->totalPoint) + "%; rates below it get no brain age");
    }
}

} // namespace Data
