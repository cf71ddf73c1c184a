#include "app/CardTableScene.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/ui/UI.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Scene/Characters.h"
#include "game/Select/SelectPresenter.h"

#include <optional>
#include <string>

namespace App {
namespace {

// The camera looks along -X from behind the near edge of the table, pitched down; rows run
// away from it along X, columns across along Z. The game moves the camera between two
// distances (the hidden-card stage stands further back to leave room for the answer buttons);
// pitch, lens and layout are chosen so that from both the characters stand whole below the
// countdown bar at the top edge and the four rows end above the answer buttons (or the banner)
// on a 9:16 screen. Wider screens show the same height and more of the sides.
constexpr glm::vec3 CameraEuler{61.0f, -90.0f, 0.0f};
constexpr float CameraFieldOfView = 65.0f;
constexpr float TableCentreZ = -64.94f;
constexpr float FirstRowX = -11.25f;
constexpr float RowSpacing = 3.75f;
constexpr float ColumnSpacing = 2.75f;
// Cards lie face up with their tops pointing away from the camera.
constexpr glm::vec3 CardLyingEuler{90.0f, -90.0f, 0.0f};
constexpr float CardHeightAboveTable = 0.03f;
constexpr glm::vec3 CardColliderSize{2.4f, 3.36f, 0.04f};
// The felt reaches a little past the four rows of cards on every side, so no empty band of
// table is left below the last row.
constexpr float TableMargin = 0.6f;
constexpr float TableFarEdgeX = FirstRowX - CardColliderSize.y / 2.0f - TableMargin;
constexpr float TableNearEdgeX = FirstRowX + 3.0f * RowSpacing + CardColliderSize.y / 2.0f + TableMargin;
constexpr float TableCentreX = (TableFarEdgeX + TableNearEdgeX) / 2.0f;
constexpr float TableLength = TableNearEdgeX - TableFarEdgeX;
constexpr float TableWidth = 13.0f;
constexpr float RimWidth = 0.5f;
constexpr float FloorHeight = -0.7f;
constexpr float FloorFarEdgeX = -20.5f;
constexpr float FloorLength = 40.0f;
// Just behind the far edge of the wooden frame, in an arc that keeps all five in the picture.
constexpr float CharacterRowX = TableFarEdgeX - RimWidth - 1.2f;

std::vector<Engine::Sprite> LoadCardFaces(Engine::Resources& resources) {
    std::vector<Engine::Sprite> faces;
    faces.reserve(Select::SelectPresenter::FaceCount);
    for (int i = 0; i < Select::SelectPresenter::FaceCount; ++i) {
        auto sprite = resources.LoadSprite("Cards/" + std::to_string(i));
        if (!sprite) {
            Engine::Log::Error("card face missing: Cards/" + std::to_string(i));
            sprite = Engine::Sprite{};
        }
        faces.push_back(*sprite);
    }
    return faces;
}

Engine::GameObject& BuildTable(Engine::Scene& scene) {
    Engine::GameObject& table = scene.CreateObject("Table");
    table.GetTransform().SetLocalPosition({TableCentreX, 0.0f, TableCentreZ});

    // The felt top (its surface at y = 0) carries the collider the cards land on; a wooden
    // frame around it, on a floor the characters stand on.
    Engine::GameObject& top = table.CreateChild("Top");
    top.GetTransform().SetLocalPosition({0.0f, -0.25f, 0.0f});
    top.GetTransform().SetLocalScale({TableLength, 0.5f, TableWidth});
    auto& felt = top.AddComponent<Engine::MeshRenderer>();
    felt.shape = Engine::PrimitiveShape::Cube;
    felt.color = {0.13f, 0.45f, 0.27f, 1.0f};
    top.AddComponent<Engine::BoxCollider>().SetSize({1.0f, 1.0f, 1.0f});

    Engine::GameObject& rim = table.CreateChild("Rim");
    rim.GetTransform().SetLocalPosition({0.0f, -0.4f, 0.0f});
    rim.GetTransform().SetLocalScale({TableLength + 2.0f * RimWidth, 0.6f, TableWidth + 2.0f * RimWidth});
    auto& wood = rim.AddComponent<Engine::MeshRenderer>();
    wood.shape = Engine::PrimitiveShape::Cube;
    wood.color = {0.45f, 0.27f, 0.14f, 1.0f};

    // The room's floor catches whatever a blast throws off the table. It ends a little behind
    // the characters, so that the sky of the hour shows above them.
    Engine::GameObject& floor = scene.CreateObject("Floor");
    floor.GetTransform().SetLocalPosition({FloorFarEdgeX + FloorLength / 2.0f, FloorHeight - 0.5f, TableCentreZ});
    floor.GetTransform().SetLocalScale({FloorLength, 1.0f, 70.0f});
    auto& ground = floor.AddComponent<Engine::MeshRenderer>();
    ground.shape = Engine::PrimitiveShape::Cube;
    ground.color = {0.78f, 0.68f, 0.52f, 1.0f};
    floor.AddComponent<Engine::BoxCollider>().SetSize({1.0f, 1.0f, 1.0f});
    // The floor fills most of the view; its shadow would only blur everyone else's.
    ground.castShadows = false;
    return table;
}

Engine::GameObject& BuildCard(Engine::Scene& scene, int slot, const std::optional<Engine::Sprite>& back) {
    Engine::GameObject& card = scene.CreateObject(std::to_string(slot));
    card.GetTransform().SetLocalPosition(SlotPosition(slot));
    card.GetTransform().SetLocalEulerAngles(CardLyingEuler);
    // A blown card tumbles; from behind it shows its back, not a mirrored face.
    card.AddComponent<Engine::SpriteRenderer>().SetBackSprite(back);
    card.AddComponent<Engine::BoxCollider>().SetSize(CardColliderSize);
    auto& body = card.AddComponent<Engine::RigidBody>();
    body.SetMass(1.0f);
    body.SetConstraints(Engine::Constraints::FreezeAll);
    return card;
}

Engine::ParticleEffect& BuildEffect(Engine::Scene& scene, const char* name, glm::vec3 position,
                                    const Engine::ParticleEffectSettings& settings) {
    Engine::GameObject& object = scene.CreateObject(name);
    object.GetTransform().SetLocalPosition(position);
    auto& effect = object.AddComponent<Engine::ParticleEffect>();
    effect.SetSettings(settings);
    return effect;
}

Engine::ParticleEffectSettings ClearSparkles() {
    Engine::ParticleEffectSettings s;
    s.burstCount = 90;
    s.rate = 0.0f;
    s.duration = 0.6f;
    s.loop = false;
    s.lifetime = {0.6f, 1.2f};
    s.speed = {3.0f, 7.0f};
    s.gravity = {0.0f, -4.0f, 0.0f};
    s.startColor = {1.0f, 0.9f, 0.3f, 1.0f};
    s.endColor = {1.0f, 0.5f, 0.9f, 0.0f};
    s.size = {0.12f, 0.3f};
    return s;
}

Engine::ParticleEffectSettings MissDust() {
    Engine::ParticleEffectSettings s;
    s.burstCount = 120;
    s.rate = 0.0f;
    s.duration = 0.5f;
    s.loop = false;
    s.lifetime = {0.5f, 1.4f};
    s.speed = {4.0f, 11.0f};
    s.gravity = {0.0f, -9.0f, 0.0f};
    s.startColor = {0.95f, 0.45f, 0.2f, 1.0f};
    s.endColor = {0.35f, 0.3f, 0.3f, 0.0f};
    s.size = {0.25f, 0.6f};
    return s;
}

Engine::ParticleEffectSettings Confetti() {
    Engine::ParticleEffectSettings s;
    s.screenSpace = true;
    s.burstCount = 0;
    s.rate = 70.0f;
    s.loop = true;
    s.duration = 1.0f;
    s.lifetime = {3.0f, 4.0f};
    s.speed = {120.0f, 320.0f};
    // Falls from a line along the top edge of the canvas, fluttering.
    s.direction = {0.0f, -1.0f, 0.0f};
    s.spreadAngle = 30.0f;
    s.emitterSize = {1080.0f, 0.0f, 0.0f};
    s.gravity = {0.0f, -300.0f, 0.0f};
    s.drag = 0.6f;
    s.startColor = {1.0f, 1.0f, 1.0f, 1.0f};
    s.endColor = {1.0f, 1.0f, 1.0f, 0.7f};
    s.palette = {{1.0f, 0.35f, 0.4f, 1.0f}, {1.0f, 0.85f, 0.25f, 1.0f}, {0.35f, 0.75f, 1.0f, 1.0f},
                 {0.45f, 0.9f, 0.45f, 1.0f}, {0.85f, 0.5f, 1.0f, 1.0f}};
    s.softDisc = false;
    s.aspect = 0.6f;
    s.angularSpeed = {90.0f, 360.0f};
    s.size = {18.0f, 30.0f};
    return s;
}

} // namespace

glm::vec3 SlotPosition(int index) {
    const int row = index / 4;
    const int column = index % 4;
    return {FirstRowX + static_cast<float>(row) * RowSpacing, CardHeightAboveTable,
            TableCentreZ + (static_cast<float>(column) - 1.5f) * ColumnSpacing};
}

CardTableScene BuildCardTableScene() {
    Engine::Runtime& runtime = Engine::GetRuntime();
    Engine::Scene& scene = runtime.GetScene();
    Engine::Resources& resources = runtime.GetResources();
    CardTableScene built;

    // The event system first, so that its frame hook delivers presses before the screens run.
    Engine::GameObject& events = scene.CreateObject("EventSystem");
    built.eventSystem = &events.AddComponent<Engine::UI::EventSystem>();

    Engine::GameObject& camera = scene.CreateObject("Main Camera");
    camera.GetTransform().SetLocalPosition(Common::PolygonObjectManager::OddCardCameraPosition);
    camera.GetTransform().SetLocalEulerAngles(CameraEuler);
    auto& lens = camera.AddComponent<Engine::Camera>();
    lens.fieldOfView = CameraFieldOfView;
    // Framed for a 9:16 phone: a taller, narrower window still sees the table's whole width.
    lens.narrowestAspect = Engine::Device::NarrowestDesignedAspect;
    lens.SetMain(true);
    built.camera = &camera;

    Engine::GameObject& sun = scene.CreateObject("Directional Light");
    sun.GetTransform().SetLocalEulerAngles({50.0f, -30.0f, 0.0f});
    sun.AddComponent<Engine::Light>();

    built.table = &BuildTable(scene);

    const auto cardBack = resources.LoadSprite("Cards/back");
    std::vector<Engine::GameObject*> cards;
    for (int slot = 0; slot < Select::SelectPresenter::SlotCount; ++slot) {
        cards.push_back(&BuildCard(scene, slot, cardBack));
    }

    // Character 0 at the far end, the others join along the sides as the streak grows.
    struct Spot {
        glm::vec3 position;
        float yaw;
    };
    const Spot spots[] = {
        {{CharacterRowX, FloorHeight, TableCentreZ}, 90.0f},
        {{CharacterRowX + 0.2f, FloorHeight, TableCentreZ - 2.7f}, 80.0f},
        {{CharacterRowX + 0.2f, FloorHeight, TableCentreZ + 2.7f}, 100.0f},
        {{CharacterRowX + 0.4f, FloorHeight, TableCentreZ - 5.3f}, 70.0f},
        {{CharacterRowX + 0.4f, FloorHeight, TableCentreZ + 5.3f}, 110.0f},
    };
    std::vector<Engine::GameObject*> characters;
    for (int i = 0; i < 5; ++i) {
        characters.push_back(&Scene::CreateCharacter(nullptr, "Character" + std::to_string(i), spots[i].position, spots[i].yaw));
    }

    Engine::GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<Engine::UI::Canvas>();
    built.canvas = &canvasObject;

    auto& confetti = BuildEffect(scene, "Confetti", glm::vec3(0.0f), Confetti());
    confetti.GetGameObject().SetParent(&canvasObject);
    confetti.GetTransform().SetLocalPosition({0.0f, 980.0f, 0.0f});

    auto& clearEffect = BuildEffect(scene, "ClearEffect", Common::PolygonObjectManager::ClearCardPosition, ClearSparkles());
    auto& missEffect = BuildEffect(scene, "MissEffect", SlotPosition(5) + glm::vec3(1.8f, 0.5f, 1.4f), MissDust());

    std::vector<Engine::Sprite> faces = LoadCardFaces(resources);
    auto question = resources.LoadSprite("Cards/question");
    if (!question) {
        Engine::Log::Error("card art missing: Cards/question");
    }

    // Fields are filled while the holder is inactive, so the table's creation hook already
    // sees its cards and characters, as a scene loaded from a file would.
    Engine::GameObject& tableManager = scene.CreateObject("PolygonObjectManager");
    tableManager.SetActive(false);
    auto& manager = tableManager.AddComponent<Common::PolygonObjectManager>();
    manager.particle = &confetti;
    manager.characters = characters;
    manager.cards = cards;
    manager.clearEffect = &clearEffect;
    manager.missEffect = &missEffect;
    manager.cardSources = std::move(faces);
    manager.questionCard = question.value_or(Engine::Sprite{});
    tableManager.SetActive(true);
    built.polygonObjectManager = &manager;
    return built;
}

} // namespace App
