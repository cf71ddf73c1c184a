#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "engine/ui/UI.h"
#include "game/Splash/SplashPresenter.h"

#include <array>
#include <string>

namespace App {
namespace {

constexpr glm::vec4 BackdropGreen{0.06f, 0.32f, 0.18f, 1.0f};
constexpr glm::vec4 LogoInk{1.0f, 0.97f, 0.86f, 1.0f};
constexpr glm::vec4 NoteInk{1.0f, 0.88f, 0.35f, 1.0f};
constexpr glm::vec4 CardWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec2 CardSize{220.0f, 308.0f};
// Two faces and the hidden card between them: the game in one look while it loads.
constexpr std::array<const char*, 3> CardSprites{"Cards/0", "Cards/question", "Cards/38"};

} // namespace

void BuildSplashScreen(GameRefs& refs) {
    // Not made through CreateScreenObject: the startup screen is the one screen that is not
    // scaled for wide screens, and it has no input of its own to block.
    Engine::GameObject& root = refs.canvas->CreateChild("SplashPresenter");
    root.SetActive(false);
    AddImage(root, "backgroundImage", "", {}, WindowCoverSize, BackdropGreen).raycastTarget = false;
    for (std::size_t i = 0; i < CardSprites.size(); ++i) {
        const float x = (static_cast<float>(i) - 1.0f) * 250.0f;
        const float lift = i == 1 ? 40.0f : 0.0f;
        AddImage(root, "card" + std::to_string(i), CardSprites[i], {x, 300.0f + lift, 0.0f}, CardSize, CardWhite)
            .raycastTarget = false;
    }
    Engine::UI::Label& logo = AddLabel(root, "logoText", "Odd Card", {0.0f, 0.0f, 0.0f}, {1040.0f, 240.0f}, 200.0f);
    logo.bold = true;
    logo.color = LogoInk;
    AddLabel(root, "loadingText", "読み込み中…", {0.0f, -220.0f, 0.0f}, {800.0f, 90.0f}, 56.0f).color = NoteInk;

    refs.splashPresenter = &root.AddComponent<Splash::SplashPresenter>();
    refs.splashPresenter->adManager = refs.adManager;
}

void WireSplashScreen(GameRefs& refs) { refs.splashPresenter->titlePresenter = refs.titlePresenter; }

} // namespace App
