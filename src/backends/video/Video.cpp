#include "backends/video/Video.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"

#include <stb_image_write.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace Backends {

HeadlessPlatform::HeadlessPlatform(glm::ivec2 size) : screenSize(size) {}

bool HeadlessPlatform::PollEvents(Engine::Runtime& runtime) {
    // fedSize starts at (-1, -1), so the first poll feeds an ordinary size; later polls feed only
    // changes.
    if (screenSize != fedSize) {
        runtime.GetDevice().SetScreenSize(screenSize);
        fedSize = screenSize;
    }
    return !quitRequested;
}

Status NullRenderer::Screenshot(const std::string& path) {
    return Status::Failure("no screenshot of " + path + ": nothing is rendered when running headless");
}

glm::u8vec4 RgbaImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return glm::u8vec4(0);
    }
    // Four bytes per pixel: (3, 2) in a 10-wide image is pixel 23, byte 92. Widening before
    // multiplying avoids int overflow.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

namespace {

void Collect(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            if (count == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// The whole file or nothing: written beside its place under a temporary name and renamed over
// it once every byte is on the disk, so a full disk leaves no empty or cut picture behind. A
// path that names something other than a regular file (/dev/full, a pipe, a folder) is refused:
// renaming over it would replace it, and writing into it says nothing about a picture.
Status WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return Status::Failure("could not write " + path + ": it is not a regular file");
    }
    const std::filesystem::path target(path);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return Status::Failure("could not write " + path + ": " + std::strerror(errno));
    }
    // The first failure is the one told.
    int error = 0;
    const auto check = [&error](bool done) {
        if (!done && error == 0) {
            error = errno != 0 ? errno : EIO;
        }
    };
    check(WriteAll(fd, bytes));
    check(::fsync(fd) == 0);
    // Readable as a file written with fopen would be.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    check(::fchmod(fd, 0666 & ~mask) == 0);
    check(::close(fd) == 0);
    if (error == 0) {
        check(::rename(temporary.c_str(), path.c_str()) == 0);
    }
    if (error == 0) {
        return Status::Ok();
    }
    ::unlink(temporary.c_str());
    return Status::Failure("could not write " + path + ": " + std::strerror(error));
}

} // namespace

Status WritePng(const RgbaImage& image, const std::string& path) {
    if (image.IsEmpty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return Status::Failure("no picture to write to " + path);
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        rgb.insert(rgb.end(), {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    }
    std::vector<std::uint8_t> png;
    if (stbi_write_png_to_func(Collect, &png, image.width, image.height, 3, rgb.data(), image.width * 3) == 0 ||
        png.empty()) {
        return Status::Failure("could not encode the picture for " + path);
    }
    return WriteWholeFile(path, png);
}

} // namespace Backends
