#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "engine/ui/UI.h"
#include "game/Next/NextPresenter.h"

namespace App {
namespace {

constexpr glm::vec4 NextBlue{0.16f, 0.47f, 0.86f, 1.0f};
constexpr glm::vec4 RewardYellow{0.96f, 0.75f, 0.12f, 1.0f};
constexpr glm::vec4 TitleRibbon{0.12f, 0.16f, 0.3f, 0.85f};

} // namespace

void BuildNextScreen(GameRefs& refs) {
    const ScreenObject screen = CreateScreenObject(refs, "NextPresenter");
    Engine::GameObject& layout = *screen.fixScreenRateObject;

    // In a band along the top edge, as the confirm popups' messages: the table with its
    // confetti stays in view below it, and the rectangle advert takes the middle of the screen.
    Engine::UI::Image& band = AddImage(layout, "titleRibbon", "", {0.0f, 840.0f, 0.0f}, {1080.0f, 240.0f}, TitleRibbon);
    band.raycastTarget = false;
    Engine::UI::Label& title = AddLabel(layout, "titleText", "", {0.0f, 885.0f, 0.0f}, {1040.0f, 130.0f}, 96.0f);
    title.bold = true;
    title.color = glm::vec4(1.0f);
    Engine::UI::Label& ranking = AddLabel(layout, "rankingText", "", {0.0f, 770.0f, 0.0f}, {1000.0f, 80.0f}, 56.0f);
    ranking.color = glm::vec4(1.0f);

    // Where the confirm popups' buttons are: under the rectangle advert, clear of the banner.
    constexpr glm::vec3 ButtonPosition{0.0f, -680.0f, 0.0f};
    Engine::UI::Button& next = AddButton(layout, "nextButton", "UI/plate_blue", "NEXT", ButtonPosition, NextBlue);
    Engine::UI::Button& movie =
        AddButton(layout, "nextMovieAdButton", "UI/plate_yellow", "動画を見てNEXT", ButtonPosition, RewardYellow);
    // The longest caption of all, in either language: a size that keeps it clear of the ends.
    movie.GetGameObject().FindChild("Text")->GetComponent<Engine::UI::Label>()->fontSize = 52.0f;

    KeepBelowRectangleAdvert(next);
    KeepBelowRectangleAdvert(movie);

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
