// Real frames in a real GL context: under X when there is a display, otherwise with SDL's
// offscreen driver, which needs none. Skipped when neither can give a context.
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/Render.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UI.h"
#include "support/HiddenWindow.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Backends::GlApi;

constexpr glm::vec3 SkyTop{0.1f, 0.2f, 0.9f};
constexpr glm::vec3 SkyHorizon{0.9f, 0.9f, 0.9f};
constexpr glm::vec3 SkyBottom{0.2f, 0.6f, 0.2f};

std::string ApiName(const ::testing::TestParamInfo<GlApi>& info) {
    return info.param == GlApi::Es30 ? "Es30" : "DesktopCore33";
}

// Pixels compared with a small tolerance: multisampling and 8-bit rounding.
::testing::AssertionResult Near(glm::u8vec4 actual, glm::vec3 expected, int tolerance = 4) {
    const glm::ivec3 want = glm::ivec3(glm::round(expected * 255.0f));
    const glm::ivec3 got{actual.r, actual.g, actual.b};
    const glm::ivec3 difference = glm::abs(got - want);
    if (difference.x <= tolerance && difference.y <= tolerance && difference.z <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x
                                         << ", " << want.y << ", " << want.z << ")";
}

// An image of four solid quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right, so that a flipped or mirrored mapping shows.
void WriteQuadrants(const std::string& file) {
    constexpr int Size = 8;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const bool right = x >= Size / 2;
            const bool bottom = y >= Size / 2;
            const glm::u8vec3 colour = !bottom ? (right ? glm::u8vec3(0, 255, 0) : glm::u8vec3(255, 0, 0))
                                               : (right ? glm::u8vec3(255) : glm::u8vec3(0, 0, 255));
            pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, 255});
        }
    }
    ASSERT_NE(stbi_write_png(file.c_str(), Size, Size, 4, pixels.data(), Size * 4), 0);
}

// Pixels whose colours differ by more than rounding.
Backends::Opened<Backends::GlRenderer> RendererKeeping(Backends::FrameKeeping keeping) {
    Backends::RendererOptions options;
    options.keepFrame = keeping;
    return Backends::GlRenderer::Create(options);
}

std::size_t DifferingPixels(const Backends::RgbaImage& a, const Backends::RgbaImage& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < a.pixels.size() && i + 2 < b.pixels.size(); i += 4) {
        count += std::abs(a.pixels[i] - b.pixels[i]) + std::abs(a.pixels[i + 1] - b.pixels[i + 1]) +
                         std::abs(a.pixels[i + 2] - b.pixels[i + 2]) > 3
                     ? 1
                     : 0;
    }
    return count;
}

Engine::Sprite SpriteOf(const std::string& file, glm::vec2 pixels, float pixelsPerUnit) {
    auto texture = std::make_shared<Engine::Texture>();
    texture->path = fs::path(file).stem().string();
    texture->file = file;
    Engine::Sprite sprite;
    sprite.texture = texture;
    sprite.rect = {0.0f, 0.0f, pixels.x, pixels.y};
    sprite.pixelsPerUnit = pixelsPerUnit;
    return sprite;
}

class GlRendererTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override {
        auto opened = Backends::SdlPlatform::Open(TestSupport::HiddenWindow({320, 480}, GetParam()));
        if (!opened) {
            GTEST_SKIP() << "no GL context here: " << opened.Error();
        }
        platform = std::move(opened.Value());
        auto created = Backends::GlRenderer::Create();
        ASSERT_TRUE(created) << created.Error();
        renderer = std::move(created.Value());
        ASSERT_TRUE(platform->PollEvents(runtime));
        screen = glm::vec2(runtime.GetDevice().GetScreenSize());
        ASSERT_EQ(glm::ivec2(screen), platform->GetDrawableSize());

        folder = fs::temp_directory_path() / ("oddcard-render-" + std::to_string(::getpid()) + "-" + ApiName({GetParam(), 0}));
        fs::create_directories(folder);
    }

    void TearDown() override {
        renderer.reset();
        platform.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Looks along +Z from the origin; the light adds nothing, so colours come out as authored.
    Engine::Camera& BuildCameraAndLight() {
        Engine::Scene& scene = runtime.GetScene();
        auto& camera = scene.CreateObject("Main Camera").AddComponent<Engine::Camera>();
        camera.SetMain(true);
        auto& light = scene.CreateObject("Light").AddComponent<Engine::Light>();
        light.intensity = 0.0f;
        light.ambient = glm::vec3(1.0f);
        light.GetTransform().SetLocalEulerAngles({50.0f, -30.0f, 0.0f});

        auto sky = std::make_shared<Engine::Material>();
        sky->shader = "Sky";
        sky->colors = {{"top", glm::vec4(SkyTop, 1.0f)},
                       {"horizon", glm::vec4(SkyHorizon, 1.0f)},
                       {"bottom", glm::vec4(SkyBottom, 1.0f)}};
        // Sharp: the top and bottom colours reach almost to the horizon.
        sky->floats = {{"topExponent", 0.01f}, {"bottomExponent", 0.01f}};
        scene.SetSkyMaterial(sky);
        return camera;
    }

    // The scene's light made to cast full shadows, from behind the camera, a little from the
    // upper left: shadows fall to the lower right.
    Engine::Light& ShadowingLight() {
        Engine::Light& light = *runtime.GetScene().FindComponents<Engine::Light>().front();
        light.intensity = 1.0f;
        light.ambient = glm::vec3(0.2f);
        light.shadowStrength = 1.0f;
        light.GetTransform().SetLocalEulerAngles({15.0f, 15.0f, 0.0f});
        return light;
    }

    Engine::MeshRenderer& AddMesh(glm::vec3 position, glm::vec3 scale, glm::vec4 colour) {
        Engine::GameObject& object = runtime.GetScene().CreateObject("Mesh");
        object.GetTransform().SetLocalPosition(position);
        object.GetTransform().SetLocalScale(scale);
        auto& mesh = object.AddComponent<Engine::MeshRenderer>();
        mesh.color = colour;
        return mesh;
    }

    Engine::SpriteRenderer& AddSprite(glm::vec3 position, const Engine::Sprite& sprite, glm::vec4 tint = glm::vec4(1.0f)) {
        Engine::GameObject& object = runtime.GetScene().CreateObject("Sprite");
        object.GetTransform().SetLocalPosition(position);
        auto& renderer = object.AddComponent<Engine::SpriteRenderer>();
        renderer.SetSprite(sprite);
        renderer.SetColor(tint);
        return renderer;
    }

    Backends::RgbaImage Frame() {
        renderer->Render(runtime.GetScene());
        return renderer->ReadPixels();
    }

    glm::u8vec4 At(const Backends::RgbaImage& image, const Engine::Camera& camera, glm::vec3 world) {
        const glm::vec3 point = camera.WorldToScreenPoint(world);
        return image.At(static_cast<int>(point.x), static_cast<int>(point.y));
    }

    Engine::Runtime runtime{{.seed = 42}};
    std::unique_ptr<Backends::SdlPlatform> platform;
    std::unique_ptr<Backends::GlRenderer> renderer;
    glm::vec2 screen{0.0f};
    fs::path folder;
};

TEST_P(GlRendererTest, SkyCubeAndSpriteLandWhereTheCameraSaysInTheirColours) {
    Engine::Camera& camera = BuildCameraAndLight();
    AddMesh({-1.2f, 0.3f, 6.0f}, glm::vec3(1.2f), {1.0f, 0.0f, 0.0f, 1.0f});
    const std::string file = (folder / "quadrants.png").string();
    WriteQuadrants(file);
    // 8 pixels at 4 a unit: a 2 x 2 square centred on its pose.
    AddSprite({1.2f, 0.0f, 6.0f}, SpriteOf(file, {8, 8}, 4.0f));

    const Backends::RgbaImage image = Frame();
    ASSERT_EQ(image.width, static_cast<int>(screen.x));
    ASSERT_EQ(image.height, static_cast<int>(screen.y));

    EXPECT_TRUE(Near(image.At(static_cast<int>(screen.x) / 2, 4), SkyTop, 8)) << "top of the screen";
    EXPECT_TRUE(Near(image.At(static_cast<int>(screen.x) / 2, static_cast<int>(screen.y) - 5), SkyBottom, 8))
        << "bottom of the screen";
    EXPECT_TRUE(Near(At(image, camera, {-1.2f, 0.5f, 5.4f}), {1.0f, 0.0f, 0.0f})) << "the cube's front face";

    struct Quadrant {
        const char* name;
        glm::vec2 offset;
        glm::vec3 colour;
    };
    const std::vector<Quadrant> quadrants = {
        {"top-left", {-0.5f, 0.5f}, {1, 0, 0}},
        {"top-right", {0.5f, 0.5f}, {0, 1, 0}},
        {"bottom-left", {-0.5f, -0.5f}, {0, 0, 1}},
        {"bottom-right", {0.5f, -0.5f}, {1, 1, 1}},
    };
    for (const Quadrant& q : quadrants) {
        EXPECT_TRUE(Near(At(image, camera, {1.2f + q.offset.x, q.offset.y, 6.0f}), q.colour)) << q.name;
    }
}

// A face takes the light on the side it falls on: a sprite turned away from the camera shows
// its back lit as brightly as its front would be, not left in the ambient light alone.
TEST_P(GlRendererTest, ASpriteIsLitOnWhicheverSideTheLightFallsOn) {
    Engine::Camera& camera = BuildCameraAndLight();
    Engine::Light& light = ShadowingLight();
    light.shadowStrength = 0.0f;
    const std::string file = (folder / "white.png").string();
    const std::vector<unsigned char> white(8 * 8 * 4, 255);
    ASSERT_NE(stbi_write_png(file.c_str(), 8, 8, 4, white.data(), 8 * 4), 0);
    Engine::SpriteRenderer& sprite = AddSprite({0.0f, 0.0f, 6.0f}, SpriteOf(file, {8, 8}, 4.0f));

    const glm::u8vec4 front = At(Frame(), camera, {0.0f, 0.0f, 6.0f});
    sprite.GetTransform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    const glm::u8vec4 back = At(Frame(), camera, {0.0f, 0.0f, 6.0f});
    EXPECT_GT(front.g, static_cast<int>((light.ambient.g + 0.3f) * 255.0f));
    EXPECT_TRUE(Near(back, glm::vec3(front) / 255.0f));
}

// See-through things are drawn over what is behind them; a texture that cannot be read is
// reported once and drawn as a plain quad in its tint.
TEST_P(GlRendererTest, TranslucentSpriteOverTheCubeAndMissingTexturesDrawPlain) {
    Engine::Camera& camera = BuildCameraAndLight();
    AddMesh({0.0f, 0.0f, 6.0f}, glm::vec3(2.0f), {1.0f, 0.0f, 0.0f, 1.0f});
    const std::string missing = (folder / "missing.png").string();
    const std::string broken = (folder / "broken.png").string();
    { std::ofstream(broken) << "not a picture"; }
    AddSprite({-0.5f, 0.0f, 4.0f}, SpriteOf(missing, {50, 50}, 100.0f), {0.0f, 0.0f, 1.0f, 0.5f});
    AddSprite({0.5f, 0.0f, 4.0f}, SpriteOf(broken, {50, 50}, 100.0f), {0.0f, 1.0f, 0.0f, 1.0f});

    Engine::Log::Capture log;
    Frame();
    const Backends::RgbaImage image = Frame();
    EXPECT_TRUE(Near(At(image, camera, {-0.5f, 0.0f, 4.0f}), {0.5f, 0.0f, 0.5f}, 6)) << "half blue over red";
    EXPECT_TRUE(Near(At(image, camera, {0.5f, 0.0f, 4.0f}), {0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(Near(At(image, camera, {0.0f, 0.8f, 5.0f}), {1.0f, 0.0f, 0.0f})) << "the cube around them";

    int missingReports = 0;
    int brokenReports = 0;
    for (const Engine::LogEntry& entry : log.Entries()) {
        missingReports += entry.text.find(missing) != std::string::npos ? 1 : 0;
        brokenReports += entry.text.find(broken) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(missingReports, 1) << "once, not every frame";
    EXPECT_EQ(brokenReports, 1);
}

// The UI goes over the 3D scene; the screenshot is the picture the right way up.
TEST_P(GlRendererTest, CanvasImagesCoverTheSceneAndScreenshotsAreUpright) {
    BuildCameraAndLight();
    Engine::GameObject& canvasObject = runtime.GetScene().CreateObject("Canvas");
    auto& canvas = canvasObject.AddComponent<Engine::UI::Canvas>();
    // A bar across the top quarter of the reference canvas, and a hidden one over everything.
    Engine::GameObject& bar = canvasObject.CreateChild("Bar");
    bar.GetTransform().SetLocalPosition({0.0f, 720.0f, 0.0f});
    auto& image = bar.AddComponent<Engine::UI::Image>();
    image.size = {1080.0f, 480.0f};
    image.color = {1.0f, 1.0f, 0.0f, 1.0f};
    Engine::GameObject& hidden = canvasObject.CreateChild("Hidden");
    hidden.AddComponent<Engine::UI::Image>().size = {5000.0f, 5000.0f};
    hidden.SetActive(false);

    const Backends::RgbaImage frame = Frame();
    const glm::vec2 barCentre = canvas.CanvasToScreen({0.0f, 720.0f});
    EXPECT_TRUE(Near(frame.At(static_cast<int>(barCentre.x), static_cast<int>(barCentre.y)), {1.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(Near(frame.At(static_cast<int>(screen.x) / 2, static_cast<int>(screen.y) - 5), SkyBottom, 8));

    const std::string shot = (folder / "shot.png").string();
    ASSERT_TRUE(renderer->Screenshot(shot).IsOk());
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, frame.width);
    EXPECT_EQ(height, frame.height);
    auto shotAt = [&](int x, int y) {
        const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
        return glm::u8vec4(p[0], p[1], p[2], 255);
    };
    EXPECT_TRUE(Near(shotAt(static_cast<int>(barCentre.x), static_cast<int>(barCentre.y)), {1.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(Near(shotAt(width / 2, height - 5), SkyBottom, 8));
    stbi_image_free(pixels);
}

// An opaque plain image over the whole screen lets the world go undrawn; a see-through one,
// or one that leaves part of the screen open, must not.
TEST_P(GlRendererTest, TheWorldShowsUnlessAnOpaqueImageCoversTheWholeScreen) {
    Engine::Camera& camera = BuildCameraAndLight();
    AddMesh({-1.2f, 0.3f, 6.0f}, glm::vec3(1.2f), {1.0f, 0.0f, 0.0f, 1.0f});
    Engine::GameObject& canvasObject = runtime.GetScene().CreateObject("Canvas");
    canvasObject.AddComponent<Engine::UI::Canvas>();
    Engine::GameObject& cover = canvasObject.CreateChild("Cover");
    auto& image = cover.AddComponent<Engine::UI::Image>();
    image.size = {5000.0f, 5000.0f};
    constexpr glm::vec3 Blue{0.2f, 0.2f, 0.8f};
    constexpr glm::vec3 Red{1.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        float alpha;
        // The cover's left edge at the canvas centre: the left half of the screen stays open.
        bool leavesTheLeftOpen;
        glm::vec3 onTheCube;
    };
    const Case cases[] = {
        {"opaque over everything", 1.0f, false, Blue},
        {"half see-through over everything", 0.5f, false, glm::mix(Red, Blue, 0.5f)},
        {"opaque over the right half", 1.0f, true, Red},
    };
    for (const Case& c : cases) {
        image.color = glm::vec4(Blue, c.alpha);
        cover.GetTransform().SetLocalPosition({c.leavesTheLeftOpen ? 2500.0f : 0.0f, 0.0f, 0.0f});
        const Backends::RgbaImage frame = Frame();
        EXPECT_TRUE(Near(At(frame, camera, {-1.2f, 0.3f, 5.4f}), c.onTheCube, 12)) << c.name;
        if (c.alpha >= 1.0f) {
            EXPECT_TRUE(Near(frame.At(static_cast<int>(screen.x) - 5, static_cast<int>(screen.y) / 2), Blue))
                << c.name << ": the right edge";
        }
    }
}

// Mipmaps are made from the image itself: a fine black and white check, odd on both sides,
// seen a few times smaller than its texels reads as the grey between, not as black (a level
// missing) or as one of its colours (no filtering).
TEST_P(GlRendererTest, AnImageSeenSmallReadsAsTheMeanOfItsTexels) {
    Engine::Camera& camera = BuildCameraAndLight();
    constexpr int Width = 63;
    constexpr int Height = 65;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const unsigned char value = (x + y) % 2 == 0 ? 255 : 0;
            pixels.insert(pixels.end(), {value, value, value, 255});
        }
    }
    const std::string file = (folder / "check.png").string();
    ASSERT_NE(stbi_write_png(file.c_str(), Width, Height, 4, pixels.data(), Width * 4), 0);
    // A quarter of a unit at six units away: some sixteen pixels across.
    AddSprite({0.0f, 0.0f, 6.0f}, SpriteOf(file, {Width, Height}, Width * 4.0f));
    const Backends::RgbaImage image = Frame();
    EXPECT_TRUE(Near(At(image, camera, {0.0f, 0.0f, 6.0f}), glm::vec3(0.5f), 24));
}

// Casters that keep still are drawn into the shadow map once and only the moving ones each
// frame; whatever moves, settles or leaves, the frame must be the one a renderer with no
// history draws from the same scene.
TEST_P(GlRendererTest, ShadowsOfStillAndMovingCastersMatchAFreshlyDrawnFrame) {
    Engine::Scene& scene = runtime.GetScene();
    BuildCameraAndLight();
    Engine::Light& light = ShadowingLight();
    Engine::MeshRenderer& wall = AddMesh({0.0f, 0.0f, 10.0f}, {20.0f, 20.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    wall.castShadows = false;
    // A large still caster, as the table is: the light's frustum stays put while the mover moves.
    AddMesh({0.0f, 0.0f, 9.0f}, {12.0f, 12.0f, 0.2f}, {0.9f, 0.9f, 0.6f, 1.0f});
    AddMesh({-1.5f, 1.0f, 7.0f}, glm::vec3(1.0f), {1.0f, 0.0f, 0.0f, 1.0f});
    Engine::MeshRenderer& mover = AddMesh({1.5f, -1.0f, 7.0f}, glm::vec3(1.0f), {0.0f, 0.0f, 1.0f, 1.0f});
    Engine::Transform& moverPose = mover.GetTransform();

    auto fresh = Backends::GlRenderer::Create();
    ASSERT_TRUE(fresh) << fresh.Error();
    struct Step {
        const char* name;
        int frames;
        glm::vec3 moverFrom;
        glm::vec3 moverStep;
    };
    const Step steps[] = {
        {"everything still long enough to settle", 30, {1.5f, -1.0f, 7.0f}, {0.0f, 0.0f, 0.0f}},
        {"the settled mover starts to move", 3, {1.5f, -1.0f, 7.0f}, {0.05f, 0.05f, 0.0f}},
        {"it moves on, over where it was", 10, {1.0f, -1.5f, 7.0f}, {0.1f, 0.0f, 0.0f}},
        {"it stops and settles somewhere else", 30, {-0.5f, -1.5f, 7.0f}, {0.0f, 0.0f, 0.0f}},
        {"it jumps far away", 1, {4.0f, 3.0f, 7.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Step& step : steps) {
        for (int frame = 0; frame < step.frames; ++frame) {
            moverPose.SetLocalPosition(step.moverFrom + step.moverStep * static_cast<float>(frame));
            renderer->Render(scene);
        }
        const Backends::RgbaImage kept = renderer->ReadPixels();
        fresh.Value()->Render(scene);
        const Backends::RgbaImage drawnAfresh = fresh.Value()->ReadPixels();
        ASSERT_EQ(kept.pixels.size(), drawnAfresh.pixels.size());
        EXPECT_EQ(DifferingPixels(kept, drawnAfresh), 0u) << step.name;
    }

    // Not vacuous: the casters do darken the wall.
    const Backends::RgbaImage shadowed = Frame();
    light.shadows = false;
    const Backends::RgbaImage unshadowed = Frame();
    EXPECT_GT(DifferingPixels(shadowed, unshadowed), 500u);
    // A frame without a shadow map is drawn by the same programs, the map weighed by nothing:
    // it must come out as lit as one whose map is there with no strength.
    light.shadows = true;
    light.shadowStrength = 0.0f;
    EXPECT_EQ(DifferingPixels(Frame(), unshadowed), 0u);
}

// A renderer that keeps its last frame draws only where the scene changed. Whatever changes,
// the frame must be the one a renderer drawing every frame whole makes of the same scene, and
// a small change must draw only a small part of the screen.
TEST_P(GlRendererTest, FramesDrawnWhereTheyChangedMatchFramesDrawnWhole) {
    Engine::Scene& scene = runtime.GetScene();
    Engine::Camera& camera = BuildCameraAndLight();
    Engine::Light& light = ShadowingLight();
    // A receiver that casts nothing (as the floor is), a large still caster that holds the
    // light's frustum still (as the table does), a small one, and a mover in front.
    AddMesh({0.0f, 0.0f, 10.0f}, {20.0f, 20.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}).castShadows = false;
    AddMesh({0.0f, 0.0f, 9.4f}, {12.0f, 12.0f, 0.2f}, {0.6f, 0.8f, 0.6f, 1.0f});
    AddMesh({-2.0f, 1.5f, 8.0f}, {1.5f, 1.5f, 0.5f}, {0.9f, 0.9f, 0.6f, 1.0f});
    Engine::Transform& mover = AddMesh({1.5f, -1.0f, 7.0f}, glm::vec3(0.6f), {0.0f, 0.0f, 1.0f, 1.0f}).GetTransform();
    const std::string file = (folder / "quadrants.png").string();
    WriteQuadrants(file);
    Engine::SpriteRenderer& sprite = AddSprite({-1.0f, -1.5f, 6.0f}, SpriteOf(file, {8, 8}, 8.0f));

    Engine::GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<Engine::UI::Canvas>();
    auto addImage = [&](const char* name, glm::vec3 position, glm::vec2 size, glm::vec4 colour) -> Engine::GameObject& {
        Engine::GameObject& object = canvasObject.CreateChild(name);
        object.GetTransform().SetLocalPosition(position);
        auto& image = object.AddComponent<Engine::UI::Image>();
        image.size = size;
        image.color = colour;
        return object;
    };
    Engine::GameObject& button = addImage("Button", {0.0f, -600.0f, 0.0f}, {500.0f, 160.0f}, {0.2f, 0.7f, 0.3f, 1.0f});
    Engine::GameObject& veil = addImage("Veil", {100.0f, -650.0f, 0.0f}, {300.0f, 300.0f}, {1.0f, 0.0f, 1.0f, 0.5f});
    Engine::GameObject& textObject = canvasObject.CreateChild("Text");
    textObject.GetTransform().SetLocalPosition({0.0f, 600.0f, 0.0f});
    auto& label = textObject.AddComponent<Engine::UI::Label>();
    label.text = "ずれ";
    label.color = {1.0f, 1.0f, 1.0f, 1.0f};
    // A small burst in the world, as a cleared stage's sparkles: every particle moves every frame.
    Engine::GameObject& burstObject = scene.CreateObject("Burst");
    burstObject.GetTransform().SetLocalPosition({2.0f, 1.5f, 7.0f});
    auto& burst = burstObject.AddComponent<Engine::ParticleEffect>();
    Engine::ParticleEffectSettings burstSettings;
    burstSettings.burstCount = 20;
    burstSettings.rate = 0.0f;
    burstSettings.loop = false;
    burstSettings.duration = 0.2f;
    burstSettings.lifetime = {0.5f, 0.8f};
    burstSettings.speed = {0.5f, 1.5f};
    burstSettings.size = {0.1f, 0.3f};
    burst.SetSettings(burstSettings);

    auto keeping = RendererKeeping(Backends::FrameKeeping::Offscreen);
    ASSERT_TRUE(keeping) << keeping.Error();
    auto whole = RendererKeeping(Backends::FrameKeeping::Never);
    ASSERT_TRUE(whole) << whole.Error();

    const long long screenPixels = static_cast<long long>(screen.x) * static_cast<long long>(screen.y);
    struct Step {
        const char* name;
        std::function<void()> change;
        // At most this share of the screen drawn again (1: any).
        double mostDrawn;
    };
    const std::vector<Step> steps = {
        {"the first frame", [] {}, 1.0},
        {"nothing changed", [] {}, 0.0},
        {"the mover moves a little, its shadow with it", [&] { mover.SetLocalPosition({1.6f, -0.9f, 7.0f}); }, 0.25},
        {"it moves under the still caster's shadow", [&] { mover.SetLocalPosition({-1.2f, 1.0f, 7.0f}); }, 0.5},
        {"the sprite turns to its other corner", [&] { sprite.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f}); }, 0.25},
        {"the button grows", [&] { button.GetTransform().SetLocalScale({1.1f, 1.1f, 1.0f}); }, 0.25},
        {"the veil fades", [&] { veil.GetComponent<Engine::UI::Image>()->color.a = 0.2f; }, 0.25},
        {"the label's text changes", [&] { label.text = "カード"; }, 0.25},
        {"the veil goes behind the button", [&] { veil.SetParent(nullptr); veil.SetParent(&canvasObject); button.SetParent(nullptr); button.SetParent(&canvasObject); }, 1.0},
        {"the button goes", [&] { button.SetActive(false); }, 0.25},
        {"the mover moves again after all that", [&] { mover.SetLocalPosition({1.0f, -1.5f, 7.0f}); }, 0.25},
        {"a burst of particles in the world", [&] { burst.Play(); burst.Simulate(0.05f); }, 0.25},
        {"its particles fly on", [&] { burst.Simulate(0.1f); }, 0.25},
        {"its particles are gone", [&] { burst.Simulate(2.0f); }, 0.25},
        {"the light turns", [&] { light.GetTransform().SetLocalEulerAngles({20.0f, 10.0f, 0.0f}); }, 1.0},
        {"the camera moves", [&] { camera.GetTransform().SetLocalPosition({0.2f, 0.0f, 0.0f}); }, 1.0},
    };
    for (const Step& step : steps) {
        step.change();
        keeping.Value()->Render(scene);
        const Backends::RgbaImage kept = keeping.Value()->ReadPixels();
        whole.Value()->Render(scene);
        const Backends::RgbaImage drawnWhole = whole.Value()->ReadPixels();
        ASSERT_EQ(kept.pixels.size(), drawnWhole.pixels.size());
        EXPECT_EQ(DifferingPixels(kept, drawnWhole), 0u) << step.name;
        EXPECT_LE(keeping.Value()->GetDrawnPixels(), static_cast<long long>(step.mostDrawn * screenPixels)) << step.name;
    }
}

// The shadow map is fitted to what casts shadows. A caster at the edge of the others that
// sways a little (a character at the table, a card being dealt) must not refit it, or every
// shadowed pixel moves and the whole frame is drawn again; one that goes well beyond it must,
// or its shadow would be cut off.
TEST_P(GlRendererTest, ACasterSwayingAtTheEdgeOfTheShadowsRedrawsOnlyAroundIt) {
    Engine::Scene& scene = runtime.GetScene();
    BuildCameraAndLight();
    Engine::Light& light = ShadowingLight();
    AddMesh({0.0f, 0.0f, 10.0f}, {20.0f, 20.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}).castShadows = false;
    AddMesh({-1.0f, 0.0f, 8.0f}, glm::vec3(0.8f), {0.9f, 0.9f, 0.6f, 1.0f});
    Engine::Transform& swayer = AddMesh({1.0f, 0.0f, 8.0f}, glm::vec3(0.8f), {0.0f, 0.0f, 1.0f, 1.0f}).GetTransform();

    auto keeping = RendererKeeping(Backends::FrameKeeping::Offscreen);
    ASSERT_TRUE(keeping) << keeping.Error();
    auto whole = RendererKeeping(Backends::FrameKeeping::Never);
    ASSERT_TRUE(whole) << whole.Error();
    const long long screenPixels = static_cast<long long>(screen.x) * static_cast<long long>(screen.y);

    const auto frameAt = [&](glm::vec3 position) {
        swayer.SetLocalPosition(position);
        keeping.Value()->Render(scene);
        whole.Value()->Render(scene);
        const Backends::RgbaImage kept = keeping.Value()->ReadPixels();
        const Backends::RgbaImage drawnWhole = whole.Value()->ReadPixels();
        EXPECT_EQ(DifferingPixels(kept, drawnWhole), 0u);
        return keeping.Value()->GetDrawnPixels();
    };
    frameAt({1.0f, 0.0f, 8.0f});
    for (const float sway : {0.02f, 0.04f, 0.02f, 0.0f, -0.02f}) {
        SCOPED_TRACE(sway);
        EXPECT_LE(frameAt({1.0f + sway, sway, 8.0f}), screenPixels / 4);
    }
    // Well beyond the others, its shadow still falls whole: as a renderer fitting afresh draws it.
    frameAt({3.0f, 1.5f, 8.0f});
    auto fresh = RendererKeeping(Backends::FrameKeeping::Never);
    ASSERT_TRUE(fresh) << fresh.Error();
    fresh.Value()->Render(scene);
    const Backends::RgbaImage afresh = fresh.Value()->ReadPixels();
    const Backends::RgbaImage kept = keeping.Value()->ReadPixels();
    EXPECT_LT(DifferingPixels(kept, afresh), screenPixels / 200);
    light.shadows = false;
    fresh.Value()->Render(scene);
    EXPECT_GT(DifferingPixels(kept, fresh.Value()->ReadPixels()), 500u);
}

// The window's buffer is undefined once presented; a screenshot taken after that (as the
// script's and F12's are, between frames) still shows the last frame.
TEST_P(GlRendererTest, AScreenshotAfterThePresentShowsTheLastFrame) {
    Engine::Camera& camera = BuildCameraAndLight();
    AddMesh({0.0f, 0.0f, 6.0f}, glm::vec3(1.5f), {1.0f, 0.0f, 0.0f, 1.0f});
    renderer->Render(runtime.GetScene());
    platform->Present();
    const Backends::RgbaImage image = renderer->ReadPixels();
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_TRUE(Near(At(image, camera, {0.0f, 0.0f, 5.25f}), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(image.At(static_cast<int>(screen.x) / 2, 4), SkyTop, 8));
}

INSTANTIATE_TEST_SUITE_P(Contexts, GlRendererTest, ::testing::Values(GlApi::DesktopCore33, GlApi::Es30), ApiName);

TEST(GlRendererScreenshot, FailsBeforeAnyFrame) {
    auto platform = Backends::SdlPlatform::Open(TestSupport::HiddenWindow({64, 64}));
    if (!platform) {
        GTEST_SKIP() << "no GL context here: " << platform.Error();
    }
    auto renderer = Backends::GlRenderer::Create();
    ASSERT_TRUE(renderer) << renderer.Error();
    EXPECT_FALSE(renderer.Value()->Screenshot((fs::temp_directory_path() / "oddcard-never.png").string()).IsOk());
    EXPECT_TRUE(renderer.Value()->ReadPixels().IsEmpty());
}

} // namespace
