// What the screens of the assembled game ask of the adverts, the sound, the particles and the
// camera, one line per call, for tables of (screen step, calls expected):
//   "ads <Operation> <slot>"  a mediation network call (ShowBanner, ShowRectangle, HideRectangle,
//                             CreateRectangle, LoadInterstitial...), its unit named by its slot:
//                             banner, rectangle, popup, interstitial, movie, appopen
//   "sound <clip>"            a clip started once; "music <clip>" one started looping
//   "confetti on/off"         the confetti over the screens starts or stops emitting
//   "camera odd-card"         the main camera moved to a stage type's pose ("camera hidden-card",
//                             or "camera elsewhere")
//   "table reset"             the card table was reset: its characters took a fresh idle speed
//   "blast spins"             bodies at the table began to spin
// Lines are sampled every frame by a component of the scene and once more at Take, so a call
// made and undone within one frame is not seen (except the sound's and the adverts').
#pragma once

#include "app/GameScene.h"
#include "engine/animation/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "support/ads/ScriptedAdNetworks.h"

#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The null device, with every clip it is asked to play written down.
class RecordingAudioBackend final : public Engine::AudioBackend {
public:
    explicit RecordingAudioBackend(std::shared_ptr<std::vector<std::string>> into) : lines(std::move(into)) {}

    void Load(const Engine::AudioClip& clip) override { device.Load(clip); }
    int OpenVoice() override { return device.OpenVoice(); }
    void CloseVoice(int voice) override { device.CloseVoice(voice); }
    void Play(int voice, const Engine::AudioClip& clip, bool loop) override {
        lines->push_back((loop ? "music " : "sound ") + clip.name);
        device.Play(voice, clip, loop);
    }
    void Stop(int voice) override { device.Stop(voice); }
    void SetGain(int voice, float gain) override { device.SetGain(voice, gain); }
    bool IsPlaying(int voice) const override { return device.IsPlaying(voice); }
    void SetGameTime(double seconds) override { device.SetGameTime(seconds); }
    void SetPaused(bool paused) override { device.SetPaused(paused); }

private:
    // Shared with the recorder, which the scene may let go before the runtime's sound goes.
    std::shared_ptr<std::vector<std::string>> lines;
    Engine::NullAudioBackend device;
};

class ScreenCallRecorder final : public Engine::Component {
public:
    // Outside the range a table reset draws its idle speeds from.
    static constexpr float SentinelSpeed = 3.0f;

    // Adds the recorder to the current runtime's scene and puts the recording sound device in.
    static ScreenCallRecorder& Attach(Engine::Runtime& runtime, const App::GameRefs& refs, const ScriptedMediation& ads) {
        auto& recorder = runtime.GetScene().CreateObject("ScreenCallRecorder").AddComponent<ScreenCallRecorder>();
        recorder.table = refs.table.polygonObjectManager;
        recorder.mediation = &ads;
        recorder.mediationSeen = ads.calls.size();
        runtime.GetAudio().SetBackend(std::make_unique<RecordingAudioBackend>(recorder.lines));
        recorder.Sample();
        recorder.lines->clear();
        return recorder;
    }

    // The calls since the last Take.
    std::vector<std::string> Take() {
        Sample();
        return std::exchange(*lines, {});
    }

    void OnUpdate() override { Sample(); }

private:
    void Sample() {
        SampleAdverts();
        if (!table) {
            return;
        }
        if (table->particle && table->particle->IsEmitting() != confettiOn) {
            confettiOn = !confettiOn;
            lines->emplace_back(confettiOn ? "confetti on" : "confetti off");
        }
        SampleCamera();
        SampleTable();
    }

    void SampleAdverts() {
        const std::vector<std::string>& calls = mediation->calls;
        for (; mediationSeen < calls.size(); ++mediationSeen) {
            const std::string& call = calls[mediationSeen];
            const std::size_t blank = call.find(' ');
            const std::string operation = call.substr(0, blank);
            const std::string rest = blank == std::string::npos ? "" : call.substr(blank + 1);
            const std::string unit = rest.substr(0, rest.find(' '));
            lines->push_back("ads " + operation + (unit.empty() ? "" : " " + SlotOf(unit)));
        }
    }

    static std::string SlotOf(const std::string& unit) {
        using Common::FBConfigKey;
        const std::array<std::pair<const std::string*, const char*>, 6> slots{{
            {&FBConfigKey::MaxBannerId, "banner"},
            {&FBConfigKey::MaxRectangleId, "rectangle"},
            {&FBConfigKey::MaxPopupRectangleId, "popup"},
            {&FBConfigKey::MaxInterstitialId, "interstitial"},
            {&FBConfigKey::MaxMovieId, "movie"},
            {&FBConfigKey::MaxAppOpen, "appopen"},
        }};
        for (const auto& [key, slot] : slots) {
            if (Common::Velmo::FBConfigUtility::GetValueString(*key) == unit) {
                return slot;
            }
        }
        return unit;
    }

    void SampleCamera() {
        const Engine::Camera* camera = Engine::Camera::Main();
        if (!camera) {
            return;
        }
        const glm::vec3 at = camera->GetTransform().GetLocalPosition();
        if (cameraSeen && glm::length(at - *cameraSeen) < 1e-4f) {
            return;
        }
        const bool first = !cameraSeen;
        cameraSeen = at;
        if (first) {
            return;
        }
        using Common::PolygonObjectManager;
        if (glm::length(at - PolygonObjectManager::OddCardCameraPosition) < 1e-4f) {
            lines->emplace_back("camera odd-card");
        } else if (glm::length(at - PolygonObjectManager::HiddenCardCameraPosition) < 1e-4f) {
            lines->emplace_back("camera hidden-card");
        } else {
            lines->emplace_back("camera elsewhere");
        }
    }

    void SampleTable() {
        bool reset = false;
        bool spinning = false;
        for (const std::vector<Engine::GameObject*>* group : {&table->characters, &table->cards}) {
            for (Engine::GameObject* object : *group) {
                if (auto* animator = object->GetComponent<Engine::Animator>()) {
                    reset = reset || animator->GetSpeed() != SentinelSpeed;
                    animator->SetSpeed(SentinelSpeed);
                }
                if (const auto* body = object->GetComponent<Engine::RigidBody>();
                    body && object->IsActiveInHierarchy() && glm::length(body->GetAngularVelocity()) > 1e-3f) {
                    spinning = true;
                }
            }
        }
        if (reset && tableSeen) {
            lines->emplace_back("table reset");
        }
        tableSeen = true;
        if (spinning && !wasSpinning) {
            lines->emplace_back("blast spins");
        }
        wasSpinning = spinning;
    }

    Common::PolygonObjectManager* table = nullptr;
    const ScriptedMediation* mediation = nullptr;
    std::size_t mediationSeen = 0;
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    bool confettiOn = false;
    std::optional<glm::vec3> cameraSeen;
    bool tableSeen = false;
    bool wasSpinning = false;
};

} // namespace TestSupport
