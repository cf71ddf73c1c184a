// The screen right after every answer, over the table that still shows the clear or miss
// reaction. A clear shows the clear popup with confetti and leads on to the between-stage
// screen; a miss or a timeout shows the miss popup, then the retry popup, which plays the same
// stage again or goes back to the title. While it is open the rectangle advert shows; once the
// player has cleared enough stages in all, an advert popup comes first and must be closed
// before any button works.
// Main thread only.
#pragma once

#include "engine/core/GameObject.h"

#include <functional>

namespace Engine::UI {
class Button;
class Image;
class PanelGroup;
} // namespace Engine::UI
namespace Common::Velmo {
class AdManager;
} // namespace Common::Velmo
namespace Title {
class TitlePresenter;
} // namespace Title
namespace Select {
class SelectPresenter;
} // namespace Select
namespace Next {
class NextPresenter;
} // namespace Next

namespace Confirm {

class ConfirmPresenter final : public Engine::Component {
public:
    // Seconds after the miss popup opens before its sound plays.
    static constexpr float MissSoundDelaySeconds = 0.25f;
    // The advert popup appears after a draw from [250, 750) milliseconds.
    static constexpr int PopupDelayMinMilliseconds = 250;
    static constexpr int PopupDelayMaxMilliseconds = 750;

    // What the scene provides, in declaration order.
    Engine::UI::PanelGroup* canvasGroup = nullptr;
    Engine::UI::PanelGroup* popupCanvasGroup = nullptr;
    // The advert popup's frame; its object is shown and hidden.
    Engine::UI::Image* popupImage = nullptr;
    Engine::UI::Button* popupCloseButton = nullptr;
    Engine::UI::Button* topButton = nullptr;
    Engine::UI::Button* retryButton = nullptr;
    Engine::UI::Button* missButton = nullptr;
    Engine::UI::Button* clearButton = nullptr;
    Engine::GameObject* missPopup = nullptr;
    Engine::GameObject* clearPopup = nullptr;
    Engine::GameObject* retryPopup = nullptr;
    Title::TitlePresenter* titlePresenter = nullptr;
    Select::SelectPresenter* selectPresenter = nullptr;
    Next::NextPresenter* nextPresenter = nullptr;
    Common::Velmo::AdManager* adManager = nullptr;
    Engine::GameObject* fixScreenRateObject = nullptr;

    void Show(bool isClear);

    void ShowClearPopup();
    void HideClearPopup();
    void ShowMissPopup();
    void HideMissPopup();
    void ShowRetryPopup();
    void HideRetryPopup();

    void OnCreate() override;
    void OnStart() override;

    // An advert popup is pending or open; the four navigation buttons do nothing meanwhile.
    bool IsShowPopup() const { return showPopup; }
    // Confirm screens counted towards the next advert popup since the last one closed.
    int GetPopupRectangleCount() const { return popupRectangleCount; }

private:
    void ShowPopup();
    void ClosePopup();
    void TransitionSelect();
    void TransitionTitle();
    void TransitionNext();
    // Touch feedback and a click action that waits while an advert popup is up.
    void WireNavigation(Engine::UI::Button* button, std::function<void()> action);

    bool showPopup = false;
    // Lives for the process; not saved.
    int popupRectangleCount = 0;
};

} // namespace Confirm
