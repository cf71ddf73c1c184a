#include "app/screens/BaseScreen.h"

#include "app/screens/Screens.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Data/AnswerData.h"
#include "game/Data/StageData.h"

namespace App {
namespace {

// The round icon buttons of the UI art are 160 x 168 pixels; shown a little smaller.
constexpr glm::vec2 IconSize{140.0f, 147.0f};
// The button plates of the UI art, in canvas units.
constexpr glm::vec2 PlateSize{480.0f, 168.0f};
// Larger than any screen shape the canvas is fitted into, so the cover reaches every edge.
constexpr glm::vec2 CoverSize{Engine::UI::Canvas::ReferenceSize * 4.0f};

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
    image.size = CoverSize;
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
                                        PlateSize, 64.0f);
    label.color = glm::vec4(1.0f);
    label.bold = true;
    return button;
}

} // namespace App
