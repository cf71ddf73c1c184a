// The drawing threads asked of a software rasteriser, by window size.
#include "backends/gl/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The cases pin which limit wins: the floor of two threads gives way to the core count, so one
// core gets one thread, and fullscreen ignores the pixels, turning the default window's 2 into 15.
TEST(SoftwareRasteriserTest, ThreadsFollowTheWindowsPixels) {
    struct Case {
        const char* name;
        glm::ivec2 window;
        bool fullscreen;
        int cores;
        int expected;
    };
    const Case cases[] = {
        {"the default window", {540, 960}, false, 15, 2},
        {"a tiny window still gets two", {100, 100}, false, 15, 2},
        {"a large window, more", {1080, 1920}, false, 15, 7},
        {"never more than the cores", {1080, 1920}, false, 4, 4},
        {"one core, one thread", {540, 960}, false, 1, 1},
        {"an unknown core count (0) counts as one", {540, 960}, false, 0, 1},
        {"fullscreen takes every core", {540, 960}, true, 15, 15},
        {"a size not yet known", {0, 0}, false, 15, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Backends::RasteriserThreadsFor(c.window, c.fullscreen, c.cores), c.expected) << c.name;
    }
}

TEST(SoftwareRasteriserTest, ACountTheUserSetIsKept) {
    const char* before = std::getenv("LP_NUM_THREADS");
    // Copied because setenv and unsetenv may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    setenv("LP_NUM_THREADS", "7", 1);
    Backends::AskSoftwareRasteriserThreads({540, 960}, false);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");
    unsetenv("LP_NUM_THREADS");
    Backends::AskSoftwareRasteriserThreads({540, 960}, false);
    ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
    // Only a lower bound, since the count chosen here may depend on the machine's cores.
    EXPECT_GE(std::atoi(std::getenv("LP_NUM_THREADS")), 1);
    // The pointer is tested for null only, never read again; it tells a variable that was unset
    // from one set to an empty string, which saved cannot.
    if (before) {
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}

} // namespace
