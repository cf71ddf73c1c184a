// Draws the card art the table loads from Cards/, at build time.
//   oddcard_cardfaces --out DIR [--font FILE]
// Without a usable font the ranks are drawn with the built-in stroke font, and the run says so.
#include "cardfaces/CardArt.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view DefaultFont = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: oddcard_cardfaces --out DIR [--font FILE]\n"
                 "  --out DIR    folder to write 0.png..51.png, question.png and back.png into\n"
                 "  --font FILE  outline font for the ranks (default %s)\n",
                 DefaultFont.data());
}

// PNG compression is most of the run and the files are independent, so they are written in
// parallel; the content does not depend on the order. Returns the first failure.
std::optional<std::string> WriteAll(const std::vector<CardArt::CardFile>& files, const std::filesystem::path& folder)
{
    std::vector<std::optional<std::string>> errors(files.size());
    std::atomic<std::size_t> next{0};
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    {
        std::vector<std::jthread> pool;
        for (unsigned w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                for (std::size_t i = next++; i < files.size(); i = next++) {
                    errors[i] = CardArt::WritePng(files[i].image, folder / files[i].name);
                }
            });
        }
    }
    for (const std::optional<std::string>& error : errors) {
        if (error) {
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> out;
    std::filesystem::path font{DefaultFont};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if ((argument == "--out" || argument == "--font") && !hasValue) {
            std::fprintf(stderr, "cardfaces: %s needs a value\n", argv[i]);
            return 2;
        }
        if (argument == "--out") {
            out = argv[++i];
        } else if (argument == "--font") {
            font = argv[++i];
        } else {
            std::fprintf(stderr, "cardfaces: unknown argument '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
    }
    if (!out || out->empty()) {
        std::fprintf(stderr, "cardfaces: --out DIR is required\n");
        PrintUsage(stderr);
        return 2;
    }

    std::string problem;
    std::optional<CardArt::Lettering> lettering = CardArt::Lettering::FromFontFile(font, problem);
    if (!lettering) {
        std::fprintf(stderr, "cardfaces: %s; drawing the ranks with the built-in stroke font\n", problem.c_str());
        lettering.emplace();
    }

    if (const std::optional<std::string> error = WriteAll(CardArt::DrawDeck(*lettering), *out)) {
        std::fprintf(stderr, "cardfaces: %s\n", error->c_str());
        return 1;
    }
    return 0;
}
