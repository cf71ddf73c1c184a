/*
 * Feeds a fixed screen size to the device for headless runs, refuses headless screenshots with a
 * reason, and reads RGBA pictures or writes them out as PNG.
 */
#include "backends/video/Video.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"

#include <stb_image_write.h>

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

Status WritePng(const RgbaImage& image, const std::string& path) {
    // A buffer shorter than the dimensions claim is refused, since the PNG writer would read past
    // its end.
    if (image.IsEmpty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return Status::Failure("no picture to write to " + path);
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        rgb.insert(rgb.end(), {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    }
    // The last argument is the row stride in bytes; a zero result means failure.
    if (stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3) == 0) {
        return Status::Failure("could not write " + path);
    }
    return Status::Ok();
}

} // namespace Backends
