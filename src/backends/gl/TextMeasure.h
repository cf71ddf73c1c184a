// How large a label's text is drawn, measured by the renderer's own text layout: what a check
// of the layout asks to know whether a text runs over its label's rectangle (and so over the
// button or panel the label sits on).
//
// Implements: the extent of a label's text laid out on one line per "\n", as wide as its
// widest line, in the label's own (canvas) units.
// Does not: draw, or need a window or GL context (the layout is SDL_ttf's, on the CPU).
// Needs: the fonts the renderer draws with.
#pragma once

#include "engine/ui/UI.h"

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <string>

namespace Backends {

namespace detail {
class TextRasteriser;
}

class TextMeasure {
public:
    explicit TextMeasure(std::string fontFile = DefaultFontFile, std::string latinFontFile = DefaultLatinFontFile);
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // The renderer's defaults (GlRendererOptions).
    static constexpr const char* DefaultFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    static constexpr const char* DefaultLatinFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

    // The text's width and height with no line broken but at "\n": a text that fits its
    // rectangle this way is drawn whole, without a break the layout would have to invent.
    // Empty when the font cannot be read; zero for a label with nothing to draw.
    std::optional<glm::vec2> Measure(const Engine::UI::Label& label);

private:
    std::unique_ptr<detail::TextRasteriser> rasteriser;
};

} // namespace Backends
