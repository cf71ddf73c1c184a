// A frame kept in a real X window while another X client (as a window manager does while the
// window's edge is dragged) changes the window's size after the game read its size and before
// the frame is shown. The driver sizes the window's buffer to the window at the first drawing
// after a swap; a part copied from a buffer of another size than the frame's is an X error that
// ends this program. After each burst of sizes the window must show what the frame drawn whole
// at the last size is. Needs an X display with room for the largest size (run under a virtual X
// screen by CTest); skipped without one.
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/ui/UI.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// After the test framework: X11's macros (None, Bool, Status) would change its headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr glm::ivec2 StartSize{360, 640};

class GlRendererWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        Backends::WindowOptions options;
        options.size = StartSize;
        // Wholly on the screen: a window's pixels are read back only where the screen shows it.
        options.position = glm::ivec2(0, 0);
        options.vsync = false;
        options.gl = Backends::GlApi::DesktopCore33;
        auto opened = Backends::SdlPlatform::Open(options);
        if (!opened) {
            GTEST_SKIP() << "no window here: " << opened.Error();
        }
        platform = std::move(opened.Value());
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(platform->GetNativeWindow()), &info) ||
            info.subsystem != SDL_SYSWM_X11) {
            GTEST_SKIP() << "not an X11 window";
        }
        window = info.info.x11.window;
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        auto created = Backends::GlRenderer::Create();
        ASSERT_TRUE(created) << created.Error();
        renderer = std::move(created.Value());
        BuildScene();
        ASSERT_TRUE(Settle(StartSize));
        // Only a window that keeps its frame copies parts of it.
        if (renderer->Present(false) == false) {
            GTEST_SKIP() << "this GL shows no parts of a frame: " << renderer->GetDescription();
        }
    }

    void TearDown() override {
        renderer.reset();
        platform.reset();
        if (other) {
            XCloseDisplay(other);
        }
    }

    // A still background in four colours, so that a frame shown shifted or cut shows, and a
    // small square near the top that moves every frame, so that every frame has a part to show
    // (a part near the top lies past the end of a shorter buffer).
    void BuildScene() {
        Engine::GameObject& canvas = runtime.GetScene().CreateObject("Canvas");
        canvas.AddComponent<Engine::UI::Canvas>();
        const auto add = [&](const char* name, glm::vec2 at, glm::vec2 size, glm::vec4 colour) -> Engine::GameObject& {
            Engine::GameObject& object = canvas.CreateChild(name);
            object.GetTransform().SetLocalPosition({at, 0.0f});
            auto& image = object.AddComponent<Engine::UI::Image>();
            image.size = size;
            image.color = colour;
            return object;
        };
        add("TopLeft", {-270.0f, 480.0f}, {540.0f, 960.0f}, {0.9f, 0.2f, 0.2f, 1.0f});
        add("TopRight", {270.0f, 480.0f}, {540.0f, 960.0f}, {0.2f, 0.8f, 0.3f, 1.0f});
        add("BottomLeft", {-270.0f, -480.0f}, {540.0f, 960.0f}, {0.2f, 0.3f, 0.9f, 1.0f});
        add("BottomRight", {270.0f, -480.0f}, {540.0f, 960.0f}, {0.9f, 0.9f, 0.8f, 1.0f});
        mover = &add("Mover", {0.0f, 900.0f}, {80.0f, 80.0f}, {0.1f, 0.1f, 0.1f, 1.0f}).GetTransform();
    }

    // One frame as the game's loop makes it; `beforeDrawing` runs after the window's size was
    // read, `beforeShowing` after the drawing.
    void Frame(const std::function<void()>& beforeDrawing = {}, const std::function<void()>& beforeShowing = {}) {
        ASSERT_TRUE(platform->PollEvents(runtime));
        moves = (moves + 1) % 10;
        mover->SetLocalPosition({-400.0f + 80.0f * static_cast<float>(moves), 900.0f, 0.0f});
        if (beforeDrawing) {
            beforeDrawing();
        }
        renderer->Render(runtime.GetScene());
        if (beforeShowing) {
            beforeShowing();
        }
        if (!renderer->Present(false)) {
            platform->Present();
        }
    }

    void Resize(glm::ivec2 size) {
        XResizeWindow(other, window, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
        // Done by the server before the game's next request.
        XSync(other, False);
    }

    // Frames until the game's screen is `size`, then a few more: the first is swapped, those
    // after it shown in parts.
    bool Settle(glm::ivec2 size) {
        for (int i = 0; i < 200; ++i) {
            Frame();
            if (runtime.GetDevice().GetScreenSize() == size) {
                for (int more = 0; more < 3; ++more) {
                    Frame();
                }
                return true;
            }
            SDL_Delay(5);
        }
        return false;
    }

    // Pixels of the window as the X server shows it that differ from the frame drawn whole.
    long long DifferingFromTheFrameDrawnWhole() {
        const Backends::RgbaImage drawn = renderer->ReadPixels();
        XImage* shown = XGetImage(other, window, 0, 0, static_cast<unsigned>(drawn.width),
                                  static_cast<unsigned>(drawn.height), AllPlanes, ZPixmap);
        if (!shown) {
            return -1;
        }
        long long differing = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                const unsigned long pixel = XGetPixel(shown, x, y);
                const glm::ivec3 window{(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
                const glm::u8vec4 frame = drawn.At(x, y);
                const glm::ivec3 difference = glm::abs(window - glm::ivec3(frame.r, frame.g, frame.b));
                differing += difference.x + difference.y + difference.z > 6 ? 1 : 0;
            }
        }
        XDestroyImage(shown);
        return differing;
    }

    Engine::Runtime runtime{{.seed = 1}};
    std::unique_ptr<Backends::SdlPlatform> platform;
    std::unique_ptr<Backends::GlRenderer> renderer;
    Display* other = nullptr;
    Window window = 0;
    Engine::Transform* mover = nullptr;
    int moves = 0;
};

TEST_F(GlRendererWindow, ResizedWhileAFrameIsDrawnItLivesAndEndsShowingTheLastSize) {
    struct Step {
        // The size the other client gives the window after the game read its size...
        glm::ivec2 beforeDrawing;
        // ...and, when not zero, the one it gives it after the drawing.
        glm::ivec2 beforeShowing{0};
    };
    struct Burst {
        const char* name;
        // One step every other frame: the frame after a change is swapped whole, and the next
        // change then lands before the buffer is sized anew. The window ends at the last size.
        std::vector<Step> steps;
    };
    const std::vector<Burst> bursts = {
        {"shorter, then shorter again", {{{360, 500}}, {{360, 300}}}},
        {"taller, then narrower", {{{360, 900}}, {{200, 900}}}},
        {"shorter and back before the frame is shown", {{{360, 400}}, {{360, 300}, {360, 400}}}},
        {"every way at once",
         {{{700, 300}}, {{240, 1000}}, {{1000, 1000}, {300, 1000}}, {{120, 160}}, {{540, 960}}, {{360, 640}}}},
    };
    for (const Burst& burst : bursts) {
        for (const Step& step : burst.steps) {
            Frame([&] { Resize(step.beforeDrawing); },
                  [&] {
                      if (step.beforeShowing.x > 0) {
                          Resize(step.beforeShowing);
                      }
                  });
            Frame();
        }
        const Step& last = burst.steps.back();
        ASSERT_TRUE(Settle(last.beforeShowing.x > 0 ? last.beforeShowing : last.beforeDrawing)) << burst.name;
        EXPECT_EQ(DifferingFromTheFrameDrawnWhole(), 0) << burst.name;
    }
}

} // namespace
