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

#include "support/GameSceneFixture.h"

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

// The doubles of a title case, before the scene so that they outlive it.
struct TitleServices {
    ScriptedRemoteConfig remote;
    ScriptedReward reward;
    CountingReview review;
};

// A current app version on a phone with the network, and nothing saved: the game as a player
// finds it after installing. Tests change what they need, then call Build(). One per case, so
// a table of cases makes one game a row.
class TitleGame : public TitleServices, public TestSupport::GameScene {
public:
    TitleGame()
        : GameScene(Definition()) {
        Common::Velmo::FBConfigUtility::IsFetchError = false;
        Engine::Device& device = runtime.GetDevice();
        device.SetReachability(Engine::Reachability::ViaLocalArea);
        device.SetLocalClock([this] { return clock; });
        // Recorded by the device; nothing leaves the test.
        device.SetUrlOpener([](const std::string&) { return true; });
    }
    ~TitleGame() { Common::Velmo::FBConfigUtility::IsFetchError = false; }
    TitleGame(const TitleGame&) = delete;
    TitleGame& operator=(const TitleGame&) = delete;

    using GameScene::Tap;
    void Tap(const Engine::UI::Button* button) {
        ASSERT_NE(button, nullptr);
        TapAt(CentreOf(*button));
    }

    const std::vector<std::string>& OpenedUrls() { return runtime.GetDevice().GetOpenedUrls(); }

    Engine::LocalTime clock{2024, 6, 1, 12, 0, 0};

private:
    TestSupport::GameSceneDefinition Definition() {
        TestSupport::GameSceneDefinition definition;
        definition.seed = 11;
        definition.appVersion = "1.0.0";
        definition.packageId = "jp.example.oddcard";
        definition.services.reward = &reward;
        definition.services.review = &review;
        definition.services.remoteConfig = &remote;
        return definition;
    }
};

} // namespace TitleTests
