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

#include "support/GameSceneFixture.h"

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
    TestSupport::GameSceneDefinition definition;
    definition.assetOverride = overrideRoot;
    return TestSupport::GameSceneRuntimeOptions(definition);
}

// The doubles of a flow case, before the scene so that they outlive it.
struct FlowServices {
    FakeRemoteConfig remote;
    RecordingReward reward;
    RecordingReview review;
};

// The whole game, built and one frame in (every screen's first frame has run where it is
// active; the answer table has been read). As the program starts: the build's own identity,
// current for the version gates.
class FlowGame : public FlowServices, public TestSupport::GameScene {
public:
    explicit FlowGame(const std::string& overrideRoot = "", bool start = true)
        : GameScene(Definition(overrideRoot)) {
        if (start) {
            Build();
        }
    }

private:
    TestSupport::GameSceneDefinition Definition(const std::string& overrideRoot) {
        TestSupport::GameSceneDefinition definition;
        definition.seed = 7;
        definition.assetOverride = overrideRoot;
        definition.appVersion = std::string(BuildConfig::AppVersion);
        definition.packageId = std::string(BuildConfig::PackageId);
        definition.services.reward = &reward;
        definition.services.review = &review;
        definition.services.remoteConfig = &remote;
        return definition;
    }
};

inline bool IsShown(const Engine::Component* component) {
    return component != nullptr && component->GetGameObject().IsActiveInHierarchy();
}

} // namespace FlowTests
