// Views shown by 2D sprites in the SFML backend's window (under Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/backend/sfml_backend.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/view3d/primitives.hpp"
#include "engine/view3d/view3d.hpp"
#include "engine/view3d/view_server.hpp"
#include "engine/view3d/view_texture.hpp"
#include "gl_fixture.hpp"

namespace pz {
namespace {

struct OnScreen : ::testing::Test {
    OnScreen() { test::keep_display_open(); }
    SfmlBackend backend;
    SceneTree tree;
    View3D* view = nullptr;
    Sprite2D* sprite = nullptr;
    void SetUp() override {
        ASSERT_TRUE(backend.is_open());
        backend.attach(tree);
        ASSERT_TRUE(backend.views().gl_available());
        view = tree.root()->add<View3D>("View", 256, 320);
        view->set_msaa(4);
        auto* cam = view->add<Camera3D>("Camera", 2.5f);
        cam->set_position({0, 0, 5});
        auto white = Material::make(Color::white());
        white->unshaded = true;
        view->add<MeshNode>("Ball", mesh::sphere(0.5f, 1.0f, 40, 20), white)->set_scale(2.0f);
        sprite = add_view_sprite(*tree.root(), *view);
        sprite->set_position({640, 360});
        sprite->set_scale(1.7);  // scaled up, so filtering spreads the soft edge
    }
    void TearDown() override { backend.detach(); }
    Image frame(Color clear) {
        backend.set_clear_color(clear);
        tree.step(1.0 / 60.0);
        return backend.screenshot();
    }
};

int lowest_channel(const Image& img) {
    int lowest = 255;
    for (size_t i = 0; i < img.rgba.size(); ++i)
        if (i % 4 != 3) lowest = std::min<int>(lowest, img.rgba[i]);
    return lowest;
}

TEST_F(OnScreen, AWhiteBallOverWhiteLeavesNoDarkEdge) {
    const Image over_black = frame(Color::black());
    ASSERT_FALSE(over_black.empty());
    const double s = backend.viewport().scale();
    // The ball is there: white in the middle, black beside it.
    EXPECT_EQ(over_black.pixel(int(640 * s), int(360 * s)) >> 8, 0xffffffu);
    EXPECT_EQ(over_black.pixel(int(640 * s), int(100 * s)) >> 8, 0u);
    EXPECT_EQ(view->draw_count(), 1u);
    EXPECT_EQ(sprite->texture()->width(), 256);
    EXPECT_EQ(sprite->texture()->height(), 320);

    EXPECT_GE(lowest_channel(frame(Color::white())), 245);
    // Blending it as straight alpha darkens the edge: the check above can fail.
    sprite->set_blend_mode(BlendMode::Alpha);
    EXPECT_LT(lowest_channel(frame(Color::white())), 245);
}

TEST_F(OnScreen, TheSpriteFollowsAViewThatChangesSize) {
    frame(Color::black());
    view->set_size(128, 160);
    view->set_msaa(0);
    view->request_frame();
    const Image img = frame(Color::black());
    EXPECT_EQ(sprite->texture()->width(), 128);
    EXPECT_EQ(sprite->texture()->native(), view->texture_id());
    const double s = backend.viewport().scale();
    // Half the pixels, the same camera: the ball's radius of 51.2 view pixels
    // (it was 102.4) shows 87 units wide on screen at the sprite's scale.
    const double r = 51.2 * 1.7;
    EXPECT_EQ(img.pixel(int(640 * s), int(360 * s)) >> 8, 0xffffffu);
    EXPECT_EQ(img.pixel(int((640 + 0.8 * r) * s), int(360 * s)) >> 8, 0xffffffu);
    EXPECT_EQ(img.pixel(int((640 + 1.2 * r) * s), int(360 * s)) >> 8, 0u);
    view->free_now();
    EXPECT_EQ(sprite->texture()->native(), 0u);  // the view's texture is gone with it
    tree.step(1.0 / 60.0);
}

// A view drawn tile-centred lies in the middle of a larger texture; the
// sprite shows the picture alone, the same as without. A red box up and to
// the right of the ball shows a flipped or shifted picture; the view is wider
// than tall so the two margins differ, and both the plain and the multisampled
// target are drawn.
TEST_F(OnScreen, ATileCentredViewShowsTheSamePicture) {
    auto red = Material::make(Color::hex("ff2020"));
    red->unshaded = true;
    view->add<MeshNode>("Box", mesh::box({0.3f, 0.3f, 0.3f}), red)->set_position({1.0f, 0.65f, 0.9f});
    view->set_size(160, 120);
    sprite->set_scale(2.3);
    for (int msaa : {0, 4}) {
        SCOPED_TRACE(msaa);
        view->set_msaa(msaa);
        view->set_tile_centred(false);
        view->request_frame();
        const Image plain = frame(Color::black());
        EXPECT_EQ(view->texture_full_width(), 160);
        view->set_tile_centred(true);
        view->request_frame();
        const Image centred = frame(Color::black());
        // The middle of each side on a multiple of 64, one clear texel past the far edges.
        EXPECT_EQ(view->texture_x(), 48);
        EXPECT_EQ(view->texture_y(), 4);
        EXPECT_EQ(view->texture_full_width(), 209);
        EXPECT_EQ(view->texture_full_height(), 125);
        EXPECT_EQ(sprite->texture()->width(), 160);
        EXPECT_EQ(sprite->texture()->height(), 120);
        ASSERT_EQ(plain.rgba.size(), centred.rgba.size());
        // The sprite's rectangle on screen. Within a texel of its edge the
        // filtering reads the cleared margin where the plain texture repeats
        // its edge (the ball runs off the top and bottom): only that ring may differ.
        const double s = backend.viewport().scale(), half_w = 80 * 2.3, half_h = 60 * 2.3, ring = 2.3 + 1;
        int red_px = 0, worst = 0, worst_ring = 0;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x) {
                const double dx = std::abs(x / s - 640), dy = std::abs(y / s - 360);
                const bool inner = dx < half_w - ring && dy < half_h - ring;
                const size_t i = (size_t(y) * size_t(plain.width) + size_t(x)) * 4;
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int(plain.rgba[i + c]) - int(centred.rgba[i + c]));
                    (inner ? worst : worst_ring) = std::max(inner ? worst : worst_ring, d);
                }
                red_px += centred.rgba[i] > 200 && centred.rgba[i + 1] < 80;
            }
        EXPECT_LE(worst, 1) << "the sprite shows the same picture";
        EXPECT_GT(worst_ring, 20) << "the margin is clear";
        EXPECT_GT(red_px, 500) << "the box shows";
        // Read back: the picture alone, the box at its top right.
        const Image back = view->read_back();
        ASSERT_EQ(back.width, 160);
        ASSERT_EQ(back.height, 120);
        int right_top = 0, left_bottom = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint32_t p = back.pixel(x, y);
                if (test::channel(p, 0) > 200 && test::channel(p, 1) < 80) ++(x > 80 && y < 60 ? right_top : left_bottom);
            }
        EXPECT_GT(right_top, 100);
        EXPECT_EQ(left_bottom, 0);
    }
}

}  // namespace
}  // namespace pz
