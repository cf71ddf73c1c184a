// The keys of everything the game saves. Each constant's value is its own name: the names are
// what the settings store holds, so renaming one forgets the player's progress.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace Common {

// The form a key is saved in: booleans as the integers 1 and 0, lists as the game's JSON text.
enum class PrefsType { Bool, Int, Float, String, BoolList, IntList };

struct PrefsKeyType {
    std::string_view key;
    PrefsType type;
};

struct PrefsKey {
    // Boolean (1/0): sound is muted.
    static constexpr std::string_view IsMute = "IsMute";
    // Integer: the 1-based stage at which the run continues after a restart.
    static constexpr std::string_view StageNumber = "StageNumber";
    // Integer: answers given in the current run, retries included.
    static constexpr std::string_view TotalPlayStage = "TotalPlayStage";
    // Integer: between-stage screens since a rewarded video was last watched to the end.
    static constexpr std::string_view MovieAdCount = "MovieAdCount";
    // Integer: ranking position shown on the between-stage screen.
    static constexpr std::string_view GameCenterRank = "GameCenterRank";
    // Integer: every stage ever cleared; never reset.
    static constexpr std::string_view TotalClearCount = "TotalClearCount";
    // Float, seconds: summed answer time of the current run, every attempt included.
    static constexpr std::string_view AnswerTime = "AnswerTime";
    // List of booleans: the first-attempt result of each stage of the current run.
    static constexpr std::string_view CorrectCount = "CorrectCount";
    // List of integers: the correct-answer rate (whole percent) of every finished run, highest first.
    static constexpr std::string_view CorrectRanking = "CorrectRanking";
    // Boolean (1/0): the store review request has been made.
    static constexpr std::string_view IsShowReviewDialog = "IsShowReviewDialog";
    // String: the language kept for good, "ja" or "en"; absent or empty: the environment's.
    static constexpr std::string_view Language = "Language";

    // Every key above with its form, so that tools (the automation's setPref) write a key as the
    // game does.
    static constexpr auto Types = std::to_array<PrefsKeyType>({
        {IsMute, PrefsType::Bool},
        {StageNumber, PrefsType::Int},
        {TotalPlayStage, PrefsType::Int},
        {MovieAdCount, PrefsType::Int},
        {GameCenterRank, PrefsType::Int},
        {TotalClearCount, PrefsType::Int},
        {AnswerTime, PrefsType::Float},
        {CorrectCount, PrefsType::BoolList},
        {CorrectRanking, PrefsType::IntList},
        {IsShowReviewDialog, PrefsType::Bool},
        {Language, PrefsType::String},
    });

    // The form of `key`, or nothing for a key the game does not save.
    static constexpr std::optional<PrefsType> TypeOf(std::string_view key) {
        for (const PrefsKeyType& known : Types) {
            if (known.key == key) {
                return known.type;
            }
        }
        return std::nullopt;
    }
};

} // namespace Common
