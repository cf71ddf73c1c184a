// The program: command line, choice of backends, scene assembly and the frame loop.
#pragma once

#include <string>
#include <vector>

namespace App {

// Folders searched for assets: an override from ODDCARD_ASSETS, the installed data folder next
// to the executable, or the source and build trees while developing.
std::vector<std::string> ResolveAssetRoots();
// --data-dir, else the user's data folder (XDG_DATA_HOME or ~/.local/share, then "oddcard").
std::string ResolveDataDir(const std::string& requested);

int Main(int argc, char** argv);

} // namespace App
