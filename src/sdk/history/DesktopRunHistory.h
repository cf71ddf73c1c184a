// The run record in an SQLite file of the data folder (`history.db`).
//
// Implements: RunHistoryStore as the table `runs`, one row per run, written through before
// Append returns in a single statement (so a kill at any moment leaves the run whole or not
// yet begun, and never loses one that was appended); a damaged file moved aside
// ("history.db.damaged-<n>") and a new one started with every run still readable in it
// (logged with their number); reading the file for the export without writing to it or moving
// it; rows holding what no run can have left out (said once).
// Does not: keep runs it could not write beyond this session. A file that is locked, read-only
// or full is logged once; its runs are still read, and this session's are kept in memory (and
// written with the next run the file takes).
// Needs: the engine's storage module.
#pragma once

#include "engine/log/Log.h"
#include "sdk/history/RunHistory.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine::Storage {
struct OpenResult;
} // namespace Engine::Storage

namespace Sdk::History {

class DesktopRunHistory final : public RunHistoryStore {
public:
    // Never fails: every problem with the file is logged with its path and leaves a usable store.
    // Creates the file's folder when missing.
    static std::unique_ptr<DesktopRunHistory> Open(const std::string& file);
    ~DesktopRunHistory() override;
    DesktopRunHistory(const DesktopRunHistory&) = delete;
    DesktopRunHistory& operator=(const DesktopRunHistory&) = delete;

    bool Append(const RunRecord& run) override;
    std::vector<RunRecord> LoadAll() const override;

    // False once the file could not be opened for writing or took a write badly.
    bool IsStoring() const;
    // Where a damaged file was moved at opening; empty if it was not.
    const std::string& GetDamagedFile() const { return damagedFile; }

    // The runs in `file`, oldest first, read only: none for a file that is not there (and none
    // is made). Nothing, with `error` set, for a file that cannot be read (damaged, a link out of
    // its folder), which is left as it is for the game to deal with.
    static std::optional<std::vector<RunRecord>> ReadFile(const std::string& file, std::string& error);

    struct Connection;

private:
    explicit DesktopRunHistory(std::string file);
    void KeepWhatIsLeft(const Engine::Storage::OpenResult& opened);

    std::string file;
    std::string damagedFile;
    std::unique_ptr<Connection> connection;
    // Appended but not yet in the file.
    std::vector<RunRecord> unsaved;
    // Said once per failing stretch; while said, runs are not being stored.
    Engine::Log::Once writeFailure;
    // Rows the file holds that no version of the game wrote; LoadAll runs at every visit of the
    // history screen.
    mutable Engine::Log::Once skippedRows;
};

} // namespace Sdk::History
