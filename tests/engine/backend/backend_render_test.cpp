// The SFML backend under Xvfb: window sizes, screenshots in pixels, and a 2D
// pass that survives whatever GL state an earlier pass left behind.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {
namespace {

// Shapes placed for probing in 1280x720 design units: the red rectangle covers x 100 to 300 and y
// 100 to 200, so (150, 150) is inside it and (90, 90) is outside both shapes.
class Box : public CanvasItem {
public:
    void _draw() override { draw_rect({100, 100, 200, 100}, Color(1, 0, 0, 1)); draw_circle({640, 360}, 50, Color(0, 1, 0, 1)); }
};

// Pixels are packed with alpha in the low byte; the shift drops it, so 0xFF0000FF compares as
// 0xFF0000.
uint32_t rgb(const Image& img, int x, int y) { return img.pixel(x, y) >> 8; }

TEST(SfmlBackend, ScreenshotsAreInWindowPixelsAtEverySize) {
    WindowOptions o;
    SfmlBackend b(o);
    ASSERT_TRUE(b.is_open());
    EXPECT_FALSE(b.is_headless());
    SceneTree tree;
    b.attach(tree);
    tree.root()->add<Box>();
    struct Case { int w, h; };
    for (Case c : {Case{1280, 720}, Case{1920, 1080}, Case{2400, 1080}}) {
        b.set_window_size(c.w, c.h);
        tree.step(1.0 / 60);
        Image img = b.screenshot();
        ASSERT_EQ(img.width, int(b.viewport().window_size().x));
        ASSERT_EQ(img.height, int(b.viewport().window_size().y));
        // Probe points are design units times this scale: at 1920x1080 it is 1.5, so (150, 150) is
        // read at pixel (225, 225).
        double s = b.viewport().scale();
        EXPECT_EQ(rgb(img, int(150 * s), int(150 * s)), 0xFF0000u) << c.w;
        EXPECT_EQ(rgb(img, int(640 * s), int(360 * s)), 0x00FF00u) << c.w;
        EXPECT_EQ(rgb(img, int(90 * s), int(90 * s)), 0u) << c.w;
    }
    EXPECT_GE(b.refresh_rate(), 0);
}

TEST(SfmlBackend, TwoDPassResetsTheGlStateItNeeds) {
    SfmlBackend b;
    ASSERT_TRUE(b.is_open());
    SceneTree tree;
    b.attach(tree);
    tree.root()->add<Box>();
    tree.step(1.0 / 60);
    // The reference frame, taken before the state is disturbed; the later one must match it byte
    // for byte, alpha included.
    Image clean = b.screenshot();
    // What a 3D pass might leave behind.
    GLuint buf = 0, tex = 0;
    glGenBuffers(1, &buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf);
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, tex);
    glEnable(GL_DEPTH_TEST);
    // Several of these settings would each ruin the picture if they leaked into the 2D pass:
    // GL_NEVER rejects every fragment, culling both faces drops every triangle, and the scissor
    // leaves one pixel.
    glDepthFunc(GL_NEVER);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    glViewport(0, 0, 10, 10);
    // Leaves an extra attribute array enabled, sourced from a buffer that was never given any
    // storage.
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    tree.step(1.0 / 60);
    Image after = b.screenshot();
    EXPECT_EQ(after.rgba, clean.rgba);
    glDeleteBuffers(1, &buf);
    glDeleteTextures(1, &tex);
}

TEST(SfmlBackend, FullscreenSwitchKeepsDrawing) {
    SfmlBackend b;
    ASSERT_TRUE(b.is_open());
    SceneTree tree;
    b.attach(tree);
    tree.root()->add<Box>();
    int changes = 0;
    b.viewport().size_changed.connect([&] { ++changes; });
    b.set_fullscreen(true);
    EXPECT_TRUE(b.is_fullscreen());
    tree.step(1.0 / 60);
    Image img = b.screenshot();
    // Read after the switch, since the fullscreen size depends on the display. Back in the
    // 1280-wide window the probe uses design coordinates directly.
    double s = b.viewport().scale();
    EXPECT_EQ(rgb(img, int(150 * s), int(150 * s)), 0xFF0000u);
    b.set_fullscreen(false);
    tree.step(1.0 / 60);
    img = b.screenshot();
    EXPECT_EQ(img.width, 1280);
    EXPECT_EQ(rgb(img, 150, 150), 0xFF0000u);
}

}  // namespace
}  // namespace pz
