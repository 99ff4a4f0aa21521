// Views shown by 2D sprites in the SFML backend's window (under Xvfb).
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pz
