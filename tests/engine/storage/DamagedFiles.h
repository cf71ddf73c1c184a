// The kinds of bad file a store may find where its database belongs, made in a temporary data
// folder with a folder beside it for links to lead to.
#pragma once

#include "support/SettingsTestSupport.h"
#include "support/RawSqlite.h"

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
    };
}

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
