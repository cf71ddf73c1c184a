// Text of the card art (ranks and the "?"), as signed distance fields so it can be thickened
// and anti-aliased like the other shapes.
//
// Implements: an outline font read with stb_truetype, or a built-in stroke font for when no
// font file is at hand. Does not: shape scripts, kern, or lay out more than one line. The stroke
// font knows only what the cards show: "A", "0".."9", "J", "Q", "K" and "?".
// Needs: stb_truetype (from libstb).
#pragma once

#include "cardfaces/Raster.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace CardArt {

struct TextField {
    Field distance;
    // Where the ink lies, so a fill only evaluates the pixels that can change.
    Box ink;
};

class Lettering {
public:
    // The built-in stroke font.
    Lettering();
    // An outline font from a TrueType or OpenType file; nullopt and the reason if it cannot be used.
    static std::optional<Lettering> FromFontFile(const std::filesystem::path& file, std::string& problem);

    Lettering(Lettering&&) noexcept;
    Lettering& operator=(Lettering&&) noexcept;
    ~Lettering();

    bool IsOutlineFont() const;

    // One line of text whose tallest glyph stands `capHeight` pixels above the baseline at
    // `baselineCentre`, centred on its x. Wider than `maxWidth`, it is narrowed rather than shrunk,
    // so every rank reads at the same height. `weight` pixels thicken every stroke on each side.
    TextField Text(std::string_view text, Point baselineCentre, float capHeight, float maxWidth, float weight) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace CardArt
