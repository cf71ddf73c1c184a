// The one logger: levels, stderr and an optional file in the data folder, and a capture for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

namespace Log {

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// A value from outside (a fetched value, a script's text, a file name given on the command line)
// as it may stand in a log line: control characters, DEL and the C1 controls written as
// escapes (\n, \r, \t, \x1b), bytes that are not UTF-8 as \xNN, and everything else, Japanese
// text included, as it is. Such a value can then neither forge a line of its own nor send a
// terminal its control sequences.
std::string Escaped(std::string_view value);

// Appends every entry to this file as well (the data folder's log); empty path: stop.
void SetFile(const std::string& path);
// Below this level nothing reaches stderr (the file and captures still get everything).
void SetConsoleLevel(LogLevel level);

// Records every entry written while it lives; used by tests to see the game's own texts.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<LogEntry> Entries() const;
    bool Contains(LogLevel level, std::string_view text) const;
    void Clear();

private:
    friend void Write(LogLevel level, std::string_view text);

// A value from outside (a fetched value, a script's text, a file name given on the command line)
// as it may stand in a log line: control characters, DEL and the C1 controls written as
// escapes (\n, \r, \t, \x1b), bytes that are not UTF-8 as \xNN, and everything else, Japanese
// text included, as it is. Such a value can then neither forge a line of its own nor send a
// terminal its control sequences.
std::string Escaped(std::string_view value);
    std::vector<LogEntry> entries;
};

} // namespace Log
} // namespace Engine
