#include "backends/gl/TextMeasure.h"

#include "backends/gl/detail/TextCache.h"
#include "backends/gl/detail/TextRasteriser.h"

namespace Backends {
namespace {

// Bitmap pixels per label unit: fine enough that a unit of overrun shows, small enough that a
// large label stays well inside the bitmap's limit.
constexpr float MeasureScale = 1.0f;
constexpr int MaxBitmapSide = 8192;

} // namespace

TextMeasure::TextMeasure(std::string fontFile, std::string latinFontFile)
    : rasteriser(std::make_unique<detail::TextRasteriser>(std::move(fontFile), std::move(latinFontFile))) {}

TextMeasure::~TextMeasure() = default;

std::optional<glm::vec2> TextMeasure::Measure(const Engine::UI::Label& label) {
    if (!rasteriser->IsAvailable()) {
        return std::nullopt;
    }
    detail::TextRequest request = detail::RequestOf(label, MeasureScale);
    request.wrapWidth = 0.0f;
    const detail::TextBitmap bitmap = rasteriser->Rasterise(request, MaxBitmapSide);
    if (bitmap.IsEmpty() || bitmap.pixelScale <= 0.0f) {
        return glm::vec2(0.0f);
    }
    return glm::vec2(static_cast<float>(bitmap.width), static_cast<float>(bitmap.height)) / bitmap.pixelScale;
}

} // namespace Backends
