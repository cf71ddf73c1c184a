// The stage generator, checked against a reference that makes the same draws in the same order
// from a twin of the engine's generator: any change in the order or bounds of a draw shows up
// as a different stage for some seed.
#include "engine/core/Runtime.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UI.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Select/AnswerButton.h"
#include "game/Select/SelectPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using Select::SelectPresenter;

// In the layout, -1 is an unused slot, -2 the hidden card of type 1, and anything else a face from
// 0 to 51. For type 0, hiddenFace and rightButton stay -1 and there are no button faces.
struct ExpectedStage {
    int type = 0;
    int rows = 0;
    int correct = 0;
    int hiddenFace = -1;
    std::array<int, 16> layout{};
    std::vector<int> buttonFaces;
    int rightButton = -1;
    // The generator as the reference left it.
    std::optional<Engine::Random> after;
};

// The generation rules written out once more, draw by draw.
ExpectedStage Reference(Engine::Random random, float p) {
    // The generator comes in by value, so the draws below do not advance the caller's.
    ExpectedStage s;
    auto coin = [&] { return random.Range(0, 2) == 1; };
    int buttons = 0;
    // The limits are inclusive: stage 60 of 200 gives exactly 0.3f and still falls in the first
    // band.
    if (p <= 0.3f) {
        s.type = 0;
        // The coin costs a draw either way, but the second draw happens only on tails. Two rows
        // come up with 1/2 + 1/6 = 2/3, three and four with 1/6 each.
        s.rows = coin() ? 2 : random.Range(2, 5);
    } else if (p <= 0.5f) {
        s.type = 1;
        s.rows = coin() ? 2 : random.Range(2, 5);
        // Drawn after the rows and before the correct slot. Moving it would shift every later
        // draw.
        buttons = random.Range(2, 5);
    } else if (p <= 0.8f) {
        s.type = 0;
        // Here both sides of the coin draw again, so two and three rows come up with 5/12 each and
        // four with 1/6.
        s.rows = coin() ? random.Range(2, 4) : random.Range(2, 5);
    } else {
        s.type = 1;
        s.rows = coin() ? random.Range(2, 4) : random.Range(2, 5);
        buttons = random.Range(3, 5);
    }
    // Two rows sit in the middle of the grid, slots 4 to 11. Three rows take slots 0 to 11 and
    // four take all 16.
    const int first = s.rows == 2 ? 4 : 0;
    const int end = s.rows == 2 ? 12 : 4 * s.rows;
    s.correct = random.Range(first, end);
    // The rank in the first column. At most 9, so that the fourth column, c + 3, is still within
    // the 13 ranks of its suit.
    const int c = random.Range(0, 10);
    for (int i = 0; i < 16; ++i) {
        if (i < first || i >= end) {
            s.layout[i] = -1;
            continue;
        }
        // Each row has its own suit and each column the next rank: slot 6 with c = 5 gives 13 + 5
        // + 2 = 20, suit 1, rank 7.
        const int f = (i / 4) * 13 + c + i % 4;
        if (i != s.correct) {
            s.layout[i] = f;
        } else if (s.type == 1) {
            s.hiddenFace = f;
            s.layout[i] = -2;
        } else {
            int d = 0;
            // Only the correct slot draws here, and how often depends on what comes up. For f = 20
            // (suit 1, rank 7), 15 is thrown back as the same suit without a further draw, and 27
            // (suit 2, rank 1) is taken for its gap of 6. 34 (suit 2, rank 8) is too close and
            // costs one more draw, which lets it through one time in a hundred.
            while (true) {
                d = random.Range(0, 52);
                if (d / 13 == f / 13) {
                    continue;
                }
                if (std::abs(d % 13 - f % 13) > 3) {
                    break;
                }
                if (random.Range(0, 100) == 0) {
                    break;
                }
            }
            s.layout[i] = d;
        }
    }
    if (s.type == 1) {
        // The place of the right answer is drawn before any wrong face.
        s.rightButton = random.Range(0, buttons);
        for (int j = 0; j < buttons; ++j) {
            if (j == s.rightButton) {
                s.buttonFaces.push_back(s.hiddenFace);
                continue;
            }
            int x = 0;
            do {
                x = random.Range(0, 52);
            } while (x == s.hiddenFace || std::find(s.buttonFaces.begin(), s.buttonFaces.end(), x) != s.buttonFaces.end());
            s.buttonFaces.push_back(x);
        }
    }
    s.after = random;
    return s;
}

class StageGenerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // StageNumber is static and outlives the fixture, so a value set by one test would
        // otherwise reach the next.
        Common::GlobalParams::ResetForTests();
        Select::AnswerButton::RegisterTemplate();
        auto& canvas = runtime.GetScene().CreateObject("Canvas");
        canvas.AddComponent<Engine::UI::Canvas>();
        auto& screen = canvas.CreateChild("SelectPresenter");
        buttons = &screen.CreateChild("buttonsObject");
        presenter = &screen.AddComponent<SelectPresenter>();
        presenter->buttonsObject = buttons;
        for (int i = 0; i < SelectPresenter::FaceCount; ++i) {
            Engine::Sprite face;
            // The face number is in the sprite's name, which lets the tests read back from a
            // button which card it shows.
            face.name = "face" + std::to_string(i);
            presenter->cardSources.push_back(face);
        }
    }

    // The live answer buttons of the current stage, in creation order.
    std::vector<Engine::GameObject*> LiveButtons() const {
        std::vector<Engine::GameObject*> live;
        for (const auto& child : buttons->GetChildren()) {
            // Buttons of an earlier stage stay among the children, marked for destruction, until
            // the runtime steps.
            if (!child->IsDestroyPending()) {
                live.push_back(child.get());
            }
        }
        return live;
    }

    Engine::Runtime runtime{{.seed = 11}};
    Engine::GameObject* buttons = nullptr;
    SelectPresenter* presenter = nullptr;
};

TEST_F(StageGenerationTest, TypeByProgressWithTheDefaultTotal) {
    struct Case {
        int stage;
        int type;
    };
    // Both sides of each change of type: 60 of 200 is 0.3 and 61 is 0.305, and likewise at 0.5 and
    // 0.8.
    const Case cases[] = {{1, 0}, {60, 0}, {61, 1}, {100, 1}, {101, 0}, {160, 0}, {161, 1}, {200, 1}};
    for (const Case& c : cases) {
        Common::GlobalParams::StageNumber = c.stage;
        presenter->SetStage();
        EXPECT_EQ(presenter->GetStageType(), c.type) << "stage " << c.stage;
    }
}

TEST_F(StageGenerationTest, TimeLimitFallsFromJustUnderFiveSecondsToFour) {
    Common::GlobalParams::StageNumber = 1;
    presenter->SetStage();
    // Both ends fit 5 - stage / 200: 5 - 0.005 at the first stage and 5 - 1 at the last.
    EXPECT_FLOAT_EQ(presenter->GetTimeLimitSeconds(), 4.995f);
    Common::GlobalParams::StageNumber = 200;
    presenter->SetStage();
    EXPECT_FLOAT_EQ(presenter->GetTimeLimitSeconds(), 4.0f);
}

TEST_F(StageGenerationTest, EveryDrawMatchesTheReferenceForManySeeds) {
    const int stages[] = {1, 45, 60, 61, 80, 100, 101, 130, 160, 161, 190, 200};
    for (std::uint32_t seed = 0; seed < 150; ++seed) {
        for (int stage : stages) {
            // Stages stay below 7919, so no two pairs of seed and stage start the generator from
            // the same number.
            runtime.GetRandom().Seed(seed * 7919u + static_cast<std::uint32_t>(stage));
            Common::GlobalParams::StageNumber = stage;
            // Must come before SetStage, while the runtime's generator is still as seeded: the
            // reference works on a copy of it, and SetStage then uses up the original.
            ExpectedStage expected = Reference(runtime.GetRandom(), static_cast<float>(stage) / 200.0f);
            presenter->SetStage();
            ASSERT_EQ(presenter->GetStageType(), expected.type) << "seed " << seed << " stage " << stage;
            ASSERT_EQ(presenter->GetLayout(), expected.layout) << "seed " << seed << " stage " << stage;
            ASSERT_EQ(presenter->GetCorrectCardIndex(), expected.correct);
            if (expected.type == 1) {
                ASSERT_EQ(presenter->GetStageType1CorrectCardSource(), expected.hiddenFace);
                const auto live = LiveButtons();
                ASSERT_EQ(live.size(), expected.buttonFaces.size());
                // Compared place by place, so the right faces in another order fail too.
                for (std::size_t j = 0; j < live.size(); ++j) {
                    auto* answer = live[j]->GetComponent<Select::AnswerButton>();
                    ASSERT_NE(answer, nullptr);
                    ASSERT_TRUE(answer->image->sprite.has_value());
                    EXPECT_EQ(answer->image->sprite->name, "face" + std::to_string(expected.buttonFaces[j]));
                }
            }
            // The next draw of both generators must agree too: nothing extra was drawn.
            ASSERT_EQ(expected.after->Range(0, 1 << 30), runtime.GetRandom().Range(0, 1 << 30));
            // A step of no time is enough to clear away the buttons marked for destruction before
            // the next stage.
            runtime.Step(0.0f);
        }
    }
}

TEST_F(StageGenerationTest, LayoutShapesHoldOverManyStages) {
    std::set<int> rowCounts;
    for (int n = 0; n < 600; ++n) {
        // Three passes over stages 1 to 200. The generator is not seeded again, so each pass sees
        // different draws.
        Common::GlobalParams::StageNumber = 1 + n % 200;
        presenter->SetStage();
        const auto& layout = presenter->GetLayout();
        // The hidden card's -2 counts as used, since its slot is part of the grid.
        const int used = static_cast<int>(std::count_if(layout.begin(), layout.end(), [](int v) { return v != -1; }));
        ASSERT_TRUE(used == 8 || used == 12 || used == 16);
        rowCounts.insert(used / 4);
        const int correct = presenter->GetCorrectCardIndex();
        ASSERT_NE(layout[correct], -1);
        if (used == 8) {
            for (int i : {0, 1, 2, 3, 12, 13, 14, 15}) {
                ASSERT_EQ(layout[i], -1);
            }
        } else {
            for (int i = used; i < 16; ++i) {
                ASSERT_EQ(layout[i], -1);
            }
        }
        // Each used row shows its own suit in four consecutive ranks, bar the correct slot.
        for (int i = 0; i < 16; ++i) {
            if (layout[i] < 0 || i == correct) {
                continue;
            }
            ASSERT_EQ(SelectPresenter::Suit(layout[i]), i / 4);
            const int rowStart = (i / 4) * 4;
            // The card to the left, or to the right for the first column: slot 6 is compared with
            // 5, and slot 4 also with 5. The pair is skipped when the neighbour is the correct
            // slot, whose face need not fit the row.
            const int neighbour = (i % 4 == 0) ? rowStart + 1 : i - 1;
            if (neighbour != correct && layout[neighbour] >= 0) {
                ASSERT_EQ(std::abs(SelectPresenter::Rank(layout[i]) - SelectPresenter::Rank(layout[neighbour])), 1);
            }
        }
        if (presenter->GetStageType() == 0) {
            ASSERT_GE(layout[correct], 0);
            // Only the suit is checked, because a rank close to the replaced card's is rare but
            // allowed.
            ASSERT_NE(SelectPresenter::Suit(layout[correct]), correct / 4) << "the odd card is of another suit";
            EXPECT_TRUE(LiveButtons().empty());
        } else {
            ASSERT_EQ(layout[correct], -2);
            const auto live = LiveButtons();
            const float p = static_cast<float>(Common::GlobalParams::StageNumber) / 200.0f;
            // The last band draws 3 or 4 buttons, the earlier one 2 to 4.
            if (p > 0.8f) {
                ASSERT_GE(live.size(), 3u);
            } else {
                ASSERT_GE(live.size(), 2u);
            }
            ASSERT_LE(live.size(), 4u);
            std::set<std::string> faces;
            int right = 0;
            for (auto* button : live) {
                const std::string name = button->GetComponent<Select::AnswerButton>()->image->sprite->name;
                faces.insert(name);
                right += name == "face" + std::to_string(presenter->GetStageType1CorrectCardSource());
            }
            ASSERT_EQ(faces.size(), live.size()) << "no two buttons show the same face";
            ASSERT_EQ(right, 1);
        }
        runtime.Step(0.0f);
    }
    // Each of the three heights must have come up at least once, so the shape checks above have
    // covered them all.
    EXPECT_EQ(rowCounts, (std::set<int>{2, 3, 4}));
}

TEST_F(StageGenerationTest, AnswerButtonRowIsCentred) {
    struct Case {
        int buttons;
        std::vector<float> xs;
    };
    // Neighbours are 180 apart and the row is centred on 0, so button j of n stands at 180 * j -
    // 90 * (n - 1). For four buttons the first is at -270.
    const Case cases[] = {{2, {-90, 90}}, {3, {-180, 0, 180}}, {4, {-270, -90, 90, 270}}};
    for (const Case& c : cases) {
        bool found = false;
        // The number of buttons is drawn, not set, so seeds are tried until the wanted count comes
        // up. Stage 80 is 0.4 of the total, where 2, 3 and 4 are all possible.
        for (std::uint32_t seed = 0; seed < 400 && !found; ++seed) {
            runtime.GetRandom().Seed(seed);
            Common::GlobalParams::StageNumber = 80;
            presenter->SetStage();
            const auto live = LiveButtons();
            if (static_cast<int>(live.size()) != c.buttons) {
                runtime.Step(0.0f);
                continue;
            }
            found = true;
            for (int j = 0; j < c.buttons; ++j) {
                const glm::vec3 position = live[static_cast<std::size_t>(j)]->GetTransform().GetLocalPosition();
                EXPECT_FLOAT_EQ(position.x, c.xs[static_cast<std::size_t>(j)]);
                EXPECT_FLOAT_EQ(position.y, 0.0f);
            }
            // The x is that of the second button in the row, for instance 180 - 180 = 0 with three
            // buttons, and y lies 180 below it.
            EXPECT_EQ(presenter->GetNumberButtonPosition(1, 1), glm::vec3(180.0f - (c.buttons - 1) * 90.0f, -180.0f, 0.0f));
        }
        EXPECT_TRUE(found) << c.buttons << " buttons never came up";
    }
}

TEST_F(StageGenerationTest, NewStageRemovesThePreviousButtons) {
    runtime.GetRandom().Seed(3);
    Common::GlobalParams::StageNumber = 80;
    presenter->SetStage();
    ASSERT_FALSE(LiveButtons().empty());
    Common::GlobalParams::StageNumber = 1;
    presenter->SetStage();
    // The old buttons are marked for destruction within SetStage itself, before any step. The step
    // below then takes them out of the tree.
    EXPECT_TRUE(LiveButtons().empty());
    runtime.Step(0.0f);
    EXPECT_TRUE(buttons->GetChildren().empty());
}

TEST_F(StageGenerationTest, PressedButtonHidesAndReportsItsAnswer) {
    runtime.GetRandom().Seed(5);
    Common::GlobalParams::StageNumber = 90;
    presenter->SetStage();
    // Answers are taken only while the countdown runs.
    presenter->GameStart();
    const auto live = LiveButtons();
    // Exactly one button is right, so with two or more the loop is sure to find a wrong one to
    // press.
    ASSERT_GE(live.size(), 2u);
    const std::string right = "face" + std::to_string(presenter->GetStageType1CorrectCardSource());
    for (auto* button : live) {
        if (button->GetComponent<Select::AnswerButton>()->image->sprite->name != right) {
            button->GetComponent<Engine::UI::Button>()->OnClick.OnNext();
            EXPECT_FALSE(button->IsActiveSelf());
            break;
        }
    }
    EXPECT_FALSE(presenter->IsGameStart()) << "the attempt is answered";
    // The wrong answer is recorded as a single false.
    EXPECT_EQ(Common::Velmo::PrefsUtility::GetList<bool>(Common::PrefsKey::CorrectCount), std::vector<bool>{false});
}

} // namespace
