// SDL's video part started ahead of the window (the program does, before its set-up thread):
// the environment it changes for the moment is as it was afterwards, so a browser the game
// starts for a link inherits nothing of it, and the window that follows takes the started part
// as its own and stops it when it closes.
#include "backends/sdl/SdlPlatform.h"
#include "support/HiddenWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(VideoStart, TheEnvironmentIsAsItWasAndTheWindowStopsWhatWasStarted) {
    const std::optional<std::string> before = Environment("XCOMPOSEFILE");
    const Backends::WindowOptions options = TestSupport::HiddenWindow({200, 300});
    // A player's own compose table stays named; none named stays none.
    const std::optional<std::string> cases[] = {std::nullopt, "/tmp/mine.XCompose"};
    for (const std::optional<std::string>& named : cases) {
        if (named) {
            setenv("XCOMPOSEFILE", named->c_str(), 1);
        } else {
            unsetenv("XCOMPOSEFILE");
        }
        const Backends::Status started = Backends::SdlPlatform::StartVideo(options);
        if (!started.IsOk()) {
            GTEST_SKIP() << "no video here: " << started.Error();
        }
        EXPECT_EQ(Environment("XCOMPOSEFILE"), named);
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        {
            auto window = Backends::SdlPlatform::Open(options);
            if (!window) {
                GTEST_SKIP() << "no window here: " << window.Error();
            }
        }
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the window left SDL's video part running";
    }
    if (before) {
        setenv("XCOMPOSEFILE", before->c_str(), 1);
    } else {
        unsetenv("XCOMPOSEFILE");
    }
}

} // namespace
