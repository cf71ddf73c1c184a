// Where the automation script's lines come from.
//
// Implements: a source over a text (tests, a script given whole), and one over a file or
// standard input read by a worker thread, so that a window keeps drawing while a person types
// commands into a pipe; headless runs ask it to wait for the next line instead.
// Does not: interpret the lines (ScriptRunner does).
// Needs: POSIX read/poll for the file source, hidden in the .cpp.
#pragma once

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
        // The source has ended: no more lines will come.
        Ended,
    };
    Kind kind = Kind::Ended;
    std::string text;
};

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
    // "-" is standard input. Empty, with the reason in `error`, when the file cannot be read.
    static std::unique_ptr<FileLineSource> Open(const std::string& path, std::string& error);
    ~FileLineSource() override;
    FileLineSource(const FileLineSource&) = delete;
    FileLineSource& operator=(const FileLineSource&) = delete;

    ScriptLine Next(bool wait) override;

private:
    FileLineSource(int fd, bool ownsFd);
    void Read();

    int fd;
    bool ownsFd;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool ended = false;
    bool stopping = false;
    std::thread reader;
};

} // namespace App::Automation
