// Capsule against rectangle: gaps, sweeps and exits of the default body shape
// (radius 14, height 42, centred 23 px above the feet).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/capsule.hpp"

namespace pz {
namespace {

const Capsule CAP;                        // the default body shape
const Rect2 BLOCK{100, 200, 80, 40};      // top 200, bottom 240, left 100, right 180

TEST(CapsuleShape, SpansTheBodysBoxAboveTheFeet) {
    Rect2 b = CAP.bounds({50, 300});
    EXPECT_DOUBLE_EQ(b.left(), 36);
    EXPECT_DOUBLE_EQ(b.right(), 64);
    EXPECT_DOUBLE_EQ(b.top(), 300 - 44);
    EXPECT_DOUBLE_EQ(b.bottom(), 300 - 2);
    EXPECT_DOUBLE_EQ(CAP.half_segment(), 7);
}

struct GapCase {
    const char* what;
    Vec2 feet;
    double gap;
};

TEST(CapsuleGap, MeasuresFromTheRoundedShape) {
    // The block's rounded top-left corner is centred on (100, 193) in centre
    // coordinates: the feet lie 23 px below the centre.
    const GapCase cases[] = {
        {"standing on the top", {140, 202}, 0.0},
        {"one px above the top", {140, 201}, 1.0},
        {"two px into the top", {140, 204}, -2.0},
        {"touching the left face", {86, 220}, 0.0},
        {"five px left of it", {81, 220}, 5.0},
        {"touching the bottom with its head", {140, 284}, 0.0},
        {"one px off the rounded corner", {100 - 9, 193 - 12 + 23}, 1.0},
        {"four px into the rounded corner", {100 - 6, 193 - 8 + 23}, -4.0},
        {"well clear to the right", {300, 220}, 300 - 180 - 14.0},
        {"core inside the block", {140, 250}, -14.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(capsule_rect_gap(CAP, c.feet, BLOCK), c.gap, 1e-12);
    }
}

TEST(CapsuleGap, DepthIsTheShortestWayOutAndOverlapNeedsArea) {
    EXPECT_DOUBLE_EQ(capsule_rect_depth(CAP, {140, 202}, BLOCK), 0.0);   // touching
    EXPECT_DOUBLE_EQ(capsule_rect_depth(CAP, {140, 205}, BLOCK), 3.0);   // 3 px into the top
    EXPECT_DOUBLE_EQ(capsule_rect_depth(CAP, {90, 220}, BLOCK), 4.0);    // 4 px into the left face
    // Core inside: out through the top (feet at 202) is 20 px, the nearest face.
    EXPECT_DOUBLE_EQ(capsule_rect_depth(CAP, {140, 222}, BLOCK), 20.0);
    EXPECT_FALSE(capsule_rect_overlap(CAP, {140, 202}, BLOCK));
    EXPECT_TRUE(capsule_rect_overlap(CAP, {140, 202.001}, BLOCK));
    EXPECT_FALSE(capsule_rect_overlap(CAP, {140, 205}, Rect2{100, 200, 80, 0}));  // no area, no overlap
}

struct SweepCase {
    const char* what;
    Vec2 feet, motion;
    bool hit;
    double t;
    Vec2 normal;
    bool flat;
};

TEST(CapsuleSweep, FindsTheFirstContactExactly) {
    const double s = std::sqrt(0.5);
    const SweepCase cases[] = {
        {"falling onto the top", {140, 190}, {0, 24}, true, 0.5, {0, -1}, true},
        {"falling 17.5 px onto a thin top", {140, 201.9}, {0, 17.5}, true, 0.1 / 17.5, {0, -1}, true},
        {"running into the left face", {66, 220}, {40, 0}, true, 0.5, {-1, 0}, true},
        {"rising into the bottom", {140, 300}, {0, -32}, true, 0.5, {0, 1}, true},
        {"diagonally onto the rounded corner", {100 - 14 * s - 10, 193 - 14 * s - 10 + 23}, {10, 10}, true, 1.0,
         {-s, -s}, false},
        {"passing beside the block", {60, 220}, {0, 100}, false, 0, {}, false},
        {"stopping short of the top", {140, 190}, {0, 11.9}, false, 0, {}, false},
        {"moving away from the top", {140, 190}, {0, -50}, false, 0, {}, false},
        {"grazing along the top", {60, 202}, {200, 0}, false, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CapsuleHit h;
        bool hit = capsule_rect_sweep(CAP, c.feet, c.motion, BLOCK, &h);
        ASSERT_EQ(hit, c.hit);
        if (!hit) continue;
        EXPECT_NEAR(h.t, c.t, 1e-9);
        EXPECT_NEAR(h.normal.x, c.normal.x, 1e-9);
        EXPECT_NEAR(h.normal.y, c.normal.y, 1e-9);
        EXPECT_EQ(h.flat, c.flat);
        EXPECT_NEAR(capsule_rect_gap(CAP, c.feet + c.motion * h.t, BLOCK), 0.0, 1e-9);
    }
}

TEST(CapsuleSweep, ThinSlabIsNeverSkippedAtAnySpeed) {
    const Rect2 slab{0, 500, 200, 1};
    for (double speed : {17.5, 100.0, 1e4, 1e7}) {
        for (int k = 1; k <= 37; ++k) {
            // Starts anywhere within one motion above the landing place.
            double y0 = 502.0 - speed * k / 37.0;
            CapsuleHit h;
            ASSERT_TRUE(capsule_rect_sweep(CAP, {100, y0}, {0, speed}, slab, &h)) << speed << " from " << y0;
            EXPECT_NEAR(y0 + speed * h.t, 502.0, 1e-6 * speed);
        }
    }
}

struct ExitCase {
    const char* what;
    Vec2 feet, dir, exit;
};

TEST(CapsuleExit, LeavesByTheNearestFaceOrAlongTheGivenWay) {
    const ExitCase cases[] = {
        {"shallow into the top goes up", {140, 205}, {}, {0, -3}},
        {"shallow into the left face goes left", {90, 220}, {}, {-4, 0}},
        {"shallow into the right face goes right", {192, 220}, {}, {2, 0}},
        {"shallow into the bottom goes down", {140, 280}, {}, {0, 4}},
        {"apart needs nothing", {140, 150}, {}, {0, 0}},
        {"along a push to the right", {100, 220}, {1, 0}, {94, 0}},
        {"along a push downwards", {140, 210}, {0, 5}, {0, 74}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 e = capsule_rect_exit(CAP, c.feet, BLOCK, c.dir);
        EXPECT_NEAR(e.x, c.exit.x, 1e-9);
        EXPECT_NEAR(e.y, c.exit.y, 1e-9);
        EXPECT_NEAR(capsule_rect_gap(CAP, c.feet + e, BLOCK), std::max(0.0, capsule_rect_gap(CAP, c.feet, BLOCK)),
                    1e-9);
    }
}

TEST(CapsuleExit, ExactTiesGoUpThenLeft) {
    // A block over the core whose four ways out are all 28 px: up wins.
    Vec2 e = capsule_rect_exit(CAP, {0, 0}, Rect2{-14, -30, 28, 14}, {});
    EXPECT_DOUBLE_EQ(e.y, -28.0);
    EXPECT_EQ(e.x, 0.0);
    Rect2 tall{-1, -200, 2, 400};  // left and right tie, top and bottom far away
    Vec2 side = capsule_rect_exit(CAP, {0, 0}, tall, {});
    EXPECT_DOUBLE_EQ(side.x, -15.0);
    EXPECT_EQ(side.y, 0.0);
}

}  // namespace
}  // namespace pz
