#include "game/Select/SelectPresenter.h"

#include "engine/core/Runtime.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/Util.h"
#include "game/Select/AnswerButton.h"

#include <algorithm>
#include <cstdlib>

namespace Select {
namespace {

bool Coin(Engine::Random& random) { return random.Range(0, 2) == 1; }

} // namespace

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
        button->OnClick
            .Subscribe([this, pressed, isCorrect] {
                if (Engine::GameObject* object = pressed.Get()) {
                    object->SetActive(false);
                }
                TransitionConfirm(isCorrect);
            })
            .AddTo(*this);
    }
}

void SelectPresenter::TransitionConfirm(bool isCorrect) { Answered.OnNext(isCorrect); }

} // namespace Select
