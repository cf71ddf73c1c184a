// Rich text laid out and rasterised on the CPU with SDL_ttf: runs of different sizes share one
// baseline, lines break at "\n" and, when asked, where the text reaches the wrap width (at a
// space in Latin text, else between characters), each line aligned left, centred or right in
// the block. The result is a coverage bitmap; the caller tints and uploads it.
//
// Does not: touch GL, cache (TextCache does), shape scripts that need it (Arabic, Indic).
// Needs: a TrueType or OpenType font file with the glyphs of the game's texts (Japanese).
#pragma once

#include "engine/ui/UI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Backends::detail {

enum class TextAlign { Left, Center, Right };

struct TextRequest {
    // Sizes in the label's own units.
    std::vector<Engine::UI::TextRun> runs;
    // Bitmap pixels per label unit.
    float pixelScale = 1.0f;
    // Label units a line may take before it breaks; 0: lines break only at "\n".
    float wrapWidth = 0.0f;
    TextAlign align = TextAlign::Center;
    bool bold = false;
    // Set in the Latin face, when the rasteriser has one: a font whose Latin letters have their
    // own widths, where the main font (made for Japanese) sets them on a grid of half-width
    // cells, as a typewriter would.
    bool latinFace = false;
};

// One byte of coverage a pixel, rows from the top.
struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
    // Pixels per label unit it was made at: the request's, or less when it would not have fit
    // in `maxSide`.
    float pixelScale = 1.0f;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

class TextRasteriser {
public:
    // Glyphs larger than this many pixels are drawn from a smaller rasterisation, stretched.
    static constexpr int MaxPixelSize = 512;

    // `latinFontFile`: the face for requests in Latin (empty: the main font draws them too).
    explicit TextRasteriser(std::string fontFile, std::string latinFontFile = "");
    ~TextRasteriser();
    TextRasteriser(const TextRasteriser&) = delete;
    TextRasteriser& operator=(const TextRasteriser&) = delete;

    // False when the font cannot be opened; the first failure is logged, later calls are quiet.
    bool IsAvailable();
    // Empty when there is nothing to see (no text, only spaces, no font). Neither side of the
    // bitmap exceeds `maxSide`.
    TextBitmap Rasterise(const TextRequest& request, int maxSide);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The horizontal part of a label's anchor.
TextAlign HorizontalAlignOf(Engine::UI::TextAnchor anchor);

} // namespace Backends::detail
