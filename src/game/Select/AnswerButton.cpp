/*
 * Registers a factory that builds an answer button in code and points its image at the face on the
 * same object, which is what both SetImage overloads change; while that pointer is null they do
 * nothing.
 */
#include "game/Select/AnswerButton.h"

#include "engine/core/Runtime.h"
#include "game/Common/Velmo/Util.h"

namespace Select {

void AnswerButton::SetImage(const Engine::Sprite& sprite) {
    if (image) {
        image->sprite = sprite;
    }
}

void AnswerButton::SetImage(const std::string& filePath) {
    if (image) {
        image->sprite = Common::Velmo::Util::CreateSprite(filePath);
    }
}

void AnswerButton::RegisterTemplate() {
    // The lambda captures nothing, so it depends on no button instance when it runs later.
    Engine::GetRuntime().GetResources().RegisterTemplate(TemplatePath, [](Engine::GameObject* parent) -> Engine::GameObject& {
        Engine::GameObject& root = Engine::GetScene().CreateObject("AnswerButton_Image(Clone)", parent);
        auto& face = root.AddComponent<Engine::UI::Image>();
        // A card face 5:7 that fits the 180-unit spacing of the row with a gap between.
        face.size = {150.0f, 210.0f};
        root.AddComponent<Engine::UI::Button>();
        auto& button = root.AddComponent<AnswerButton>();
        button.image = &face;
        return root;
    });
}

} // namespace Select
