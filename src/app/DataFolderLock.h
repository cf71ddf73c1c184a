// One running game per data folder.
//
// Implements: advisory locks (flock) on the data folder itself and on `oddcard.lock` in it,
// held for the life of the process. The kernel drops them when the process ends, however it
// ends, so a game that was killed or crashed never keeps the next launch out. The descriptors
// are closed on exec: a browser started by the game must not keep the folder locked after the
// game has gone. Either lock held by another process keeps this launch out. The folder's own
// lock cannot be broken by anything put in the folder; the file's is what a file system that
// cannot lock a folder (NFS) and an older build of the game go by. A lock file that cannot be
// used (a folder, a FIFO, a symbolic link, one this account may not open) is moved aside to
// `oddcard.lock.damaged-N` and a new one made; it is never opened through a link, so a link
// that leads nowhere makes nothing where it leads.
// Does not: raise the other launch's window, or share the folder when neither lock can be
// taken: the launch is refused, with the reason.
// Needs: flock (Linux, BSD), hidden in the .cpp.
#pragma once

#include <string>

namespace App {

class DataFolderLock {
public:
    enum class Outcome {
        // This process holds the folder.
        Held,
        // Another running game holds it: this launch must not touch the folder.
        InUse,
        // Neither lock could be taken or made (the folder cannot be read, the file system has no
        // locks and the lock file cannot be replaced): nothing keeps a second launch out, so
        // this one must not use the folder either. `Error()` says why.
        Refused,
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the locks of `dataDir` without waiting. What was found broken and set right is
    // logged.
    Outcome Take(const std::string& dataDir);
    // Why the last Take refused the folder, for the player.
    const std::string& Error() const { return error; }

    static constexpr const char* FileName = "oddcard.lock";

private:
    void Release();

    int folderFd = -1;
    int fileFd = -1;
    std::string error;
};

} // namespace App
