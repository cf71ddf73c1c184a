/*
 * Compares the named contents of two successive frames and reduces the differences to a few pixel
 * rects to redraw. A frame runs Begin, then Add for what is drawn, then Finish, which compares
 * `current` with `last` and swaps them, so the next comparison needs a new Begin. Rects of changed
 * entries are clipped to the screen and merged by JoinRects, which trades some extra pixels for
 * fewer rects. Looks are compared as hashes, so an entry whose hash is the same as last frame
 * marks nothing, whatever its rect.
 */
#include "backends/gl/FrameDamage.h"

#include <limits>
#include <unordered_set>

namespace Backends {

// An empty rect is the identity here. Without the early returns, a default rect at (0,0) would
// stretch the union to the screen's corner.
PixelRect PixelRect::United(const PixelRect& other) const {
    if (IsEmpty()) {
        return other;
    }
    if (other.IsEmpty()) {
        return *this;
    }
    return {glm::min(low, other.low), glm::max(high, other.high)};
}

// Strict comparisons, since `high` is exclusive: rects that only share an edge do not intersect.
bool PixelRect::Intersects(const PixelRect& other) const {
    return !IsEmpty() && !other.IsEmpty() && low.x < other.high.x && other.low.x < high.x && low.y < other.high.y &&
           other.low.y < high.y;
}

PixelRect PixelRect::ClippedTo(glm::ivec2 screen) const {
    const PixelRect clipped{glm::clamp(low, glm::ivec2(0), screen), glm::clamp(high, glm::ivec2(0), screen)};
    return clipped.IsEmpty() ? PixelRect{} : clipped;
}

PixelRect PixelRect::Around(glm::vec2 low, glm::vec2 high, int padding) {
    // Far outside any screen, but kept well inside int.
    constexpr float Limit = 1.0e8f;
    // Clamped while still float, because converting a float outside int's range is undefined; the
    // limit also leaves room for `padding`.
    const glm::vec2 from = glm::clamp(glm::floor(low), glm::vec2(-Limit), glm::vec2(Limit));
    const glm::vec2 to = glm::clamp(glm::ceil(high), glm::vec2(-Limit), glm::vec2(Limit));
    // Negated so that a NaN bound, which fails every comparison, also gives the empty rect.
    if (!(from.x <= to.x) || !(from.y <= to.y)) {
        return {};
    }
    return {glm::ivec2(from) - padding, glm::ivec2(to) + padding};
}

namespace {

// Pixels a join adds to the two rects' own.
long long JoinCost(const PixelRect& a, const PixelRect& b) {
    // Negative when the rects overlap enough. Two 10 x 10 rects side by side with a gap of 5 cost
    // 250 - 200 = 50; two identical ones cost -100.
    return a.United(b).Area() - a.Area() - b.Area();
}

} // namespace

PixelRegion JoinRects(PixelRegion rects, std::size_t most, long long slack) {
    // First each rect into what it overlaps or nearly meets: hundreds of small rects around a
    // few places become a few rects in one pass.
    PixelRegion joined;
    for (PixelRect rect : rects) {
        if (rect.IsEmpty()) {
            continue;
        }
        for (std::size_t i = 0; i < joined.size();) {
            if (JoinCost(rect, joined[i]) <= slack) {
                rect = rect.United(joined[i]);
                joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(i));
                // The grown rect may now reach rects it was too far from before, so the scan
                // restarts. Each join removes one from `joined`, so this ends.
                i = 0;
            } else {
                ++i;
            }
        }
        joined.push_back(rect);
    }
    // Then, while there are too many, the pair whose join adds least.
    while (joined.size() > most) {
        std::size_t first = 0;
        std::size_t second = 1;
        long long cheapest = std::numeric_limits<long long>::max();
        for (std::size_t i = 0; i < joined.size(); ++i) {
            for (std::size_t j = i + 1; j < joined.size(); ++j) {
                if (const long long cost = JoinCost(joined[i], joined[j]); cost < cheapest) {
                    cheapest = cost;
                    first = i;
                    second = j;
                }
            }
        }
        joined[first] = joined[first].United(joined[second]);
        // `second` is greater than `first`, so erasing it leaves the joined rect in place.
        joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(second));
    }
    return joined;
}

long long AreaOf(const PixelRegion& region) {
    long long area = 0;
    for (const PixelRect& rect : region) {
        area += rect.Area();
    }
    return area;
}

LookHash& LookHash::Add(std::string_view text) {
    // The length goes in first, so "ab" then "c" hashes differently from "a" then "bc".
    Add(text.size());
    AddBytes(text.data(), text.size());
    return *this;
}

void LookHash::AddBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        value = (value ^ bytes[i]) * 1099511628211ull;
    }
}

void FrameDamage::Begin(glm::ivec2 screen, std::uint64_t sceneLook) {
    current.screen = screen;
    current.sceneLook = sceneLook;
    current.entries.clear();
    current.overlayOrder.clear();
}

void FrameDamage::Add(Layer layer, const void* key, std::uint64_t look, const PixelRect& rect, const void* with) {
    const auto [entry, inserted] = current.entries.try_emplace(Key{key, with, layer}, Entry{look, rect});
    if (inserted) {
        if (layer == Layer::Overlay && with == nullptr) {
            current.overlayOrder.push_back(key);
        }
        return;
    }
    // Looks are chained in the order added, so the same parts under one key in another order count
    // as a change.
    entry->second.look = LookHash().Add(entry->second.look).Add(look).Value();
    entry->second.rect = entry->second.rect.United(rect);
}

bool FrameDamage::OverlayOrderChanged() const {
    // Only the order of what both frames drew: what came or went is marked on its own.
    std::unordered_set<const void*> before(last.overlayOrder.begin(), last.overlayOrder.end());
    std::unordered_set<const void*> now(current.overlayOrder.begin(), current.overlayOrder.end());
    auto next = last.overlayOrder.begin();
    // Walks both orders in step, skipping keys found in one frame only. A B C to A X C is
    // unchanged, while A B to B A fails at once, as B meets A.
    for (const void* key : current.overlayOrder) {
        if (!before.contains(key)) {
            continue;
        }
        while (next != last.overlayOrder.end() && !now.contains(*next)) {
            ++next;
        }
        if (next == last.overlayOrder.end() || *next != key) {
            return true;
        }
        ++next;
    }
    return false;
}

std::optional<FrameChanges> FrameDamage::Finish() {
    const bool everything = !hasLast || invalidated || current.screen != last.screen ||
                            current.sceneLook != last.sceneLook || OverlayOrderChanged();
    std::optional<FrameChanges> damage;
    if (!everything) {
        PixelRegion world;
        PixelRegion overlays;
        // Shadows count as world. A rect wholly off the screen clips to empty and is dropped by
        // JoinRects.
        const auto mark = [&](const Key& key, const PixelRect& rect) {
            (key.layer == Layer::Overlay ? overlays : world).push_back(rect.ClippedTo(current.screen));
        };
        for (const auto& [key, entry] : current.entries) {
            const auto before = last.entries.find(key);
            if (before == last.entries.end()) {
                mark(key, entry.rect);
            } else if (before->second.look != entry.look) {
                // Both places need drawing: the new one to show the thing, the old one to uncover
                // what it hid.
                mark(key, entry.rect);
                mark(key, before->second.rect);
            }
        }
        for (const auto& [key, entry] : last.entries) {
            if (!current.entries.contains(key)) {
                mark(key, entry.rect);
            }
        }
        FrameChanges changes;
        changes.world = JoinRects(std::move(world), MostRects, JoinSlack);
        // Overlays lie over the world, so redrawn world parts must also be in `screen`.
        overlays.insert(overlays.end(), changes.world.begin(), changes.world.end());
        changes.screen = JoinRects(std::move(overlays), MostRects, JoinSlack);
        damage = std::move(changes);
    }
    // Runs even when everything differs, so the next frame has this one to compare with.
    std::swap(last, current);
    hasLast = true;
    invalidated = false;
    return damage;
}

} // namespace Backends
