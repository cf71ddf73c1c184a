// The root of the screen layer: holds every screen presenter and the full-screen transition
// image, decides what is visible when the scene starts, fades the transition image for the
// hand-overs between screens, forwards dialog requests and ends a run.
//
// Screens reach it through `BasePresenter::Instance()`. A hand-over with a fade reads:
//
//     canvasGroup->blocksRaycasts = false;
//     Base::BasePresenter::Instance()->ShowTransitionImage(0.5f).OnComplete([this] {
//         nextScreen->Show();
//         GetGameObject().SetActive(false);
//     });
//
// Main thread only.
#pragma once

#include "engine/tween/Tween.h"
#include "game/Dialog/Enums.h"
#include "game/Common/Velmo/SceneSingleton.h"

namespace Engine::UI {
class Image;
} // namespace Engine::UI
namespace Dialog {
class DialogPresenter;
} // namespace Dialog
namespace Splash {
class SplashPresenter;
} // namespace Splash
namespace Title {
class TitlePresenter;
} // namespace Title
namespace Select {
class SelectPresenter;
} // namespace Select
namespace Confirm {
class ConfirmPresenter;
} // namespace Confirm
namespace Next {
class NextPresenter;
} // namespace Next
namespace Result {
class ResultPresenter;
} // namespace Result

namespace Base {

class BasePresenter final : public Common::Velmo::SceneSingleton<BasePresenter> {
public:
    // What the scene provides; the scene owns them all.
    Dialog::DialogPresenter* dialogPresenter = nullptr;
    Splash::SplashPresenter* splashPresenter = nullptr;
    Title::TitlePresenter* titlePresenter = nullptr;
    Select::SelectPresenter* selectPresenter = nullptr;
    Confirm::ConfirmPresenter* confirmPresenter = nullptr;
    Next::NextPresenter* nextPresenter = nullptr;
    Result::ResultPresenter* resultPresenter = nullptr;
    // Covers the whole screen above every screen; only its alpha changes (1 covered, 0 clear).
    Engine::UI::Image* transitionImage = nullptr;

    // Starts the remote configuration service once, after the scene's components have been
    // created and before their first frame.
    static void InitializeFirebase();

    Splash::SplashPresenter* GetSplashPresenter() const { return splashPresenter; }
    Title::TitlePresenter* GetTitlePresenter() const { return titlePresenter; }

    void ShowDialog(Dialog::Enums::DialogType type);
    // Fades the transition image from its present alpha to 1 (cover) or 0 (reveal) over
    // `duration` seconds. Attach the hand-over to the returned tween's completion; it completes
    // even when the scene has no transition image.
    Engine::TweenHandle ShowTransitionImage(float duration);
    Engine::TweenHandle HideTransitionImage(float duration);
    // Ends the run: the next one starts at stage 1 with no answers. Everything kept across runs
    // (clear count, ranking, mute, ...) stays.
    void Reset();

    void OnCreate() override;
    void OnStart() override;

private:
    Engine::TweenHandle FadeTransitionImage(float to, float duration);
};

} // namespace Base
