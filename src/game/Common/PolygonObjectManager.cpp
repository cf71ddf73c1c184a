/*
 * Runs the card table through one stage after another, with the clear streak and the recorded taps
 * as the state its methods share. CreateStage deals the cards and remembers the right slot,
 * CheckTap records presses, and Clear or Miss plays the outcome and changes the streak. Reset then
 * reads the streak to decide who stands at the table, and Retry reads the taps to mark cards
 * already tried. Poses come back only through Reset, since CreateStage sets faces, colours and the
 * camera but moves no card.
 */
#include "game/Common/PolygonObjectManager.h"

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"
#include "game/Common/SoundName.h"
#include "game/Common/Velmo/InitSaveManager.h"
#include "game/Common/Velmo/SoundManager.h"

#include <algorithm>
#include <charconv>

namespace Common {
namespace {

// Streak needed for characters 1 to 4 to join: 2, 4, 7 and 12 consecutive clears.
constexpr std::array<int, 4> StreakThresholds{1, 3, 6, 11};

bool IsShown(const Engine::GameObject* object) { return object && object->IsActiveSelf(); }

// A card's name is its slot in decimal; anything else (a character, the table) is no slot.
int ParseSlot(const std::string& name) {
    // The whole name must be digits: "12" gives 12, while "12a" stops before the end and gives -1.
    // A name such as "-3" does parse, which is why CheckTap turns away every negative slot and not
    // just -1.
    int value = 0;
    const char* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data(), end, value);
    return (ec == std::errc() && ptr == end && !name.empty()) ? value : -1;
}

Engine::SpriteRenderer* SpriteOf(Engine::GameObject& card) { return card.GetComponent<Engine::SpriteRenderer>(); }

void PlaySound(std::string_view name) {
    if (auto* sound = Velmo::SoundManager::Instance()) {
        sound->PlaySe(sound->GetSeIndex(name));
    }
}

} // namespace

void PolygonObjectManager::OnCreate() {
    // InitSaveManager must exist before this object is created. Reset later asks it to restore
    // these same two groups.
    auto* saves = Velmo::InitSaveManager::Instance();
    saves->Register(characters);
    saves->Register(cards);

    characterNames.clear();
    if (!characters.empty()) {
        if (Engine::GameObject* geometry = GeometryOf(*characters[0])) {
            // The first character's bodies supply the names for all, so each character's Geometry
            // needs children with the same names; one lacking the drawn name would show no body.
            for (const auto& body : geometry->GetChildren()) {
                characterNames.push_back(body->GetName());
            }
        }
    }
}

Engine::GameObject* PolygonObjectManager::GeometryOf(Engine::GameObject& character) {
    return character.FindChild("Geometry");
}

// Leaves the streak, the recorded taps and which cards are shown as they are, so Retry can build
// on it.
void PolygonObjectManager::Reset() {
    auto* saves = Velmo::InitSaveManager::Instance();
    saves->ResetTransform(characters);
    saves->ResetTransform(cards);
    // Stopped when the between-stage screen was left, but what was already in the air would
    // fall on for seconds over the next stage.
    if (particle && !particle->IsEmitting()) {
        particle->Stop(true);
    }

    for (std::size_t i = 1; i < characters.size() && i <= StreakThresholds.size(); ++i) {
        // With a streak of 4 the limits 1 and 3 are passed and 6 is not, so characters 1 and 2
        // join character 0, which is never switched here.
        characters[i]->SetActive(clearCount > StreakThresholds[i - 1]);
    }

    Engine::Random& random = Engine::GetRandom();
    for (Engine::GameObject* character : characters) {
        // A new look is drawn only while the streak is 0, so characters keep theirs from clear to
        // clear. Hidden characters are dressed too, so that one joining later already has its
        // body. The index relies on Range leaving out its upper bound.
        if (clearCount == 0 && !characterNames.empty()) {
            const std::string& wear =
                characterNames[static_cast<std::size_t>(random.Range(0, static_cast<int>(characterNames.size())))];
            if (Engine::GameObject* geometry = GeometryOf(*character)) {
                for (const auto& body : geometry->GetChildren()) {
                    body->SetActive(body->GetName() == wear);
                }
            }
        }
        if (IsShown(character)) {
            if (auto* animator = character->GetComponent<Engine::Animator>()) {
                animator->Play("Idle" + std::to_string(random.Range(1, 9)));
                // Differing speeds keep characters that drew the same idle from moving in step.
                animator->SetSpeed(random.Range(0.75f, 1.25f));
            }
        }
    }
}

void PolygonObjectManager::ClearCards() {
    for (Engine::GameObject* card : cards) {
        card->SetActive(false);
    }
    tapObjectNames.clear();
    if (Engine::Camera* camera = Engine::Camera::Main()) {
        camera->GetTransform().SetLocalPosition(OddCardCameraPosition);
    }
}

void PolygonObjectManager::Retry() {
    Reset();
    for (Engine::GameObject* card : cards) {
        if (!IsShown(card)) {
            continue;
        }
        // The taps survive Reset, so cards already tried come back half transparent until
        // CreateStage deals again.
        if (std::find(tapObjectNames.begin(), tapObjectNames.end(), card->GetName()) != tapObjectNames.end()) {
            if (auto* sprite = SpriteOf(*card)) {
                sprite->SetColor({1.0f, 1.0f, 1.0f, 0.5f});
            }
        }
    }
}

void PolygonObjectManager::CreateStage(int stageType, const std::array<int, 16>& layout, int correctIndex) {
    if (Engine::Camera* camera = Engine::Camera::Main()) {
        camera->GetTransform().SetLocalPosition(stageType == 0 ? OddCardCameraPosition : HiddenCardCameraPosition);
    }
    tapObjectNames.clear();
    correctCardIndex = correctIndex;

    // A layout entry of 0 or more is an index into cardSources, -2 the question card and -1 an
    // empty slot. A layout starting 3, -1, -2 shows cardSources[3] on the first card, hides the
    // second and puts the question card on the third.
    for (std::size_t i = 0; i < cards.size() && i < layout.size(); ++i) {
        Engine::GameObject& card = *cards[i];
        const int face = layout[i];
        card.SetActive(face != -1);
        if (face == -1) {
            continue;
        }
        if (auto* sprite = SpriteOf(card)) {
            // Undoes the half transparency Retry may have left on this card.
            sprite->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
            if (face == -2) {
                sprite->SetSprite(questionCard);
            } else if (face >= 0 && static_cast<std::size_t>(face) < cardSources.size()) {
                sprite->SetSprite(cardSources[static_cast<std::size_t>(face)]);
            }
        }
    }
}

int PolygonObjectManager::CheckTap() {
    Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) {
        return -1;
    }
    Engine::Runtime& runtime = Engine::GetRuntime();
    const Engine::Ray ray = camera->ScreenPointToRay(runtime.GetInput().GetPointerPosition());
    const auto hit = runtime.GetPhysics().Raycast(ray, TapDistance);
    if (!hit || !hit->gameObject) {
        return -1;
    }
    const std::string& name = hit->gameObject->GetName();
    const int slot = ParseSlot(name);
    if (slot < 0) {
        return -1;
    }
    // Recorded only once the name has proved to be a slot, so presses on a character or the table
    // leave no trace. The name is kept, not the number, because Retry compares it with the cards'
    // names.
    tapObjectNames.push_back(name);
    return slot;
}

void PolygonObjectManager::Clear(int stageType, int stageType1CorrectCardSourceIndex) {
    Engine::GetRuntime().GetScheduler().StartCoroutine(*this, ClearSequence(stageType, stageType1CorrectCardSourceIndex));
}

Engine::Task PolygonObjectManager::ClearSequence(int stageType, int stageType1CorrectCardSourceIndex) {
    PlaySound(SoundName::VictorySe);
    if (clearEffect) {
        clearEffect->Play();
    }
    // Counted before the wait below, so the streak does not depend on the animation running to its
    // end.
    ++clearCount;
    // With no valid slot the card is null: the clear still counts and the characters still cheer.
    Engine::GameObject* card =
        (correctCardIndex >= 0 && static_cast<std::size_t>(correctCardIndex) < cards.size()) ? cards[static_cast<std::size_t>(correctCardIndex)] : nullptr;

    if (stageType == 1) {
        if (card && stageType1CorrectCardSourceIndex >= 0 &&
            static_cast<std::size_t>(stageType1CorrectCardSourceIndex) < cardSources.size()) {
            if (auto* sprite = SpriteOf(*card)) {
                sprite->SetSprite(cardSources[static_cast<std::size_t>(stageType1CorrectCardSourceIndex)]);
            }
        }
    } else if (card) {
        Engine::Transform& pose = card->GetTransform();
        Engine::Tween::LocalMove(pose, ClearCardPosition, 0.2f);
        Engine::Tween::LocalRotate(pose, ClearCardEuler, 0.2f, Engine::RotateMode::Fast);
        // As long as the two moves above, so the endless spin starts from the finished pose. The
        // cheers wait for it too, while in stage type 1 they follow at once.
        co_await Engine::Seconds{0.2f};
        // One turn every 2 s until the next reset stops it.
        Engine::Tween::LocalRotate(pose, ClearCardEuler + glm::vec3(0.0f, 0.0f, 360.0f), 2.0f,
                                   Engine::RotateMode::FastBeyond360)
            .SetLoops(-1, Engine::LoopType::Restart);
    }

    // From the tenth consecutive clear on the characters use the livelier cheers.
    Engine::Random& random = Engine::GetRandom();
    for (Engine::GameObject* character : characters) {
        if (!IsShown(character)) {
            continue;
        }
        // The ninth clear in a row still draws from Clear1 to Clear4, the tenth from Clear5 to
        // Clear8.
        const int cheer = clearCount <= 9 ? random.Range(1, 5) : random.Range(5, 9);
        if (auto* animator = character->GetComponent<Engine::Animator>()) {
            animator->Play("Clear" + std::to_string(cheer));
        }
    }
}

void PolygonObjectManager::Miss(int /*stageType*/) {
    PlaySound(SoundName::BumpSe);
    if (missEffect) {
        missEffect->Play();
    }
    for (Engine::GameObject* card : cards) {
        if (IsShown(card)) {
            BlowAway(*card);
        }
    }
    for (Engine::GameObject* character : characters) {
        if (IsShown(character)) {
            BlowAway(*character);
            if (auto* animator = character->GetComponent<Engine::Animator>()) {
                animator->Play("Miss");
            }
        }
    }
    // Last, because BlowAway reads the streak for each target. The next Reset then sends
    // characters 1 to 4 away and draws new bodies.
    clearCount = 0;
}

// Uses the streak as it stood before the miss, so a longer streak ends with a bigger blast.
void PolygonObjectManager::BlowAway(Engine::GameObject& target) {
    auto* body = target.GetComponent<Engine::RigidBody>();
    if (!body) {
        return;
    }
    body->SetConstraints(Engine::Constraints::FreezeRotationX);
    Engine::Random& random = Engine::GetRandom();
    const glm::vec3 p = target.GetTransform().GetPosition();
    const float dx = random.Range(-1.5f, 1.5f);
    const float dy = random.Range(2.5f, 5.0f);
    const float dz = random.Range(-1.5f, 1.5f);
    // The point lies 2.5 to 5 below the target and at most 1.5 to each side, so the push is mainly
    // upward with a random lean.
    const glm::vec3 blastPoint{p.x - dx, p.y - dy, p.z - dz};
    body->AddTorque(-blastPoint, Engine::ForceMode::Impulse);
    // Both bounds grow with the streak, the upper one faster: 250 and 600 at a streak of 0, 400
    // and 850 at 5.
    const int force = random.Range(250 + 30 * clearCount, 600 + 50 * clearCount);
    body->AddExplosionForce(static_cast<float>(force), blastPoint, 5000.0f, 0.0f, Engine::ForceMode::Force);
}

void PolygonObjectManager::ShowParticle() {
    if (particle) {
        particle->Play();
    }
}

void PolygonObjectManager::HideParticle() {
    if (particle) {
        particle->Stop();
    }
}

} // namespace Common
