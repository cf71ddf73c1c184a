// The overlay over a real window (hidden; SDL's offscreen driver where there is no display):
// nothing of ImGui is started until the panel first shows, the window's events reach the game
// meanwhile, and Shift+F1 then brings the panel up drawn over the game's frame.
#ifdef ODDCARD_HAS_DEBUG_OVERLAY

#include "backends/imgui/ImGuiOverlay.h"
#include "backends/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "sdk/debugoverlay/DebugOverlay.h"
#include "support/HiddenWindow.h"
#include "support/SdlEvents.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The game's frame: one flat colour, so that anything else in the window is the panel.
class FlatRenderer final : public Backends::Renderer {
public:
    void Render(Engine::Scene&) override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    Backends::Status Screenshot(const std::string&) override { return {}; }
};

// Pixels of the window's drawn frame that are not the flat colour.
int OtherPixels(glm::ivec2 size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int other = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] != 0 || pixels[i + 1] != 255 || pixels[i + 2] != 0) {
            ++other;
        }
    }
    return other;
}

void Push(SDL_Window* window, SDL_Event event) {
    event.key.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&event);
}

TEST(OverlayWindow, ImGuiStartsAtTheFirstShowAndShiftF1BringsThePanelUp) {
    Engine::Runtime runtime({.seed = 1});
    auto opened = Backends::SdlPlatform::Open(TestSupport::HiddenWindow({360, 640}));
    if (!opened) {
        GTEST_SKIP() << "no window here: " << opened.Error();
    }
    if (opened.Value()->IsGlEs()) {
        GTEST_SKIP() << "the panel is not drawn in an OpenGL ES context";
    }
    Backends::SdlPlatform& platform = *opened.Value();
    auto* window = static_cast<SDL_Window*>(platform.GetNativeWindow());
    std::unique_ptr<Backends::Renderer> overlay =
        Backends::WithDebugOverlay(platform, std::make_unique<FlatRenderer>());
    ASSERT_TRUE(platform.PollEvents(runtime));
    const glm::ivec2 size = platform.GetDrawableSize();

    // Closed: frames are the game's alone, and nothing of ImGui has been made.
    overlay->Render(runtime.GetScene());
    EXPECT_EQ(OtherPixels(size), 0);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);

    // A press while the panel is closed is the game's.
    SDL_Event press = TestSupport::SdlEvents::MouseButton(SDL_MOUSEBUTTONDOWN, 20, 20);
    press.button.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&press);
    ASSERT_TRUE(platform.PollEvents(runtime));
    EXPECT_TRUE(runtime.GetInput().GetPointerDown());
    runtime.Step(1.0f / 30.0f);

    SDL_Event f1 = TestSupport::SdlEvents::Key(SDL_KEYDOWN, SDLK_F1);
    f1.key.keysym.scancode = SDL_SCANCODE_F1;
    f1.key.keysym.mod = KMOD_LSHIFT;
    Push(window, f1);
    ASSERT_TRUE(platform.PollEvents(runtime));
    EXPECT_TRUE(Sdk::DebugOverlay::GetPanel().IsShown());
    // ImGui lays a window out in its first frame and draws it from the next.
    overlay->Render(runtime.GetScene());
    overlay->Render(runtime.GetScene());
    EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
    EXPECT_GT(OtherPixels(size), 1000);

    Push(window, f1);
    ASSERT_TRUE(platform.PollEvents(runtime));
    EXPECT_FALSE(Sdk::DebugOverlay::GetPanel().IsShown());
    overlay->Render(runtime.GetScene());
    EXPECT_EQ(OtherPixels(size), 0);
}

} // namespace

#endif
