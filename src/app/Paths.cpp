#include "app/Paths.h"

#include "engine/log/Log.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace App {
namespace {

namespace fs = std::filesystem;

fs::path ExecutableDir() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

} // namespace

std::vector<std::string> ResolveAssetRoots() {
    if (const char* overridden = std::getenv("ODDCARD_ASSETS"); overridden && *overridden) {
        return {overridden};
    }
    const fs::path installed = ExecutableDir() / ".." / "share" / "oddcard" / "assets";
    std::error_code error;
    if (fs::is_directory(installed, error)) {
        return {fs::weakly_canonical(installed, error).string()};
    }
    return {ODDCARD_GENERATED_ASSETS, ODDCARD_SOURCE_ASSETS};
}

std::string ResolveDataDir(const std::string& requested) {
    if (!requested.empty()) {
        return requested;
    }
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
            return "file://" + fs::absolute(document, error).string();
        }
    }
    Engine::Log::Warning("the bundled remote config document is missing; the built-in defaults answer");
    return "";
}

} // namespace App
