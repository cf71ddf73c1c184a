// The UI drawn in a real GL context (under X when there is a display, otherwise SDL's offscreen
// driver): labels where their rectangles say and nowhere else, drawn again without being
// rasterised again, button tints and group alphas in the pixels. Skipped without a context.
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"
#include "support/HiddenWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Backends::GlApi;
using namespace Engine::UI;

std::string ApiName(const ::testing::TestParamInfo<GlApi>& info) {
    return info.param == GlApi::Es30 ? "Es30" : "DesktopCore33";
}

// Pixels with ink on the black of a scene without a camera.
bool IsInk(glm::u8vec4 pixel) {
    return std::max({pixel.r, pixel.g, pixel.b}) > 40;
}

struct InkCount {
    int inside = 0;
    int outside = 0;
};

// Ink inside a screen rectangle, and outside it with a pixel of slack for the edge.
InkCount CountInk(const Backends::RgbaImage& image, std::pair<glm::vec2, glm::vec2> rect) {
    InkCount count;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!IsInk(image.At(x, y))) {
                continue;
            }
            const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const bool inside = p.x >= rect.first.x - 1.0f && p.x <= rect.second.x + 1.0f && p.y >= rect.first.y - 1.0f &&
                                p.y <= rect.second.y + 1.0f;
            ++(inside ? count.inside : count.outside);
        }
    }
    return count;
}

// The bounds of the ink in a frame.
std::pair<glm::ivec2, glm::ivec2> InkBounds(const Backends::RgbaImage& image) {
    glm::ivec2 low{image.width, image.height};
    glm::ivec2 high{-1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (IsInk(image.At(x, y))) {
                low = glm::min(low, glm::ivec2(x, y));
                high = glm::max(high, glm::ivec2(x, y));
            }
        }
    }
    return {low, high};
}

class UiRenderTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override {
        // Half the reference size: the canvas scales by 0.5, so the text is rasterised small.
        auto opened = Backends::SdlPlatform::Open(TestSupport::HiddenWindow({540, 960}, GetParam()));
        if (!opened) {
            GTEST_SKIP() << "no GL context here: " << opened.Error();
        }
        platform = std::move(opened.Value());
        ASSERT_TRUE(platform->PollEvents(runtime));
        canvasObject = &runtime.GetScene().CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
    }

    void MakeRenderer(Backends::RendererOptions options = {}) {
        auto created = Backends::GlRenderer::Create(options);
        ASSERT_TRUE(created) << created.Error();
        renderer = std::move(created.Value());
    }

    void TearDown() override {
        renderer.reset();
        platform.reset();
    }

    Label& AddLabel(const std::string& text, glm::vec2 position, glm::vec2 size) {
        Engine::GameObject& object = canvasObject->CreateChild("Label");
        object.GetTransform().SetLocalPosition({position, 0.0f});
        Label& label = object.AddComponent<Label>();
        label.text = text;
        label.size = size;
        label.color = glm::vec4(1.0f);
        return label;
    }

    Image& AddImage(Engine::GameObject& parent, glm::vec2 position, glm::vec2 size, glm::vec4 colour) {
        Engine::GameObject& object = parent.CreateChild("Image");
        object.GetTransform().SetLocalPosition({position, 0.0f});
        Image& image = object.AddComponent<Image>();
        image.size = size;
        image.color = colour;
        return image;
    }

    Backends::RgbaImage Frame() {
        runtime.Step(1.0f / 30.0f);
        renderer->Render(runtime.GetScene());
        return renderer->ReadPixels();
    }

    glm::u8vec4 At(const Backends::RgbaImage& image, glm::vec2 canvasPoint) const {
        const glm::vec2 p = canvas->CanvasToScreen(canvasPoint);
        return image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    Engine::Runtime runtime{{.seed = 42}};
    std::unique_ptr<Backends::SdlPlatform> platform;
    std::unique_ptr<Backends::GlRenderer> renderer;
    Engine::GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

TEST_P(UiRenderTest, AJapaneseLabelDrawsInsideItsRectangleAndOnlyOnce) {
    MakeRenderer();
    Label& label = AddLabel("あなたの脳年齢は...", {0.0f, 300.0f}, {900.0f, 160.0f});
    const Backends::RgbaImage first = Frame();
    const InkCount ink = CountInk(first, label.GetScreenRect());
    EXPECT_GT(ink.inside, 200) << "the glyphs show";
    EXPECT_EQ(ink.outside, 0) << "nothing outside the rectangle";
    // The text's texture holds its coverage alone, read as white with that coverage: over the
    // black background a white label is grey where it is partly covered, never tinted.
    int coloured = 0;
    for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            const glm::u8vec4 p = first.At(x, y);
            coloured += (p.r != p.g || p.g != p.b) ? 1 : 0;
        }
    }
    EXPECT_EQ(coloured, 0);
    Backends::TextStats stats = renderer->GetTextStats();
    EXPECT_EQ(stats.rasterised, 1u);
    EXPECT_EQ(stats.labelsDrawn, 1u);

    // The same label again: drawn from its texture.
    const Backends::RgbaImage second = Frame();
    EXPECT_EQ(renderer->GetTextStats().rasterised, 1u);
    EXPECT_EQ(renderer->GetTextStats().labelsDrawn, 1u);
    EXPECT_EQ(second.pixels, first.pixels);

    // A new colour or a fade is only a tint; a new text is one new rasterisation.
    label.color = {1.0f, 0.0f, 0.0f, 0.5f};
    const Backends::RgbaImage tinted = Frame();
    EXPECT_EQ(renderer->GetTextStats().rasterised, 1u);
    const auto [low, high] = InkBounds(tinted);
    int greenOrBlue = 0;
    for (int y = low.y; y <= high.y; ++y) {
        for (int x = low.x; x <= high.x; ++x) {
            const glm::u8vec4 p = tinted.At(x, y);
            greenOrBlue += (p.g > 8 || p.b > 8) ? 1 : 0;
            EXPECT_LE(p.r, 130) << "half opaque red at most";
        }
    }
    EXPECT_EQ(greenOrBlue, 0);
    label.text = "38<size=100>才</size>";
    Frame();
    Frame();
    EXPECT_EQ(renderer->GetTextStats().rasterised, 2u);
}

// A button's label growing under the finger and shrinking back: stretched while the size moves,
// rasterised once at the size it comes to rest at, and drawn from the cache when it returns.
TEST_P(UiRenderTest, ALabelChangingSizeIsRasterisedOnlyWhereItComesToRest) {
    MakeRenderer();
    Label& label = AddLabel("はい", {0.0f, 0.0f}, {400.0f, 200.0f});
    Engine::Transform& pose = label.GetTransform();
    Frame();
    ASSERT_EQ(renderer->GetTextStats().rasterised, 1u);
    for (const float scale : {1.05f, 1.1f, 1.15f, 1.2f}) {
        pose.SetLocalScale({scale, scale, 0.0f});
        Frame();
    }
    EXPECT_EQ(renderer->GetTextStats().rasterised, 1u) << "growing";
    const auto [grownLow, grownHigh] = InkBounds(Frame());
    EXPECT_EQ(renderer->GetTextStats().rasterised, 2u) << "at rest at 1.2";
    for (const float scale : {1.15f, 1.1f, 1.05f, 1.0f}) {
        pose.SetLocalScale({scale, scale, 1.0f});
        Frame();
    }
    const auto [restLow, restHigh] = InkBounds(Frame());
    EXPECT_EQ(renderer->GetTextStats().rasterised, 2u) << "back at 1, a look it had";
    EXPECT_NEAR(static_cast<float>(grownHigh.x - grownLow.x) / static_cast<float>(restHigh.x - restLow.x), 1.2f, 0.05f);
}

TEST_P(UiRenderTest, AnchorsPlaceTheTextInTheRectangle) {
    MakeRenderer();
    struct Case {
        TextAnchor anchor;
        const char* name;
    };
    const Case cases[] = {{TextAnchor::UpperLeft, "upper left"}, {TextAnchor::MiddleCenter, "middle centre"},
                          {TextAnchor::LowerRight, "lower right"}};
    Label& label = AddLabel("才才", {0.0f, 0.0f}, {800.0f, 600.0f});
    label.fontSize = 100.0f;
    for (const Case& c : cases) {
        label.alignment = c.anchor;
        const Backends::RgbaImage frame = Frame();
        const auto [rectLow, rectHigh] = label.GetScreenRect();
        const auto [low, high] = InkBounds(frame);
        ASSERT_GE(high.x, 0) << c.name << ": nothing drawn";
        const glm::vec2 inkCentre = glm::vec2(low + high) * 0.5f;
        const glm::vec2 rectCentre = (rectLow + rectHigh) * 0.5f;
        // The glyphs sit a few pixels inside their own box.
        constexpr float Slack = 12.0f;
        if (c.anchor == TextAnchor::UpperLeft) {
            EXPECT_NEAR(static_cast<float>(low.x), rectLow.x, Slack) << c.name;
            EXPECT_NEAR(static_cast<float>(low.y), rectLow.y, Slack) << c.name;
        } else if (c.anchor == TextAnchor::LowerRight) {
            EXPECT_NEAR(static_cast<float>(high.x), rectHigh.x, Slack) << c.name;
            EXPECT_NEAR(static_cast<float>(high.y), rectHigh.y, Slack) << c.name;
        } else {
            EXPECT_NEAR(inkCentre.x, rectCentre.x, 3.0f) << c.name;
            EXPECT_NEAR(inkCentre.y, rectCentre.y, Slack) << c.name;
        }
        // 100 units at half scale: glyphs about 50 pixels tall.
        EXPECT_NEAR(static_cast<float>(high.y - low.y), 45.0f, 8.0f) << c.name;
    }
}

// A button pressed and held shows its pressed tint; a group at half alpha halves what is under it.
TEST_P(UiRenderTest, ImagesCarryTheirButtonTintAndTheirGroupsAlpha) {
    MakeRenderer();
    runtime.GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
    Image& plain = AddImage(*canvasObject, {-300.0f, 0.0f}, {200.0f, 200.0f}, glm::vec4(1.0f));
    Image& pressed = AddImage(*canvasObject, {0.0f, 0.0f}, {200.0f, 200.0f}, glm::vec4(1.0f));
    Button& button = pressed.GetGameObject().AddComponent<Button>();
    Engine::GameObject& panel = canvasObject->CreateChild("Panel");
    panel.AddComponent<PanelGroup>().alpha = 0.5f;
    Engine::GameObject& inner = panel.CreateChild("Inner");
    inner.AddComponent<PanelGroup>().alpha = 0.5f;
    AddImage(inner, {300.0f, 0.0f}, {200.0f, 200.0f}, glm::vec4(1.0f));
    Label& faded = AddLabel("才", {300.0f, 400.0f}, {300.0f, 200.0f});
    faded.GetGameObject().SetParent(&panel);
    faded.GetTransform().SetLocalPosition({300.0f, 400.0f, 0.0f});
    faded.fontSize = 150.0f;

    runtime.GetInput().SetPointerPosition(canvas->CanvasToScreen({0.0f, 0.0f}));
    runtime.GetInput().PressPointer();
    Frame();
    runtime.Advance(0.3f);
    const Backends::RgbaImage frame = Frame();
    ASSERT_EQ(button.GetState(), SelectionState::Pressed);
    const auto channel = [](glm::u8vec4 p) { return static_cast<int>(p.r); };
    EXPECT_NEAR(channel(At(frame, plain.GetTransform().GetLocalPosition())), 255, 2);
    EXPECT_NEAR(channel(At(frame, {0.0f, 0.0f})), static_cast<int>(button.colors.pressedColor.r * 255.0f + 0.5f), 3);
    EXPECT_NEAR(channel(At(frame, {300.0f, 0.0f})), 64, 3) << "a quarter: two groups of one half";
    int brightest = 0;
    const auto [rectLow, rectHigh] = faded.GetScreenRect();
    for (int y = static_cast<int>(rectLow.y); y < static_cast<int>(rectHigh.y); ++y) {
        for (int x = static_cast<int>(rectLow.x); x < static_cast<int>(rectHigh.x); ++x) {
            brightest = std::max(brightest, channel(frame.At(x, y)));
        }
    }
    EXPECT_NEAR(brightest, 128, 4) << "the label at its group's half alpha";
}

// A plain opaque image over the whole screen (the start-up screen's and the menus' backdrop) is
// drawn by a clear: what lies under it does not show, what lies over it does, and its colour
// is the one an image short of the screen's edge (drawn as a quad) has. A translucent one hides
// nothing.
TEST_P(UiRenderTest, ABackdropHidesWhatIsUnderItAndNothingOverIt) {
    MakeRenderer();
    struct Case {
        const char* name;
        glm::vec2 size;
        float alpha;
    };
    const Case cases[] = {
        {"over the whole screen", {1080.0f, 1920.0f}, 1.0f},
        {"short of the screen's edge", {1040.0f, 1880.0f}, 1.0f},
        {"translucent, over the whole screen", {1080.0f, 1920.0f}, 0.5f},
    };
    const glm::vec4 green{0.15f, 0.45f, 0.25f, 1.0f};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Engine::GameObject& layer = canvasObject->CreateChild("Layer");
        AddImage(layer, {0.0f, 300.0f}, {200.0f, 200.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
        AddImage(layer, {0.0f, 0.0f}, each.size, {glm::vec3(green), each.alpha});
        AddImage(layer, {0.0f, -300.0f}, {200.0f, 200.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
        const Backends::RgbaImage frame = Frame();

        const glm::u8vec4 under = At(frame, {0.0f, 300.0f});
        const glm::u8vec4 over = At(frame, {0.0f, -300.0f});
        const glm::u8vec4 backdrop = At(frame, {-300.0f, 0.0f});
        EXPECT_EQ(over, glm::u8vec4(0, 0, 255, 255));
        if (each.alpha < 1.0f) {
            EXPECT_GT(under.r, 100) << "seen through the translucent backdrop";
        } else {
            EXPECT_EQ(under, backdrop) << "the red image under the backdrop shows";
            EXPECT_NEAR(backdrop.r, 38, 1);
            EXPECT_NEAR(backdrop.g, 115, 1);
            EXPECT_NEAR(backdrop.b, 64, 1);
        }
        layer.SetActive(false);
    }
}

TEST_P(UiRenderTest, AMissingFontIsReportedOnceAndOnlyLabelsAreSkipped) {
    Engine::Log::Capture log;
    Backends::RendererOptions options;
    options.fontFile = "/nonexistent/fonts/none.ttf";
    MakeRenderer(options);
    AddLabel("才", {0.0f, 300.0f}, {400.0f, 200.0f});
    AddImage(*canvasObject, {0.0f, -300.0f}, {200.0f, 200.0f}, glm::vec4(1.0f));
    Frame();
    const Backends::RgbaImage frame = Frame();
    EXPECT_EQ(renderer->GetTextStats().labelsDrawn, 0u);
    EXPECT_NEAR(static_cast<int>(At(frame, {0.0f, -300.0f}).r), 255, 2) << "images still draw";
    int reports = 0;
    for (const Engine::LogEntry& entry : log.Entries()) {
        reports += entry.text.find(options.fontFile) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
}

INSTANTIATE_TEST_SUITE_P(Contexts, UiRenderTest, ::testing::Values(GlApi::DesktopCore33, GlApi::Es30), ApiName);

} // namespace
