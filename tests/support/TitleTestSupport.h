// The assembled game, headless, for the title screen's and the dialogs' tests: a fresh runtime
// on the generated and shipped assets, remote values set by the test, and points-reward and
// store-review services that record what the screens asked of them.
#pragma once

#include "app/GameScene.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "sdk/remoteconfig/RemoteConfig.h"
#include "support/ScriptedRemoteConfig.h"
#include "support/ScriptedServices.h"
#include "sdk/review/Review.h"
#include "sdk/reward/Reward.h"

#include "support/SceneSteps.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace TitleTests {

using ScriptedRemoteConfig = TestSupport::ScriptedRemoteConfig;

using ScriptedReward = TestSupport::RecordingReward;
using CountingReview = TestSupport::RefusingReview;

inline bool IsShown(const Engine::GameObject* object) { return object != nullptr && object->IsActiveInHierarchy(); }
inline bool IsShown(const Engine::Component* component) {
    return component != nullptr && IsShown(&component->GetGameObject());
}

// A current app version on a phone with the network, and nothing saved: the game as a player
// finds it after installing. Tests change what they need, then call Build(). One per case, so
// a table of cases makes one game a row.
class TitleGame {
public:
    static constexpr float FrameSeconds = 1.0f / 30.0f;

    TitleGame() {
        Common::GlobalParams::ResetForTests();
        Common::Velmo::FBConfigUtility::IsFetchError = false;
        Common::Velmo::FBConfigUtility::SetService(&remote);
        Sdk::Reward::SetService(&reward);
        Sdk::Review::SetService(&review);
        Engine::Device& device = runtime.GetDevice();
        device.SetAppVersion("1.0.0");
        device.SetPackageId("jp.example.oddcard");
        device.SetReachability(Engine::Reachability::ViaLocalArea);
        device.SetLocalClock([this] { return clock; });
        // Recorded by the device; nothing leaves the test.
        device.SetUrlOpener([](const std::string&) { return true; });
    }

    ~TitleGame() {
        runtime.Quit();
        runtime.GetScene().FlushDestroys();
        Sdk::Review::SetService(nullptr);
        Sdk::Reward::SetService(nullptr);
        Common::Velmo::FBConfigUtility::SetService(nullptr);
        Common::Velmo::FBConfigUtility::IsFetchError = false;
        Common::GlobalParams::ResetForTests();
    }
    TitleGame(const TitleGame&) = delete;
    TitleGame& operator=(const TitleGame&) = delete;

    // The game as it starts: the scene built, the launch stepped through to the title.
    void Build() {
        refs = App::BuildGameScene();
        TestSupport::StepUntilTitle(runtime, refs, FrameSeconds);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.Step(FrameSeconds);
        }
    }

    // A press and release on the middle of the button, through the pointer, as a player taps.
    void Tap(const Engine::UI::Button* button) {
        ASSERT_NE(button, nullptr);
        TapAt(CentreOf(*button));
    }

    void TapAt(glm::vec2 screenPoint) {
        Engine::Input& input = runtime.GetInput();
        input.SetPointerPosition(screenPoint);
        input.PressPointer();
        runtime.Step(FrameSeconds);
        input.ReleasePointer();
        runtime.Step(FrameSeconds);
    }

    static glm::vec2 CentreOf(const Engine::UI::Button& button) {
        const Engine::UI::Image* image =
            button.targetGraphic ? button.targetGraphic : button.GetGameObject().GetComponent<Engine::UI::Image>();
        EXPECT_NE(image, nullptr) << button.GetGameObject().GetName() << " has no image to tap";
        if (image == nullptr) {
            return {};
        }
        const auto [low, high] = image->GetScreenRect();
        return (low + high) * 0.5f;
    }

    Engine::SettingsStore& Settings() { return runtime.GetSettings(); }
    const std::vector<std::string>& OpenedUrls() { return runtime.GetDevice().GetOpenedUrls(); }

    ScriptedRemoteConfig remote;
    ScriptedReward reward;
    CountingReview review;
    Engine::LocalTime clock{2024, 6, 1, 12, 0, 0};
    Engine::Runtime runtime{{.seed = 11, .assetRoots = {ODDCARD_GENERATED_ASSETS, ODDCARD_SOURCE_ASSETS}}};
    App::GameRefs refs;
};

} // namespace TitleTests
