// A real SDL window (hidden; SDL's offscreen driver where there is no display): the screen size
// the game reads is the drawable's, kept up with resizes, and a remembered place is used only
// while a display shows it.
#include "backends/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

Backends::Opened<Backends::SdlPlatform> OpenHidden(Backends::WindowOptions options = {}) {
    options.hidden = true;
    options.offscreen = std::getenv("DISPLAY") == nullptr;
    return Backends::SdlPlatform::Open(options);
}

TEST(SdlWindow, ScreenSizeIsTheDrawableSizeAndFollowsResizes) {
    Engine::Runtime runtime({.seed = 1});
    Backends::WindowOptions options;
    options.size = {300, 500};
    auto platform = OpenHidden(options);
    if (!platform) {
        GTEST_SKIP() << "no window here: " << platform.Error();
    }
    ASSERT_TRUE(platform.Value()->PollEvents(runtime));
    EXPECT_EQ(runtime.GetDevice().GetScreenSize(), platform.Value()->GetDrawableSize());
    EXPECT_GT(platform.Value()->GetDrawableSize().x, 0);

    SDL_SetWindowSize(static_cast<SDL_Window*>(platform.Value()->GetNativeWindow()), 360, 640);
    ASSERT_TRUE(platform.Value()->PollEvents(runtime));
    EXPECT_EQ(runtime.GetDevice().GetScreenSize(), platform.Value()->GetDrawableSize());
    // Pixels per point stay what the screen has (1 here, 2 on a typical high-DPI one).
    const glm::ivec2 drawable = platform.Value()->GetDrawableSize();
    EXPECT_EQ(drawable.x * 640, drawable.y * 360);
    EXPECT_EQ(platform.Value()->GetWindowedPlacement().size, glm::ivec2(360, 640));
}

TEST(SdlWindow, ARememberedPlaceOffEveryDisplayIsNotUsed) {
    Engine::Log::Capture log;
    Backends::WindowOptions options;
    options.size = {300, 500};
    options.position = glm::ivec2(-40000, -40000);
    auto platform = OpenHidden(options);
    if (!platform) {
        GTEST_SKIP() << "no window here: " << platform.Error();
    }
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "on no connected display"));
    EXPECT_NE(platform.Value()->GetWindowedPlacement().position, glm::ivec2(-40000, -40000));
}

} // namespace
