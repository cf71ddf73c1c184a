// Where the program finds what it reads and keeps what it writes on the desktop: its assets, the
// remote config document shipped with them, and the player's data folder.
#pragma once

#include <string>
#include <vector>

namespace App {

// Folders searched for assets: an override from ODDCARD_ASSETS, the installed data folder next
// to the executable, or the source and build trees while developing.
std::vector<std::string> ResolveAssetRoots();
// --data-dir, else the user's data folder (XDG_DATA_HOME or ~/.local/share, then "oddcard").
std::string ResolveDataDir(const std::string& requested);
// The remote config document shipped with the assets as a file:// URL, so the game plays with
// no server; empty (and a logged warning) when none of the roots holds it.
std::string BundledConfigUrl(const std::vector<std::string>& assetRoots);

} // namespace App
