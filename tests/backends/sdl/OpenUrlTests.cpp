// Addresses go to the desktop's own opener (xdg-open) through SDL; without one the answer says
// so, rather than the success SDL reports once it has started a program that is not there.
#include "backends/sdl/SdlPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace WindowTests {
namespace {

namespace fs = std::filesystem;

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("oddcard-openurl-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(folder);
    }

    fs::path folder;
    std::string savedPath;
};

TEST_F(OpenUrlTest, TheAddressReachesTheOpenerAndNoOpenerIsAFailure) {
    // An opener that writes down what it was handed.
    const fs::path opened = folder / "opened.txt";
    {
        std::ofstream script(folder / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part' && mv '" << opened.string()
               << ".part' '" << opened.string() << "'\n";
    }
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    setenv("PATH", (folder.string() + ":/usr/bin:/bin").c_str(), 1);
    ASSERT_TRUE(Backends::SdlPlatform::HasUrlOpener());
    const std::string address = "https://example.jp/oddcard/?a=1&b=2";
    ASSERT_TRUE(Backends::SdlPlatform::OpenUrl(address).IsOk());
    // The opener runs on its own; its note arrives whole.
    for (int i = 0; i < 200 && !fs::exists(opened); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream note(opened);
    const std::string handed((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
    EXPECT_EQ(handed, address) << "one argument, untouched by any shell";

    // No opener anywhere on PATH.
    setenv("PATH", (folder / "empty").string().c_str(), 1);
    EXPECT_FALSE(Backends::SdlPlatform::HasUrlOpener());
    const Backends::Status missing = Backends::SdlPlatform::OpenUrl(address);
    ASSERT_FALSE(missing.IsOk());
    EXPECT_NE(missing.Error().find("xdg-open"), std::string::npos) << missing.Error();
}

} // namespace
} // namespace WindowTests
