#include "app/HistoryExport.h"

#include "engine/log/Log.h"
#include "sdk/history/DesktopRunHistory.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace App {

namespace fs = std::filesystem;

bool WriteHistoryCsv(const std::string& dataDir, std::ostream& out, std::string& error) {
    const std::string file = (fs::path(dataDir) / "history.db").string();
    const std::optional<std::vector<Sdk::History::RunRecord>> runs =
        Sdk::History::DesktopRunHistory::ReadFile(file, error);
    if (!runs) {
        error = "cannot read " + file + ": " + error;
        return false;
    }
    Sdk::History::WriteCsv(out, *runs);
    return true;
}

int ExportHistory(const std::string& dataDir, const std::string& target) {
    std::string error;
    // The target comes from the command line: shown with its control characters escaped.
    const std::string shown = Engine::Log::Escaped(target);
    const std::string shownPartial = Engine::Log::Escaped(target + ".partial");
    if (target == "-") {
        if (!WriteHistoryCsv(dataDir, std::cout, error)) {
            std::fprintf(stderr, "oddcard: %s\n", error.c_str());
            return 1;
        }
        std::cout.flush();
        if (!std::cout) {
            std::fprintf(stderr, "oddcard: cannot write the run record to standard output\n");
            return 1;
        }
        return 0;
    }
    // A pipe or a device (a FIFO, /dev/stdout) is written into as it is: renaming a file over
    // it would put a plain file where the device was, for every program after this one.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) {
            std::fprintf(stderr, "oddcard: cannot write %s: it is a folder\n", shown.c_str());
            return 1;
        }
        std::ofstream out(target, std::ios::binary);
        if (!out) {
            std::fprintf(stderr, "oddcard: cannot write %s\n", shown.c_str());
            return 1;
        }
        if (!WriteHistoryCsv(dataDir, out, error)) {
            std::fprintf(stderr, "oddcard: %s\n", error.c_str());
            return 1;
        }
        out.close();
        if (out.fail()) {
            std::fprintf(stderr, "oddcard: cannot write %s\n", shown.c_str());
            return 1;
        }
        return 0;
    }
    // A file is written whole beside its place and renamed over it, or not at all.
    const std::string partial = target + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "oddcard: cannot write %s\n", shownPartial.c_str());
            return 1;
        }
        const bool written = WriteHistoryCsv(dataDir, out, error);
        out.close();
        if (!written || out.fail()) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            if (written) {
                error = "cannot write " + shownPartial;
            }
            std::fprintf(stderr, "oddcard: %s\n", error.c_str());
            return 1;
        }
    }
    std::error_code renameError;
    fs::rename(partial, target, renameError);
    if (renameError) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        std::fprintf(stderr, "oddcard: cannot write %s: %s\n", shown.c_str(), renameError.message().c_str());
        return 1;
    }
    return 0;
}

} // namespace App
