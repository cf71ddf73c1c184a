/*
 * Computes and shows the result of a finished run, then closes that run. Show does the work in
 * order: it reads the saved answers, derives rate and age, updates the ranking, records the run
 * and only then resets it. The static functions hold the arithmetic and touch no saved state, so
 * the history record can share the way answers are counted. Show adds a ranking entry and a
 * history record at each call, so it must be called once per run; the history button and the way
 * back to the title change neither.
 */
#include "game/Result/ResultPresenter.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/InAppReviewManager.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Common/Velmo/Util.h"
#include "game/Data/AnswerData.h"
#include "game/History/HistoryPresenter.h"
#include "game/History/RunRecording.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/reward/Reward.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace Result {
namespace {

using Common::PrefsKey;
using Common::Velmo::FBConfigUtility;
using Common::Velmo::PrefsUtility;
using Common::Velmo::Util;

constexpr std::string_view ResultSe = "se_result";

// For the whole percentages of the ranking; the run's own rate goes through FormatCorrectRate,
// which rounds.
std::string Percent(std::int32_t rate) { return std::to_string(rate) + "%"; }

void SetText(Engine::UI::Label* label, std::string text) {
    if (label) {
        label->text = std::move(text);
    }
}

} // namespace

float ResultPresenter::CalculateCorrectRate(const std::vector<bool>& correctCount, std::int64_t totalStage) {
    // Guards the division below: a configured count of 0 would otherwise divide by zero.
    if (totalStage < 1) {
        Engine::Log::Error("the number of stages per run is " + std::to_string(totalStage) +
                           "; the run's rate is taken as 0%");
        return 0.0f;
    }
    // With 200 stages and 77 first answers right, the rate is 77 / 200 * 100 = 38.5.
    const std::int64_t correct = CountFirstAnswersRight(correctCount, totalStage);
    return std::min(static_cast<float>(correct) / static_cast<float>(totalStage) * 100.0f, MaxRate);
}

// Five saved answers in a run of three stages count only the first three; two answers in the same
// run count both. A negative totalStage is raised to 0 before the unsigned cast, since -1 would
// otherwise turn into a huge number and let every answer count.
std::int64_t ResultPresenter::CountFirstAnswersRight(const std::vector<bool>& correctCount, std::int64_t totalStage) {
    // One answer a stage: answers past the run's length are not the run's.
    const std::size_t counted =
        std::min<std::uint64_t>(correctCount.size(), static_cast<std::uint64_t>(std::max<std::int64_t>(totalStage, 0)));
    return std::count(correctCount.begin(), correctCount.begin() + static_cast<std::ptrdiff_t>(counted), true);
}

std::string ResultPresenter::FormatCorrectRate(float correctRate) {
    // 7 significant digits first, so that a float a hair below a half (38.4999...) still rounds
    // the way its printed value reads.
    char digits[32];
    // For example 38.499996 prints as 3.850000e+01, reads back as 38.5 and rounds to 39, while
    // 38.49999 keeps its digits and gives 38.
    std::snprintf(digits, sizeof digits, "%.6e", static_cast<double>(correctRate));
    const double rounded = std::round(std::strtod(digits, nullptr));
    // Never "-0%".
    std::snprintf(digits, sizeof digits, "%.0f%%", rounded == 0.0 ? 0.0 : rounded);
    return digits;
}

std::vector<std::int32_t> ResultPresenter::AddToRanking(std::vector<std::int32_t> ranking, float correctRate) {
    // A saved rate no run can have (an older build kept rates above 100 %) leaves the list, so
    // it is neither shown nor kept again.
    const auto impossible = std::remove_if(ranking.begin(), ranking.end(), [](std::int32_t rate) {
        // Both ends are possible rates: 0 and 100 stay, -1 and 101 go.
        return rate < 0 || rate > static_cast<std::int32_t>(MaxRate);
    });
    if (impossible != ranking.end()) {
        // Logged before the erase, because the number dropped is the distance from the first
        // removed entry to the old end.
        Engine::Log::Warning("the best rates held " + std::to_string(ranking.end() - impossible) +
                             " rate(s) outside 0 to 100%; they are dropped");
        ranking.erase(impossible, ranking.end());
    }
    // The cast drops the fraction, so a run of 38.9 enters as 38 although the screen shows its
    // rate as 39%. Clamping comes first, which keeps the new entry within the range tested above.
    // Equal rates are not merged and the list is not cut to three places.
    ranking.push_back(static_cast<std::int32_t>(std::clamp(correctRate, 0.0f, MaxRate)));
    std::sort(ranking.begin(), ranking.end(), std::greater<>());
    return ranking;
}

void ResultPresenter::OnCreate() {
    if (fixScreenRateObject) {
        fixScreenRateObject->GetTransform().SetLocalScale(Util::GetTabletCanvasScale());
    }
}

void ResultPresenter::OnStart() {
    if (homeButton) {
        Util::TouchButton(*homeButton, "", Common::Velmo::VibrationType::None, 1.2f)
            .OnClick.Subscribe([this] { TransitionTitle(); })
            .AddTo(*this);
    }
    if (historyButton) {
        Util::TouchButton(*historyButton, "", Common::Velmo::VibrationType::None, 1.2f)
            .OnClick.Subscribe([this] {
                if (historyPresenter) {
                    historyPresenter->OpenFrom(*this);
                }
            })
            .AddTo(*this);
    }
}

void ResultPresenter::Show() {
    GetGameObject().SetActive(true);
    if (canvasGroup) {
        canvasGroup->blocksRaycasts = true;
    }
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    if (base) {
        base->HideTransitionImage(0.5f);
    }

    // The answers are read once here, ahead of the Reset further down; the age, the ranking and
    // the record all work from this one rate.
    const float correctRate = CalculateCorrectRate(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount),
                                                   FBConfigUtility::GetValueLong(Common::FBConfigKey::TotalStage));
    const std::optional<int> brainAge = ShowBrainAge(correctRate);
    SetText(correctRateText, FormatCorrectRate(correctRate));

    // The new rate joins the list before it is shown, so this run can appear among the best three
    // at once, and the list on screen is the one saved.
    const std::vector<std::int32_t> ranking =
        AddToRanking(PrefsUtility::GetList<std::int32_t>(PrefsKey::CorrectRanking), correctRate);
    ShowRanking(ranking);
    PrefsUtility::SetList(PrefsKey::CorrectRanking, ranking);
    // Before the run is reset: the record reads its answers and answer time.
    History::RecordFinishedRun(correctRate, brainAge);

    if (!Util::IsCamouflage()) {
        // The service keeps or refuses the report itself; nothing here waits for it.
        Sdk::Reward::GetService().ReportAction(FBConfigUtility::GetValueString(Common::FBConfigKey::RakutenActionCode));
    }
    if (base) {
        // Has to stay below the ranking and the record, the last steps that need the finished run.
        base->Reset();
    }
    if (adManager) {
        adManager->ShowBanner();
    }
    if (Common::PolygonObjectManager* table = Common::PolygonObjectManager::Instance()) {
        table->ShowParticle();
    }
    if (Common::Velmo::SoundManager* sound = Common::Velmo::SoundManager::Instance()) {
        sound->PlaySe(ResultSe);
    }
    RequestReviewOnce();
}

// Shows the age and also returns it, so that the record holds the same number the player sees.
// Without an age the label gets the table's load error if there is one, otherwise EmptyText, and
// the record is made with no age.
std::optional<int> ResultPresenter::ShowBrainAge(float correctRate) {
    const Data::AnswerData* answers = Data::AnswerData::Instance();
    const std::optional<Data::Answer> answer = answers ? answers->GetAnswer(correctRate) : std::nullopt;
    if (answer) {
        // Kept as its Japanese with the age, so a change of language shows on the screen as it is.
        if (ageText) {
            ageText->SetSourceText("{0}<size=100>才</size>", {std::to_string(answer->imageNumber)});
        }
        // Returned even when the scene has no age label, so the record does not depend on the
        // layout.
        return answer->imageNumber;
    }
    // The rest of the result (rate, ranking, the end of the run) stands without an age.
    if (answers && !answers->GetLoadError().empty()) {
        SetText(ageText, answers->GetLoadError());
        return std::nullopt;
    }
    Engine::Log::Warning("no brain age for a rate of " + FormatCorrectRate(correctRate) +
                         ": the answer table has no row at or below it");
    SetText(ageText, EmptyText);
    return std::nullopt;
}

// Expects the list best first, as AddToRanking leaves it. Each place checks the size for itself: a
// first result of 38 gives "38%" and two places with EmptyText.
void ResultPresenter::ShowRanking(const std::vector<std::int32_t>& ranking) {
    SetText(firstRateText, ranking.empty() ? std::string(EmptyText) : Percent(ranking[0]));
    SetText(secondRateText, ranking.size() >= 2 ? Percent(ranking[1]) : std::string(EmptyText));
    SetText(thirdRateText, ranking.size() >= 3 ? Percent(ranking[2]) : std::string(EmptyText));
}

void ResultPresenter::RequestReviewOnce() {
    // Saved before the request is made: a request that fails is not made again either.
    if (PrefsUtility::GetBool(PrefsKey::IsShowReviewDialog)) {
        return;
    }
    PrefsUtility::SetBool(PrefsKey::IsShowReviewDialog, true);
    Engine::GetRuntime().GetScheduler().StartCoroutine(*this, Common::InAppReviewManager::RequestReview());
}

void ResultPresenter::TransitionTitle() {
    if (canvasGroup) {
        // Blocks a second press during the fade; the next Show lifts it.
        canvasGroup->blocksRaycasts = false;
    }
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    if (!base) {
        return;
    }
    // Runs once the image has finished appearing: the particles that Show started are stopped, the
    // title is shown, and this screen is switched off last.
    base->ShowTransitionImage(0.5f).OnComplete([this] {
        if (Common::PolygonObjectManager* table = Common::PolygonObjectManager::Instance()) {
            table->HideParticle();
        }
        if (titlePresenter) {
            titlePresenter->Show();
        }
        GetGameObject().SetActive(false);
    });
}

} // namespace Result
