/*
 * Runs the screen between two stages: a showing counts the visit, may put up an interstitial, then
 * offers either the plain next button or the video button. Show works in a fixed order, because
 * the button choice reads counters that the earlier steps have just raised. A press leads on to
 * the select screen or to the result, by the isResult flag that Show has set. A watched video
 * clears the saved video count and swaps the buttons without leaving the screen.
 */
#include "game/Next/NextPresenter.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GameCenterKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsDefaultValue.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/SavedCount.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/IosRankingManager.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Common/Velmo/Util.h"
#include "game/Result/ResultPresenter.h"
#include "game/Select/SelectPresenter.h"

#include <string>

namespace Next {
namespace {

using Common::PrefsKey;
using Common::Velmo::FBConfigUtility;
using Common::Velmo::Util;

Engine::SettingsStore& Settings() { return Engine::GetRuntime().GetSettings(); }

void SetShown(Engine::UI::Button* button, bool shown) {
    if (button) {
        button->GetGameObject().SetActive(shown);
    }
}

} // namespace

void NextPresenter::OnCreate() {
    if (fixScreenRateObject) {
        fixScreenRateObject->GetTransform().SetLocalScale(Util::GetTabletCanvasScale());
    }
}

void NextPresenter::OnStart() {
    if (nextButton) {
        Util::TouchButton(*nextButton, "", Common::Velmo::VibrationType::None, 1.2f)
            .OnClick.Subscribe([this] { OnNextClicked(); })
            .AddTo(*this);
    }
    if (nextMovieAdButton) {
        Util::TouchButton(*nextMovieAdButton, "", Common::Velmo::VibrationType::None, 1.2f)
            .OnClick.Subscribe([this] { OnNextMovieAdClicked(); })
            .AddTo(*this);
    }
}

void NextPresenter::Show() {
    GetGameObject().SetActive(true);
    if (canvasGroup) {
        canvasGroup->blocksRaycasts = true;
        canvasGroup->alpha = 1.0f;
    }

    const std::int64_t totalStage = FBConfigUtility::GetValueLong(Common::FBConfigKey::TotalStage);
    // StageNumber still names the stage just cleared, since it moves on only in TransitionSelect.
    // With 200 stages, 199 leads to the next stage and 200 to the result.
    isResult = Common::GlobalParams::StageNumber >= totalStage;

    SendRanking();
    SetRanking();
    // Has to run before ChooseNextButton: a third interstitial that could not be shown on this
    // visit raises the error count to 3 and so demands the video on this same visit. The video
    // count below is raised first for the same reason.
    PaceInterstitial();
    // Counted in camouflage mode too: the video is demanded as soon as the mode ends.
    Common::SavedCount::AddOne(PrefsKey::MovieAdCount, Common::PrefsDefaultValue::MovieAdCount);
    ChooseNextButton();
    // The same Next call as in TransitionSelect, so the saved and in-memory numbers agree once the
    // player goes on.
    const int nextStage = Common::SavedCount::Next(Common::GlobalParams::StageNumber);
    Settings().SetInt(PrefsKey::StageNumber, nextStage);

    if (titleText && isResult) {
        titleText->SetSourceText("あなたの脳年齢は...");
    } else if (titleText) {
        titleText->text = "NEXT " + std::to_string(nextStage) + "/" + std::to_string(totalStage);
    }
}

void NextPresenter::SendRanking() {
    // Every stage ever cleared; the confirm screen reads it, nothing resets it.
    const int totalClearCount = Common::SavedCount::AddOne(PrefsKey::TotalClearCount);
    // Only iOS has a ranking board; elsewhere no score goes anywhere.
    if (Util::IsIOS()) {
        const std::string board = Util::GetGameCenterBundleId() + std::string(Common::GameCenterKey::Ranking);
        Common::Velmo::IosRankingManager::ReportScore(totalClearCount, board);
    }
}

void NextPresenter::SetRanking() {
    if (!rankingText) {
        return;
    }
    const int rank = Settings().GetInt(PrefsKey::GameCenterRank, 0);
    // Rank 0 is the default when none is saved and, like any value below 1, leaves the label
    // blank.
    rankingText->text = rank >= 1 && Util::IsIOS() ? "RANK " + std::to_string(rank) : std::string();
}

void NextPresenter::PaceInterstitial() {
    // Returns before CountVisit, so these visits do not bring the next interstitial closer, unlike
    // the video count in Show.
    if (Util::IsCamouflage()) {
        return;
    }
    if (!pacing.CountVisit(FBConfigUtility::GetValueLong(Common::FBConfigKey::InterstitialNum))) {
        return;
    }
    // Without an ad manager both flags are false. That counts as an error, not as missing stock,
    // so the third such due visit demands the video.
    const InterstitialAvailability availability{
        .canShow = adManager && adManager->CanShowInterstitial(),
        .isStockError = adManager && adManager->IsInterstitialAdStockError(),
    };
    if (pacing.OnInterstitialDue(availability)) {
        // No null check is needed: OnInterstitialDue returns true only when canShow is set, and
        // that takes an ad manager.
        adManager->ShowInterstitial();
    }
}

void NextPresenter::ChooseNextButton() {
    // Camouflage mode overrules both reasons for the video but clears neither counter. Otherwise,
    // with MovieAdNum at 10, a saved count of 9 still gives the plain button and 10 gives the
    // video. The two buttons get opposite states, so they are never offered together.
    const bool movieAd =
        !Util::IsCamouflage() &&
        pacing.IsMovieAdRequired(Settings().GetInt(PrefsKey::MovieAdCount, Common::PrefsDefaultValue::MovieAdCount),
                                 FBConfigUtility::GetValueLong(Common::FBConfigKey::MovieAdNum));
    SetShown(nextMovieAdButton, movieAd);
    SetShown(nextButton, !movieAd);
}

void NextPresenter::OnNextClicked() {
    if (Common::PolygonObjectManager* table = Common::PolygonObjectManager::Instance()) {
        table->HideParticle();
    }
    // A full-screen advert on arrival muted the game; the player's own choice comes back.
    if (Common::Velmo::SoundManager* sound = Common::Velmo::SoundManager::Instance()) {
        sound->volume.mute = Common::Velmo::PrefsUtility::GetBool(PrefsKey::IsMute, Common::PrefsDefaultValue::IsMute);
    }
    if (isResult) {
        TransitionResult();
    } else {
        TransitionSelect();
    }
}

void NextPresenter::OnNextMovieAdClicked() {
    // With a video loaded, the buttons stay as they are until the reward callback runs. With none,
    // the player gets the network dialog and the screen stays open for another try.
    if (adManager && adManager->IsLoadedVideoAd()) {
        // The ad manager may call back long after this press; the screen may be gone by then.
        adManager->ShowRewardVideo([self = Engine::WeakRef<NextPresenter>(this)] {
            if (NextPresenter* presenter = self.Get()) {
                presenter->OnMovieAdWatched();
            }
        });
        return;
    }

    if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
        base->ShowDialog(Dialog::Enums::DialogType::NetWorkErrorOk);
    }
    // Ask for everything again, so that a video (and the other slots) can load meanwhile.
    if (adManager) {
        adManager->ShowBanner();
        adManager->RequestRectangle();
        adManager->RequestMaxPopupRectangle();
        // An interstitial that is ready to show is kept; a new one is requested only when there is
        // none.
        if (!adManager->CanShowInterstitial()) {
            adManager->RequestInterstitial();
        }
    }
    if (nextMovieAdButton) {
        // Locked against repeated presses. Not owned by the screen: a lock that outlived an
        // early cancel would stay on for good.
        nextMovieAdButton->interactable = false;
        Engine::GetRuntime().GetScheduler().After(MovieAdRetryLockSeconds,
                                                  [button = Engine::WeakRef<Engine::UI::Button>(nextMovieAdButton)] {
                                                      if (Engine::UI::Button* unlocked = button.Get()) {
                                                          unlocked->interactable = true;
                                                      }
                                                  });
    }
}

// Zeroes the saved count in any case, but pacing forgives its errors only from 3 upwards. If the
// video was demanded by the saved count while 2 errors stood, those 2 remain, and one more failed
// interstitial demands the next video.
void NextPresenter::OnMovieAdWatched() {
    Settings().SetInt(PrefsKey::MovieAdCount, 0);
    pacing.OnMovieAdWatched();
    SetShown(nextMovieAdButton, false);
    SetShown(nextButton, true);
}

void NextPresenter::TransitionSelect() {
    Common::GlobalParams::StageNumber = Common::SavedCount::Next(Common::GlobalParams::StageNumber);
    if (selectPresenter) {
        selectPresenter->Show(false, false);
    }
    GetGameObject().SetActive(false);
}

void NextPresenter::TransitionResult() {
    // Checked before the input is blocked, so that an offline player can close the dialog and
    // press next again.
    if (!Util::IsNetworkConnection()) {
        if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
            base->ShowDialog(Dialog::Enums::DialogType::NetWorkErrorOk);
        }
        if (adManager) {
            adManager->ShowBanner();
        }
        return;
    }
    if (canvasGroup) {
        // Stops a second press from starting another transition during the fade; the next Show
        // lets touches through again.
        canvasGroup->blocksRaycasts = false;
    }
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    if (!base) {
        return;
    }
    // The swap waits for the transition image to finish appearing. The result's own Show then
    // hides that image, so it has to be called from here rather than before the fade.
    base->ShowTransitionImage(0.5f).OnComplete([this] {
        if (resultPresenter) {
            resultPresenter->Show();
        }
        GetGameObject().SetActive(false);
    });
}

} // namespace Next
