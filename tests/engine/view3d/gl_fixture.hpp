#pragma once
// A GL context of the test's own (off-screen, under Xvfb) and helpers that
// look at pictures the views made.
#include <gtest/gtest.h>

#include <memory>

#include <SFML/Window/Context.hpp>

#include "engine/io/image.hpp"
#include "engine/view3d/view3d.hpp"
#include "engine/view3d/view_server.hpp"

namespace pz::test {

struct GlTest : ::testing::Test {
    // Declared first so that it outlives the server, which frees its GL objects in it.
    std::unique_ptr<sf::Context> context;
    std::unique_ptr<ViewServer> server;

    void SetUp() override;
    void TearDown() override;

    // A view under `parent` (the test owns it when null) with an orthographic
    // camera at (0, 0, 5) looking down -z, `width` units wide.
    View3D* make_view(int w, int h, float width = 2.5f);
    std::vector<std::unique_ptr<View3D>> owned;
};

// Keeps one X connection of our own open for the whole program: Xvfb resets
// when its last client leaves, and a connection made during the reset fails.
void keep_display_open();

// Rec. 709 luminance of an 0xRRGGBBAA pixel, 0..255.
float luminance(uint32_t rgba);
uint8_t channel(uint32_t rgba, int c);  // 0 r, 1 g, 2 b, 3 a

// The view's GL texture drawn with premultiplied blending over an opaque
// white picture of the same size (what a 2D sprite over white shows).
Image composite_over_white(const View3D& view);

// Where the output of this test run goes: <build>/test-output.
std::string output_dir();

}  // namespace pz::test
