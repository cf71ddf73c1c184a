// Label textures kept between frames: a label that looks as it did last frame is drawn from its
// texture without being laid out or rasterised again; one that changed is rasterised once per
// new look. A label whose size is animating (a button growing under the finger) is drawn from
// its last texture, stretched, and rasterised afresh once its size holds still, so text at rest
// is always sharp and an animation costs no rasterising per frame. Textures no label has used
// for a while are freed.
//
// The key of a texture is what shapes its pixels: the runs (text and sizes), bold, the pixel
// scale and, for wrapping labels, the wrap width, and the horizontal alignment. Colour and
// opacity are not in it: the coverage is white and tinted when drawn, so fades cost nothing.
#pragma once

#include "backends/gl/detail/TextRasteriser.h"
#include "backends/gl/detail/TextureCache.h"
#include "engine/i18n/I18n.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Backends::detail {

struct TextTexture {
    GlTexture texture;
    // Texture pixels per label unit.
    float pixelScale = 1.0f;
    std::uint64_t lastUsedFrame = 0;

    TextTexture() = default;
    ~TextTexture();
    TextTexture(const TextTexture&) = delete;
    TextTexture& operator=(const TextTexture&) = delete;
};

// How the renderer asks for a label's text at `pixelScale` bitmap pixels per label unit.
TextRequest RequestOf(const Engine::UI::Label& label, float pixelScale);

class TextCache {
public:
    // Frames a texture stays after its last use.
    static constexpr std::uint64_t KeepFrames = 120;

    explicit TextCache(std::string fontFile, std::string latinFontFile = "");
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The texture of a label's text at `pixelScale` texture pixels per label unit; null when
    // there is nothing to draw or no font.
    const TextTexture* Get(const Engine::UI::Label& label, float pixelScale);
    // Frees what has not been used for KeepFrames frames; call once after each frame's labels.
    void EndFrame();

    std::uint64_t GetRasterisedCount() const { return rasterised; }
    std::size_t GetTextureCount() const { return textures.size(); }

private:
    // What a label looked like when its texture was last looked up: equal inputs, same texture.
    struct LabelMemo {
        bool filled = false;
        std::string text;
        float fontSize = 0.0f;
        float width = 0.0f;
        Engine::UI::TextAnchor alignment = Engine::UI::TextAnchor::MiddleCenter;
        bool richText = true;
        bool bold = false;
        bool wrap = true;
        // A change of language changes the face, whatever the text.
        Engine::I18n::Language language = Engine::I18n::Language::Japanese;
        // The scale the texture was asked for, and the one asked for last frame.
        float pixelScale = 0.0f;
        float requestedScale = 0.0f;
        std::shared_ptr<TextTexture> texture;
        std::uint64_t lastUsedFrame = 0;

        // Everything but the scale.
        bool HasLookOf(const Engine::UI::Label& label) const;
        void Remember(const Engine::UI::Label& label);
    };

    // The texture of a look, from the cache when another label (or an earlier size) made it.
    std::shared_ptr<TextTexture> TextureOf(const TextRequest& request, bool rasteriseIfMissing);

    TextRasteriser rasteriser;
    // By key; null for a look with nothing to draw.
    std::unordered_map<std::string, std::shared_ptr<TextTexture>> textures;
    // By the label's instance id.
    std::unordered_map<int, LabelMemo> labels;
    std::uint64_t frame = 0;
    std::uint64_t rasterised = 0;
    int maxTextureSize = 0;
};

} // namespace Backends::detail
