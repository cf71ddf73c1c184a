#include "engine/log/Log.h"

#include <gtest/gtest.h>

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
