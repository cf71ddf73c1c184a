/*
 * Cuts text into script lines, taken either straight from a string or from a file descriptor read
 * by a worker thread. The worker collects bytes in Read, queues each whole line and signals; Next
 * takes lines off that queue on the caller's thread. The queue and the ended and stopping flags
 * are shared between the two threads, so both touch them only while holding the mutex.
 */
#include "app/automation/LineSource.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    // A line break at the very end adds no empty line: "a\n" gives "a", then position is 2, the
    // size, and the source has ended. An empty line in the middle still comes out as a Line.
    if (position >= text.size()) {
        return {ScriptLine::Kind::Ended, {}};
    }
    const std::size_t end = text.find('\n', position);
    std::string line = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
    position = end == std::string::npos ? text.size() : end + 1;
    DropCarriageReturn(line);
    return {ScriptLine::Kind::Line, std::move(line)};
}

std::unique_ptr<FileLineSource> FileLineSource::Open(const std::string& path, std::string& error) {
    if (path == "-") {
        return std::unique_ptr<FileLineSource>(new FileLineSource(STDIN_FILENO, false));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    // Opening a folder read-only succeeds, so it has to be caught here to be reported through the
    // error text; otherwise the first read would fail and look like an empty script.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = "it is a folder";
        return nullptr;
    }
    return std::unique_ptr<FileLineSource>(new FileLineSource(fd, true));
}

FileLineSource::FileLineSource(int fileDescriptor, bool owns) : fd(fileDescriptor), ownsFd(owns) {
    reader = std::thread([this] { Read(); });
}

FileLineSource::~FileLineSource() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // The worker sees the flag after at most one poll timeout when the pipe is silent. The
    // descriptor is closed only after the join, since Read may still be polling it.
    reader.join();
    if (ownsFd) {
        ::close(fd);
    }
}

void FileLineSource::Read() {
    std::string pending;
    char buffer[4096];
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
        // A poll that failed for a reason other than a signal is treated as a failed read, so it
        // ends the source below.
        const ssize_t count = ready < 0 ? -1 : ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard lock(mutex);
        if (count <= 0) {
            // End of the file or a broken pipe: a last line without a line break still counts.
            if (!pending.empty()) {
                DropCarriageReturn(pending);
                lines.push_back(std::move(pending));
            }
            ended = true;
            arrived.notify_all();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        // Only whole lines leave the buffer. With "ab\ncd" pending, "ab" is queued, start becomes
        // 3 and "cd" stays to be joined with the next read.
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            std::string line = pending.substr(start, end - start);
            DropCarriageReturn(line);
            lines.push_back(std::move(line));
            start = end + 1;
        }
        pending.erase(0, start);
        arrived.notify_all();
    }
    std::lock_guard lock(mutex);
    ended = true;
    arrived.notify_all();
}

ScriptLine FileLineSource::Next(bool wait) {
    std::unique_lock lock(mutex);
    if (wait) {
        arrived.wait(lock, [this] { return !lines.empty() || ended; });
    }
    // Queued lines go out before the end is reported, even when the worker has already finished.
    if (!lines.empty()) {
        std::string line = std::move(lines.front());
        lines.pop_front();
        return {ScriptLine::Kind::Line, std::move(line)};
    }
    return {ended ? ScriptLine::Kind::Ended : ScriptLine::Kind::NotYet, {}};
}

} // namespace App::Automation
