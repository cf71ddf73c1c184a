#include "app/HistoryExport.h"

#include "engine/log/Log.h"
#include "sdk/history/DesktopRunHistory.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>

namespace App {

namespace fs = std::filesystem;

namespace {

// How often the export looks again for a pipe's reader.
constexpr std::chrono::milliseconds ReaderCheck{50};

// Writes all of `text` into `fd`. A descriptor that does not take it at once (a pipe whose
// reader is slow, opened without blocking) is waited for, up to `PipeWait` without progress.
// Empty when written, else why not.
std::string WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count > 0) {
            text.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(PipeWait.count()));
            if (polled == 0) {
                return "nothing took the record for " + std::to_string(PipeWait.count() / 1000) + " s";
            }
            if (polled < 0 && errno != EINTR) {
                return std::strerror(errno);
            }
            continue;
        }
        return count == 0 ? "nothing was written" : std::strerror(errno);
    }
    return "";
}

// Which of the standard output and error `info` is, or -1: a link such as /dev/stdout leads to
// the file the shell opened for the program, which is written through the program's own
// descriptor, at its place (a `>>` keeps what was there), never opened anew and cut.
int StandardStreamOf(const struct stat& info) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && stream.st_dev == info.st_dev && stream.st_ino == info.st_ino) {
            return fd;
        }
    }
    return -1;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "oddcard: %s\n", message.c_str());
    return 1;
}

int WriteToStandardOutput(const std::string& csv, bool isOutputClosed) {
    if (isOutputClosed) {
        return Fail("cannot write the run record to standard output: it is closed");
    }
    if (const std::string error = WriteAll(STDOUT_FILENO, csv); !error.empty()) {
        return Fail("cannot write the run record to standard output: " + error);
    }
    return 0;
}

// Opens a pipe for writing without blocking: with no reader yet the open fails at once
// (ENXIO), and is tried again until one comes or `PipeWait` has passed.
int OpenWithoutBlocking(const std::string& target, int flags, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + PipeWait;
    for (;;) {
        const int fd = ::open(target.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0) {
            return fd;
        }
        if (errno != ENXIO) {
            error = std::strerror(errno);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "no reader opened the pipe within " + std::to_string(PipeWait.count() / 1000) + " s";
            return -1;
        }
        std::this_thread::sleep_for(ReaderCheck);
    }
}

// A pipe, a device, a socket or a link's destination, written into as it stands.
int WriteInto(const std::string& target, const std::string& shown, const std::string& csv, bool isOutputClosed) {
    struct stat followed {};
    if (::stat(target.c_str(), &followed) == 0) {
        if (S_ISDIR(followed.st_mode)) {
            return Fail("cannot write " + shown + ": it is a folder");
        }
        if (const int stream = StandardStreamOf(followed); stream == STDOUT_FILENO) {
            return WriteToStandardOutput(csv, isOutputClosed);
        } else if (stream == STDERR_FILENO) {
            const std::string error = WriteAll(STDERR_FILENO, csv);
            return error.empty() ? 0 : Fail("cannot write " + shown + ": " + error);
        }
    }
    // A link that leads to no file yet makes it where the link says, as a shell's `>` would.
    std::string error;
    const int fd = OpenWithoutBlocking(target, O_WRONLY | O_CREAT, error);
    if (fd < 0) {
        return Fail("cannot write " + shown + ": " + error);
    }
    struct stat opened {};
    bool isWritten = ::fstat(fd, &opened) == 0;
    if (isWritten && S_ISREG(opened.st_mode)) {
        // What a link leads to gets the record in place of what it held.
        isWritten = ::ftruncate(fd, 0) == 0;
    }
    error = isWritten ? WriteAll(fd, csv) : std::strerror(errno);
    if (::close(fd) != 0 && error.empty()) {
        error = std::strerror(errno);
    }
    return error.empty() ? 0 : Fail("cannot write " + shown + ": " + error);
}

// A plain file, or none yet: written whole beside its place and renamed over it, or not at all.
int Replace(const std::string& target, const std::string& shown, const std::string& csv) {
    const std::string partial = target + ".partial";
    const std::string shownPartial = Engine::Log::Escaped(partial);
    // Never through a link or into a pipe left at the temporary name.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          0644);
    if (fd < 0) {
        return Fail("cannot write " + shownPartial + ": " + std::strerror(errno));
    }
    struct stat opened {};
    std::string error;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Fail("cannot write " + shownPartial + ": it is not a regular file");
    }
    error = WriteAll(fd, csv);
    if (::close(fd) != 0 && error.empty()) {
        error = std::strerror(errno);
    }
    std::error_code ignored;
    if (!error.empty()) {
        fs::remove(partial, ignored);
        return Fail("cannot write " + shownPartial + ": " + error);
    }
    std::error_code renameError;
    fs::rename(partial, target, renameError);
    if (renameError) {
        fs::remove(partial, ignored);
        return Fail("cannot write " + shown + ": " + renameError.message());
    }
    return 0;
}

} // namespace

bool WriteHistoryCsv(const std::string& dataDir, std::ostream& out, std::string& error) {
    const std::string file = (fs::path(dataDir) / "history.db").string();
    const std::optional<std::vector<Sdk::History::RunRecord>> runs =
        Sdk::History::DesktopRunHistory::ReadFile(file, error);
    if (!runs) {
        error = "cannot read " + Engine::Log::Escaped(file) + ": " + error;
        return false;
    }
    Sdk::History::WriteCsv(out, *runs);
    return true;
}

int ExportHistory(const std::string& dataDir, const std::string& target, bool isOutputClosed) {
    // The record is read whole before the target is touched: an unreadable one leaves it as it was.
    std::ostringstream record;
    std::string error;
    if (!WriteHistoryCsv(dataDir, record, error)) {
        return Fail(error);
    }
    const std::string csv = std::move(record).str();
    if (target == "-") {
        return WriteToStandardOutput(csv, isOutputClosed);
    }
    // The target comes from the command line: shown with its control characters escaped.
    const std::string shown = Engine::Log::Escaped(target);
    // The name itself, not what it leads to: only a plain file of that name may be replaced.
    struct stat named {};
    if (::lstat(target.c_str(), &named) != 0) {
        if (errno != ENOENT) {
            return Fail("cannot write " + shown + ": " + std::strerror(errno));
        }
        return Replace(target, shown, csv);
    }
    if (S_ISREG(named.st_mode)) {
        return Replace(target, shown, csv);
    }
    if (S_ISDIR(named.st_mode)) {
        return Fail("cannot write " + shown + ": it is a folder");
    }
    return WriteInto(target, shown, csv, isOutputClosed);
}

} // namespace App
