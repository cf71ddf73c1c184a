// Where a frame differs from the one before it, so that a renderer whose target keeps the last
// frame redraws and shows only that part. On a software rasteriser an idle title (one
// character breathing, everything else still) costs a few percent of a frame this way.
//
// Each frame the renderer names everything it draws: a key that stays with the thing from frame
// to frame (its component), a hash of how it looks, and the pixels it can touch. Things that
// appeared, went or look different mark their old and new pixels. A change to what every pixel
// depends on (screen size, camera, light, sky) is given as the frame's scene look and marks the
// whole screen, as does a change of order among the screen's overlays, which are blended in
// order. World things are depth-tested, so their order does not matter.
//
// Implements: PixelRect, LookHash (FNV-1a over the bytes of plain values), FrameDamage.
// Does not: touch GL; decide how much of the screen is worth drawing apart (the caller does).
#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Backends {

// Pixels of the drawable, x from the left and y from the bottom as GL counts them; `high` is
// one past the last pixel.
struct PixelRect {
    glm::ivec2 low{0};
    glm::ivec2 high{0};

    bool IsEmpty() const { return high.x <= low.x || high.y <= low.y; }
    glm::ivec2 Size() const { return IsEmpty() ? glm::ivec2(0) : high - low; }
    long long Area() const { return static_cast<long long>(Size().x) * Size().y; }
    PixelRect United(const PixelRect& other) const;
    bool Intersects(const PixelRect& other) const;
    PixelRect ClippedTo(glm::ivec2 screen) const;
    // The smallest rect of whole pixels around points given in pixels (fractions allowed),
    // grown by `padding` on every side.
    static PixelRect Around(glm::vec2 low, glm::vec2 high, int padding);
    static PixelRect Whole(glm::ivec2 screen) { return {glm::ivec2(0), screen}; }

    bool operator==(const PixelRect&) const = default;
};

// A few rects around what changed: near or overlapping ones are joined, so that a small thing
// moving beside a large one is not drawn as the whole span between them.
using PixelRegion = std::vector<PixelRect>;

// `rects` joined pairwise, cheapest join first, while a join adds no more than `slack` pixels
// or there are more than `most`; empty rects are dropped.
PixelRegion JoinRects(PixelRegion rects, std::size_t most, long long slack);
long long AreaOf(const PixelRegion& region);

// 64-bit FNV-1a: enough to tell two looks apart frame to frame, not a checksum for storage.
class LookHash {
public:
    template <typename T>
    LookHash& Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values hash by their bytes");
        AddBytes(&value, sizeof(T));
        return *this;
    }
    LookHash& Add(std::string_view text);
    std::uint64_t Value() const { return value; }

private:
    void AddBytes(const void* data, std::size_t size);
    std::uint64_t value = 14695981039346656037ull;
};

// Where a frame differs from the last one.
struct FrameChanges {
    // Where the world (and the shadows in it) changed.
    PixelRegion world;
    // Where anything changed: the world's parts and the overlays'.
    PixelRegion screen;
};

class FrameDamage {
public:
    // World things are depth-tested; overlays are blended in the order they are added.
    enum class Layer : std::uint8_t { World, Shadow, Overlay };

    // Starts naming a frame of `screen` pixels; `sceneLook` hashes what every pixel depends on.
    void Begin(glm::ivec2 screen, std::uint64_t sceneLook);
    // One drawn thing; the same key added twice in a frame is one thing covering both rects.
    // `with` makes a key of two (a caster's shadow on one receiver).
    void Add(Layer layer, const void* key, std::uint64_t look, const PixelRect& rect, const void* with = nullptr);
    // Rects joined in a region.
    static constexpr std::size_t MostRects = 4;
    static constexpr long long JoinSlack = 32 * 32;

    // Where this frame differs from the last one, clipped to the screen (empty: nowhere);
    // nothing when it differs everywhere (the first frame, a new scene look, after Invalidate).
    std::optional<FrameChanges> Finish();
    // The next frame is taken to differ everywhere: something else drew over the target.
    void Invalidate() { invalidated = true; }

private:
    struct Entry {
        std::uint64_t look = 0;
        PixelRect rect;
    };
    struct Key {
        const void* thing;
        const void* with;
        Layer layer;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            const std::size_t thing = std::hash<const void*>()(key.thing);
            return (thing ^ (std::hash<const void*>()(key.with) * 31)) ^ (static_cast<std::size_t>(key.layer) << 1);
        }
    };
    struct Frame {
        glm::ivec2 screen{0};
        std::uint64_t sceneLook = 0;
        std::unordered_map<Key, Entry, KeyHash> entries;
        // Overlay keys in the order they were first added.
        std::vector<const void*> overlayOrder;
    };

    bool OverlayOrderChanged() const;

    Frame last;
    Frame current;
    bool hasLast = false;
    bool invalidated = false;
};

} // namespace Backends
