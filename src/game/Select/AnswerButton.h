// One answer button of a hidden-card stage: a card face the player can press.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UI.h"

#include <string>

namespace Select {

class AnswerButton final : public Engine::Component {
public:
    // A caption the game never sets; kept for the template's layout.
    std::string text;
    Engine::UI::Image* image = nullptr;

    void SetImage(const Engine::Sprite& sprite);
    // A sprite loaded from a resource path; a missing file leaves the image without a sprite.
    void SetImage(const std::string& filePath);
    void SetText(std::string caption) { text = std::move(caption); }

    // The resource path of the answer-button template.
    static constexpr const char* TemplatePath = "UI/AnswerButton_Image";
    // Registers the template with the resources, so CreateAnswerButton can make copies.
    static void RegisterTemplate();
};

} // namespace Select
