// One running game per data folder.
//
// Implements: an advisory lock (flock) on `oddcard.lock` in the data folder, held for the life
// of the process. The kernel drops it when the process ends, however it ends, so a game that was
// killed or crashed never keeps the next launch out. The descriptor is closed on exec: a browser
// started by the game must not keep the folder locked after the game has gone.
// Does not: raise the other launch's window, or lock a folder on a file system without flock
// (the game then plays on with a warning, as before).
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
        // The lock could not be taken or made (a read-only folder, a file system without
        // locks): nothing to guard against, or nothing the game can do; logged.
        Unavailable,
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock of `dataDir` without waiting.
    Outcome Take(const std::string& dataDir);

    static constexpr const char* FileName = "oddcard.lock";

private:
    int fd = -1;
};

} // namespace App
