/*
 * Writes pictures of noise through WritePng and looks at what is on disk afterwards: a good write
 * reads back through stb_image, and a failed one leaves neither a new file nor a damaged old one.
 * Each test starts from an emptied folder and ends by comparing its whole listing, which also
 * catches stray temporary files.
 */
#include "backends/video/Video.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The seed is fixed, so equal sizes give equal pictures: four bytes a pixel, rows without padding.
Backends::RgbaImage Picture(int width, int height) {
    Backends::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // Noise, so that the file does not shrink to a few bytes.
    unsigned state = 12345;
    for (auto& byte : image.pixels) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the byte comes from bits
        // 16 to 23.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return image;
}

fs::path Folder(const std::string& name) {
    const fs::path dir = fs::path(ODDCARD_TEST_BINARY_DIR) / "png-write" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Nothing but the files named: no temporary file is left behind.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order; sorting makes the comparison stable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WritePng, AWrittenPictureReadsBackWhole) {
    const fs::path dir = Folder("ok");
    const Backends::RgbaImage image = Picture(7, 5);
    ASSERT_TRUE(Backends::WritePng(image, (dir / "shot.png").string()).IsOk());
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* read = stbi_load((dir / "shot.png").c_str(), &width, &height, &channels, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 5);
    // Byte 4 * 3 + 1 = 13 is the green of the fourth pixel in the top row. The 4 passed to
    // stbi_load makes it return four channels, so the offsets match.
    EXPECT_EQ(read[4 * 3 + 1], image.pixels[4 * 3 + 1]);
    stbi_image_free(read);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"shot.png"});
}

TEST(WritePng, AWriteThatFailsIsAFailureAndLeavesNoFile) {
    const fs::path dir = Folder("refused");
    fs::create_directories(dir / "a folder");
    struct Case {
        const char* what;
        std::string path;
    };
    // /dev/full can be opened but refuses every write with ENOSPC; the other two paths cannot be
    // opened as files.
    const Case cases[] = {
        {"a full device", "/dev/full"},
        {"a folder", (dir / "a folder").string()},
        {"a folder that does not exist", (dir / "none" / "shot.png").string()},
    };
    for (const Case& c : cases) {
        const Backends::Status status = Backends::WritePng(Picture(4, 4), c.path);
        EXPECT_FALSE(status.IsOk()) << c.what;
        EXPECT_NE(status.Error().find(c.path), std::string::npos) << c.what << ": " << status.Error();
    }
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"a folder"});
    EXPECT_TRUE(fs::is_empty(dir / "a folder"));
}

// A file size limit stands in for a full disk: writes past it fail with EFBIG.
TEST(WritePng, AFullDiskLeavesNoEmptyOrCutPictureAndKeepsTheOldOne) {
    const fs::path dir = Folder("full");
    std::ofstream(dir / "old.png") << "the picture of before";
    // The limit holds for the whole process, so it is set in a child and the test runner keeps its
    // own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit; ignored, it lets the write return an
        // error that WritePng can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Two 64 by 64 pictures hold 64 * 64 * 4 = 16384 bytes of noise each, which cannot be
        // packed into 1024.
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool refusedNew = !Backends::WritePng(Picture(64, 64), (dir / "new.png").string()).IsOk();
        const bool refusedOld = !Backends::WritePng(Picture(64, 64), (dir / "old.png").string()).IsOk();
        // _exit skips the exit handlers and buffered output copied from the parent, which would
        // otherwise run or print twice. The exit code is all the parent learns.
        _exit(refusedNew && refusedOld ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a write past the limit answered ok";
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"old.png"});
    std::ifstream old(dir / "old.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the picture of before");
}

} // namespace
