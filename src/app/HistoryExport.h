// `--export-history`: the run record of a data folder as CSV, for the player's own use.
#pragma once

#include <ostream>
#include <string>

namespace App {

// Writes the record of `dataDir`'s history.db to `target` ("-": standard output), oldest run
// first; the header alone when there are none. Reads the file only: a missing one is not made,
// a damaged one is not moved. A file target is written whole or not at all (a temporary file beside
// it, renamed when complete). 0 when written; 1, with the reason on standard error, when the
// record cannot be read or the target written.
int ExportHistory(const std::string& dataDir, const std::string& target);
// The same into a stream; false when the record cannot be read (`error` says why).
bool WriteHistoryCsv(const std::string& dataDir, std::ostream& out, std::string& error);

} // namespace App
