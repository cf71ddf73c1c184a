// Where the automation script's lines come from.
//
// Implements: a source over a text (tests, a script given whole), and one over a file or
// standard input read by a worker thread, so that a window keeps drawing while a person types
// commands into a pipe; headless runs ask it to wait for the next line instead. Reading costs
// time in proportion to the text however long its lines; a line longer than MaxLineBytes is
// told as such (once, as soon as it passes the limit) and its text dropped up to its line
// break, so an endless line (`--script /dev/zero`) holds no more than that in memory.
// Does not: interpret the lines (ScriptRunner does).
// Needs: POSIX read/poll for the file source, hidden in the .cpp.
#pragma once

#include "engine/core/Result.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace App::Automation {

struct ScriptLine {
    enum class Kind {
        // `text` holds the next line (without its line break).
        Line,
        // Nothing has arrived yet; ask again later.
        NotYet,
        // A line longer than MaxLineBytes: skipped, whatever of it is still to come included.
        TooLong,
        // The source has ended: no more lines will come.
        Ended,
        // The source could not be read on (a read error); `text` says why. No more lines come.
        Failed,
    };
    Kind kind = Kind::Ended;
    std::string text;
};

// Far longer than any command; a script's line past it is refused.
inline constexpr std::size_t MaxLineBytes = 1024 * 1024;

class LineSource {
public:
    virtual ~LineSource() = default;
    // With `wait`, blocks until a line has arrived or the source has ended.
    virtual ScriptLine Next(bool wait) = 0;
};

class TextLineSource final : public LineSource {
public:
    explicit TextLineSource(std::string text) : text(std::move(text)) {}
    ScriptLine Next(bool wait) override;

private:
    std::string text;
    std::size_t position = 0;
};

class FileLineSource final : public LineSource {
public:
    // "-" is standard input. A failure, with the reason, when the file cannot be read.
    static Engine::Result<std::unique_ptr<FileLineSource>> Open(const std::string& path);
    ~FileLineSource() override;
    FileLineSource(const FileLineSource&) = delete;
    FileLineSource& operator=(const FileLineSource&) = delete;

    ScriptLine Next(bool wait) override;

private:
    FileLineSource(int fd, bool ownsFd);
    void Read();
    // Splits what has arrived into lines; called with the lock held.
    void Take(const char* bytes, std::size_t count);

    int fd;
    bool ownsFd;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<ScriptLine> lines;
    // The line that has not met its break yet, and whether it has passed the limit (its text is
    // then dropped up to the break).
    std::string partial;
    bool skipping = false;
    bool ended = false;
    std::string readError;
    bool stopping = false;
    std::thread reader;
};

} // namespace App::Automation
