// The whole game scene on the virtual clock, entered at the play screen the way the title and
// the between-stage screen enter it, and driven through the pointer: taps on table cards through
// the camera, taps on buttons at the centre of their image.
#pragma once

#include "app/GameScene.h"
#include "support/Doubles.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Confirm/ConfirmPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "game/Title/TitlePresenter.h"

#include "support/GameSceneFixture.h"
#include "support/ads/ScriptedAdNetworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace PlayTests {

using DevicesTests::RecordingVibrator;

class PlaySceneTest : public ::testing::Test {
protected:
    static constexpr float Frame = TestSupport::GameScene::FrameSeconds;
    // Stage numbers of a run of the default 200: odd-card stages up to 60, hidden-card 61 to 100.
    static constexpr int OddCardStage = 1;
    static constexpr int HiddenCardStage = 80;

    void SetUp() override {
        BuildScene();
        TestSupport::StepUntilTitle(runtime, refs, Frame);
    }

    // The scene built and its launch not begun.
    void BuildScene() {
        game.BuildScene();
        select = refs.selectPresenter;
        confirm = refs.confirmPresenter;
        table = refs.table.polygonObjectManager;
    }

    // Before the suites' own remote values go, which they install through game.services.
    void TearDown() override { game.services.Remove(); }

    // A stage opened as the title's start (with the how-to) or the between-stage screen's next
    // (without) opens it, from a seed so the layout is known.
    void Play(int stage, std::uint32_t seed, bool showHowTo = false) {
        runtime.GetRandom().Seed(seed);
        Common::GlobalParams::StageNumber = stage;
        // The run so far: an answer for every stage before this one.
        std::vector<bool> answers = CorrectCount();
        answers.resize(std::max(answers.size(), static_cast<std::size_t>(stage - 1)), true);
        Common::Velmo::PrefsUtility::SetList(Common::PrefsKey::CorrectCount, answers);
        refs.titlePresenter->GetGameObject().SetActive(false);
        select->Show(showHowTo, false);
        // Its first frame, in which the screen wires its how-to button; no time passes.
        runtime.Step(0.0f);
    }

    // A press and its release in one frame of `seconds`.
    void TapScreen(glm::vec2 point, float seconds = Frame) {
        Engine::Input& input = runtime.GetInput();
        input.SetPointerPosition(point);
        input.PressPointer();
        input.ReleasePointer();
        runtime.Step(seconds);
    }

    glm::vec2 ScreenPointOf(glm::vec3 world) const {
        const glm::vec3 screen = Engine::Camera::Main()->WorldToScreenPoint(world);
        return {screen.x, screen.y};
    }

    void TapCard(int slot, float seconds = Frame) {
        TapScreen(ScreenPointOf(table->cards[static_cast<std::size_t>(slot)]->GetTransform().GetPosition()), seconds);
    }

    static glm::vec2 CentreOf(const Engine::GameObject& object) {
        const auto [low, high] = object.GetComponent<Engine::UI::Image>()->GetScreenRect();
        return (low + high) * 0.5f;
    }

    void TapButton(const Engine::Component& button) { TapScreen(CentreOf(button.GetGameObject())); }

    // Frames of `seconds` each until `total` has passed.
    void Wait(float total, float seconds = Frame) {
        for (float waited = 0.0f; waited + seconds * 0.5f < total; waited += seconds) {
            runtime.Step(seconds);
        }
    }

    // A shown card other than the correct one.
    int WrongShownSlot() const {
        const auto& layout = select->GetLayout();
        for (int i = 0; i < Select::SelectPresenter::SlotCount; ++i) {
            if (layout[static_cast<std::size_t>(i)] >= 0 && i != select->GetCorrectCardIndex()) {
                return i;
            }
        }
        return -1;
    }

    // The answer buttons of the current stage, the right one and the wrong ones.
    std::vector<Engine::GameObject*> AnswerButtons(bool correct) const {
        std::vector<Engine::GameObject*> found;
        for (const auto& child : select->buttonsObject->GetChildren()) {
            if (child->IsDestroyPending()) {
                continue;
            }
            const auto* image = child->GetComponent<Engine::UI::Image>();
            const bool isRight = image->sprite && image->sprite->name == FaceName(select->GetStageType1CorrectCardSource());
            if (isRight == correct) {
                found.push_back(child.get());
            }
        }
        return found;
    }

    std::string FaceName(int face) const {
        return select->cardSources[static_cast<std::size_t>(face)].name;
    }

    static bool IsShown(const Engine::GameObject* object) { return object && object->IsActiveInHierarchy(); }

    // Effects playing on the sound manager's channels now.
    std::set<std::string> PlayingEffects() const {
        std::set<std::string> names;
        auto* sound = Common::Velmo::SoundManager::Instance();
        for (const auto& component : sound->GetGameObject().GetComponents()) {
            if (auto* channel = dynamic_cast<Engine::AudioChannel*>(component.get());
                channel && channel->IsPlaying() && channel->GetClip()) {
                names.insert(channel->GetClip()->name);
            }
        }
        return names;
    }

    Engine::SettingsStore& Settings() { return runtime.GetSettings(); }
    std::vector<bool> CorrectCount() const {
        return Common::Velmo::PrefsUtility::GetList<bool>(Common::PrefsKey::CorrectCount);
    }

    // A phone screen, a current version and the vibrator that records the table's rumble.
    TestSupport::GameSceneDefinition Definition() {
        TestSupport::GameSceneDefinition definition = TestSupport::PhoneDefinition(5);
        definition.services.vibrator = &vibrator;
        return definition;
    }

    // Scripted networks, where a test puts them in; they outlive the scene that calls them.
    std::optional<TestSupport::ScriptedAdSetup> adNetworks;
    RecordingVibrator vibrator;
    TestSupport::GameScene game{Definition()};
    Engine::Runtime& runtime = game.runtime;
    App::GameRefs& refs = game.refs;
    Select::SelectPresenter* select = nullptr;
    Confirm::ConfirmPresenter* confirm = nullptr;
    Common::PolygonObjectManager* table = nullptr;
};

} // namespace PlayTests
