// Drawing surface of the card art: shapes are signed distance fields, painted with a
// one-pixel anti-aliased edge onto a floating-point canvas, and read back as 8-bit RGBA.
//
// Implements: straight-alpha images, "over" compositing of a field in one colour, PNG output.
// Does not: read images, blend in linear light (the art is flat colour; sRGB blending is fine).
// Needs: stb_image_write (from libstb).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CardArt {

// sRGB components 0..1, straight alpha.
struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// 0xRRGGBB with full opacity.
constexpr Colour Rgb(std::uint32_t hex)
{
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(hex & 0xFF) / 255.0f, 1.0f};
}

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// Pixel rectangle, y down: [x0, x1) x [y0, y1).
struct Box {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    Box Grown(float margin) const { return {x0 - margin, y0 - margin, x1 + margin, y1 + margin}; }
};

// Signed distance in pixels from a canvas point to a shape's edge: negative inside.
using Field = std::function<float(Point)>;

// 8-bit RGBA, straight alpha, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    std::uint8_t Alpha(int x, int y) const { return Pixel(x, y)[3]; }
};

class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }

    // Paints `colour` over what is there wherever `field` is inside, evaluating only the pixels of `area`.
    void Fill(const Field& field, Colour colour, Box area);
    void Fill(const Field& field, Colour colour);

    Image ToImage() const;

private:
    int width;
    int height;
    // Premultiplied RGBA, so repeated "over" stays exact at soft edges.
    std::vector<float> pixels;
};

// Writes a PNG, creating missing folders; the reason on failure.
std::optional<std::string> WritePng(const Image& image, const std::filesystem::path& file);

}  // namespace CardArt
