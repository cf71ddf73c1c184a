#include "backends/gl/detail/TextRasteriser.h"

#include "engine/log/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

namespace Backends::detail {
namespace {

// One open font a face serves every size and weight, set before each use: each face opened holds
// its own copy of the font's tables (some hundreds of kilobytes for a font with the Japanese
// glyphs).
struct FontLook {
    int pixelSize = 0;
    bool bold = false;
    // The Latin face (see TextRequest::latinFace).
    bool latin = false;
    bool operator==(const FontLook&) const = default;
};

struct Piece {
    FontLook look;
    std::string text;
    int x;
    int width;
};

struct Line {
    std::vector<Piece> pieces;
    int width = 0;
    int ascent = 0;
    int descent = 0;
    // How far the pieces' glyphs reach below the baseline. The Latin face's descenders (p, g,
    // brackets) go well past the depth the font declares, which spaces the lines: the block
    // must still hold them, or its last line loses their tails.
    int inkDescent = 0;
    // Distance from this line's top to the next one's.
    int skip = 0;

    void Fit(TTF_Font* font) {
        ascent = std::max(ascent, TTF_FontAscent(font));
        descent = std::max(descent, -TTF_FontDescent(font));
        skip = std::max({skip, TTF_FontLineSkip(font), ascent + descent});
    }
};

int WidthOf(TTF_Font* font, const std::string& text) {
    int width = 0;
    int height = 0;
    return text.empty() || TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0 ? 0 : width;
}

// How far the text's glyphs reach below the baseline: its drawn height, which grows past the
// font's own height for glyphs deeper than the font says, less the font's ascent.
int InkDescentOf(TTF_Font* font, const std::string& text) {
    int width = 0;
    int height = 0;
    return text.empty() || TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0 ? 0 : height - TTF_FontAscent(font);
}

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

std::size_t NextCharacter(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && IsContinuation(text[at])) {
        ++at;
    }
    return at;
}

// Pixels added between the characters of a look. The proportional Latin face's letters sit
// close, and the font engine's emboldening widens each glyph without moving the next one on:
// in bold, capitals such as "HOME" touch. Spacing them a little apart keeps them apart.
int TrackingOf(const FontLook& look) {
    return look.bold && look.latin ? std::max(2, static_cast<int>(std::lround(look.pixelSize * 0.05f))) : 0;
}

// Where each character of a text starts, with the look's tracking; the last entry is the
// text's width.
std::vector<std::pair<std::size_t, int>> CharacterStarts(TTF_Font* font, const FontLook& look, const std::string& text) {
    std::vector<std::pair<std::size_t, int>> starts;
    const int tracking = TrackingOf(look);
    int index = 0;
    for (std::size_t at = 0; at < text.size(); at = NextCharacter(text, at), ++index) {
        starts.emplace_back(at, WidthOf(font, text.substr(0, at)) + tracking * index);
    }
    starts.emplace_back(text.size(), WidthOf(font, text) + tracking * std::max(0, index - 1));
    return starts;
}

int WidthOf(TTF_Font* font, const FontLook& look, const std::string& text) {
    if (TrackingOf(look) == 0) {
        return WidthOf(font, text);
    }
    return CharacterStarts(font, look, text).back().second;
}

// The longest prefix, ending on a character boundary, no wider than `available` pixels.
std::size_t LongestFit(TTF_Font* font, const FontLook& look, const std::string& text, int available) {
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size();) {
        at = NextCharacter(text, at);
        ends.push_back(at);
    }
    std::size_t low = 0;
    std::size_t high = ends.size();
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (WidthOf(font, look, text.substr(0, ends[middle - 1])) <= available) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low == 0 ? 0 : ends[low - 1];
}

// Marks made of dots. The font has no bold face, and SDL_ttf makes its bold by widening every
// glyph sideways, which turns a dot into a dash: "…" reads "---", "・" reads "ー". In a bold run
// these are drawn in the regular weight.
bool IsDotMark(std::string_view character) {
    static constexpr std::string_view Marks[] = {"\u2026", "\u2025", "\u22EF", "\u30FB", "\uFF65", "\u00B7"};
    return std::find(std::begin(Marks), std::end(Marks), character) != std::end(Marks);
}

// `text` cut where it goes from dot marks to other characters and back; each part with whether
// it is marks.
std::vector<std::pair<std::string, bool>> SplitDotMarks(std::string_view text) {
    std::vector<std::pair<std::string, bool>> parts;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = NextCharacter(text, at);
        const bool mark = IsDotMark(text.substr(at, next - at));
        if (parts.empty() || parts.back().second != mark) {
            parts.emplace_back(std::string(), mark);
        }
        parts.back().first.append(text.substr(at, next - at));
        at = next;
    }
    return parts;
}

class Layout {
public:
    Layout(int wrapPixels) : wrap(wrapPixels) { lines.emplace_back(); }

    // The font as set to `look`, which the pieces placed from now on remember.
    void Use(TTF_Font* setFont, FontLook setLook) {
        font = setFont;
        look = setLook;
    }

    void NewLine() {
        lines.emplace_back();
        lines.back().Fit(font);
    }

    void Place(std::string text) {
        lines.back().Fit(font);
        while (!text.empty()) {
            Line& line = lines.back();
            const int width = WidthOf(font, look, text);
            if (wrap <= 0 || line.width + width <= wrap) {
                Add(line, std::move(text), width);
                return;
            }
            const std::size_t fit = LongestFit(font, look, text, wrap - line.width);
            const std::size_t space = text.rfind(' ', fit);
            std::size_t cut = 0;
            std::size_t resume = 0;
            if (space != std::string::npos) {
                // Latin text breaks between words and drops the space it broke at.
                cut = space;
                resume = space + 1;
            } else if (!line.pieces.empty() && static_cast<unsigned char>(text[0]) < 0x80u) {
                // A word that does not fit after what the line holds starts the next line.
            } else if (fit > 0) {
                // Japanese breaks between any two characters.
                cut = resume = fit;
            } else if (line.pieces.empty()) {
                // Not even one character fits: it gets a line of its own.
                cut = resume = NextCharacter(text, 0);
            }
            if (cut > 0) {
                std::string head = text.substr(0, cut);
                const int headWidth = WidthOf(font, look, head);
                Add(line, std::move(head), headWidth);
            } else if (line.pieces.empty()) {
                // A space at the start of a line that is still empty: dropped, no blank line.
                text.erase(0, resume);
                continue;
            }
            NewLine();
            text.erase(0, resume);
        }
    }

    std::vector<Line>& GetLines() { return lines; }

private:
    void Add(Line& line, std::string text, int width) const {
        line.inkDescent = std::max(line.inkDescent, InkDescentOf(font, text));
        line.pieces.push_back({look, std::move(text), line.width, width});
        line.width += width;
    }

    int wrap;
    TTF_Font* font = nullptr;
    FontLook look;
    std::vector<Line> lines;
};

// Adds a rendered piece's coverage to the bitmap; pieces do not overlap, so the larger wins.
void Blit(const SDL_Surface& surface, int left, int top, TextBitmap& bitmap) {
    const SDL_PixelFormat& format = *surface.format;
    if (format.BytesPerPixel != 4 || format.Amask == 0) {
        return;
    }
    for (int y = 0; y < surface.h; ++y) {
        const int row = top + y;
        if (row < 0 || row >= bitmap.height) {
            continue;
        }
        const auto* source = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) + y * surface.pitch);
        std::uint8_t* target = bitmap.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.width);
        for (int x = 0; x < surface.w; ++x) {
            const int column = left + x;
            if (column < 0 || column >= bitmap.width) {
                continue;
            }
            const auto alpha = static_cast<std::uint8_t>((source[x] & format.Amask) >> format.Ashift);
            target[column] = std::max(target[column], alpha);
        }
    }
}

} // namespace

struct TextRasteriser::Impl {
    // One open face a file: the main one, and the Latin one (none, or one that cannot be
    // opened, leaves the Latin texts to the main face).
    struct Face {
        std::string file;
        TTF_Font* font = nullptr;
        FontLook look;
        bool failed = false;
    };
    Face main;
    Face latinFace;
    bool initialised = false;

    ~Impl() {
        for (Face* face : {&main, &latinFace}) {
            if (face->font) {
                TTF_CloseFont(face->font);
            }
        }
        if (initialised) {
            TTF_Quit();
        }
    }

    void Fail(Face& face, const std::string& reason) {
        face.failed = true;
        Engine::Log::Warning("font " + face.file + " could not be opened, " +
                             (&face == &main ? std::string("text labels are not drawn") : std::string("the main font draws Latin texts")) +
                             " (" + reason + ")");
    }

    // The font set to `wanted`; null when it cannot be opened. Changing the size or weight
    // empties the font's glyph cache, so callers keep to one look as long as they can.
    TTF_Font* FontOf(FontLook wanted) {
        if (main.failed) {
            return nullptr;
        }
        if (!initialised) {
            if (TTF_Init() != 0) {
                Fail(main, TTF_GetError());
                return nullptr;
            }
            initialised = true;
        }
        Face& face = wanted.latin && !latinFace.file.empty() && !latinFace.failed ? latinFace : main;
        if (!face.font) {
            face.font = TTF_OpenFont(face.file.c_str(), wanted.pixelSize);
            if (!face.font) {
                Fail(face, TTF_GetError());
                return &face == &main ? nullptr : FontOf(wanted);
            }
            face.look = {wanted.pixelSize, false, wanted.latin};
        }
        if (face.look.pixelSize != wanted.pixelSize) {
            if (TTF_SetFontSize(face.font, wanted.pixelSize) != 0) {
                Fail(face, TTF_GetError());
                return &face == &main ? nullptr : FontOf(wanted);
            }
            face.look.pixelSize = wanted.pixelSize;
        }
        if (face.look.bold != wanted.bold) {
            TTF_SetFontStyle(face.font, wanted.bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
            face.look.bold = wanted.bold;
        }
        return face.font;
    }

    // Lines of the request at `scale` pixels per unit; empty when the font is missing.
    std::vector<Line> LayOut(const TextRequest& request, float scale) {
        Layout layout(request.wrapWidth > 0.0f ? std::max(1, static_cast<int>(std::floor(request.wrapWidth * scale))) : 0);
        for (const Engine::UI::TextRun& run : request.runs) {
            const FontLook runLook{std::clamp(static_cast<int>(std::lround(run.fontSize * scale)), 1, MaxPixelSize),
                                   request.bold, request.latinFace};
            TTF_Font* font = FontOf(runLook);
            if (!font) {
                return {};
            }
            layout.Use(font, runLook);
            std::string_view rest = run.text;
            for (bool first = true;; first = false) {
                if (!first) {
                    layout.NewLine();
                }
                const std::size_t end = rest.find('\n');
                if (!runLook.bold) {
                    layout.Place(std::string(rest.substr(0, end)));
                } else {
                    FontLook markLook = runLook;
                    markLook.bold = false;
                    for (auto& [part, marks] : SplitDotMarks(rest.substr(0, end))) {
                        // The same font object either way, its weight set as the part is placed.
                        layout.Use(FontOf(marks ? markLook : runLook), marks ? markLook : runLook);
                        layout.Place(std::move(part));
                    }
                    layout.Use(FontOf(runLook), runLook);
                }
                if (end == std::string_view::npos) {
                    break;
                }
                rest.remove_prefix(end + 1);
            }
        }
        return std::move(layout.GetLines());
    }
};

TextRasteriser::TextRasteriser(std::string fontFile, std::string latinFontFile) : impl(std::make_unique<Impl>()) {
    impl->main.file = std::move(fontFile);
    impl->latinFace.file = std::move(latinFontFile);
}

TextRasteriser::~TextRasteriser() = default;

bool TextRasteriser::IsAvailable() {
    return impl->FontOf(impl->main.font ? impl->main.look : FontLook{16, false, false}) != nullptr;
}

TextBitmap TextRasteriser::Rasterise(const TextRequest& request, int maxSide) {
    TextBitmap bitmap;
    float largest = 0.0f;
    for (const Engine::UI::TextRun& run : request.runs) {
        largest = std::max(largest, run.fontSize);
    }
    if (largest <= 0.0f || request.pixelScale <= 0.0f || maxSide <= 0 || !IsAvailable()) {
        return bitmap;
    }
    float scale = std::min(request.pixelScale, static_cast<float>(MaxPixelSize) / largest);
    std::vector<Line> lines;
    int width = 0;
    int height = 0;
    // Widths do not shrink exactly with the size (hinting, whole pixels): a few tries.
    for (int attempt = 0; attempt < 4; ++attempt) {
        lines = impl->LayOut(request, scale);
        width = 0;
        height = 0;
        int top = 0;
        for (const Line& line : lines) {
            width = std::max(width, line.width);
            height = std::max(height, top + line.ascent + line.inkDescent);
            top += line.skip;
        }
        height = std::max(height, top);
        if (width <= maxSide && height <= maxSide) {
            break;
        }
        scale *= 0.95f * std::min(static_cast<float>(maxSide) / static_cast<float>(std::max(width, 1)),
                                  static_cast<float>(maxSide) / static_cast<float>(std::max(height, 1)));
    }
    width = std::min(width, maxSide);
    height = std::min(height, maxSide);
    if (width <= 0 || height <= 0) {
        return bitmap;
    }

    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixelScale = scale;
    bitmap.coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const float alignFactor = request.align == TextAlign::Left ? 0.0f : (request.align == TextAlign::Center ? 0.5f : 1.0f);
    int top = 0;
    for (const Line& line : lines) {
        const int left = static_cast<int>(std::floor(static_cast<float>(width - line.width) * alignFactor));
        const int baseline = top + line.ascent;
        for (const Piece& piece : line.pieces) {
            if (piece.width <= 0) {
                continue;
            }
            TTF_Font* font = impl->FontOf(piece.look);
            if (!font) {
                continue;
            }
            // A tracked look is drawn a character at a time, each where the layout put it.
            std::vector<std::pair<std::size_t, int>> parts{{0, 0}, {piece.text.size(), piece.width}};
            if (TrackingOf(piece.look) > 0) {
                parts = CharacterStarts(font, piece.look, piece.text);
            }
            for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                const std::string part = piece.text.substr(parts[i].first, parts[i + 1].first - parts[i].first);
                SDL_Surface* surface = TTF_RenderUTF8_Blended(font, part.c_str(), SDL_Color{255, 255, 255, 255});
                if (!surface) {
                    continue;
                }
                if (SDL_LockSurface(surface) == 0) {
                    Blit(*surface, left + piece.x + parts[i].second, baseline - TTF_FontAscent(font), bitmap);
                    SDL_UnlockSurface(surface);
                }
                SDL_FreeSurface(surface);
            }
        }
        top += line.skip;
    }
    if (std::none_of(bitmap.coverage.begin(), bitmap.coverage.end(), [](std::uint8_t c) { return c != 0; })) {
        // Only spaces: nothing to upload or draw.
        return TextBitmap{};
    }
    return bitmap;
}

TextAlign HorizontalAlignOf(Engine::UI::TextAnchor anchor) {
    using Engine::UI::TextAnchor;
    switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
        return TextAlign::Left;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
        return TextAlign::Right;
    default:
        return TextAlign::Center;
    }
}

} // namespace Backends::detail
