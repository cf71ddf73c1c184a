// The whole game assembled headless on the virtual clock, as the scene suites (start-up, title,
// play, between stages, adverts, history, automation) start it: a fresh runtime, the services
// the suite scripts installed for the case, the scene built, and the launch stepped through to
// the title. The teardown is the program's: the runtime quits, the scene's last destroys run,
// the services come out of their registries and the game's process-wide values go back to a
// fresh start.
#pragma once

#include "app/GameScene.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/InstalledServices.h"
#include "game/Title/TitlePresenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace TestSupport {

// Longer than every wait of the launch together (network check, settle, fetch, ad start-up,
// cover): the fetch and the ad manager's start-up each give up after 10 s of game time.
inline constexpr float LaunchLimitSeconds = 30.0f;

// Steps frames of `frameSeconds` until the title screen is up and has had its first frame
// (its buttons are wired then). Fails the test when the launch never gets there. For the
// suites that build or start the scene their own way.
inline void StepUntilTitle(Engine::Runtime& runtime, const App::GameRefs& refs, float frameSeconds = 1.0f / 30.0f) {
    ASSERT_NE(refs.titlePresenter, nullptr);
    const Engine::GameObject& title = refs.titlePresenter->GetGameObject();
    const double deadline = runtime.GetTime().GetTime() + LaunchLimitSeconds;
    while (!title.IsActiveInHierarchy()) {
        ASSERT_LT(runtime.GetTime().GetTime(), deadline) << "the launch never reached the title";
        runtime.Step(frameSeconds);
    }
    runtime.Step(frameSeconds);
}

// What the scene suites differ in; left as they are, the device keeps its own defaults.
struct GameSceneDefinition {
    std::uint32_t seed = 7;
    // A folder of assets before the generated and shipped ones, for a case's own tables.
    std::string assetOverride;
    std::optional<glm::ivec2> screenSize;
    std::string appVersion;
    std::string packageId;
    // The doubles the suite keeps; they outlive the fixture.
    Common::ServiceSet services;
};

// A phone screen and a current version, with the given seed.
inline GameSceneDefinition PhoneDefinition(std::uint32_t seed) {
    GameSceneDefinition definition;
    definition.seed = seed;
    definition.screenSize = glm::ivec2{1080, 1920};
    definition.appVersion = "1.0.0";
    return definition;
}

inline Engine::RuntimeOptions GameSceneRuntimeOptions(const GameSceneDefinition& definition) {
    Engine::RuntimeOptions options{.seed = definition.seed};
    if (!definition.assetOverride.empty()) {
        options.assetRoots.push_back(definition.assetOverride);
    }
    options.assetRoots.push_back(ODDCARD_GENERATED_ASSETS);
    options.assetRoots.push_back(ODDCARD_SOURCE_ASSETS);
    return options;
}

class GameScene {
public:
    static constexpr float FrameSeconds = 1.0f / 30.0f;

    explicit GameScene(const GameSceneDefinition& definition = {}) : runtime(GameSceneRuntimeOptions(definition)) {
        Common::GlobalParams::ResetForTests();
        Engine::Device& device = runtime.GetDevice();
        if (definition.screenSize) {
            device.SetScreenSize(*definition.screenSize);
        }
        if (!definition.appVersion.empty()) {
            device.SetAppVersion(definition.appVersion);
        }
        if (!definition.packageId.empty()) {
            device.SetPackageId(definition.packageId);
        }
        services.Install(definition.services);
    }
    ~GameScene() {
        runtime.Quit();
        runtime.GetScene().FlushDestroys();
        services.Remove();
        Common::GlobalParams::ResetForTests();
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // The scene built and its launch not begun.
    void BuildScene() { refs = App::BuildGameScene(); }

    // The game as it starts: the scene built, the launch stepped through to the title.
    void Build() {
        BuildScene();
        StepUntilTitle(runtime, refs, FrameSeconds);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.Step(FrameSeconds);
        }
    }

    // A press and a release a frame apart on the middle of the button, as a player taps.
    void Tap(const Engine::UI::Button& button) {
        const Engine::UI::Image* image =
            button.targetGraphic ? button.targetGraphic : button.GetGameObject().GetComponent<Engine::UI::Image>();
        ASSERT_NE(image, nullptr) << button.GetName() << " has no image to tap";
        TapAt(CentreOf(button));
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

    Engine::Runtime runtime;
    App::GameRefs refs;
    Common::InstalledServices services;
};

} // namespace TestSupport
