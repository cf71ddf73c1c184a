/*
 * Paints distance fields onto a floating-point canvas and saves the result as a PNG. Each Fill
 * lays its colour over what earlier calls left, so the order of calls is the stacking order.
 * ToImage divides the alpha back out and rounds to bytes, and WritePng works on that Image alone.
 */
#include "cardfaces/Raster.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <stb_image_write.h>

namespace CardArt {

Canvas::Canvas(int width, int height)
    : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 4, 0.0f)
{
}

void Canvas::Fill(const Field& field, Colour colour, Box area)
{
    // Rounds the area outwards and clips it to the canvas; an area wholly outside leaves the loops
    // empty.
    const int xBegin = std::max(0, static_cast<int>(std::floor(area.x0)));
    const int yBegin = std::max(0, static_cast<int>(std::floor(area.y0)));
    const int xEnd = std::min(width, static_cast<int>(std::ceil(area.x1)));
    const int yEnd = std::min(height, static_cast<int>(std::ceil(area.y1)));
    for (int y = yBegin; y < yEnd; ++y) {
        for (int x = xBegin; x < xEnd; ++x) {
            // A pixel is covered by the part of its width that lies inside the edge.
            const float distance = field({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            // Half covered on the edge itself, full from 0.5 pixels inside, nothing from 0.5
            // pixels outside.
            const float coverage = std::clamp(0.5f - distance, 0.0f, 1.0f);
            if (coverage <= 0.0f) {
                continue;
            }
            const float alpha = colour.a * coverage;
            float* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // The stored colour already contains its alpha, so only the new colour is multiplied.
            // Half-opaque red over opaque white gives (1, 0.5, 0.5) with alpha 1.
            pixel[0] = colour.r * alpha + pixel[0] * (1.0f - alpha);
            pixel[1] = colour.g * alpha + pixel[1] * (1.0f - alpha);
            pixel[2] = colour.b * alpha + pixel[2] * (1.0f - alpha);
            pixel[3] = alpha + pixel[3] * (1.0f - alpha);
        }
    }
}

void Canvas::Fill(const Field& field, Colour colour)
{
    Fill(field, colour, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
}

Image Canvas::ToImage() const
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(pixels.size());
    const auto toByte = [](float value) {
        return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const float alpha = pixels[i + 3];
        // A fully transparent pixel has no colour to recover; 0 writes black and avoids a division
        // by zero.
        const float unmultiply = alpha > 0.0f ? 1.0f / alpha : 0.0f;
        image.rgba[i + 0] = toByte(pixels[i + 0] * unmultiply);
        image.rgba[i + 1] = toByte(pixels[i + 1] * unmultiply);
        image.rgba[i + 2] = toByte(pixels[i + 2] * unmultiply);
        image.rgba[i + 3] = toByte(alpha);
    }
    return image;
}

std::optional<std::string> WritePng(const Image& image, const std::filesystem::path& file)
{
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            return "cannot create folder " + file.parent_path().string() + ": " + error.message();
        }
    }
    // The PNG writer gets only a pointer and the dimensions, so the buffer must hold exactly four
    // bytes per pixel or it would read past the end.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return "refusing to write an empty or malformed image to " + file.string();
    }
    if (stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
        return "cannot write " + file.string();
    }
    return std::nullopt;
}

}  // namespace CardArt
