// The assembled game, headless, for the flow screens' tests: a fresh runtime (with an answer
// table of the test's own where it asks), remote values, points reward and store review
// services that record what the screens asked of them.
#pragma once

#include "app/GameScene.h"
#include "config/BuildConfig.h"
#include "engine/device/Device.h"
#include "engine/core/Runtime.h"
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

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FlowTests {

using FakeRemoteConfig = TestSupport::ScriptedRemoteConfig;

using RecordingReward = TestSupport::RecordingReward;
using RecordingReview = TestSupport::RefusingReview;

// A folder of assets that comes before the shipped ones, for a test's own answer table.
class AssetOverride {
public:
    AssetOverride() : root(std::filesystem::temp_directory_path() / ("oddcard-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++serial))) {
        std::filesystem::create_directories(root / "Master");
    }
    ~AssetOverride() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    AssetOverride(const AssetOverride&) = delete;
    AssetOverride& operator=(const AssetOverride&) = delete;

    void WriteAnswerTable(std::string_view text) const { std::ofstream(root / "Master" / "answer.csv") << text; }
    std::string Path() const { return root.string(); }

private:
    static inline int serial = 0;
    std::filesystem::path root;
};

// The shipped answer table when `overrideRoot` is empty.
inline Engine::RuntimeOptions GameOptions(const std::string& overrideRoot = "") {
    Engine::RuntimeOptions options{.seed = 7};
    if (!overrideRoot.empty()) {
        options.assetRoots.push_back(overrideRoot);
    }
    options.assetRoots.push_back(ODDCARD_GENERATED_ASSETS);
    options.assetRoots.push_back(ODDCARD_SOURCE_ASSETS);
    return options;
}

// The whole game, built and one frame in (every screen's first frame has run where it is
// active; the answer table has been read).
class FlowGame {
public:
    explicit FlowGame(const std::string& overrideRoot = "", bool start = true) : runtime(GameOptions(overrideRoot)) {
        Common::GlobalParams::ResetForTests();
        // As the program starts: the build's own identity, current for the version gates.
        runtime.GetDevice().SetPackageId(std::string(BuildConfig::PackageId));
        runtime.GetDevice().SetAppVersion(std::string(BuildConfig::AppVersion));
        Common::Velmo::FBConfigUtility::SetService(&remote);
        Sdk::Reward::SetService(&reward);
        Sdk::Review::SetService(&review);
        if (start) {
            Build();
        }
    }
    ~FlowGame() {
        runtime.Quit();
        runtime.GetScene().FlushDestroys();
        Sdk::Review::SetService(nullptr);
        Sdk::Reward::SetService(nullptr);
        Common::Velmo::FBConfigUtility::SetService(nullptr);
        Common::GlobalParams::ResetForTests();
    }
    FlowGame(const FlowGame&) = delete;
    FlowGame& operator=(const FlowGame&) = delete;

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
    void Tap(const Engine::UI::Button& button) {
        const Engine::UI::Image* image =
            button.targetGraphic ? button.targetGraphic : button.GetGameObject().GetComponent<Engine::UI::Image>();
        ASSERT_NE(image, nullptr) << button.GetName() << " has no image to tap";
        const auto [low, high] = image->GetScreenRect();
        Engine::Input& input = runtime.GetInput();
        input.SetPointerPosition((low + high) * 0.5f);
        input.PressPointer();
        runtime.Step(FrameSeconds);
        input.ReleasePointer();
        runtime.Step(FrameSeconds);
    }

    Engine::SettingsStore& Settings() { return runtime.GetSettings(); }

    static constexpr float FrameSeconds = 1.0f / 30.0f;

    FakeRemoteConfig remote;
    RecordingReward reward;
    RecordingReview review;
    Engine::Runtime runtime;
    App::GameRefs refs;
};

inline bool IsShown(const Engine::Component* component) {
    return component != nullptr && component->GetGameObject().IsActiveInHierarchy();
}

} // namespace FlowTests
