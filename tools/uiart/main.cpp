// Draws the UI art the screens load from UI/ (the list is in UiArt.h), at build time.
//   oddcard_uiart --out DIR
#include "uiart/UiArt.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The caller picks the stream: stdout when help was asked for, stderr after a bad command line.
void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: oddcard_uiart --out DIR\n"
                 "  --out DIR  folder to write the UI sprites into (bt_soundon.png, plate_green.png, ...)\n");
}

}  // namespace

// Exit status tells the build what happened: 0 for success or help, 2 for a bad command line, 1
// for a failed write.
int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (argument == "--out") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "uiart: --out needs a value\n");
                return 2;
            }
            // Steps past the value so the loop doesn't read it as an option; a repeated --out
            // replaces the earlier folder.
            out = argv[++i];
        } else {
            std::fprintf(stderr, "uiart: unknown argument '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
    }
    // An explicit empty value (--out "") gets through the loop and is caught here.
    if (!out || out->empty()) {
        std::fprintf(stderr, "uiart: --out DIR is required\n");
        PrintUsage(stderr);
        return 2;
    }
    for (const UiArt::UiFile& file : UiArt::DrawUiArt()) {
        // A returned string means failure; the first one ends the run, leaving later sprites
        // unwritten.
        if (const std::optional<std::string> error = CardArt::WritePng(file.image, *out / file.name)) {
            std::fprintf(stderr, "uiart: %s\n", error->c_str());
            return 1;
        }
    }
    return 0;
}
