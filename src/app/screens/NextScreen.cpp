#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "engine/ui/UI.h"
#include "game/Next/NextPresenter.h"

namespace App {
namespace {

constexpr glm::vec4 NextBlue{0.16f, 0.47f, 0.86f, 1.0f};
constexpr glm::vec4 RewardYellow{0.96f, 0.75f, 0.12f, 1.0f};

} // namespace

void BuildNextScreen(GameRefs& refs) {
    const ScreenObject screen = CreateScreenObject(refs, "NextPresenter");
    Engine::GameObject& layout = *screen.fixScreenRateObject;

    // Over the table, which stays in view with its confetti.
    Engine::UI::Label& title = AddLabel(layout, "titleText", "", {0.0f, 640.0f, 0.0f}, {1000.0f, 160.0f}, 110.0f);
    title.bold = true;
    title.color = glm::vec4(1.0f);
    Engine::UI::Label& ranking = AddLabel(layout, "rankingText", "", {0.0f, 500.0f, 0.0f}, {800.0f, 100.0f}, 64.0f);
    ranking.color = glm::vec4(1.0f);

    // Where the play screen's answer buttons are, clear of the banner at the bottom edge.
    constexpr glm::vec3 ButtonPosition{0.0f, -600.0f, 0.0f};
    Engine::UI::Button& next = AddButton(layout, "nextButton", "UI/plate_blue", "NEXT", ButtonPosition, NextBlue);
    Engine::UI::Button& movie =
        AddButton(layout, "nextMovieAdButton", "UI/plate_yellow", "動画を見てNEXT", ButtonPosition, RewardYellow);

    auto& presenter = screen.object->AddComponent<Next::NextPresenter>();
    presenter.canvasGroup = screen.canvasGroup;
    presenter.nextMovieAdButton = &movie;
    presenter.nextButton = &next;
    presenter.titleText = &title;
    presenter.rankingText = &ranking;
    presenter.adManager = refs.adManager;
    presenter.fixScreenRateObject = &layout;
    refs.nextPresenter = &presenter;
}

void WireNextScreen(GameRefs& refs) {
    refs.nextPresenter->selectPresenter = refs.selectPresenter;
    refs.nextPresenter->resultPresenter = refs.resultPresenter;
}

} // namespace App
