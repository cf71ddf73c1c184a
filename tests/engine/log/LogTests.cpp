#include "engine/log/Log.h"

#include "support/SettingsTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

TEST(LogEscaped, ControlBytesAreWrittenAsEscapesAndTextStaysAsItIs) {
    struct Case {
        const char* what;
        std::string value;
        std::string logged;
    };
    const Case cases[] = {
        {"plain text", "InfoUrl https://example.org/a b", "InfoUrl https://example.org/a b"},
        {"a forged line", "1\n[error] Settings file is damaged", "1\\n[error] Settings file is damaged"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"a terminal colour and a title", "\x1b[31mred\x1b]0;owned\x07", "\\x1b[31mred\\x1b]0;owned\\x07"},
        {"DEL", std::string("a\x7f" "b"), "a\\x7fb"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"Japanese", "脳年齢は20歳です", "脳年齢は20歳です"},
        {"a C1 control in UTF-8 (CSI)", "a\xc2\x9b" "31m", "a\\xc2\\x9b31m"},
        {"a Latin letter beside it", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"a cut sequence at the end", "\xe3\x81", "\\xe3\\x81"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"an emoji", "\xf0\x9f\x83\x8f", "\xf0\x9f\x83\x8f"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::Log::Escaped(c.value), c.logged) << c.what;
    }
}

} // namespace

namespace {

using Engine::LogLevel;

TEST(LogOnce, SaysEachKeyOnceUntilItIsForgotten) {
    struct Step {
        const char* what;
        enum { Say, Forget, ForgetAll } action;
        LogLevel level;
        const char* key;
        const char* text;
        bool written;
    };
    const Step steps[] = {
        {"first warning", Step::Say, LogLevel::Warning, "a", "A is odd", true},
        {"the same key again", Step::Say, LogLevel::Warning, "a", "A is odd", false},
        {"the same key with another text", Step::Say, LogLevel::Error, "a", "A is odder", false},
        {"another key", Step::Say, LogLevel::Error, "b", "B is broken", true},
        {"the unkeyed message", Step::Say, LogLevel::Info, "", "once", true},
        {"the unkeyed message again", Step::Say, LogLevel::Info, "", "once", false},
        {"forget a", Step::Forget, LogLevel::Info, "a", "", true},
        {"a after it was forgotten", Step::Say, LogLevel::Warning, "a", "A is odd", true},
        {"b still said", Step::Say, LogLevel::Error, "b", "B is broken", false},
        {"forget what was never said", Step::Forget, LogLevel::Info, "c", "", false},
        {"forget everything", Step::ForgetAll, LogLevel::Info, "", "", true},
        {"b after everything was forgotten", Step::Say, LogLevel::Error, "b", "B is broken", true},
    };
    Engine::Log::Once once;
    Engine::Log::Capture capture;
    for (const Step& step : steps) {
        capture.Clear();
        switch (step.action) {
        case Step::Say:
            EXPECT_EQ(once.Write(step.level, step.key, step.text), step.written) << step.what;
            ASSERT_EQ(capture.Entries().size(), step.written ? 1u : 0u) << step.what;
            if (step.written) {
                EXPECT_TRUE(capture.Contains(step.level, step.text)) << step.what;
                EXPECT_TRUE(once.IsSaid(step.key)) << step.what;
            }
            break;
        case Step::Forget: EXPECT_EQ(once.Forget(step.key), step.written) << step.what; break;
        case Step::ForgetAll: once.ForgetAll(); break;
        }
    }
}

TEST(LogOnce, EachHolderTellsItsOwnFaults) {
    Engine::Log::Capture capture;
    Engine::Log::Once first;
    Engine::Log::Once second;
    EXPECT_TRUE(first.Warning("the font could not be opened"));
    EXPECT_FALSE(first.Warning("the font could not be opened"));
    EXPECT_TRUE(second.Warning("the font could not be opened")) << "a second renderer says it too";
    EXPECT_TRUE(first.Error("k", "keyed beside the unkeyed one"));
    EXPECT_EQ(capture.Entries().size(), 3u);
}

} // namespace

namespace {

namespace fs = std::filesystem;
using SettingsTests::ReadBytes;
using SettingsTests::TempFolder;
using SettingsTests::WriteBytes;

// The log file is let go again however the case ends: the next case (or test) owns the sinks.
// The lines go to the file and the captures alone, not the test's own output.
struct LogFileCase {
    LogFileCase() { Engine::Log::SetConsoleLevel(Engine::LogLevel::Error); }
    ~LogFileCase() {
        Engine::Log::SetFile("");
        Engine::Log::SetConsoleLevel(Engine::LogLevel::Info);
    }
};

// What stands at the log's place: what the game must make of it, and what must hold after.
TEST(LogFile, WhatIsNotTheGamesToWriteIsMovedAsideAndNothingBlocks) {
    // A FIFO's open waits for a reader for ever: the alarm turns such a wait into a failure.
    struct Alarm {
        Alarm() { ::alarm(60); }
        ~Alarm() { ::alarm(0); }
    } alarm;
    struct Case {
        const char* what;
        std::function<void(const std::string& log, const std::string& outside)> make;
        // Moved aside to oddcard.log.damaged-1, with a warning.
        bool isMovedAside;
    };
    const Case cases[] = {
        {"no file yet", [](const std::string&, const std::string&) {}, false},
        {"an earlier launch's log", [](const std::string& log, const std::string&) { WriteBytes(log, "[info] before\n"); },
         false},
        {"a FIFO", [](const std::string& log, const std::string&) { ::mkfifo(log.c_str(), 0644); }, true},
        {"a link to a text of the user's",
         [](const std::string& log, const std::string& outside) {
             WriteBytes(outside + "/notes.txt", "the user's own\n");
             fs::create_symlink(outside + "/notes.txt", log);
         },
         true},
        // Followed, the append would make the file where the link leads.
        {"a link to nothing yet",
         [](const std::string& log, const std::string& outside) { fs::create_symlink(outside + "/made.txt", log); }, true},
        {"a link to a FIFO outside",
         [](const std::string& log, const std::string& outside) {
             ::mkfifo((outside + "/pipe").c_str(), 0644);
             fs::create_symlink(outside + "/pipe", log);
         },
         true},
        {"a link within the folder to a FIFO",
         [](const std::string& log, const std::string&) {
             ::mkfifo((log + ".pipe").c_str(), 0644);
             fs::create_symlink(fs::path(log).filename().string() + ".pipe", log);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        fs::create_directories(root.File("data"));
        fs::create_directories(root.File("outside"));
        const std::string log = root.File("data/oddcard.log");
        c.make(log, root.File("outside"));
        const LogFileCase closing;
        Engine::Log::Capture captured;
        Engine::Log::SetFile(log);
        Engine::Log::Info("a line of this launch");
        Engine::Log::SetFile("");

        EXPECT_EQ(fs::exists(fs::symlink_status(log + ".damaged-1")), c.isMovedAside);
        EXPECT_EQ(captured.Contains(Engine::LogLevel::Warning, "moved aside to " + log + ".damaged-1"), c.isMovedAside);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(log))) << "a plain file of the game's own";
        EXPECT_NE(ReadBytes(log).find("[info] a line of this launch\n"), std::string::npos) << ReadBytes(log);
        EXPECT_EQ(ReadBytes(root.File("outside/notes.txt")), fs::exists(root.File("outside/notes.txt")) ? "the user's own\n" : "");
        EXPECT_FALSE(fs::exists(root.File("outside/made.txt"))) << "nothing made where a link leads";
    }
}

// A log kept for every launch must not grow for ever: at its size limit it becomes the one old
// log and a new one starts, whether the limit is reached while the game runs or was already
// reached by earlier launches.
TEST(LogFile, TheLogIsStartedAfreshAtItsSizeKeepingOneOldLog) {
    TempFolder folder;
    const std::string log = folder.File("oddcard.log");
    const LogFileCase closing;
    constexpr std::size_t Limit = 4096;
    Engine::Log::SetFile(log, Limit);
    const std::string line(99, 'x');
    for (int i = 0; i < 500; ++i) {
        Engine::Log::Info(line + std::to_string(i % 10));
        ASSERT_LT(fs::file_size(log), Limit) << "after line " << i;
    }
    ASSERT_TRUE(fs::exists(log + ".1"));
    EXPECT_GE(fs::file_size(log + ".1"), Limit - 120);
    EXPECT_LT(fs::file_size(log + ".1"), Limit + 120);
    EXPECT_FALSE(fs::exists(log + ".2")) << "one old log only";
    // The latest line is in the new log, whole.
    EXPECT_NE(ReadBytes(log).find("[info] " + line + "9\n"), std::string::npos);

    // A launch finds the log already full: it starts afresh before its first line.
    Engine::Log::SetFile("");
    WriteBytes(log, std::string(Limit, 'o'));
    Engine::Log::SetFile(log, Limit);
    Engine::Log::Info("the next launch");
    EXPECT_EQ(ReadBytes(log), "[info] the next launch\n");
    EXPECT_EQ(fs::file_size(log + ".1"), Limit);

    // A launch refused beside this game found the log full and set it aside meanwhile: this
    // game's lines go on in the old log until it is full, then in the new one, and the old log
    // is not replaced by the other launch's.
    Engine::Log::SetFile("");
    fs::remove(log);
    fs::remove(log + ".1");
    Engine::Log::SetFile(log, Limit);
    Engine::Log::Info("this game's first line");
    fs::rename(log, log + ".1");
    WriteBytes(log, "[error] the other launch's refusal\n");
    for (int i = 0; i < 60; ++i) {
        Engine::Log::Info(line);
    }
    EXPECT_EQ(ReadBytes(log + ".1").rfind("[info] this game's first line\n", 0), 0u);
    EXPECT_EQ(ReadBytes(log).rfind("[error] the other launch's refusal\n[info] x", 0), 0u) << ReadBytes(log);

    // The old log's name taken by a folder: the full log is cut instead, and stays bounded.
    Engine::Log::SetFile("");
    fs::remove(log + ".1");
    fs::create_directories(log + ".1/inside");
    Engine::Log::SetFile(log, Limit);
    for (int i = 0; i < 100; ++i) {
        Engine::Log::Info(line);
    }
    EXPECT_LT(fs::file_size(log), Limit);
}

} // namespace
