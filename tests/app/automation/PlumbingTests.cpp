// The pieces under the script interface: the line sources, the input driver's two frames, and
// the network the game sees.
#include "app/InputDriver.h"
#include "app/automation/LineSource.h"
#include "app/automation/NetworkReachability.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using App::Automation::ScriptLine;

std::filesystem::path Scratch(const std::string& name) {
    const auto folder = std::filesystem::path(ODDCARD_TEST_BINARY_DIR) / "automation-scratch";
    std::filesystem::create_directories(folder);
    return folder / name;
}

std::vector<std::string> ReadAll(App::Automation::LineSource& source) {
    std::vector<std::string> lines;
    for (ScriptLine line = source.Next(true); line.kind == ScriptLine::Kind::Line; line = source.Next(true)) {
        lines.push_back(line.text);
    }
    return lines;
}

TEST(LineSource, AFileGivesEveryLineWithoutItsBreakAndALastOneWithoutABreak) {
    const auto file = Scratch("lines.jsonl");
    std::ofstream(file, std::ios::binary) << "a\r\nb\n\nc";
    auto opened = App::Automation::FileLineSource::Open(file.string());
    ASSERT_TRUE(opened.IsOk()) << opened.Error();
    auto source = std::move(opened).Value();
    EXPECT_EQ(ReadAll(*source), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(source->Next(true).kind, ScriptLine::Kind::Ended);

    App::Automation::TextLineSource text("a\r\nb\n\nc");
    EXPECT_EQ(ReadAll(text), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(LineSource, AFileThatCannotBeReadSaysWhy) {
    const auto missing = App::Automation::FileLineSource::Open(Scratch("missing.jsonl").string());
    EXPECT_FALSE(missing.IsOk());
    EXPECT_EQ(missing.Error(), "No such file or directory");
    const auto folder = App::Automation::FileLineSource::Open(Scratch("").string());
    EXPECT_FALSE(folder.IsOk());
    EXPECT_EQ(folder.Error(), "it is a folder");
}

// Every kind a source gives, in order, until it has ended.
std::vector<std::pair<ScriptLine::Kind, std::size_t>> Kinds(App::Automation::LineSource& source) {
    std::vector<std::pair<ScriptLine::Kind, std::size_t>> kinds;
    for (ScriptLine line = source.Next(true); line.kind == ScriptLine::Kind::Line || line.kind == ScriptLine::Kind::TooLong;
         line = source.Next(true)) {
        kinds.emplace_back(line.kind, line.text.size());
    }
    return kinds;
}

TEST(LineSource, ALineOverTheLimitIsToldOnceAndTheLinesAfterItStillCome) {
    using Kind = ScriptLine::Kind;
    constexpr std::size_t Limit = App::Automation::MaxLineBytes;
    const std::string text = std::string(Limit, 'a') + "\n" + std::string(Limit + 1, 'b') + "\r\nshort\n" +
                             std::string(3 * Limit, 'c') + "\n\nlast";
    const std::vector<std::pair<Kind, std::size_t>> expected = {
        {Kind::Line, Limit}, {Kind::TooLong, 0}, {Kind::Line, 5}, {Kind::TooLong, 0}, {Kind::Line, 0}, {Kind::Line, 4}};
    const auto file = Scratch("long-lines.jsonl");
    std::ofstream(file, std::ios::binary) << text;
    auto opened = App::Automation::FileLineSource::Open(file.string());
    ASSERT_TRUE(opened.IsOk()) << opened.Error();
    auto source = std::move(opened).Value();
    EXPECT_EQ(Kinds(*source), expected);
    App::Automation::TextLineSource whole(text);
    EXPECT_EQ(Kinds(whole), expected);
}

TEST(LineSource, AReadErrorEndsTheSourceWithItsReason) {
    // A folder opened as a file reads with an error, as a broken device or a lost mount would.
    const int folder = ::open(std::filesystem::temp_directory_path().c_str(), O_RDONLY);
    ASSERT_GE(folder, 0);
    const int savedInput = ::dup(STDIN_FILENO);
    ::dup2(folder, STDIN_FILENO);
    ::close(folder);
    auto opened = App::Automation::FileLineSource::Open("-");
    ASSERT_TRUE(opened.IsOk()) << opened.Error();
    auto source = std::move(opened).Value();
    const ScriptLine line = source->Next(true);
    source.reset();
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    EXPECT_EQ(line.kind, ScriptLine::Kind::Failed);
    EXPECT_EQ(line.text, "Is a directory");
}

TEST(InputDriver, ATapIsAPressInOneFrameAndItsReleaseInTheNext) {
    Engine::Input input;
    App::InputDriver driver;
    const auto tap = driver.Tap({100.0f, 200.0f});
    const auto key = driver.PressKey(Engine::Key::F1);

    driver.BeforeFrame(input);
    EXPECT_TRUE(input.GetPointerDown());
    EXPECT_FALSE(input.GetPointerUp());
    EXPECT_EQ(input.GetPointerPosition(), glm::vec2(100.0f, 200.0f));
    driver.AfterFrame();
    input.EndFrame();
    EXPECT_FALSE(driver.IsDone(tap));

    driver.BeforeFrame(input);
    EXPECT_TRUE(input.GetPointerUp());
    EXPECT_FALSE(input.IsPointerHeld());
    driver.AfterFrame();
    input.EndFrame();
    EXPECT_TRUE(driver.IsDone(tap));
    EXPECT_FALSE(driver.IsDone(key));

    // The key waits for the tap to be over, then takes its own two frames.
    driver.BeforeFrame(input);
    EXPECT_TRUE(input.GetKeyDown(Engine::Key::F1));
    EXPECT_FALSE(input.GetPointerDown());
    driver.AfterFrame();
    input.EndFrame();
    driver.BeforeFrame(input);
    EXPECT_TRUE(input.GetKeyUp(Engine::Key::F1));
    driver.AfterFrame();
    EXPECT_TRUE(driver.IsDone(key));
    EXPECT_TRUE(driver.IsIdle());
}

TEST(NetworkReachability, AForcedAnswerWinsAndTheSystemsComesBackAfterIt) {
    std::atomic<bool> machine{false};
    App::Automation::NetworkReachability network(true, [&] { return machine.load(); }, std::chrono::milliseconds(5));
    Engine::Device device;
    network.Apply(device);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::ViaLocalArea);

    network.Force(std::nullopt);
    network.Apply(device);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::NotReachable);

    // Someone else's setting holds until the answer changes.
    device.SetReachability(Engine::Reachability::ViaCarrierData);
    network.Apply(device);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::ViaCarrierData);

    // The worker notices the machine's network coming up.
    machine = true;
    for (int i = 0; i < 400 && !network.IsReachable(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(network.IsReachable());
    network.Apply(device);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::ViaLocalArea);
}

// On a virtual clock the machine is read at fixed moments of game time, by the main thread:
// when a change is seen depends on the game's clock alone, never on a thread's timing.
TEST(NetworkReachability, OnTheGameClockTheMachineIsReadEveryRefreshOfGameTime) {
    std::atomic<bool> machine{false};
    std::atomic<int> reads{0};
    App::Automation::NetworkReachability network(
        std::nullopt, [&] { ++reads; return machine.load(); }, std::chrono::milliseconds(2000));
    network.ReadOnGameClock();
    Engine::Device device;
    network.Apply(device, 0.0);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::NotReachable);

    machine = true;
    // Far longer than a worker would need to see it at this refresh, in real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int readsBefore = reads.load();
    network.Apply(device, 1.9);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::NotReachable);
    network.Apply(device, 2.0);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::ViaLocalArea);
    EXPECT_EQ(reads.load(), readsBefore + 1);

    // Given back to the system, it is read at once, then again a refresh later.
    network.Force(false);
    network.Apply(device, 2.5);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::NotReachable);
    network.Force(std::nullopt);
    network.Apply(device, 2.6);
    EXPECT_EQ(device.GetReachability(), Engine::Reachability::ViaLocalArea);
}

} // namespace
