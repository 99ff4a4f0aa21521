// The fill meter's model of software GL's tiles: which pairs of triangles
// it takes as one upright rectangle, and which 64 × 64 tiles end up drawn by
// its rectangle rasteriser between two flushes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/canvas/raster_bins.hpp"

namespace pz {
namespace {

// Corners a, b, c, d of a quad as the tessellator sends it: (a, b, c), (a, c, d).
struct Quad {
    float p[4][2];
    float v[4];  // one value each corner carries
};

void as_pair(const Quad& q, float pos[6][2], float values[6]) {
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
        pos[k][0] = q.p[order[k]][0];
        pos[k][1] = q.p[order[k]][1];
        values[k] = q.v[order[k]];
    }
}

Quad upright(float x0, float y0, float x1, float y1, float value = 0.5f) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {value, value, value, value}};
}

TEST(RasterBins, TellsUprightRectanglesFromOtherPairs) {
    struct Case {
        const char* name;
        Quad quad;
        bool rectangle;
    };
    const std::vector<Case> cases = {
        {"upright", upright(10, 20, 110, 70), true},
        {"at fractions of a pixel", upright(10.25f, 20.5f, 110.75f, 70.125f), true},
        {"a value even across it", {{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {0.0f, 0.5f, 0.5f, 0.0f}}, true},
        {"a value rising both ways evenly", {{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {0.0f, 0.25f, 0.5f, 0.25f}}, true},
        {"a value raised at one corner", {{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {0.0f, 0.0f, 0.5f, 0.0f}}, false},
        {"turned", {{{4, 0}, {8, 4}, {4, 8}, {0, 4}}, {0, 0, 0, 0}}, false},
        {"sheared", {{{0, 0}, {8, 0}, {10, 8}, {2, 8}}, {0, 0, 0, 0}}, false},
        {"flat", upright(0, 5, 8, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float pos[6][2], values[6], box[4];
        as_pair(c.quad, pos, values);
        EXPECT_EQ(RasterBins::upright_rectangle(pos, values, 1, box), c.rectangle);
        if (c.rectangle) {
            EXPECT_EQ(box[0], std::min(c.quad.p[0][0], c.quad.p[2][0]));
            EXPECT_EQ(box[3], std::max(c.quad.p[0][1], c.quad.p[2][1]));
        }
    }
    // Two triangles that do not share a diagonal, or wind opposite ways.
    float apart[6][2] = {{0, 0}, {8, 0}, {8, 8}, {20, 0}, {28, 0}, {28, 8}};
    float values[6] = {};
    float box[4];
    EXPECT_FALSE(RasterBins::upright_rectangle(apart, values, 1, box));
    float opposite[6][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 0}, {0, 8}, {8, 8}};
    EXPECT_FALSE(RasterBins::upright_rectangle(opposite, values, 1, box));
}

struct Bins : ::testing::Test {
    RasterBins bins;
    void SetUp() override { bins.begin(256, 128); }  // 4 × 2 tiles
    void rect(float x0, float y0, float x1, float y1, bool opaque = false, bool fast = true,
              std::optional<PixelRect> clip = std::nullopt) {
        float pos[6][2], values[6];
        as_pair(upright(x0, y0, x1, y1), pos, values);
        bins.pair(pos, values, 1, clip, opaque, fast);
    }
    void triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
        const float pos[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
        bins.triangle(pos, std::nullopt);
    }
};

TEST_F(Bins, ATriangleSendsOnlyTheTilesItCoversToTheGeneralPath) {
    rect(0, 0, 256, 128);  // every tile
    triangle(10, 10, 50, 10, 10, 50);  // inside the first tile only
    bins.flush();
    EXPECT_EQ(bins.rect_pixels(), 256.0 * 128);
    EXPECT_EQ(bins.tiles_used(), 8);
    EXPECT_EQ(bins.rect_tiles(), 7);
    EXPECT_EQ(bins.rect_tile_pixels(), 7.0 * 64 * 64);
    EXPECT_EQ(bins.fast_pixels(), 7.0 * 64 * 64);
}

TEST_F(Bins, AFlushKeepsEarlierRectanglesApartFromLaterTriangles) {
    rect(0, 0, 256, 128);
    bins.flush();
    triangle(0, 0, 256, 0, 0, 128);  // over the whole window's upper left half
    bins.flush();
    EXPECT_EQ(bins.rect_tile_pixels(), 256.0 * 128);
    EXPECT_EQ(bins.rect_tiles(), 8);
    EXPECT_EQ(bins.tiles_used(), 8 + 6);  // the triangle misses the two lower right tiles (one it touches at a point)
}

TEST_F(Bins, AnOpaqueRectangleOverAWholeTileClearsWhatWasUnderIt) {
    triangle(10, 10, 50, 10, 10, 50);
    triangle(74, 10, 120, 10, 74, 50);
    rect(0, 0, 64, 64, true);        // covers the first tile: its triangle is gone
    rect(64, 0, 127.4f, 64, true);   // falls short of the second tile's last column
    rect(128, 0, 192, 64, false, false);  // blended: no clearing, and a shader without an 8-bit form
    bins.flush();
    EXPECT_EQ(bins.tiles_used(), 3);
    EXPECT_EQ(bins.rect_tiles(), 2);
    EXPECT_EQ(bins.rect_tile_pixels(), 2.0 * 64 * 64);
    EXPECT_EQ(bins.fast_pixels(), 64.0 * 64);
}

TEST_F(Bins, ClipsCountOnlyThePixelsLeftAndTheTilesTouched) {
    rect(0, 0, 256, 128, false, true, PixelRect{32, 32, 64, 16});  // two tiles' worth of columns, one row
    float pos[3][2] = {{0, 0}, {256, 0}, {0, 128}};
    bins.triangle(pos, PixelRect{200, 100, 56, 28});  // clipped into the last tile
    bins.flush();
    EXPECT_EQ(bins.rect_pixels(), 64.0 * 16);
    EXPECT_EQ(bins.rect_tiles(), 2);
    EXPECT_EQ(bins.tiles_used(), 2);  // the clipped triangle misses its clip rectangle
}

}  // namespace
}  // namespace pz
