// The one logger: levels, stderr and an optional file in the data folder, and a capture for tests.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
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

// The log file's size at which it is started afresh, the full one kept as "<file>.1" (one old
// log, replacing the one before): a launch writes some tens of kilobytes, so about twenty
// launches fit before the oldest are let go.
inline constexpr std::size_t MaxFileBytes = 1024 * 1024;
// Appends every entry to this file as well (the data folder's log); empty path: stop. The file
// is opened as the stores open theirs: what stands there that is not the game's to write (a
// symbolic link out of its folder, a FIFO, a device) is moved aside to "<file>.damaged-N", with
// a warning, and the open cannot block. A file already at `maxBytes` is set aside first. No file
// can be opened: the entries reach stderr and the captures only, with a warning saying why.
void SetFile(const std::string& path, std::size_t maxBytes = MaxFileBytes);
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

    std::vector<LogEntry> entries;
};

// "Say this only once", held by the object that logs: a message that would otherwise repeat
// every frame or every answer (a mistyped setting read each frame, a full disk at every save)
// reaches the log the first time only. Held per object rather than kept in a static, so that
// each renderer, store or service a test builds tells its own faults. One object with several
// such messages gives each its own key; Forget lets a message be said again once the fault has
// gone away and come back.
class Once {
public:
    // Each writes `text` at its level if `key` has not been said since it was last forgotten,
    // and tells whether it wrote. The forms without a key are for an object's only message.
    bool Info(std::string_view key, std::string_view text) { return Write(LogLevel::Info, key, text); }
    bool Warning(std::string_view key, std::string_view text) { return Write(LogLevel::Warning, key, text); }
    bool Error(std::string_view key, std::string_view text) { return Write(LogLevel::Error, key, text); }
    bool Info(std::string_view text) { return Write(LogLevel::Info, {}, text); }
    bool Warning(std::string_view text) { return Write(LogLevel::Warning, {}, text); }
    bool Error(std::string_view text) { return Write(LogLevel::Error, {}, text); }
    bool Write(LogLevel level, std::string_view key, std::string_view text);

    bool IsSaid(std::string_view key = {}) const;
    // The message under `key` may be said again; true when it had been said.
    bool Forget(std::string_view key = {});
    void ForgetAll();

private:
    std::set<std::string, std::less<>> said;
};

} // namespace Log
} // namespace Engine
