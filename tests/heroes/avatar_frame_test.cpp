// The avatar frame without a display: geometry, the photo crop, what each
// border draws, the redraw cadence and the wooden border's stop.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "heroes/avatar_frame.hpp"

namespace pz {
namespace {

// Tests the avatar frame through the draw commands it records, its redraw flag and its clock. Each
// rig owns a scene tree holding one frame of a given border and size. Tests either rebuild and
// read the command list, or step time and count redraw requests. Both ways act on the same frame,
// so steps taken earlier decide the time at which a later list is drawn.
struct FrameRig {
    SceneTree tree;
    AvatarFrame* frame = nullptr;
    explicit FrameRig(int border, Vec2 size = {100, 100}) {
        frame = tree.root()->add<AvatarFrame>();
        frame->set_size(size);
        frame->set_border(border);
    }
    // Steps n frames of 1/60 s and counts those after which a redraw was queued.
    int frames(int n) {
        int redraws = 0;
        for (int i = 0; i < n; ++i) {
            // Updating first uses up any request already pending, so the flag read after the step
            // was raised by that step. A new frame's first request is therefore not counted here.
            frame->update_draw_list();
            tree.step(1.0 / 60);
            redraws += frame->is_redraw_queued();
        }
        return redraws;
    }
    // The reference points into the frame's own list, which the next call rebuilds.
    const std::vector<DrawCommand>& list() {
        frame->queue_redraw();
        frame->update_draw_list();
        return frame->draw_list().commands();
    }
    template <class T>
    std::vector<T> all() {
        // Copies the matches in drawing order, so two results can be held and compared although
        // each call rebuilds the list.
        std::vector<T> out;
        for (const DrawCommand& c : list())
            if (auto* v = std::get_if<T>(&c)) out.push_back(*v);
        return out;
    }
};

TexturePtr portrait(int w, int h) { return Texture::from_image(Image::blank(w, h, 0xff00ffff)); }

bool same(Color a, const char* hex) {
    const Color b = Color::hex(hex);
    // The tolerance is below 1/255, about 0.0039, so a channel one hex step off fails. Alpha is
    // not compared.
    return std::abs(a.r - b.r) < 0.003 && std::abs(a.g - b.g) < 0.003 && std::abs(a.b - b.b) < 0.003;
}

TEST(AvatarFrame, AWideControlDrawsAFrameOfItsShorterSideInTheMiddle) {
    FrameRig rig(0, {200, 100});
    const AvatarFrame::Geometry g = rig.frame->geometry();
    // Sizes follow the shorter side: 0.36 x 100 gives r 36, and the centre is half of each side,
    // (100, 50).
    EXPECT_DOUBLE_EQ(g.s, 100);
    EXPECT_DOUBLE_EQ(g.r, 36);
    EXPECT_DOUBLE_EQ(g.ring, 36 * 1.08);
    EXPECT_DOUBLE_EQ(g.w, 7);
    auto discs = rig.all<draw::Circle>();
    ASSERT_FALSE(discs.empty());
    EXPECT_EQ(discs[0].center, (Vec2{100, 50}));
    EXPECT_DOUBLE_EQ(discs[0].radius, 1.02 * 36);
    EXPECT_TRUE(same(discs[0].color, "2b2f58"));
    for (const draw::Arc& a : rig.all<draw::Arc>()) EXPECT_EQ(a.center, (Vec2{100, 50}));
}

TEST(AvatarFrame, APortraitIsCroppedByItsShapeAndNoneLeavesTheDarkDisc) {
    FrameRig rig(2);
    // Each sparkle takes two polygons, so four make eight. The photo is told apart from them by
    // its texture.
    EXPECT_TRUE(rig.all<draw::Polygon>().size() == 8u) << "the four sparkles, no photo";
    rig.frame->set_texture(portrait(100, 125));
    int photos = 0;
    for (const draw::Polygon& p : rig.all<draw::Polygon>()) {
        if (!p.texture) continue;
        ++photos;
        EXPECT_EQ(p.points.size(), 40u);
        EXPECT_NEAR((p.points[0] - Vec2{50, 50}).length(), 0.98 * 36, 1e-9);
    }
    EXPECT_EQ(photos, 1);
    // The circle's centre and its rim, for a square portrait and a 1.25 tall one.
    struct Case { int w, h; Vec2 q; Vec2 uv; };
    const double rr = 0.98 * 36;
    for (Case c : {Case{100, 125, {50, 50}, {0.5, 0.536}}, Case{100, 100, {50, 50}, {0.5, 0.42}},
                   Case{100, 100, {50 + rr, 50}, {0.92, 0.42}}, Case{100, 125, {50, 50 - rr}, {0.5, 0.2}},
                   Case{0, 50, {50, 50}, {0.5, (0.42 + 50 - 1) / 50.0}}}) {
        // At 100 x 125 the height is 1.25 widths, so the centre's v is (0.42 + 0.25) / 1.25 =
        // 0.536, and the top of the rim lies 0.42 / 1.25 = 0.336 less, at 0.2. A width of 0 counts
        // as 1, which makes the ratio 50 in the last case.
        const Vec2 uv = AvatarFrame::photo_uv(c.q, {50, 50}, 36, c.w, c.h);
        EXPECT_NEAR(uv.x, c.uv.x, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(uv.y, c.uv.y, 1e-9) << c.w << "x" << c.h;
    }
    // An empty picture shows the backing disc alone.
    rig.frame->set_texture(Texture::from_image(Image{}));
    for (const draw::Polygon& p : rig.all<draw::Polygon>()) EXPECT_FALSE(p.texture);
}

TEST(AvatarFrame, UnknownBordersAndEmptyFramesDrawOnlyWhatIsDue) {
    // The last value is the smallest int, written as a subtraction because its positive half does
    // not fit an int literal.
    for (int border : {9, -1, 1000, -2147483647 - 1}) {
        FrameRig rig(border);
        rig.frame->set_texture(portrait(64, 80));
        rig.frames(10);
        EXPECT_TRUE(rig.all<draw::Arc>().empty()) << border;
        EXPECT_EQ(rig.all<draw::Circle>().size(), 1u) << "only the backing: " << border;
        EXPECT_EQ(rig.all<draw::Polygon>().size(), 1u) << "only the photo: " << border;
    }
    // The shorter side is 0 here, so not even the backing disc is drawn.
    FrameRig empty(7, {0, 80});
    EXPECT_TRUE(empty.list().empty());
}

TEST(AvatarFrame, EachBorderDrawsItsRingAndOrnaments) {
    struct Case { int border; int arcs; int polygons; int rects; int circles; const char* first_arc; };
    // At t 0: circles count the backing and any aura disc or beads.
    for (Case c : {Case{0, 2, 0, 0, 1, "b07a45"}, Case{1, 48, 0, 0, 2, ""}, Case{2, 2, 8, 0, 1, "c8901e"},
                   Case{3, 1, 14, 0, 1, "ff5e1a"}, Case{4, 48, 0, 0, 1, ""}, Case{5, 1, 0, 10, 2, "34265a"},
                   Case{6, 1, 5, 0, 1, "6a4fd6"}, Case{7, 2, 9, 0, 2, "c8901e"}, Case{8, 1, 0, 0, 7, "1fc99a"}}) {
        FrameRig rig(c.border);
        auto arcs = rig.all<draw::Arc>();
        EXPECT_EQ(int(arcs.size()), c.arcs) << c.border;
        EXPECT_EQ(int(rig.all<draw::Polygon>().size()), c.polygons) << c.border;
        EXPECT_EQ(int(rig.all<draw::Rect>().size()), c.rects) << c.border;
        EXPECT_EQ(int(rig.all<draw::Circle>().size()), c.circles) << c.border;
        // Borders 1 and 4 build their ring from 48 arcs, and the table names no first colour for
        // them.
        if (*c.first_arc && !arcs.empty()) {
            EXPECT_TRUE(same(arcs[0].color, c.first_arc)) << c.border;
        }
    }
    FrameRig kayu(0);
    auto arcs = kayu.all<draw::Arc>();
    EXPECT_DOUBLE_EQ(arcs[0].width, 7);
    EXPECT_TRUE(same(arcs[1].color, "ffd9a0"));
    EXPECT_DOUBLE_EQ(arcs[1].width, 0.3 * 7);
    // Neon at rest: segment 0 starts at angle 0, halfway between cyan and pink.
    FrameRig neon(1);
    const Color mid = Color::hex("27e8ff").lerp(Color::hex("ff3d9a"), 0.5f);
    EXPECT_NEAR(neon.all<draw::Arc>()[0].color.g, mid.g, 1e-6);
    // The crown sits 1.32 r above the centre, outlined 2 px in a8701a.
    FrameRig sultan(7);
    auto lines = sultan.all<draw::Polyline>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(same(lines[0].colors[0], "a8701a"));
    EXPECT_DOUBLE_EQ(lines[0].width, 2);
    EXPECT_TRUE(lines[0].closed);
    // That is 50 - 47.52 - 6.4 = -3.92, so the crown's tip rises above the control's top edge.
    EXPECT_NEAR(lines[0].points[3].y, 50 - 1.32 * 36 - 0.32 * 20, 1e-9) << "the middle point, highest";
}

TEST(AvatarFrame, AnimatedBordersRedrawTwentyTimesASecondWhileVisible) {
    FrameRig rig(4);
    const int redraws = rig.frames(60);
    // One redraw is due every 0.05 s, or three steps. Rounding in the summed time may push the
    // last one past the sixtieth step, hence 19.
    EXPECT_GE(redraws, 19);
    EXPECT_LE(redraws, 20);
    EXPECT_NEAR(rig.frame->time(), 1.0, 1e-9);
    rig.frame->hide();
    EXPECT_EQ(rig.frames(30), 0);
    EXPECT_NEAR(rig.frame->time(), 1.0, 1e-9) << "hidden: the clock stands";
}

TEST(AvatarFrame, MotionOffDrawsEveryBorderAtRest) {
    for (int border = 0; border < AvatarFrame::BORDER_COUNT; ++border) {
        // The fresh rig is never stepped, so it stays at time 0 as the reference for the one that
        // ran 45 frames.
        FrameRig fresh(border), still(border);
        still.frame->set_animate(false);
        still.frames(45);
        EXPECT_EQ(still.frame->time(), 0) << border;
        EXPECT_EQ(still.list().size(), fresh.list().size()) << border;
        auto a = still.all<draw::Arc>(), b = fresh.all<draw::Arc>();
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            EXPECT_EQ(a[i].start_angle, b[i].start_angle) << border;
        auto ra = still.all<draw::Rect>(), rb = fresh.all<draw::Rect>();
        for (size_t i = 0; i < ra.size(); ++i) EXPECT_EQ(ra[i].rect, rb[i].rect) << "glitch squares at rest";
    }
    // Switching motion off later brings the border back to rest.
    FrameRig turned(4);
    turned.frames(30);
    turned.frame->set_animate(false);
    EXPECT_EQ(turned.frame->time(), 0);
}

TEST(AvatarFrame, TheWoodenBorderStopsItsFrameWorkUntilBorderOrMotionIsSetAgain) {
    FrameRig rig(0);
    EXPECT_EQ(rig.frames(1), 1) << "one redraw";
    EXPECT_FALSE(rig.frame->is_processing());
    EXPECT_EQ(rig.frames(30), 0);
    rig.frame->set_border(3);
    EXPECT_TRUE(rig.frame->is_processing());
    // Twelve frames are 0.2 s, room for four redraws; three allows for where the cadence starts.
    EXPECT_GE(rig.frames(12), 3);
    const double t = rig.frame->time();
    rig.frame->set_border(0);
    rig.frames(3);
    EXPECT_FALSE(rig.frame->is_processing());
    rig.frame->set_animate(true);
    EXPECT_TRUE(rig.frame->is_processing());
    // Neither changing the border nor switching motion on winds the clock back, so it still stands
    // at t or later.
    EXPECT_GT(rig.frame->time(), t - 1e-9);
}

}  // namespace
}  // namespace pz
