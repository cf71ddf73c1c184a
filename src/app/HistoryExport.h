// `--export-history`: the run record of a data folder as CSV, for the player's own use.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace App {

// How long the export waits for a pipe's reader to come, or to take more of the record, before
// it gives up: as long as the game waits for its configuration from a pipe.
inline constexpr std::chrono::milliseconds PipeWait{8000};

// Writes the record of `dataDir`'s history.db to `target` ("-": standard output), oldest run
// first; the header alone when there are none. Reads the file only: a missing one is not made,
// a damaged one is not moved, and one that is not a regular file is not opened. A plain file
// target (or none yet) is written whole or not at all: a temporary file beside it, renamed when
// complete. Anything else the player names is written into as it is, never replaced: a pipe
// (waited for as long as `PipeWait`), a device, a socket, and whatever a symbolic link leads
// to; a link to the game's own standard output (`/dev/stdout`) writes into that output.
// `isOutputClosed`: standard output was closed when the program started (and now leads
// nowhere). 0 when written; 1, with the reason on standard error, when the record cannot be
// read or the target written.
int ExportHistory(const std::string& dataDir, const std::string& target, bool isOutputClosed = false);
// The same into a stream; false when the record cannot be read (`error` says why).
bool WriteHistoryCsv(const std::string& dataDir, std::ostream& out, std::string& error);

} // namespace App
