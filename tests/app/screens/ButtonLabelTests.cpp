// Every caption on every button of the game, the adverts' close buttons included, against the
// plate it is drawn on: at least 4.5 : 1 contrast (relative luminance, as WCAG measures it) with
// every pixel of the plate under the caption's rectangle, the plate's sprite as it is drawn
// (tinted by the image's colour and the button's normal state), and a margin kept inside the
// plate. Whether the text itself stays in its rectangle is the text-fit check's, in both
// languages.
#include "support/AutomationFixture.h"

#include "app/SceneQuery.h"
#include "app/ads/HouseAdView.h"
#include "engine/ui/UI.h"
#include "sdk/ads/house/HouseAdNetwork.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AutomationTests {
namespace {

constexpr float MinimumContrast = 4.5f;
// Of the plate's height, on each side.
constexpr float MinimumMargin = 0.1f;

float Linear(float channel) {
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float Luminance(glm::vec3 colour) {
    const glm::vec3 c = glm::clamp(colour, 0.0f, 1.0f);
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float Contrast(glm::vec3 a, glm::vec3 b) {
    const float la = Luminance(a);
    const float lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    glm::vec4 At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return glm::vec4(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]) / 255.0f;
    }
};

const Pixels* PixelsOf(const std::string& file) {
    static std::map<std::string, std::unique_ptr<Pixels>> loaded;
    auto& slot = loaded[file];
    if (!slot) {
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
        if (!data) {
            return nullptr;
        }
        slot = std::make_unique<Pixels>();
        slot->width = width;
        slot->height = height;
        slot->rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        stbi_image_free(data);
    }
    return slot.get();
}

// The worst contrast of the caption's colour against the plate under its rectangle. A pixel that
// is not opaque shows whatever lies below it, so it counts over both black and white.
float WorstContrast(const Engine::UI::Label& label, const Engine::UI::Button& button, std::string& problem) {
    const Engine::UI::Image* plate = button.GetTargetImage();
    const glm::vec4 tint = plate->color * button.GetStateColor(Engine::UI::SelectionState::Normal);
    const glm::vec3 ink(label.color);
    if (!plate->sprite || !plate->sprite->texture) {
        return Contrast(ink, glm::vec3(tint));
    }
    const Pixels* pixels = PixelsOf(plate->sprite->texture->file);
    if (!pixels) {
        problem = "its plate's picture " + plate->sprite->texture->file + " cannot be read";
        return 0.0f;
    }
    // The caption's rectangle in the plate's own units, then in the sprite's pixels.
    const auto [labelMin, labelMax] = label.GetScreenRect();
    const auto [plateMin, plateMax] = plate->GetScreenRect();
    const glm::vec4 rect = plate->sprite->rect;
    const auto toSprite = [&](glm::vec2 screen) {
        const glm::vec2 t = (screen - plateMin) / glm::max(plateMax - plateMin, glm::vec2(1e-3f));
        return glm::vec2(rect.x, rect.y) + t * glm::vec2(rect.z, rect.w);
    };
    const glm::ivec2 from = glm::clamp(glm::ivec2(glm::floor(toSprite(labelMin))), glm::ivec2(0),
                                       glm::ivec2(pixels->width - 1, pixels->height - 1));
    const glm::ivec2 to = glm::clamp(glm::ivec2(glm::ceil(toSprite(labelMax))), glm::ivec2(0),
                                     glm::ivec2(pixels->width - 1, pixels->height - 1));
    float worst = std::numeric_limits<float>::max();
    for (int y = from.y; y <= to.y; ++y) {
        for (int x = from.x; x <= to.x; ++x) {
            const glm::vec4 texel = pixels->At(x, y) * tint;
            for (const glm::vec3 below : {glm::vec3(0.0f), glm::vec3(1.0f)}) {
                const glm::vec3 seen = glm::mix(below, glm::vec3(texel), texel.a);
                worst = std::min(worst, Contrast(ink, seen));
            }
        }
    }
    return worst;
}

std::vector<Engine::UI::Label*> CaptionsOf(Engine::GameObject& object) {
    std::vector<Engine::UI::Label*> captions;
    const auto visit = [&](Engine::GameObject& o, const auto& self) -> void {
        if (auto* label = o.GetComponent<Engine::UI::Label>(); label && !label->GetPlainText().empty()) {
            captions.push_back(label);
        }
        for (const auto& child : o.GetChildren()) {
            self(*child, self);
        }
    };
    visit(object, visit);
    return captions;
}

class ButtonLabels : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The full-screen adverts, each with its close button.
        view = &App::BuildHouseAdView(house);
        house.LoadInterstitial("0000000000000b04");
        house.LoadRewarded("0000000000000b05");
        house.LoadAppOpen("0000000000000b06");
        runtime.Advance(house.GetProfile().latencySeconds + 0.1f);
        house.ShowInterstitial("0000000000000b04");
        house.ShowRewarded("0000000000000b05");
        house.ShowAppOpen("0000000000000b06");
        // Past the rewarded video's countdown, so its close button shows too.
        runtime.Advance(house.GetProfile().rewardCountdownSeconds + 0.5f);
    }

    Sdk::Ads::House::HouseAdNetwork house{{}, 5};
    App::HouseAdView* view = nullptr;
};

TEST_F(ButtonLabels, EveryCaptionReadsOnItsPlateAndKeepsClearOfItsEdges) {
    int checked = 0;
    for (Engine::Component* component : runtime.GetScene().GetLiveComponents()) {
        auto* button = dynamic_cast<Engine::UI::Button*>(component);
        if (!button || !button->GetTargetImage()) {
            continue;
        }
        const Engine::UI::Image& plate = *button->GetTargetImage();
        for (const Engine::UI::Label* caption : CaptionsOf(button->GetGameObject())) {
            const std::string path = App::PathOf(caption->GetGameObject());
            SCOPED_TRACE(path + " \"" + caption->text + "\"");
            ++checked;
            std::string problem;
            const float contrast = WorstContrast(*caption, *button, problem);
            EXPECT_TRUE(problem.empty()) << problem;
            EXPECT_GE(contrast, MinimumContrast);

            const auto [labelMin, labelMax] = caption->GetScreenRect();
            const auto [plateMin, plateMax] = plate.GetScreenRect();
            const float margin = MinimumMargin * (plateMax.y - plateMin.y);
            EXPECT_GE(labelMin.x - plateMin.x, margin) << "too close to the plate's left end";
            EXPECT_GE(plateMax.x - labelMax.x, margin) << "too close to the plate's right end";
            EXPECT_GE(labelMin.y - plateMin.y, margin * 0.5f) << "too close to the plate's top";
            EXPECT_GE(plateMax.y - labelMax.y, margin * 0.5f) << "too close to the plate's bottom";
        }
    }
    // The title's, the stage's, the popups', the dialogs', the between-stage screen's, the
    // result's, the history's and the three adverts' close buttons: far more than a handful.
    EXPECT_GT(checked, 20);
}

} // namespace
} // namespace AutomationTests
