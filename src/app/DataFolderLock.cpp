#include "app/DataFolderLock.h"

#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace App {

namespace {

enum class Lock { Held, InUse, Broken };

struct Taken {
    Lock lock = Lock::Broken;
    int fd = -1;
    // Why it is broken.
    std::string error;
};

// Locks the open `fd` without waiting; it is closed unless the lock is held.
Taken LockOpened(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return {Lock::Held, fd, ""};
    }
    const int failure = errno;
    ::close(fd);
    if (failure == EWOULDBLOCK) {
        return {Lock::InUse, -1, ""};
    }
    return {Lock::Broken, -1, std::strerror(failure)};
}

Taken LockFolder(const std::string& dataDir) {
    const int fd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {Lock::Broken, -1, std::strerror(errno)};
    }
    return LockOpened(fd);
}

// The lock file as it stands: never through a link (O_NOFOLLOW), never waiting on a FIFO
// (O_NONBLOCK), and only a regular file is locked.
Taken LockFile(const std::string& path, int create) {
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | create | Flags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) && create != (O_CREAT | O_EXCL)) {
        // A folder or lock file this user may only read: flock needs no write access, and
        // another launch by the file's owner must still be seen.
        fd = ::open(path.c_str(), O_RDONLY | Flags);
    }
    if (fd < 0) {
        return {Lock::Broken, -1, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno)};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {Lock::Broken, -1, S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file"};
    }
    return LockOpened(fd);
}

} // namespace

DataFolderLock::~DataFolderLock() { Release(); }

void DataFolderLock::Release() {
    for (int* fd : {&folderFd, &fileFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

DataFolderLock::Outcome DataFolderLock::Take(const std::string& dataDir) {
    Release();
    error.clear();
    const std::string path = (std::filesystem::path(dataDir) / FileName).string();
    const std::string shownPath = Engine::Log::Escaped(path);

    const Taken folder = LockFolder(dataDir);
    if (folder.lock == Lock::InUse) {
        return Outcome::InUse;
    }
    folderFd = folder.fd;
    Taken file = LockFile(path, O_CREAT);
    if (file.lock == Lock::InUse) {
        Release();
        return Outcome::InUse;
    }
    if (file.lock == Lock::Broken) {
        // Set right: the broken one kept for a look, a new one made in its place. Two launches
        // that both found it broken cannot both do so while the folder's lock works, and the
        // second one's new file never replaces the first's: it is made only where none is.
        std::string repair;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0) {
            const Engine::Result<std::string> moved = Engine::Storage::MoveAside(path);
            repair = moved.IsOk() ? "; moved aside to " + Engine::Log::Escaped(moved.Value())
                                  : "; it could not be moved aside: " + moved.Error();
        }
        const Taken made = LockFile(path, O_CREAT | O_EXCL);
        if (made.lock == Lock::InUse) {
            Release();
            return Outcome::InUse;
        }
        const std::string found = "the data folder's lock " + shownPath + " cannot be used (" + file.error + ")";
        if (made.lock == Lock::Held) {
            Engine::Log::Warning(found + repair + "; a new one is taken");
            file = made;
        } else if (folderFd >= 0) {
            // A read-only folder, most often: the folder's own lock keeps other launches out.
            Engine::Log::Info(found + repair + ", and no new one can be made (" + made.error +
                              "); the folder itself is locked");
        } else {
            error = "cannot lock the data folder " + Engine::Log::Escaped(dataDir) + " (" + folder.error + "), and its lock " +
                    shownPath + " cannot be used (" + file.error + ")" + repair + " nor made anew (" + made.error +
                    "): a second game on it could not be kept out, so this one does not use it; give it another --data-dir";
            Release();
            return Outcome::Refused;
        }
    }
    fileFd = file.fd;
    return Outcome::Held;
}

} // namespace App
