/*
 * Picks file locations by trying candidates in a fixed order and returning the first that fits.
 * The asset roots come first, as the font and config lookups search the list they are given; the
 * data folder is worked out separately from the environment. Nothing is created here.
 */
#include "app/Paths.h"

#include "engine/log/Log.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace App {
namespace {

namespace fs = std::filesystem;

// An unreadable link gives an empty path, which ResolveAssetRoots takes as an unknown program
// folder.
fs::path ExecutableDir() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

} // namespace

std::vector<std::string> ResolveAssetRoots(const AssetLookup& lookup) {
    // The override is returned without a check that it exists, and it replaces the other roots
    // instead of joining them.
    if (!lookup.overridden.empty()) {
        return {lookup.overridden};
    }
    std::error_code error;
    if (!lookup.programDir.empty()) {
        const fs::path program(lookup.programDir);
        // Compares the folders themselves, not their spelling, so a symbolic link to the build
        // folder counts too. A missing folder sets the error and yields false, and the search goes
        // on.
        if (fs::equivalent(program, lookup.buildProgramDir, error)) {
            return lookup.buildTrees;
        }
        const fs::path besideProgram = program / lookup.fromProgram;
        if (fs::is_directory(besideProgram, error)) {
            return {fs::weakly_canonical(besideProgram, error).string()};
        }
    }
    if (fs::is_directory(lookup.installed, error)) {
        return {lookup.installed};
    }
    return lookup.buildTrees;
}

std::vector<std::string> ResolveAssetRoots() {
    AssetLookup lookup;
    // A variable set to nothing leaves the field empty and so counts as not set.
    if (const char* overridden = std::getenv("ODDCARD_ASSETS")) {
        lookup.overridden = overridden;
    }
    lookup.programDir = ExecutableDir().string();
    return ResolveAssetRoots(lookup);
}

FontFiles ResolveFonts(const std::vector<std::string>& assetRoots, const std::string& systemDir) {
    // Each face is searched on its own, so one may come from an asset root and the other from the
    // system folder. The fallback path is not checked.
    auto find = [&](const char* name) {
        for (const std::string& root : assetRoots) {
            const fs::path file = fs::path(root) / "Fonts" / name;
            std::error_code error;
            if (fs::is_regular_file(file, error)) {
                return file.string();
            }
        }
        return (fs::path(systemDir) / name).string();
    };
    return {find("ipag.ttf"), find("ipagp.ttf")};
}

std::string ResolveDataDir(const std::string& requested) {
    if (!requested.empty()) {
        return requested;
    }
    // An empty variable is passed over like an unset one. With just HOME=/home/player the result
    // is /home/player/.local/share/oddcard.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return (fs::path(xdg) / "oddcard").string();
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return (fs::path(home) / ".local" / "share" / "oddcard").string();
    }
    return (fs::temp_directory_path() / ("oddcard-" + std::to_string(getuid()))).string();
}

std::string BundledConfigUrl(const std::vector<std::string>& assetRoots) {
    for (const std::string& root : assetRoots) {
        const fs::path document = fs::path(root) / "Config" / "remote.json";
        std::error_code error;
        if (fs::is_regular_file(document, error)) {
            // A file URL needs an absolute path, and a root may be relative.
            return "file://" + fs::absolute(document, error).string();
        }
    }
    Engine::Log::Warning("the bundled remote config document is missing; the built-in defaults answer");
    return "";
}

} // namespace App
