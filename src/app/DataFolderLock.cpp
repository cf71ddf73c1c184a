#include "app/DataFolderLock.h"

#include "engine/log/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace App {

DataFolderLock::~DataFolderLock() {
    if (fd >= 0) {
        ::close(fd);
    }
}

DataFolderLock::Outcome DataFolderLock::Take(const std::string& dataDir) {
    const std::string path = (std::filesystem::path(dataDir) / FileName).string();
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A folder or lock file this user may only read: flock needs no write access, and
        // another launch by the file's owner must still be seen.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        Engine::Log::Warning("cannot open the data folder's lock " + Engine::Log::Escaped(path) + ": " + std::strerror(errno) +
                             "; a second launch on this folder is not kept out");
        return Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return Outcome::Held;
    }
    const int error = errno;
    ::close(fd);
    fd = -1;
    if (error == EWOULDBLOCK) {
        return Outcome::InUse;
    }
    Engine::Log::Warning("cannot lock the data folder " + Engine::Log::Escaped(dataDir) + ": " + std::strerror(error) +
                         "; a second launch on this folder is not kept out");
    return Outcome::Unavailable;
}

} // namespace App
