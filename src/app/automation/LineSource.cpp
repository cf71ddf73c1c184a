/*
 * Turns script bytes into ScriptLine values, either by stepping through a text in memory or from a
 * descriptor read on a worker thread. For a descriptor, Open starts the worker through the
 * constructor, Read polls and reads, Take cuts the bytes into queued lines, and Next pops them on
 * the caller's thread. One mutex guards the queue, the partial line and the end, error and stop
 * flags. The destructor must stop and join the worker before the descriptor is closed.
 */
#include "app/automation/LineSource.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace App::Automation {
namespace {

// How often the reader looks up from a silent pipe to see whether it is to stop.
constexpr int StopCheckMilliseconds = 100;

void DropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

} // namespace

ScriptLine TextLineSource::Next(bool /*wait*/) {
    if (position >= text.size()) {
        return {ScriptLine::Kind::Ended, {}};
    }
    std::size_t end = text.find('\n', position);
    end = end == std::string::npos ? text.size() : end;
    const std::size_t start = position;
    // Moving on before the length check lets the call after a TooLong continue at the following
    // line. For "a\n" position becomes 2, the size, so the next call gives Ended and no extra
    // empty line.
    position = end == text.size() ? end : end + 1;
    if (end - start > MaxLineBytes) {
        return {ScriptLine::Kind::TooLong, {}};
    }
    std::string line = text.substr(start, end - start);
    DropCarriageReturn(line);
    return {ScriptLine::Kind::Line, std::move(line)};
}

Engine::Result<std::unique_ptr<FileLineSource>> FileLineSource::Open(const std::string& path) {
    using Opened = Engine::Result<std::unique_ptr<FileLineSource>>;
    if (path == "-") {
        // A closed standard input would otherwise read as an empty script that went well.
        if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
            return Opened::Failure("standard input is closed");
        }
        return std::unique_ptr<FileLineSource>(new FileLineSource(STDIN_FILENO, false));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Opened::Failure(std::strerror(errno));
    }
    struct stat info {};
    // Opening a folder read-only succeeds, so it has to be caught here; otherwise it would show up
    // only later, as a read error from Next.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return Opened::Failure("it is a folder");
    }
    return std::unique_ptr<FileLineSource>(new FileLineSource(fd, true));
}

FileLineSource::FileLineSource(int fileDescriptor, bool owns) : fd(fileDescriptor), ownsFd(owns) {
    // Started in the body, once every member that Read uses has been initialised.
    reader = std::thread([this] { Read(); });
}

FileLineSource::~FileLineSource() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // Joined with the lock released, since Read needs it to see the flag. On a silent pipe this
    // can take one poll timeout, about 100 ms.
    reader.join();
    if (ownsFd) {
        ::close(fd);
    }
}

// Carries an unfinished line over in partial between calls. With "ab\r" and then "\ncd", the first
// call queues nothing, the second queues "ab" and leaves "cd" waiting; the carriage return is
// dropped only at the break, so a pair split across two reads still works.
void FileLineSource::Take(const char* bytes, std::size_t count) {
    const char* const end = bytes + count;
    while (bytes < end) {
        const char* const lineBreak = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
        const char* const stop = lineBreak ? lineBreak : end;
        if (!skipping) {
            const auto length = static_cast<std::size_t>(stop - bytes);
            // Checked before appending, so partial never grows past the limit. A line of exactly
            // MaxLineBytes is accepted, a carriage return counted in.
            if (partial.size() + length > MaxLineBytes) {
                partial.clear();
                partial.shrink_to_fit();
                skipping = true;
                lines.push_back({ScriptLine::Kind::TooLong, {}});
            } else {
                partial.append(bytes, length);
            }
        }
        if (!lineBreak) {
            return;
        }
        if (!skipping) {
            DropCarriageReturn(partial);
            lines.push_back({ScriptLine::Kind::Line, std::move(partial)});
            // A moved-from string has no promised content, so it is emptied before the next line
            // is added to it.
            partial.clear();
        }
        skipping = false;
        bytes = lineBreak + 1;
    }
}

void FileLineSource::Read() {
    std::vector<char> buffer(64 * 1024);
    while (true) {
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                break;
            }
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, StopCheckMilliseconds);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue;
        }
        // A failed poll is turned into a failed read, so both share the error handling below with
        // errno still set.
        const ssize_t count = ready < 0 ? -1 : ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Saved before locking, which may change errno.
        const int readErrno = errno;
        std::lock_guard lock(mutex);
        if (count < 0) {
            readError = std::strerror(readErrno);
        }
        if (count <= 0) {
            // A last line without a line break still counts, but not after a read error: it
            // may be cut anywhere.
            if (count == 0 && !skipping && !partial.empty()) {
                DropCarriageReturn(partial);
                lines.push_back({ScriptLine::Kind::Line, std::move(partial)});
            }
            ended = true;
            arrived.notify_all();
            return;
        }
        Take(buffer.data(), static_cast<std::size_t>(count));
        arrived.notify_all();
    }
    std::lock_guard lock(mutex);
    // Reached only when asked to stop; an unfinished line is dropped here, unlike at the end of
    // the input.
    ended = true;
    arrived.notify_all();
}

ScriptLine FileLineSource::Next(bool wait) {
    std::unique_lock lock(mutex);
    if (wait) {
        arrived.wait(lock, [this] { return !lines.empty() || ended; });
    }
    // Queued lines go out before the end or an error is reported, so what arrived ahead of a
    // failure is still delivered.
    if (!lines.empty()) {
        ScriptLine line = std::move(lines.front());
        lines.pop_front();
        return line;
    }
    if (!ended) {
        return {ScriptLine::Kind::NotYet, {}};
    }
    // The error is kept, so every later call gives Failed again.
    if (!readError.empty()) {
        return {ScriptLine::Kind::Failed, readError};
    }
    return {ScriptLine::Kind::Ended, {}};
}

} // namespace App::Automation
