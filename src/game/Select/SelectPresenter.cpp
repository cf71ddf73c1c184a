#include "game/Select/SelectPresenter.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/Util.h"
#include "game/Common/Velmo/Vibration.h"
#include "game/Confirm/ConfirmPresenter.h"
#include "game/Select/AnswerButton.h"

#include <algorithm>
#include <cstdlib>

// Index of this file
// [SECTION] Showing the screen
// [SECTION] The countdown and the answer
// [SECTION] Stage generation

namespace Select {
namespace {

bool Coin(Engine::Random& random) { return random.Range(0, 2) == 1; }

void SetInput(Engine::UI::PanelGroup* group, bool takesInput) {
    if (group) {
        group->blocksRaycasts = takesInput;
    }
}

void SetAlpha(Engine::UI::PanelGroup* group, float alpha) {
    if (group) {
        group->alpha = alpha;
    }
}

} // namespace

// [SECTION] Showing the screen

void SelectPresenter::OnCreate() {
    if (fixScreenRateObject) {
        fixScreenRateObject->GetTransform().SetLocalScale(Common::Velmo::Util::GetTabletCanvasScale());
    }
}

void SelectPresenter::OnStart() {
    if (!howToOkButton) {
        return;
    }
    Common::Velmo::Util::TouchButton(*howToOkButton, "", Common::Velmo::VibrationType::None, 1.2f)
        .OnClick.Subscribe([this] {
            // A second OK while the panel fades would start the countdown a second time, even
            // after a quick answer had already ended the attempt.
            if (howToFade.IsActive() || !howToDialog) {
                return;
            }
            auto* group = howToDialog->GetComponent<Engine::UI::PanelGroup>();
            if (!group) {
                howToDialog->SetActive(false);
                GameStart();
                return;
            }
            howToFade = Engine::Tween::Float(*group, group->alpha, 0.0f, HowToFadeSeconds,
                                             [group](float alpha) { group->alpha = alpha; });
            howToFade.OnComplete([this] {
                howToDialog->SetActive(false);
                GameStart();
            });
        })
        .AddTo(*this);
}

void SelectPresenter::Show(bool showHowTo, bool isRetry) {
    GetGameObject().SetActive(true);
    if (gameTimeBase) {
        gameTimeBase->SetActive(false);
    }
    SetAlpha(canvasGroup, 1.0f);
    SetInput(canvasGroup, true);

    ResetPlayData();

    if (isRetry) {
        // The stage, its time limit and the answer buttons left from earlier attempts stay.
        if (auto* table = Common::PolygonObjectManager::Instance()) {
            table->Retry();
        }
    } else {
        SetStage();
    }

    if (showHowTo) {
        ShowHowTo();
    } else {
        GameStart();
    }

    if (adManager) {
        adManager->ShowBanner();
    }
}

void SelectPresenter::ResetPlayData() {
    currentTime = 0.0f;
    SetGaugeScale(glm::vec3(1.0f));
}

void SelectPresenter::ShowHowTo() {
    if (!howToDialog) {
        return;
    }
    howToDialog->SetActive(true);
    SetAlpha(howToDialog->GetComponent<Engine::UI::PanelGroup>(), 1.0f);
}

bool SelectPresenter::IsHowToShown() const { return howToDialog && howToDialog->IsActiveInHierarchy(); }

void SelectPresenter::Leave() {
    isGameStart = false;
    // An OK pressed just before: its fade must not start the countdown after all.
    howToFade.Kill();
    if (howToDialog) {
        howToDialog->SetActive(false);
    }
    SetInput(canvasGroup, false);
}

void SelectPresenter::GameStart() {
    isGameStart = true;
    gameStartFrame = Engine::GetTime().GetFrameCount();
    if (gameTimeBase) {
        gameTimeBase->SetActive(true);
    }
}

// [SECTION] The countdown and the answer

void SelectPresenter::OnUpdate() {
    // An attempt begins with the frame after the one that started it: a press in that frame
    // is the tap on the button that led here (pressed and released within one frame), not an
    // answer, and the player has not seen the stage during it.
    if (!isGameStart || Engine::GetTime().GetFrameCount() == gameStartFrame) {
        return;
    }
    // A paused stage takes no answer: its cards lie under the pause's cover.
    if (Engine::GetTime().IsPaused()) {
        return;
    }
    // Handled before the clock moves on: a tap in the frame that reaches the limit still wins.
    if (stageType == 0 && Engine::GetRuntime().GetInput().GetPointerDown()) {
        auto* table = Common::PolygonObjectManager::Instance();
        const int slot = table ? table->CheckTap() : -1;
        if (slot != -1) {
            Common::Velmo::Vibration::WeakVibration();
            TransitionConfirm(slot == correctCardIndex);
            return;
        }
    }

    currentTime += Engine::GetTime().GetDeltaTime();
    if (currentTime >= timeLimitSeconds) {
        TransitionConfirm(false);
        return;
    }
    // The bar empties sideways; its height stays.
    SetGaugeScale({1.0f - currentTime / timeLimitSeconds, 1.0f, 0.0f});
}

void SelectPresenter::TransitionConfirm(bool isClear) {
    if (!isGameStart) {
        return;
    }
    SetInput(canvasGroup, false);
    isGameStart = false;
    // The countdown bar and the answer buttons vanish with the screen's group.
    SetAlpha(canvasGroup, 0.0f);

    if (auto* table = Common::PolygonObjectManager::Instance()) {
        if (isClear) {
            table->Clear(stageType, stageType1CorrectCardSource);
        } else {
            table->Miss(stageType);
        }
    }
    RecordAnswer(isClear);

    const float delay = isClear ? 0.0f : MissConfirmDelaySeconds;
    Engine::GetRuntime().GetScheduler().After(
        delay,
        [this, isClear] {
            if (confirmPresenter) {
                confirmPresenter->Show(isClear);
            }
            GetGameObject().SetActive(false);
        },
        this);
}

// Every attempt adds its time; only a stage's first attempt adds its result, so a retried
// stage keeps the answer it was first given.
void SelectPresenter::RecordAnswer(bool isClear) const {
    Engine::SettingsStore& settings = Engine::GetRuntime().GetSettings();
    settings.SetFloat(Common::PrefsKey::AnswerTime, settings.GetFloat(Common::PrefsKey::AnswerTime) + currentTime);

    std::vector<bool> answers = Common::Velmo::PrefsUtility::GetList<bool>(Common::PrefsKey::CorrectCount);
    if (static_cast<int>(answers.size()) < Common::GlobalParams::StageNumber) {
        answers.push_back(isClear);
        Common::Velmo::PrefsUtility::SetList(Common::PrefsKey::CorrectCount, answers);
    }
}

void SelectPresenter::SetGaugeScale(glm::vec3 scale) {
    if (timerGaugeImage) {
        timerGaugeImage->GetTransform().SetLocalScale(scale);
    }
}

// [SECTION] Stage generation

void SelectPresenter::SetStage() {
    if (buttonsObject) {
        for (const auto& child : buttonsObject->GetChildren()) {
            // Hidden at once so that the old row never shows beside the new one for a frame.
            child->SetActive(false);
            child->Destroy();
        }
    }

    Common::PolygonObjectManager* table = Common::PolygonObjectManager::Instance();
    if (table) {
        table->Reset();
    }

    const float p = Common::Velmo::Util::GetStageProgressRate();
    const auto baseMilliseconds = Common::Velmo::FBConfigUtility::GetValueLong(Common::FBConfigKey::TimeLimitSeconds);
    timeLimitSeconds = static_cast<float>(baseMilliseconds) / 1000.0f - p;

    Engine::Random& random = Engine::GetRandom();
    int rows = 2;
    if (p <= 0.3f) {
        stageType = 0;
        rows = Coin(random) ? 2 : random.Range(2, 5);
    } else if (p <= 0.5f) {
        stageType = 1;
        rows = Coin(random) ? 2 : random.Range(2, 5);
        buttonMatrix = {static_cast<float>(random.Range(2, 5)), 1.0f};
    } else if (p <= 0.8f) {
        stageType = 0;
        rows = Coin(random) ? random.Range(2, 4) : random.Range(2, 5);
    } else {
        stageType = 1;
        rows = Coin(random) ? random.Range(2, 4) : random.Range(2, 5);
        buttonMatrix = {static_cast<float>(random.Range(3, 5)), 1.0f};
    }

    // Two rows use the middle of the table; three or four start at the top.
    const int firstSlot = rows == 2 ? 4 : 0;
    const int endSlot = rows == 2 ? 12 : 4 * rows;
    const int correct = random.Range(firstSlot, endSlot);
    const int lowestRank = random.Range(0, 10);

    for (int i = 0; i < SlotCount; ++i) {
        if (i < firstSlot || i >= endSlot) {
            layout[static_cast<std::size_t>(i)] = -1;
            continue;
        }
        const int face = (i / 4) * 13 + lowestRank + (i % 4);
        if (i != correct) {
            layout[static_cast<std::size_t>(i)] = face;
        } else if (stageType == 1) {
            stageType1CorrectCardSource = face;
            layout[static_cast<std::size_t>(i)] = -2;
        } else {
            layout[static_cast<std::size_t>(i)] = DrawDistractor(face);
        }
    }

    correctCardIndex = correct;
    if (table) {
        table->CreateStage(stageType, layout, correctCardIndex);
    }

    if (stageType != 1) {
        return;
    }
    const int count = static_cast<int>(buttonMatrix.x * buttonMatrix.y);
    const int rightButton = random.Range(0, count);
    std::vector<int> faces;
    faces.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        if (j == rightButton) {
            faces.push_back(stageType1CorrectCardSource);
            continue;
        }
        // Wrong faces come from the whole deck, and may also lie on the table.
        int x = 0;
        do {
            x = random.Range(0, FaceCount);
        } while (x == stageType1CorrectCardSource || std::find(faces.begin(), faces.end(), x) != faces.end());
        faces.push_back(x);
    }
    for (int j = 0; j < count; ++j) {
        CreateAnswerButton(j, 0, j == rightButton, faces[static_cast<std::size_t>(j)]);
    }
}

// Always another suit; a rank more than three away except for a 1-in-100 chance per close draw,
// so an attentive player can spot it by suit alone but not always by rank.
int SelectPresenter::DrawDistractor(int replaced) const {
    Engine::Random& random = Engine::GetRandom();
    while (true) {
        const int d = random.Range(0, FaceCount);
        if (Suit(d) == Suit(replaced)) {
            continue;
        }
        if (std::abs(Rank(d) - Rank(replaced)) > 3) {
            return d;
        }
        if (random.Range(0, 100) == 0) {
            return d;
        }
    }
}

glm::vec3 SelectPresenter::GetNumberButtonPosition(int column, int row) const {
    return {static_cast<float>(column) * ButtonSpacing - (buttonMatrix.x - 1.0f) * (ButtonSpacing / 2.0f),
            static_cast<float>(-row) * ButtonSpacing, 0.0f};
}

void SelectPresenter::CreateAnswerButton(int x, int y, bool isCorrect, int answer) {
    Engine::GameObject* copy = Engine::GetRuntime().GetResources().Instantiate(AnswerButton::TemplatePath, buttonsObject);
    if (!copy) {
        return;
    }
    copy->GetTransform().SetLocalPosition(GetNumberButtonPosition(x, y));
    if (auto* answerButton = copy->GetComponent<AnswerButton>();
        answerButton && answer >= 0 && static_cast<std::size_t>(answer) < cardSources.size()) {
        answerButton->SetImage(cardSources[static_cast<std::size_t>(answer)]);
    }
    if (auto* button = copy->GetComponent<Engine::UI::Button>()) {
        Engine::WeakRef<Engine::GameObject> pressed(copy);
        // A wrong button stays hidden if the stage is retried: a retry does not rebuild the row.
        // A press that comes when no answer is taken (the panel over it, the attempt over)
        // leaves the button where it is.
        Common::Velmo::Util::TouchButton(*button, "", Common::Velmo::VibrationType::Weak, 1.2f)
            .OnClick.Subscribe([this, pressed, isCorrect] {
                if (!isGameStart) {
                    return;
                }
                if (Engine::GameObject* object = pressed.Get()) {
                    object->SetActive(false);
                }
                TransitionConfirm(isCorrect);
            })
            .AddTo(*this);
    }
}

} // namespace Select
