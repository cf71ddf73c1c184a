#include "backends/gl/detail/TextCache.h"

#include "engine/i18n/I18n.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Backends::detail {
namespace {

// Beyond this many textures, everything not drawn in the current frame goes at the next sweep
// (a label whose text changes every frame must not fill the memory for KeepFrames frames).
constexpr std::size_t MaxTextures = 256;

void AppendBytes(std::string& key, const void* data, std::size_t size) {
    key.append(static_cast<const char*>(data), size);
}

// Copies raw bytes, so use it only for plain types without padding, whose stray bytes would make
// equal values differ.
template <typename T>
void AppendValue(std::string& key, T value) {
    AppendBytes(key, &value, sizeof value);
}

// Zero stands for no wrapping, so resizing a label that does not wrap leaves its look unchanged.
float WrapWidthOf(const Engine::UI::Label& label) {
    return label.wrap ? std::max(label.size.x, 0.0f) : 0.0f;
}

} // namespace

TextRequest RequestOf(const Engine::UI::Label& label, float pixelScale) {
    TextRequest request;
    request.runs = label.GetRuns();
    request.pixelScale = pixelScale;
    request.wrapWidth = WrapWidthOf(label);
    request.align = HorizontalAlignOf(label.alignment);
    request.bold = label.bold;
    // English in the face made for Latin; Japanese, and every text of the Japanese game, as
    // it has always been drawn.
    request.latinFace = Engine::I18n::GetLanguage() == Engine::I18n::Language::English;
    return request;
}

namespace {

std::string KeyOf(const TextRequest& request) {
    std::string key;
    AppendValue(key, request.pixelScale);
    AppendValue(key, request.wrapWidth);
    AppendValue(key, request.align);
    AppendValue(key, request.bold);
    AppendValue(key, request.latinFace);
    for (const Engine::UI::TextRun& run : request.runs) {
        AppendValue(key, run.fontSize);
        AppendValue(key, run.text.size());
        key += run.text;
    }
    return key;
}

} // namespace

TextTexture::~TextTexture() {
    glDeleteTextures(1, &texture.id);
}

bool TextCache::LabelMemo::HasLookOf(const Engine::UI::Label& label) const {
    return filled && fontSize == label.fontSize && width == WrapWidthOf(label) && alignment == label.alignment &&
           richText == label.richText && bold == label.bold && wrap == label.wrap && text == label.text &&
           language == Engine::I18n::GetLanguage();
}

void TextCache::LabelMemo::Remember(const Engine::UI::Label& label) {
    filled = true;
    text = label.text;
    fontSize = label.fontSize;
    width = WrapWidthOf(label);
    alignment = label.alignment;
    richText = label.richText;
    bold = label.bold;
    wrap = label.wrap;
    language = Engine::I18n::GetLanguage();
}

TextCache::TextCache(std::string fontFile, std::string latinFontFile)
    : rasteriser(std::move(fontFile), std::move(latinFontFile)) {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Far beyond any label on a phone screen; keeps a runaway size from asking for gigabytes.
    maxTextureSize = std::clamp(static_cast<int>(size), 64, 4096);
}

TextCache::~TextCache() = default;

const TextTexture* TextCache::Get(const Engine::UI::Label& label, float pixelScale) {
    LabelMemo& memo = labels[label.GetInstanceId()];
    memo.lastUsedFrame = frame;
    const bool sameLook = memo.HasLookOf(label);
    if (!sameLook || memo.pixelScale != pixelScale) {
        const TextRequest request = RequestOf(label, pixelScale);
        const float ratio = memo.pixelScale > 0.0f ? pixelScale / memo.pixelScale : 0.0f;
        // Still changing size, and not by much: the last texture stretched does until it settles.
        const bool animating = sameLook && memo.texture && pixelScale != memo.requestedScale && ratio > 0.5f && ratio < 2.0f;
        std::shared_ptr<TextTexture> texture = TextureOf(request, !animating);
        // While animating, a miss keeps the old texture and its scale. Otherwise even null is
        // stored, so an unchanged label with nothing to draw is not tried again.
        if (texture || !animating) {
            memo.texture = std::move(texture);
            memo.pixelScale = pixelScale;
        }
        memo.Remember(label);
    }
    memo.requestedScale = pixelScale;
    if (memo.texture) {
        memo.texture->lastUsedFrame = frame;
    }
    return memo.texture.get();
}

std::shared_ptr<TextTexture> TextCache::TextureOf(const TextRequest& request, bool rasteriseIfMissing) {
    if (request.runs.empty()) {
        return nullptr;
    }
    const std::string key = KeyOf(request);
    if (const auto found = textures.find(key); found != textures.end()) {
        return found->second;
    }
    if (!rasteriseIfMissing) {
        return nullptr;
    }
    const TextBitmap bitmap = rasteriser.Rasterise(request, maxTextureSize);
    ++rasterised;
    if (bitmap.IsEmpty()) {
        return nullptr;
    }
    // White, with the coverage as alpha: the label's colour is the vertex colour.
    auto texture = std::make_shared<TextTexture>();
    texture->texture = Upload(MipCoverage(bitmap.coverage.data(), bitmap.width, bitmap.height));
    texture->pixelScale = bitmap.pixelScale;
    texture->lastUsedFrame = frame;
    textures.emplace(key, texture);
    return texture;
}

void TextCache::EndFrame() {
    // At frame 500 entries last used at 380 stay and those at 379 go. The comparison keeps the
    // unsigned subtraction from wrapping during the first 120 frames.
    const std::uint64_t keepFrom = textures.size() > MaxTextures ? frame : (frame >= KeepFrames ? frame - KeepFrames : 0);
    std::erase_if(labels, [&](const auto& entry) { return entry.second.lastUsedFrame < keepFrom; });
    std::erase_if(textures, [&](const auto& entry) { return entry.second->lastUsedFrame < keepFrom; });
    ++frame;
}

} // namespace Backends::detail
