// Shelf packing of small pictures on the GL canvas's shared pages: spots
// never overlap (gutters and the white block included), pages fill up to
// their limit, and a full set gives up only a page not drawn this frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/canvas/texture_pages.hpp"
#include "engine/core/rng.hpp"

namespace pz {
namespace {

struct Box {
    int page, x0, y0, x1, y1;  // texels taken, gutter included, [x0, x1)
};

Box taken(const TexturePages::Spot& s, int w, int h) { return {s.page, s.x - 1, s.y - 1, s.x + w + 1, s.y + h + 1}; }

bool overlap(const Box& a, const Box& b) {
    return a.page == b.page && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(TexturePages, SpotsStayApartInsideTheirPageAndOffTheWhiteBlock) {
    TexturePages pages(256, 3, 64);
    Rng rng(11);
    std::vector<Box> boxes;
    pages.begin_frame();
    for (int i = 0; i < 400; ++i) {
        int w = rng.randi_range(1, 64), h = rng.randi_range(1, 64);
        int cleared = -1;
        TexturePages::Spot s = pages.place(w, h, cleared);
        ASSERT_EQ(cleared, -1) << "pages drawn this frame are never emptied";
        if (s.page < 0) break;  // all three pages are full
        Box b = taken(s, w, h);
        EXPECT_GE(b.x0, 0);
        EXPECT_GE(b.y0, 0);
        EXPECT_LE(b.x1, 256);
        EXPECT_LE(b.y1, 256);
        Box white{s.page, 0, 0, TexturePages::WHITE_SIDE, TexturePages::WHITE_SIDE};
        EXPECT_FALSE(overlap(b, white)) << "picture " << i;
        for (const Box& o : boxes) ASSERT_FALSE(overlap(b, o)) << "picture " << i;
        boxes.push_back(b);
    }
    EXPECT_EQ(pages.page_count(), 3);
    EXPECT_GT(boxes.size(), 30u);
}

TEST(TexturePages, OnlyPicturesUpToTheLimitArePlaced) {
    TexturePages pages(256, 2, 64);
    struct Case { int w, h; bool placed; };
    const Case cases[] = {{64, 64, true}, {1, 1, true}, {65, 10, false}, {10, 65, false}, {0, 5, false}, {-3, 4, false}};
    for (const Case& c : cases) {
        int cleared = -1;
        EXPECT_EQ(pages.place(c.w, c.h, cleared).page >= 0, c.placed) << c.w << "x" << c.h;
        EXPECT_EQ(pages.fits(c.w, c.h), c.placed) << c.w << "x" << c.h;
    }
}

TEST(TexturePages, AFullSetEmptiesTheLeastRecentlyDrawnPage) {
    TexturePages pages(128, 2, 62);
    int cleared = -1;
    auto fill = [&] {
        // Places pictures until none fits; returns how many did.
        int n = 0;
        while (pages.place(62, 62, cleared).page >= 0) {
            EXPECT_EQ(cleared, -1);
            ++n;
        }
        return n;
    };
    pages.begin_frame();
    int per_set = fill();
    ASSERT_GE(per_set, 2);
    EXPECT_EQ(pages.page_count(), 2);
    // Both pages were drawn in this frame: refused, and nothing was lost.
    EXPECT_EQ(cleared, -1);

    // Next frame only page 1 is drawn: page 0 is the one given up.
    pages.begin_frame();
    pages.use(1);
    TexturePages::Spot s = pages.place(62, 62, cleared);
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(s.page, 0);
    // Now both are drawn in this frame again.
    EXPECT_EQ(fill(), per_set / 2 - 1);

    // A frame later, page 1 was drawn longest ago.
    pages.begin_frame();
    pages.use(0);
    s = pages.place(62, 62, cleared);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(s.page, 1);
}

}  // namespace
}  // namespace pz
