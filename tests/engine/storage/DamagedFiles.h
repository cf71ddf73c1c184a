// The kinds of bad file a store may find where its database belongs, made in a temporary data
// folder with a folder beside it for links to lead to.
#pragma once

#include "support/SettingsTestSupport.h"
#include "support/RawSqlite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace StorageTests {

// What the store must make of it.
enum class Then {
    // Used as it is.
    Used,
    // Moved aside to "<file>.damaged-1" and a new file started.
    MovedAside,
    // Left as it is; nothing is kept on disk.
    LeftAlone,
};

struct Damage {
    const char* name;
    // Puts the damage at `file`; `outside` is a folder beside the data folder.
    std::function<void(const std::string& file, const std::string& outside)> make;
    Then then;
    // The file in `outside` a link leads to, which must keep its bytes; empty for no link.
    const char* target = "";
    // What the store's log line says of it, when it is moved aside for being no file at all.
    const char* told = "";
};

// The cases every store of the game meets the same way.
inline std::vector<Damage> CommonDamages() {
    namespace fs = std::filesystem;
    return {
        {"random bytes",
         [](const std::string& file, const std::string&) {
             SettingsTests::WriteBytes(file, std::string(6000, '\x9c'));
         },
         Then::MovedAside},
        {"empty", [](const std::string& file, const std::string&) { SettingsTests::WriteBytes(file, ""); },
         Then::Used},
        // Written through, it would get the game's tables and a write-ahead log for good.
        {"link to another program's database",
         [](const std::string& file, const std::string& outside) {
             TestSupport::ExecRaw(outside + "/theirs.db",
                                  "CREATE TABLE theirs (v); INSERT INTO theirs VALUES ('kept')");
             fs::create_symlink(outside + "/theirs.db", file);
         },
         Then::MovedAside, "theirs.db"},
        {"link to a text file",
         [](const std::string& file, const std::string& outside) {
             SettingsTests::WriteBytes(outside + "/notes.txt", "the user's own notes\n");
             fs::create_symlink(outside + "/notes.txt", file);
         },
         Then::MovedAside, "notes.txt"},
        {"folder in its place",
         [](const std::string& file, const std::string&) { fs::create_directories(file + "/inside"); },
         Then::LeftAlone},
        // Opened, it would hold the game for ever waiting for a writer.
        {"FIFO in its place", [](const std::string& file, const std::string&) { ::mkfifo(file.c_str(), 0644); },
         Then::MovedAside, "", " is not a regular file, not opened: "},
        // SQLite reads a journal it finds before anything else.
        {"FIFO in its journal's place",
         [](const std::string& file, const std::string&) {
             TestSupport::ExecRaw(file, "CREATE TABLE earlier (v)");
             ::mkfifo((file + "-journal").c_str(), 0644);
         },
         Then::MovedAside, "", " is not a regular file, not opened: "},
        {"link within its folder to a FIFO",
         [](const std::string& file, const std::string&) {
             ::mkfifo((file + ".fifo").c_str(), 0644);
             fs::create_symlink(fs::path(file).filename().string() + ".fifo", file);
         },
         Then::MovedAside, "", " is not a regular file, not opened: "},
    };
}

// An open that waits on a FIFO waits for ever: while this lives, such a wait ends the test
// program (SIGALRM) within a minute, a failure with a name, instead of the suite's time-out.
struct HangGuard {
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

// A data folder and a folder beside it, both fresh.
struct DamageFolders {
    SettingsTests::TempFolder root;
    DamageFolders() {
        std::filesystem::create_directories(root.File("data"));
        std::filesystem::create_directories(root.File("outside"));
    }
    std::string Data(const std::string& name) const { return root.File("data/" + name); }
    std::string Outside() const { return root.File("outside"); }
    // The link's target for `damage`, or "".
    std::string Target(const Damage& damage) const {
        return *damage.target != '\0' ? root.File(std::string("outside/") + damage.target) : "";
    }
};

} // namespace StorageTests
