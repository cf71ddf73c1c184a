// Where one frame differs from the last, from what each frame says it draws.
#include "backends/gl/FrameDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

namespace {

using Backends::FrameDamage;
using Backends::PixelRect;
using Backends::PixelRegion;
using Layer = FrameDamage::Layer;

// Expected regions depend on this size: the world thing in Still spans its full 400 width, and a
// rect starting at (500, 700) lies past both edges.
constexpr glm::ivec2 Screen{400, 600};

// Takes two corners, not a corner and a size. The high corner is outside the rect, so Rect(0, 0,
// 0, 10) is empty.
PixelRect Rect(int x0, int y0, int x1, int y1) {
    return {{x0, y0}, {x1, y1}};
}

// Regions are compared as text so that a failed check prints its rects. No region at all gives
// "everything", while a region without rects gives "{ }", so the two answers can't be taken for
// each other.
std::string Describe(const std::optional<PixelRegion>& region) {
    if (!region) {
        return "everything";
    }
    // In a set, the order says nothing.
    PixelRegion sorted = *region;
    std::sort(sorted.begin(), sorted.end(), [](const PixelRect& a, const PixelRect& b) {
        return std::tie(a.low.x, a.low.y, a.high.x, a.high.y) < std::tie(b.low.x, b.low.y, b.high.x, b.high.y);
    });
    std::string text = "{";
    for (const PixelRect& rect : sorted) {
        text += " (" + std::to_string(rect.low.x) + "," + std::to_string(rect.low.y) + ")-(" +
                std::to_string(rect.high.x) + "," + std::to_string(rect.high.y) + ")";
    }
    return text + " }";
}

// Three things, as a frame names them: two overlays in order over one thing in the world.
struct Thing {
    Layer layer;
    // An index into the fixture's keys, so it must stay within 0 to 3.
    int key;
    std::uint64_t look;
    PixelRect rect;
};

class FrameDamageTest : public ::testing::Test {
protected:
    // Where anything changed.
    std::optional<PixelRegion> Frame(const std::vector<Thing>& things, glm::ivec2 screen = Screen,
                                     std::uint64_t sceneLook = 1) {
        // Keeps the two kinds of answer apart: nullopt means the whole screen is to be drawn, an
        // empty region means nothing changed.
        const std::optional<Backends::FrameChanges> changes = Changes(things, screen, sceneLook);
        return changes ? std::optional<PixelRegion>(changes->screen) : std::nullopt;
    }

    std::optional<Backends::FrameChanges> Changes(const std::vector<Thing>& things, glm::ivec2 screen = Screen,
                                                  std::uint64_t sceneLook = 1) {
        // One call is one whole frame, in the order Begin, Add for each thing, Finish. The result
        // is measured against the frame before, so tests must make these calls in sequence on the
        // same damage object.
        damage.Begin(screen, sceneLook);
        for (const Thing& thing : things) {
            // The key's address is what identifies a thing from frame to frame; the ints
            // themselves stay zero. The order of the adds matters for overlays.
            damage.Add(thing.layer, &keys[static_cast<std::size_t>(thing.key)], thing.look, thing.rect);
        }
        return damage.Finish();
    }

    FrameDamage damage;
    int keys[4] = {};
};

// The cases change these by position, so the order here must hold. Overlay 1 lies over the world
// thing and overlay 2 clear of it, which lets a test tell their regions apart.
const std::vector<Thing> Still = {
    {Layer::World, 0, 10, Rect(0, 0, 400, 300)},
    {Layer::Overlay, 1, 20, Rect(50, 50, 150, 100)},
    {Layer::Overlay, 2, 30, Rect(300, 500, 350, 550)},
};

TEST_F(FrameDamageTest, TellsWhatChangedFromOneFrameToTheNext) {
    struct Case {
        const char* name;
        std::function<void(std::vector<Thing>&)> change;
        std::optional<PixelRegion> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](std::vector<Thing>&) {}, PixelRegion{}},
        {"a new look marks where it was and where it is",
         [](std::vector<Thing>& things) {
             // The look has to change together with the rect: old x 50 to 150 and new x 60 to 160
             // join into 50 to 160. Moving the rect alone, as in the next case, reports nothing,
             // so whoever computes a look must include the position in it.
             things[1].look = 21;
             things[1].rect = Rect(60, 50, 160, 100);
         },
         PixelRegion{Rect(50, 50, 160, 100)}},
        {"the same look somewhere else is a new look only if the look says so",
         [](std::vector<Thing>& things) { things[1].rect = Rect(60, 50, 160, 100); }, PixelRegion{}},
        {"what went is marked where it was",
         [](std::vector<Thing>& things) { things.erase(things.begin() + 2); },
         PixelRegion{Rect(300, 500, 350, 550)}},
        {"what came is marked where it is",
         [](std::vector<Thing>& things) { things.push_back({Layer::Overlay, 3, 40, Rect(0, 580, 20, 600)}); },
         PixelRegion{Rect(0, 580, 20, 600)}},
        {"far apart changes stay apart",
         [](std::vector<Thing>& things) {
             // Only the looks change here. The two rects are 150 pixels apart across and 400 down,
             // too far to be joined.
             things[1].look = 21;
             things[2].look = 31;
         },
         PixelRegion{Rect(50, 50, 150, 100), Rect(300, 500, 350, 550)}},
        {"overlays drawn in another order mark everything",
         [](std::vector<Thing>& things) { std::swap(things[1], things[2]); }, std::nullopt},
        {"world things in another order do not (depth decides)",
         [](std::vector<Thing>& things) { std::rotate(things.begin(), things.begin() + 1, things.end()); },
         PixelRegion{}},
        {"the same key in another layer is another thing",
         [](std::vector<Thing>& things) { things.push_back({Layer::Shadow, 0, 10, Rect(10, 10, 20, 20)}); },
         PixelRegion{Rect(10, 10, 20, 20)}},
        {"a change off the screen is clipped away",
         [](std::vector<Thing>& things) { things.push_back({Layer::Overlay, 3, 40, Rect(500, 700, 600, 800)}); },
         PixelRegion{}},
    };
    for (const Case& c : cases) {
        // Clears the frame left by the case before, so that Still is again a first frame and each
        // case is compared with Still alone.
        FrameDamage fresh;
        damage = fresh;
        ASSERT_FALSE(Frame(Still)) << "a first frame is new everywhere";
        std::vector<Thing> next = Still;
        c.change(next);
        EXPECT_EQ(Describe(Frame(next)), Describe(c.expected)) << c.name;
    }
}

TEST_F(FrameDamageTest, WhatEveryPixelDependsOnMarksEverything) {
    ASSERT_FALSE(Frame(Still));
    // Checks that there is an answer, not that something changed: the region here is present but
    // empty. The repeated frames below do the same, showing that each new look or size becomes the
    // one to compare with.
    ASSERT_TRUE(Frame(Still));
    EXPECT_FALSE(Frame(Still, Screen, 2)) << "a new scene look (camera, light, sky)";
    ASSERT_TRUE(Frame(Still, Screen, 2));
    EXPECT_FALSE(Frame(Still, {300, 600}, 2)) << "a resized screen";
    ASSERT_TRUE(Frame(Still, {300, 600}, 2));
    damage.Invalidate();
    EXPECT_FALSE(Frame(Still, {300, 600}, 2)) << "after something else drew over the frame";
    EXPECT_TRUE(Frame(Still, {300, 600}, 2)) << "and only once";
}

// The world under an overlay that changed need not be drawn again: only the overlay over it.
TEST_F(FrameDamageTest, TellsTheWorldsChangesApartFromTheOverlays) {
    ASSERT_FALSE(Frame(Still));
    std::vector<Thing> next = Still;
    next[0].look = 11;
    // The thing shrinks from 300 to 280 high, yet the expected region keeps the full 300: the
    // strip it left has to be drawn again as well.
    next[0].rect = Rect(0, 0, 400, 280);
    next[2].look = 31;
    const std::optional<Backends::FrameChanges> changes = Changes(next);
    ASSERT_TRUE(changes);
    EXPECT_EQ(Describe(changes->world), Describe(PixelRegion{Rect(0, 0, 400, 300)}));
    // The screen's region holds the world's changes as well as the overlay's. Overlay 1 did not
    // change and adds nothing of its own.
    EXPECT_EQ(Describe(changes->screen), Describe(PixelRegion{Rect(0, 0, 400, 300), Rect(300, 500, 350, 550)}));
}

// Two adds of one key in a frame are one thing: a sprite drawn as two quads, say.
TEST_F(FrameDamageTest, TheSameKeyTwiceInAFrameIsOneThing) {
    std::vector<Thing> twice = Still;
    twice.push_back({Layer::Overlay, 1, 25, Rect(200, 50, 250, 100)});
    ASSERT_FALSE(Frame(twice));
    EXPECT_EQ(Describe(Frame(twice)), Describe(PixelRegion{}));
    std::vector<Thing> secondChanged = twice;
    // Only the second quad changes, but both are marked, with the gap between them: x 50 to 150
    // and 200 to 250 become 50 to 250.
    secondChanged.back().look = 26;
    EXPECT_EQ(Describe(Frame(secondChanged)), Describe(PixelRegion{Rect(50, 50, 250, 100)}));
}

TEST(JoinRectsTest, JoinsWhatOverlapsOrIsNearAndKeepsAFew) {
    struct Case {
        const char* name;
        PixelRegion rects;
        PixelRegion expected;
    };
    const std::vector<Case> cases = {
        {"empty ones are dropped", {Rect(0, 0, 0, 10), Rect(5, 5, 10, 10)}, {Rect(5, 5, 10, 10)}},
        {"overlapping ones become one", {Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)}, {Rect(0, 0, 20, 20)}},
        {"near ones too", {Rect(0, 0, 100, 100), Rect(102, 0, 200, 100)}, {Rect(0, 0, 200, 100)}},
        {"far ones stay apart", {Rect(0, 0, 10, 10), Rect(300, 300, 310, 310)},
         {Rect(0, 0, 10, 10), Rect(300, 300, 310, 310)}},
        {"no more than the most: the nearest pair joins first",
         {Rect(0, 0, 100, 100), Rect(1000, 0, 1100, 100), Rect(2000, 0, 2100, 100), Rect(0, 3000, 100, 3100),
          Rect(1200, 0, 1300, 100)},
         {Rect(0, 0, 100, 100), Rect(1000, 0, 1300, 100), Rect(2000, 0, 2100, 100), Rect(0, 3000, 100, 3100)}},
    };
    for (const Case& c : cases) {
        // At most 4 rects may come back. Joining the near pair covers just 2 x 100 = 200 extra
        // pixels, while the far pair would cover 310 x 310 = 96100 for 200 pixels of change. With
        // five rects, the two 100 pixels apart join into x 1000 to 1300.
        EXPECT_EQ(Describe(Backends::JoinRects(c.rects, 4, 32 * 32)), Describe(c.expected)) << c.name;
    }
    // Hundreds of small rects around two places (a character's parts and its shadow's).
    PixelRegion many;
    for (int i = 0; i < 300; ++i) {
        const int spot = i % 2 == 0 ? 0 : 1000;
        // The remainders shift every rect a little. The lowest corner is the spot itself at y 0;
        // the highest is 50 + 2 across and 40 + 10 down, hence 52 and 50 in the expected rects.
        many.push_back(Rect(spot + i % 7, i % 5, spot + 50 + i % 3, 40 + i % 11));
    }
    EXPECT_EQ(Describe(Backends::JoinRects(many, 4, 32 * 32)), Describe(PixelRegion{Rect(0, 0, 52, 50), Rect(1000, 0, 1052, 50)}))
        << "many rects in two places";
}

TEST(PixelRectTest, AroundPointsAndClipping) {
    // Rounds outwards, then adds the margin: low (1.5, 2.2) goes to (1, 2) and then (0, 1), high
    // (3.1, 4.0) to (4, 4) and then (5, 5).
    EXPECT_EQ(PixelRect::Around({1.5f, 2.2f}, {3.1f, 4.0f}, 1), Rect(0, 1, 5, 5));
    EXPECT_TRUE(PixelRect::Around({5.0f, 5.0f}, {1.0f, 1.0f}, 0).IsEmpty()) << "inverted";
    EXPECT_TRUE(PixelRect::Around({0.0f, 0.0f}, {NAN, 1.0f}, 0).IsEmpty()) << "not a number";
    EXPECT_EQ(Rect(-10, -10, 50, 700).ClippedTo(Screen), Rect(0, 0, 50, 600));
    EXPECT_TRUE(Rect(500, 0, 600, 10).ClippedTo(Screen).IsEmpty());
    EXPECT_FALSE(Rect(0, 0, 10, 10).Intersects(Rect(10, 0, 20, 10))) << "edges touching do not overlap";
}

} // namespace
