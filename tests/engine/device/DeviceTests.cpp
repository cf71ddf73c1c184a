/*
 * Checks how the device keeps its screen size, derives the play area from it, reads the local time
 * and opens addresses. Each test drives its own device through the setters and reads the result
 * back. The clock and the URL opener are replaced by lambdas, so no browser is needed.
 */
#include "engine/device/Device.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::Device;
using Engine::LocalTime;
using Engine::LogLevel;

TEST(Device, ScreenSizeKeepsTheLastUsableOne) {
    struct Case {
        glm::ivec2 given;
        glm::ivec2 expected;
    };
    const std::vector<Case> cases = {
        {{1536, 2048}, {1536, 2048}},
        {{0, 0}, {1536, 2048}},      // minimised window
        {{1080, 0}, {1536, 2048}},
        {{-5, 1920}, {1536, 2048}},
        {{1125, 2436}, {1125, 2436}},
    };
    Engine::Log::Capture log;
    Device device;
    // One device runs through all the cases, so their order matters: the refused sizes must still
    // show the 1536 x 2048 set by the first.
    for (const Case& c : cases) {
        device.SetScreenSize(c.given);
        EXPECT_EQ(device.GetScreenSize(), c.expected) << c.given.x << " x " << c.given.y;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "ignored screen size 0 x 0"));
}

// Portrait shapes up to 3:4 are the whole screen; anything wider holds a 3:4 area at the full
// height in its middle; a tall narrow one keeps the full width and height.
TEST(Device, ThePlayAreaIsThePortraitPartOfTheScreen) {
    // At 1201 x 1600 the area is 1600 * 3 / 4 = 1200 wide, and the one spare pixel halves to an
    // offset of 0 in integers. At 1280 x 720 it is 540 wide, offset (1280 - 540) / 2 = 370.
    struct Case {
        glm::ivec2 screen;
        glm::ivec2 offset;
        glm::ivec2 size;
    };
    const std::vector<Case> cases = {
        {{540, 960}, {0, 0}, {540, 960}},
        {{360, 640}, {0, 0}, {360, 640}},
        {{1125, 2436}, {0, 0}, {1125, 2436}},
        {{1536, 2048}, {0, 0}, {1536, 2048}},
        {{1200, 1600}, {0, 0}, {1200, 1600}},
        {{1201, 1600}, {0, 0}, {1200, 1600}},
        {{1280, 720}, {370, 0}, {540, 720}},
        {{1920, 1080}, {555, 0}, {810, 1080}},
        {{1920, 1920}, {240, 0}, {1440, 1920}},
        {{64, 64}, {8, 0}, {48, 64}},
    };
    Device device;
    for (const Case& c : cases) {
        device.SetScreenSize(c.screen);
        const Engine::PixelArea area = device.GetPlayArea();
        EXPECT_EQ(area.offset, c.offset) << c.screen.x << " x " << c.screen.y;
        EXPECT_EQ(area.size, c.size) << c.screen.x << " x " << c.screen.y;
    }
}

TEST(Device, LocalClockIsInjectableAndFallsBackToTheSystem) {
    Device device;
    device.SetLocalClock([] { return LocalTime{2024, 3, 9, 3, 59, 30}; });
    EXPECT_EQ(device.GetLocalTime().hour, 3);
    EXPECT_EQ(device.GetLocalTime().minute, 59);

    // Field ranges catch a raw struct tm leaking through (month 0-11, years since 1900).
    device.SetLocalClock(nullptr);
    const LocalTime now = device.GetLocalTime();
    // A raw tm_year would be 124 for 2024 and fail here. The bound relies on the host's clock
    // being set to 2024 or later.
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
}

TEST(Device, OpenUrlRecordsAndHandsToTheOpener) {
    Device device;
    // With no opener set the call fails, yet the address is still recorded.
    EXPECT_FALSE(device.OpenUrl("https://example.com/a"));

    std::vector<std::string> handed;
    bool answer = true;
    // The lambda holds answer by reference, so changing it below changes what the opener reports
    // next.
    device.SetUrlOpener([&](const std::string& address) {
        handed.push_back(address);
        return answer;
    });
    EXPECT_TRUE(device.OpenUrl("https://example.com/b"));
    answer = false;
    EXPECT_FALSE(device.OpenUrl("https://example.com/c"));
    // An empty address reaches neither the opener nor the record.
    EXPECT_FALSE(device.OpenUrl(""));

    EXPECT_EQ(handed, (std::vector<std::string>{"https://example.com/b", "https://example.com/c"}));
    // The record holds what was asked for, including the address the opener turned down.
    EXPECT_EQ(device.GetOpenedUrls(),
              (std::vector<std::string>{"https://example.com/a", "https://example.com/b", "https://example.com/c"}));
}

} // namespace
