// The game's entries in the debug options panel: jump the run to a stage, set the run's answer
// count, reset achievements, choose the language, close the panel. The game itself never calls
// them; each read asks the live value and each change is saved at once, so a restart resumes
// what was set here.
#pragma once

#include "sdk/debugoverlay/DebugOverlay.h"

#include <array>
#include <string_view>

namespace Common {

class DebugOptions final : public Sdk::DebugOverlay::OptionsClass<DebugOptions> {
public:
    static constexpr std::string_view GeneralCategory = "General";
    static constexpr std::string_view OtherCategory = "Other";

    // The stage the next generated stage uses (GlobalParams::StageNumber and "StageNumber").
    int GetCurrentStage() const;
    void SetCurrentStage(int value);
    // The run's answers so far ("TotalPlayStage"), 0 when nothing is saved.
    int GetTotalPoint() const;
    void SetTotalPoint(int value);
    void ResetAchievement();
    void CloseScreen();
    // The kept language ("Language"): 0 follows the environment, 1 Japanese, 2 English; shown
    // on the next frame drawn.
    int GetLanguage() const;
    void SetLanguage(int value);

    static constexpr auto Declarations = std::to_array<Sdk::DebugOverlay::Declaration<DebugOptions>>({
        Sdk::DebugOverlay::IntProperty<DebugOptions>("CurrentStage", GeneralCategory, 0, "ステージ数セット", {1, 100, 1},
                                                     &DebugOptions::GetCurrentStage, &DebugOptions::SetCurrentStage),
        Sdk::DebugOverlay::IntProperty<DebugOptions>("TotalPoint", GeneralCategory, 1, "ポイントセット", {0, 500, 5},
                                                     &DebugOptions::GetTotalPoint, &DebugOptions::SetTotalPoint),
        Sdk::DebugOverlay::Action<DebugOptions>("ResetAchievement", GeneralCategory, 2, "達成項目リセット",
                                                &DebugOptions::ResetAchievement),
        Sdk::DebugOverlay::IntProperty<DebugOptions>("Language", GeneralCategory, 3, "言語 0:環境 1:日本語 2:English",
                                                     {0, 2, 1}, &DebugOptions::GetLanguage, &DebugOptions::SetLanguage),
        Sdk::DebugOverlay::Action<DebugOptions>("CloseScreen", OtherCategory, 1, "画面を閉じる", &DebugOptions::CloseScreen),
    });

private:
    friend class Sdk::DebugOverlay::OptionsClass<DebugOptions>;
    DebugOptions() = default;
};

} // namespace Common
