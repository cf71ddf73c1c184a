// Where the program finds what it reads and keeps what it writes on the desktop: its assets, the
// remote config document shipped with them, and the player's data folder.
#pragma once

#include <string>
#include <vector>

namespace App {

// What the asset folders are chosen from; the program's own are those it was built with.
struct AssetLookup {
    // ODDCARD_ASSETS; empty: not set.
    std::string overridden;
    // The folder of the running program; empty: unknown.
    std::string programDir;
    // The folder the build tree's program is made in: a program running there reads the trees
    // it was built from, even when the game is installed on the machine too.
    std::string buildProgramDir = ODDCARD_BUILD_PROGRAM_DIR;
    // The installed data folder as seen from the installed program's folder.
    std::string fromProgram = ODDCARD_ASSETS_FROM_PROGRAM;
    // The installed data folder by the full path the build was configured with.
    std::string installed = ODDCARD_INSTALL_ASSETS;
    std::vector<std::string> buildTrees = {ODDCARD_GENERATED_ASSETS, ODDCARD_SOURCE_ASSETS};
};

// Folders searched for assets: the override; the build trees for the build's own program; the
// installed data folder next to the program, then at its full path; else the build trees.
std::vector<std::string> ResolveAssetRoots(const AssetLookup& lookup);
// The same for this process: ODDCARD_ASSETS and /proc/self/exe.
std::vector<std::string> ResolveAssetRoots();
// The two faces of the labels: Fonts/ipag.ttf and Fonts/ipagp.ttf of the first asset folder
// that has them (the installed data folder links them to the font package's), else the font
// package's own files.
struct FontFiles {
    std::string main;
    std::string latin;
};
FontFiles ResolveFonts(const std::vector<std::string>& assetRoots, const std::string& systemDir = ODDCARD_FONT_DIR);

// --data-dir, else the user's data folder (XDG_DATA_HOME or ~/.local/share, then "oddcard").
std::string ResolveDataDir(const std::string& requested);
// The remote config document shipped with the assets as a file:// URL, so the game plays with
// no server; empty (and a logged warning) when none of the roots holds it.
std::string BundledConfigUrl(const std::vector<std::string>& assetRoots);

} // namespace App
