/*
 * Passes strings through Log::Escaped and compares the exact bytes that come out. Control
 * characters and bytes that are not valid UTF-8 become visible escapes, so a value cannot start a
 * line of its own or steer a terminal, while valid text passes unchanged.
 */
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
    // Some literals are split because a \x escape takes every hex digit after it: "\x7fb" would be
    // one number. The NUL case gives its length, 3, or the string would end after "a".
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
