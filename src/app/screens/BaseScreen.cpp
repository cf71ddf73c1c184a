#include "app/screens/BaseScreen.h"

#include "app/screens/Screens.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Data/AnswerData.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Data/StageData.h"

#include <algorithm>

namespace App {
namespace {

// The round icon buttons of the UI art are 160 x 168 pixels; shown a little smaller.
constexpr glm::vec2 IconSize{140.0f, 147.0f};
// The button plates of the UI art, in canvas units.
constexpr glm::vec2 PlateSize{480.0f, 168.0f};
// Where a plate's caption may go: clear of its rounded ends and its rim, so no text touches
// the plate's edge (a longer caption shows as running over, and is given a smaller size).
constexpr glm::vec2 CaptionSize{PlateSize.x - 2.0f * 40.0f, PlateSize.y - 2.0f * 28.0f};
// Every plate of the UI art is a light, bright colour: a dark caption reads on each of them at
// better than 4.5 : 1, where white reads at 2 to 3.
constexpr glm::vec4 CaptionInk{0.1f, 0.125f, 0.2f, 1.0f};

} // namespace

void BuildBaseScreen(GameRefs& refs) {
    Engine::GameObject& root = Engine::GetScene().CreateObject("BasePresenter");
    root.SetActive(false);
    refs.basePresenter = &root.AddComponent<Base::BasePresenter>();

    // The master tables: the stage table reads itself now, the answer table on the first
    // frame, before the result screen can ask it for a brain age.
    Engine::GetScene().CreateObject("StageData").AddComponent<Data::StageData>();
    Engine::GetScene().CreateObject("AnswerData").AddComponent<Data::AnswerData>();

    // Clear at the start: the first screen shows itself; hand-overs cover and reveal.
    Engine::GameObject& cover = refs.canvas->CreateChild("transitionImage");
    auto& image = cover.AddComponent<Engine::UI::Image>();
    image.color = {0.0f, 0.0f, 0.0f, 0.0f};
    image.size = WindowCoverSize;
    // Screens stop their own input while a fade runs; the cover never takes a press.
    image.raycastTarget = false;
    refs.transitionImage = &cover;
    refs.basePresenter->transitionImage = &image;
}

void WireBaseScreen(GameRefs& refs) {
    Base::BasePresenter& base = *refs.basePresenter;
    base.dialogPresenter = refs.dialogPresenter;
    base.splashPresenter = refs.splashPresenter;
    base.titlePresenter = refs.titlePresenter;
    base.selectPresenter = refs.selectPresenter;
    base.confirmPresenter = refs.confirmPresenter;
    base.nextPresenter = refs.nextPresenter;
    base.resultPresenter = refs.resultPresenter;
}

ScreenObject CreateScreenObject(GameRefs& refs, std::string name) {
    ScreenObject screen;
    screen.object = &refs.canvas->CreateChild(std::move(name));
    screen.object->SetActive(false);
    screen.canvasGroup = &screen.object->AddComponent<Engine::UI::PanelGroup>();
    screen.fixScreenRateObject = &screen.object->CreateChild("fixScreenRateObject");
    return screen;
}

Engine::UI::Image& AddImage(Engine::GameObject& parent, std::string name, std::string_view spritePath,
                            glm::vec3 position, glm::vec2 size, glm::vec4 fallbackColor) {
    Engine::GameObject& object = parent.CreateChild(std::move(name));
    object.GetTransform().SetLocalPosition(position);
    auto& image = object.AddComponent<Engine::UI::Image>();
    image.size = size;
    if (!spritePath.empty()) {
        image.sprite = Engine::GetRuntime().GetResources().LoadSprite(spritePath);
    }
    if (!image.sprite) {
        image.color = fallbackColor;
    }
    return image;
}

Engine::UI::Label& AddLabel(Engine::GameObject& parent, std::string name, std::string text, glm::vec3 position,
                            glm::vec2 size, float fontSize) {
    Engine::GameObject& object = parent.CreateChild(std::move(name));
    object.GetTransform().SetLocalPosition(position);
    auto& label = object.AddComponent<Engine::UI::Label>();
    if (!text.empty()) {
        label.SetSourceText(std::move(text));
    }
    label.size = size;
    label.fontSize = fontSize;
    return label;
}

Engine::UI::Button& AddIconButton(Engine::GameObject& parent, std::string name, std::string_view spritePath,
                                  glm::vec3 position, glm::vec4 fallbackColor) {
    Engine::UI::Image& image = AddImage(parent, std::move(name), spritePath, position, IconSize, fallbackColor);
    auto& button = image.GetGameObject().AddComponent<Engine::UI::Button>();
    button.targetGraphic = &image;
    return button;
}

Engine::UI::Button& AddButton(Engine::GameObject& parent, std::string name, std::string_view plateSpritePath,
                              std::string caption, glm::vec3 position, glm::vec4 fallbackColor) {
    Engine::UI::Image& plate = AddImage(parent, std::move(name), plateSpritePath, position, PlateSize, fallbackColor);
    auto& button = plate.GetGameObject().AddComponent<Engine::UI::Button>();
    button.targetGraphic = &plate;
    Engine::UI::Label& label = AddLabel(plate.GetGameObject(), "Text", std::move(caption), glm::vec3(0.0f),
                                        CaptionSize, 64.0f);
    label.color = CaptionInk;
    label.bold = true;
    return button;
}

void BelowRectangleAdvert::OnUpdate() {
    // Canvas units between the advert's lower edge and the button's upper one.
    constexpr float Gap = 16.0f;
    const Engine::GameObject* parent = GetGameObject().GetParent();
    const auto* canvas = Engine::UI::Canvas::Of(GetGameObject());
    const auto* plate = GetGameObject().GetComponent<Engine::UI::Image>();
    if (!parent || !canvas || !plate) {
        return;
    }
    const Common::Velmo::AdPlacement advert = Common::Velmo::AdManager::GetFiveRectangleRect();
    const float advertBottom = canvas->ScreenToCanvas({0.0f, advert.y + advert.height}).y - Gap;
    // From the canvas into the parent's own units (the layout root's wide-screen scale).
    const glm::mat4 toParent = glm::inverse(canvas->GetCanvasMatrix(parent->GetTransform()));
    const float limit = glm::vec2(toParent * glm::vec4(0.0f, advertBottom, 0.0f, 1.0f)).y;
    Engine::Transform& pose = GetTransform();
    const float halfHeight = plate->size.y * 0.5f * pose.GetLocalScale().y;
    glm::vec3 position = pose.GetLocalPosition();
    position.y = std::min(designedY, limit - halfHeight);
    if (position != pose.GetLocalPosition()) {
        pose.SetLocalPosition(position);
    }
}

void KeepBelowRectangleAdvert(Engine::UI::Button& button) {
    auto& keeper = button.GetGameObject().AddComponent<BelowRectangleAdvert>();
    keeper.designedY = button.GetTransform().GetLocalPosition().y;
}

} // namespace App
