// The 3D card table: sixteen cards, up to five characters around it, the camera, the clear and
// miss effects and the confetti over the UI. Shows a generated stage, turns a press into a slot
// number and plays the reactions: a clear lifts and spins the odd card (or reveals the hidden
// one) while the characters cheer; a miss blows cards and characters off the table. The streak
// of consecutive clears decides how many characters stand at the table.
#pragma once

#include "engine/resources/Resources.h"
#include "engine/scheduler/Scheduler.h"
#include "game/Common/Velmo/SceneSingleton.h"

#include <array>
#include <string>
#include <vector>

namespace Engine {
class ParticleEffect;
}

namespace Common {

class PolygonObjectManager final : public Velmo::SceneSingleton<PolygonObjectManager> {
public:
    // What the scene provides, in declaration order.
    Engine::ParticleEffect* particle = nullptr;
    std::vector<Engine::GameObject*> characters;
    std::vector<Engine::GameObject*> cards;
    Engine::ParticleEffect* clearEffect = nullptr;
    Engine::ParticleEffect* missEffect = nullptr;
    std::vector<Engine::Sprite> cardSources;
    Engine::Sprite questionCard;

    void OnCreate() override;

    // Poses back to the start, the characters for the streak, and no confetti left falling
    // from the last clear over what comes next.
    void Reset();
    // The table as the title shows it, after a run as at launch: no cards on it, the camera
    // where it stood at launch.
    void ClearCards();
    void Retry();
    void CreateStage(int stageType, const std::array<int, 16>& layout, int correctCardIndex);
    // The slot under the pointer, or -1. Every card hit is recorded, right or wrong.
    int CheckTap();
    void Clear(int stageType, int stageType1CorrectCardSourceIndex);
    void Miss(int stageType);
    void ShowParticle();
    void HideParticle();

    int GetClearCount() const { return clearCount; }
    const std::vector<std::string>& GetTapObjectNames() const { return tapObjectNames; }
    const std::vector<std::string>& GetCharacterNames() const { return characterNames; }

    // Where the odd card is shown on a clear, and its turn; the camera poses per stage type.
    static constexpr glm::vec3 ClearCardPosition{-0.4f, 11.4f, -65.0f};
    static constexpr glm::vec3 ClearCardEuler{63.5f, -90.0f, 0.0f};
    static constexpr glm::vec3 OddCardCameraPosition{2.9f, 16.7f, -64.94f};
    static constexpr glm::vec3 HiddenCardCameraPosition{5.45f, 16.7f, -64.94f};
    static constexpr float TapDistance = 200.0f;

private:
    Engine::Task ClearSequence(int stageType, int stageType1CorrectCardSourceIndex);
    void BlowAway(Engine::GameObject& target);
    static Engine::GameObject* GeometryOf(Engine::GameObject& character);

    std::vector<std::string> characterNames;
    std::vector<std::string> tapObjectNames;
    int clearCount = 0;
    int correctCardIndex = 0;
};

} // namespace Common
