// Writes the game's sounds at build time.
//   oddcard_sounds --out DIR
// DIR/SE/se_*.wav and DIR/BGM/bgm_game.wav; DIR is the assets' Audio folder.
#include "sounds/Clips.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: oddcard_sounds --out DIR\n"
                 "  --out DIR  the Audio folder: writes DIR/SE/*.wav and DIR/BGM/*.wav\n");
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // An --out with no value after it falls through to the usage error. When it is repeated,
        // the last folder wins.
        if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (argument == "--help") {
            PrintUsage(stdout);
            return 0;
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    if (!out) {
        PrintUsage(stderr);
        return 2;
    }
    // All the clips are rendered before the first is written. A failure part-way returns 1 and
    // leaves the files already written in place.
    for (const Sounds::Clip& clip : Sounds::AllClips()) {
        const std::filesystem::path folder = *out / clip.folder;
        std::error_code error;
        // A folder that already exists is not an error. The error_code overload reports failure
        // here instead of throwing.
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "oddcard_sounds: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
            return 1;
        }
        // A returned string means failure and already names the file, so it is printed as it
        // stands.
        if (auto problem = Sounds::WriteWav(folder / (clip.name + ".wav"), clip.samples)) {
            std::fprintf(stderr, "oddcard_sounds: %s\n", problem->c_str());
            return 1;
        }
    }
    return 0;
}
