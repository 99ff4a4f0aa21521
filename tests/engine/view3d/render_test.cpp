// Views drawn with real GL (Mesa's software renderer under Xvfb).
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <tuple>

#include <SFML/Graphics.hpp>

#include "engine/core/scene_tree.hpp"
#include "engine/view3d/primitives.hpp"
#include "engine/view3d/scene_file.hpp"
#include "engine/view3d/transform3d.hpp"
#include "gl_fixture.hpp"
#include "test_figure.hpp"

namespace pz {
namespace {

using test::channel;
using test::GlTest;
using test::luminance;

// A material that shows its colour without any lighting, so tests can compare pixels with the
// exact value they put in.
Material::Ptr unshaded(Color c) {
    auto m = Material::make(c);
    m->unshaded = true;
    return m;
}

// ---- lighting -----------------------------------------------------------------

struct SphereLight : GlTest {};

// Finds the brightest spot of a lit ball and compares it with where geometry puts it, then
// compares the halves of the disc facing towards and away from the light.
TEST_F(SphereLight, BrightestPixelFacesTheLightAndTheLitHalfIsBrighter) {
    // The directions the light travels in. All have a negative z, away from the camera, so the
    // brightest point is on the visible side of the ball.
    const glm::vec3 travels[] = {{-0.5f, -0.5f, -0.7f}, {0.6f, 0.3f, -0.74f}, {0.2f, -0.7f, -0.68f}};
    for (const auto& travel : travels) {
        SCOPED_TRACE(travel.x);
        View3D* v = make_view(160, 160, 2.5f);
        auto grey = Material::make(Color::hex("b0b0b0"));
        // Without a highlight and fully rough, brightness depends on the angle to the light alone.
        // A highlight would sit between light and viewer and pull the brightest spot off.
        grey->specular = 0.0f;
        grey->roughness = 1.0f;
        v->add<MeshNode>("Ball", mesh::sphere(0.5f, 1.0f, 48, 24), grey)->set_scale(2.0f);
        auto* light = v->add<DirectionalLight>("Sun", Color::white(), 0.9f);
        light->set_rotation(angles_looking_along(travel));
        v->environment().ambient_energy = 0.05f;
        server->render_now(*v);
        const Image img = v->read_back();
        ASSERT_EQ(img.width, 160);

        const glm::vec3 d = glm::normalize(travel);
        // Checks the angle conversion first, so a wrong rotation is not mistaken for wrong
        // shading.
        ASSERT_NEAR(glm::dot(light->direction(), d), 1.0f, 1e-5f);
        // The ball has radius 0.5 * 2 = 1, so the unit vector against the light is itself the
        // surface point that faces it. At 160 / 2.5 = 64 pixels a unit the first direction gives
        // about (112, 48).
        const glm::vec2 want = v->camera()->project_to_pixels(-d, 160, 160);
        float best = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (channel(img.pixel(x, y), 3) == 255) best = std::max(best, luminance(img.pixel(x, y)));
        // The top of a Lambert lobe is flat: take the middle of the pixels at the top value.
        glm::vec2 sum(0.0f);
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (channel(img.pixel(x, y), 3) == 255 && luminance(img.pixel(x, y)) >= best - 1.5f) {
                    // Adding a half takes the pixel's centre, to match the projected point, which
                    // is a position and not a pixel index.
                    sum += glm::vec2(x + 0.5f, y + 0.5f);
                    ++n;
                }
        ASSERT_GT(n, 0);
        // The averaged spot may be a few pixels off, as 8-bit levels make the region at the top
        // value uneven.
        EXPECT_LT(glm::distance(sum / float(n), want), 6.0f);
        EXPECT_LT(best, 254.0f);  // not clipped, or the top would be a plateau of clipping

        // Split the disc across the light's direction as seen on screen.
        const glm::vec2 centre(80, 80);
        // Well defined because none of the directions points straight along z; then `want` would
        // fall on the centre and there would be nothing to normalise.
        const glm::vec2 toward = glm::normalize(want - centre);
        double lit = 0, dark = 0;
        int nl = 0, nd = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (channel(img.pixel(x, y), 3) < 255) continue;
                // The signed distance from the line through the centre at right angles to the
                // light's screen direction: positive on the lit side.
                const float side = glm::dot(glm::vec2(x + 0.5f, y + 0.5f) - centre, toward);
                if (side > 0) { lit += luminance(img.pixel(x, y)); ++nl; }
                else { dark += luminance(img.pixel(x, y)); ++nd; }
            }
        // The disc covers about pi * 64 * 64 = 12900 pixels, so each half is far above this. It
        // keeps the averages below from dividing by zero or resting on a few pixels.
        ASSERT_GT(nl, 1000);
        ASSERT_GT(nd, 1000);
        EXPECT_GE(lit / nl, 1.3 * (dark / nd));
    }
}

// ---- the picture and its alpha ---------------------------------------------------

struct ViewPicture : GlTest {};

TEST_F(ViewPicture, ATransparentViewIsClearInItsCornersAndSolidOnTheFigure) {
    View3D* v = make_view(256, 320, 3.25f);
    v->add<MeshNode>("Body", mesh::sphere(), Material::make(Color::hex("eda34f")))->set_scale(1.5f);
    v->add<DirectionalLight>("Key")->set_angles_degrees(-35, -35);
    v->set_msaa(4);
    server->render_now(*v);
    const Image img = v->read_back();
    ASSERT_EQ(img.width, 256);
    ASSERT_EQ(img.height, 320);
    // Alpha 0 in all four corners shows that the clear reached the whole picture and that the
    // figure is not cut off by the view's size.
    for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 319}, {255, 319}}) EXPECT_EQ(channel(img.pixel(x, y), 3), 0);
    EXPECT_EQ(channel(img.pixel(128, 160), 3), 255);
    // A solid background fills the corners with the environment's colour.
    v->set_transparent_background(false);
    v->environment().background = Color::hex("080d17");
    server->render_now(*v);
    // The background comes out byte for byte as written and fully opaque, so it is not shifted by
    // the encoding that lit colours go through.
    EXPECT_EQ(v->read_back().pixel(0, 0), 0x080d17ffu);
}

TEST_F(ViewPicture, SoftEdgesComeWithMultisamplingAndCarryNoDarkFringe) {
    // `soft` says whether partly covered edge pixels are expected at that sample count.
    struct Case { int msaa; bool soft; };
    for (const Case c : {Case{4, true}, Case{2, true}, Case{0, false}}) {
        SCOPED_TRACE(c.msaa);
        View3D* v = make_view(96, 96, 2.5f);
        v->set_msaa(c.msaa);
        v->add<MeshNode>("Ball", mesh::sphere(0.5f, 1.0f, 40, 20), unshaded(Color::white()))->set_scale(2.0f);
        server->render_now(*v);
        const Image img = v->read_back();
        int partial = 0, fringe = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint32_t p = img.pixel(x, y);
                const int a = channel(p, 3);
                // Only pixels the edge crosses are of interest; fully clear and fully covered ones
                // cannot show a fringe.
                if (a == 0 || a == 255) continue;
                ++partial;
                // The read-back is in straight colour. A half-covered white pixel is stored
                // premultiplied as about (128, 128, 128, 128) and has to come back as white at
                // alpha 128; a darker colour would mean the clear colour bled in.
                if (channel(p, 0) < 250 || channel(p, 1) < 250 || channel(p, 2) < 250) ++fringe;
            }
        if (c.soft) EXPECT_GT(partial, 100);
        else EXPECT_EQ(partial, 0);
        EXPECT_EQ(fringe, 0);

        // The texture itself is premultiplied: shown over white, a white ball leaves no grey edge.
        const Image shown = test::composite_over_white(*v);
        ASSERT_EQ(shown.width, 96);
        int lowest = 255;
        for (size_t i = 0; i < shown.rgba.size(); ++i) {
            // Skips the alpha byte of each pixel, so the minimum is over colour only.
            if (i % 4 != 3) lowest = std::min<int>(lowest, shown.rgba[i]);
        }
        EXPECT_GE(lowest, 245);
    }
}

// ---- cadence ---------------------------------------------------------------------------

struct Cadence : GlTest {};

TEST_F(Cadence, TheDrawCounterFollowsTheUpdateMode) {
    struct Case { UpdateMode mode; int frames; uint64_t draws; };
    // Over several steps Once draws a single time, Never not at all and Always once a step.
    for (const Case c : {Case{UpdateMode::Once, 3, 1}, Case{UpdateMode::Never, 3, 0}, Case{UpdateMode::Always, 4, 4}}) {
        SCOPED_TRACE(int(c.mode));
        SceneTree tree;
        server->attach(tree);
        auto* v = tree.root()->add<View3D>("View", 32, 40);
        v->add<Camera3D>("Camera", 2.0f)->set_position({0, 0, 5});
        v->add<MeshNode>("Box", mesh::box(glm::vec3(1)), unshaded(Color::hex("00ff00")));
        server->render_now(*v);  // a first frame, so the counts below are the mode's alone
        // The checks use differences from here, as the first frame has already moved both
        // counters.
        const uint64_t draws = v->draw_count(), revision = v->texture_revision();
        v->set_update_mode(c.mode);
        for (int i = 0; i < c.frames; ++i) tree.step(1.0 / 60.0);
        EXPECT_EQ(v->draw_count() - draws, c.draws);
        // The revision moves in step with the draws, so whoever watches it sees a change exactly
        // when there is a new picture.
        EXPECT_EQ(v->texture_revision() - revision, c.draws);
        // Holds for Never as well: the picture from the first frame stays readable when no more
        // are drawn.
        EXPECT_EQ(v->read_back().pixel(16, 20), 0x00ff00ffu);
        // The view goes while the server is still attached, and the server lets go before the
        // tree, which is local to this pass of the loop, is destroyed.
        v->free_now();
        server->detach();
    }
}

TEST_F(Cadence, ViewsOfDifferentSizesAndSamplingKeepTheirOwnColours) {
    SceneTree tree;
    server->attach(tree);
    // Sizes and sample counts all differ, so a target shared between views and not set up again
    // for each would show a wrong size or colour.
    struct ViewCase { const char* colour; int w, h, msaa; };
    const ViewCase view_cases[] = {{"ff0000", 64, 80, 4}, {"0000ff", 96, 96, 0}, {"00ff00", 40, 24, 2}};
    std::vector<View3D*> views;
    for (const auto& s : view_cases) {
        auto* v = tree.root()->add<View3D>("View", s.w, s.h);
        v->set_msaa(s.msaa);
        v->add<Camera3D>("Camera", 2.0f)->set_position({0, 0, 5});
        // Bigger than the camera's field: the colour fills the whole view.
        v->add<MeshNode>("Wall", mesh::box(glm::vec3(4)), unshaded(Color::hex(s.colour)));
        views.push_back(v);
    }
    tree.step(1.0 / 60.0);  // all three in one frame
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(view_cases[i].colour);
        EXPECT_EQ(views[i]->draw_count(), 1u);
        const Image img = views[i]->read_back();
        ASSERT_EQ(img.width, view_cases[i].w);
        ASSERT_EQ(img.height, view_cases[i].h);
        const uint32_t want = (Color::hex(view_cases[i].colour).to_rgba32());
        // Counts pixels that are not exactly the view's colour. As the wall overfills the view,
        // even the edges must match with multisampling on.
        int other = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) other += img.pixel(x, y) != want;
        EXPECT_EQ(other, 0);
    }
    // Freeing one view leaves the others drawing.
    views[0]->free_now();
    // Asks for a fresh frame, so the picture read next is drawn after the neighbour's GL objects
    // went and is not left over from before.
    views[1]->request_frame();
    tree.step(1.0 / 60.0);
    EXPECT_EQ(views[1]->read_back().pixel(0, 0), 0x0000ffffu);
    server->detach();
}

TEST_F(Cadence, ResizingAndSwitchingMultisamplingKeepDrawing) {
    View3D* v = make_view(64, 64, 2.0f);
    v->add<MeshNode>("Wall", mesh::box({20, 20, 1}), unshaded(Color::hex("ffcc00")));
    struct Step { int w, h, msaa; };
    // The steps change one thing at a time and then several: samples alone between 100 x 50 at 4
    // and at 0, then odd sizes that are no multiple of a power of two, then a larger target again.
    for (const Step s : {Step{64, 64, 0}, Step{100, 50, 4}, Step{100, 50, 0}, Step{33, 77, 2}, Step{256, 320, 4}}) {
        SCOPED_TRACE(s.w);
        v->set_size(s.w, s.h);
        v->set_msaa(s.msaa);
        server->render_now(*v);
        EXPECT_EQ(v->texture_width(), s.w);
        EXPECT_EQ(v->texture_height(), s.h);
        EXPECT_NE(v->texture_id(), 0u);
        const Image img = v->read_back();
        ASSERT_EQ(img.width, s.w);
        ASSERT_EQ(img.height, s.h);
        EXPECT_EQ(img.pixel(s.w / 2, s.h / 2), 0xffcc00ffu);
        // The last pixel shows that the new size is drawn in full; a viewport left at the former
        // size would leave it clear.
        EXPECT_EQ(img.pixel(s.w - 1, s.h - 1), 0xffcc00ffu);
    }
}

TEST_F(Cadence, ViewsDrawOnInAContextMadeAgain) {
    // What a switch to fullscreen does: the window's context goes and a new one
    // comes. With the window kept, shared objects live on; without any context
    // left, nothing does.
    for (bool keep_group : {true, false}) {
        SCOPED_TRACE(keep_group);
        View3D* v = make_view(48, 60, 2.0f);
        v->set_msaa(4);
        auto m = Material::make(Color::hex("3366cc"));
        m->unshaded = true;
        v->add<MeshNode>("Wall", mesh::box({20, 20, 1}), m);
        server->render_now(*v);
        EXPECT_EQ(v->read_back().pixel(24, 30), 0x3366ccffu);
        // Made before the first context goes, so the shared group has a member throughout. In the
        // second round it stays empty and the group's objects die with the context.
        std::unique_ptr<sf::Context> keeper;
        if (keep_group) keeper = std::make_unique<sf::Context>();
        // The old context is destroyed before the new one is made; assigning directly would have
        // both alive for a moment and keep the shared objects.
        context.reset();
        context = std::make_unique<sf::Context>();
        // The callback captures the bare pointer, so it is valid only as long as the fixture's
        // `context` is not replaced again.
        sf::Context* again = context.get();
        server->set_gl_context([again] { return again->setActive(true); });
        // A new colour tells a frame drawn in the new context from the old picture.
        m->albedo = Color::hex("cc6633");
        server->render_now(*v);
        const Image img = v->read_back();
        ASSERT_EQ(img.width, 48);
        EXPECT_EQ(img.pixel(24, 30), 0xcc6633ffu);
        EXPECT_EQ(img.pixel(0, 0), 0xcc6633ffu);
    }
}

// ---- GL state around a pass -----------------------------------------------------------------

struct GlState : GlTest {};

// Sets GL state to values a pass would not choose, runs two passes with a read-back each, and then
// queries the state piece by piece.
TEST_F(GlState, APassPutsBackTheStateItTouches) {
    View3D* v = make_view(48, 48);
    auto tex = Material::make();
    // A textured material makes the pass bind a texture, so the bindings it has to put back are
    // really disturbed.
    tex->albedo_texture = std::make_shared<const Image>(Image::blank(4, 4, 0x808080ff));
    v->add<MeshNode>("Ball", mesh::sphere(), tex);
    v->set_msaa(4);

    GLuint buf = 0, my_tex = 0, fbo = 0, fbo_tex = 0;
    glGenBuffers(1, &buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf);
    glGenTextures(1, &my_tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, my_tex);
    // Unit 2 is left active with a texture of its own, while unit 0 holds another. This catches a
    // pass that restores the binding on the wrong unit or forgets which one was active.
    glActiveTexture(GL_TEXTURE2);
    glGenTextures(1, &fbo_tex);
    glBindTexture(GL_TEXTURE_2D, fbo_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo_tex, 0);
    glViewport(3, 4, 50, 60);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    // Each value differs from what a pass sets for itself.
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_COLOR, GL_DST_ALPHA, GL_ZERO, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glEnableClientState(GL_VERTEX_ARRAY);
    static const float verts[6] = {};
    // With no buffer bound, glVertexPointer takes the address of `verts` itself. With one bound,
    // it would be read as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(2, GL_FLOAT, 8, verts);
    // Bound again so that the array buffer binding is something other than 0 and its restoring can
    // be seen.
    glBindBuffer(GL_ARRAY_BUFFER, buf);

    // The second pass meets the GL objects left by the first, so both ways through the setup are
    // covered.
    for (int pass = 0; pass < 2; ++pass) {
        server->render_now(*v);
        (void)v->read_back();
    }

    auto geti = [](GLenum e) { GLint x = 0; glGetIntegerv(e, &x); return x; };
    GLint vp[4], sc[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_SCISSOR_BOX, sc);
    EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{3, 4, 50, 60}));
    EXPECT_EQ(std::vector<GLint>(sc, sc + 4), (std::vector<GLint>{1, 2, 3, 4}));
    EXPECT_EQ(geti(GL_DRAW_FRAMEBUFFER_BINDING), GLint(fbo));
    // Read and draw bindings are checked apart, because resolving samples and reading back can
    // move one without the other.
    EXPECT_EQ(geti(GL_READ_FRAMEBUFFER_BINDING), GLint(fbo));
    EXPECT_EQ(geti(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(geti(GL_ARRAY_BUFFER_BINDING), GLint(buf));
    EXPECT_EQ(geti(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(geti(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    // Asked while unit 2 is active; the query answers for the active unit only, so unit 0 is
    // selected before its own check.
    EXPECT_EQ(geti(GL_TEXTURE_BINDING_2D), GLint(fbo_tex));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(geti(GL_TEXTURE_BINDING_2D), GLint(my_tex));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    for (GLuint i = 0; i < 4; ++i) {
        GLint on = 1;
        // An attribute array left enabled would make later fixed-function drawing read from stale
        // pointers.
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        EXPECT_EQ(on, 0) << i;
    }
    EXPECT_EQ(geti(GL_BLEND_SRC_RGB), GL_SRC_COLOR);
    EXPECT_EQ(geti(GL_BLEND_DST_RGB), GL_DST_ALPHA);
    EXPECT_EQ(geti(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(geti(GL_BLEND_DST_ALPHA), GL_ONE);
    EXPECT_EQ(geti(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(geti(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(geti(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(geti(GL_UNPACK_ALIGNMENT), 2);
    GLboolean depth_mask = 1, mask[4] = {};
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(depth_mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.3f);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    void* ptr = nullptr;
    // The client-side pointer has to survive too: 2D code that sets it once and relies on it would
    // otherwise draw from the wrong memory.
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &ptr);
    EXPECT_EQ(ptr, static_cast<const void*>(verts));
    EXPECT_EQ(geti(GL_VERTEX_ARRAY_SIZE), 2);
    // Reports an error raised anywhere since the flag was last read, by the test's own calls as
    // well as by the passes.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &fbo_tex);
    glDeleteTextures(1, &my_tex);
    glDeleteBuffers(1, &buf);
}

// 2D drawn with SFML after a 3D pass looks as it does without one.
TEST_F(GlState, TwoDimensionalDrawingAfterAPassIsUnchanged) {
    // Draws the same 2D scene with or without a 3D pass in the middle and returns the raw pixels.
    // The view is built in both runs, so the pass is the only difference.
    auto draw_2d = [&](bool with_pass) {
        sf::RenderTexture rt;
        EXPECT_TRUE(rt.create(64, 64));
        // The server draws in the render texture's own context; in another one its state changes
        // could not reach SFML's drawing at all.
        server->set_gl_context([&rt] { return rt.setActive(true); });
        View3D* v = make_view(40, 40);
        v->add<MeshNode>("Ball", mesh::sphere(), Material::make(Color::hex("3366cc")));
        v->add<DirectionalLight>("Key");
        v->set_msaa(4);
        sf::Image pic;
        pic.create(2, 2, sf::Color(250, 10, 10));
        sf::Texture tex;
        tex.loadFromImage(pic);
        rt.clear(sf::Color(20, 30, 40));
        sf::RectangleShape small({10, 10});  // small shapes go through SFML's vertex cache
        small.setFillColor(sf::Color(0, 200, 0, 180));
        small.setPosition(4, 4);
        // Drawn before the pass so that SFML has already recorded the GL state it believes to be
        // set; the shapes after the pass rely on that record.
        rt.draw(small);
        if (with_pass) {
            server->render_now(*v);
            EXPECT_EQ(channel(v->read_back().pixel(20, 20), 3), 255);
        }
        // A textured sprite, a small shape and a translucent circle depend on different state:
        // texture binding, vertex pointers and blending.
        sf::Sprite sprite(tex);
        sprite.setScale(12, 12);
        sprite.setPosition(20, 20);
        rt.draw(sprite);
        small.setPosition(40, 8);
        rt.draw(small);
        sf::CircleShape circle(14);
        circle.setFillColor(sf::Color(255, 255, 0, 128));
        circle.setPosition(30, 30);
        rt.draw(circle);
        // The texture holds the finished picture only after display().
        rt.display();
        const sf::Image out = rt.getTexture().copyToImage();
        std::vector<uint8_t> px(out.getPixelsPtr(), out.getPixelsPtr() + 64 * 64 * 4);
        // The callback set above refers to `rt`, which ends with this function, so the server is
        // handed the fixture's context before returning.
        server->set_gl_context([ctx = context.get()] { return ctx->setActive(true); });
        return px;
    };
    const auto plain = draw_2d(false);
    const auto after = draw_2d(true);
    // Exact equality with no tolerance: the same commands in the same kind of context have to give
    // the same bytes.
    EXPECT_EQ(plain, after);
}

// ---- materials ----------------------------------------------------------------------------------

struct MaterialLook : GlTest {};

// Four texels of different colours, red and green above, blue and white below, so one pixel tells
// which texel was hit.
std::shared_ptr<const Image> quad_image() {
    Image img = Image::blank(2, 2);
    img.set_pixel(0, 0, 0xff0000ff);
    img.set_pixel(1, 0, 0x00ff00ff);
    img.set_pixel(0, 1, 0x0000ffff);
    img.set_pixel(1, 1, 0xffffffff);
    return std::make_shared<const Image>(std::move(img));
}

TEST_F(MaterialLook, FeaturesShowInTheCentrePixel) {
    // `setup` alters a view, node and material that are otherwise the same in each case; `want` is
    // the straight colour at the middle, and `tolerance` applies to each channel.
    struct Case {
        const char* what;
        std::function<void(View3D&, MeshNode&, Material&)> setup;
        uint32_t want;
        int tolerance;
    };
    const Case cases[] = {
        {"unshaded albedo stays as written", [](View3D&, MeshNode&, Material& m) { m.albedo = Color::hex("808080"); }, 0x808080ff, 1},
        {"vertex colours are read as sRGB",
         [](View3D&, MeshNode& n, Material& m) {
             // The colours come back as 0.5 * 255 = 0x80, 0.25 * 255 = 0x40 and 0xff, so they pass
             // through decoding and encoding unchanged. The zero alpha must not make the quad
             // vanish.
             MeshArrays a = n.mesh()->arrays();
             a.colors.assign(a.positions.size(), glm::vec4(0.5f, 0.25f, 1.0f, 0.0f));  // alpha is no opacity
             n.set_mesh(Mesh::create(a));
             m.vertex_color_as_albedo = true;
         },
         0x8040ffff, 1},
        {"lighting happens in linear space",
         [](View3D& v, MeshNode&, Material& m) {
             // The unrotated light meets the quad head-on, so its energy of 0.5 is the whole
             // factor on the albedo.
             m.unshaded = false;
             m.albedo = Color::hex("808080");
             m.specular = 0.0f;
             v.add<DirectionalLight>("Front", Color::white(), 0.5f);
         },
         // sRGB 0.5 is 0.214 linear; half of it is 0.107, which is 0.361 in sRGB.
         0x5c5c5cff, 2},
        {"emission adds its own light",
         [](View3D&, MeshNode&, Material& m) {
             // Black albedo reflects nothing, so the red that arrives is the emission alone.
             m.unshaded = false;
             m.albedo = Color::black();
             m.emission_enabled = true;
             m.emission = Color::hex("ff0000");
         },
         0xff0000ff, 1},
        {"texture scale and offset pick one texel",
         [](View3D&, MeshNode&, Material& m) {
             // The middle of the quad has uv (0.5, 0.5). Scaled by 0.5 and then offset it becomes
             // (0.75, 0.25), which lies in the upper right texel, the green one. Nearest filtering
             // keeps the other colours out.
             m.albedo_texture = quad_image();
             m.filter = MaterialFilter::Nearest;
             m.uv_scale = {0.5f, 0.5f};
             m.uv_offset = {0.5f, 0.0f};
         },
         0x00ff00ffu, 0},
        {"mipmapped texture averages when shrunk",
         [](View3D&, MeshNode&, Material& m) {
             // The view shows half the quad's width, so 128 texels fall on 32 pixels, four to a
             // pixel. The mean of black and white is 0.5 in linear light, which encodes to 0xbc;
             // averaging the stored bytes instead would give 0x80.
             Image big = Image::blank(256, 256);
             for (int y = 0; y < 256; ++y)
                 for (int x = 0; x < 256; ++x) big.set_pixel(x, y, ((x + y) & 1) ? 0xffffffff : 0x000000ff);
             m.albedo_texture = std::make_shared<const Image>(std::move(big));
             m.filter = MaterialFilter::LinearMipmap;
         },
         0xbcbcbcff, 6},
        {"alpha below the scissor is cut",
         [](View3D&, MeshNode&, Material& m) {
             // An alpha of 0x4c is 76 / 255 = 0.30, below the threshold of 0.5, so the fragment is
             // dropped and the clear background remains.
             m.albedo_texture = std::make_shared<const Image>(Image::blank(2, 2, 0xffffff4c));
             m.alpha_scissor = true;
             m.alpha_scissor_threshold = 0.5f;
         },
         0x00000000, 0},
        {"alpha above the scissor is solid",
         [](View3D&, MeshNode&, Material& m) {
             // The same 0.30 passes a threshold of 0.2, and the pixel then comes out with full
             // alpha and not with the texture's 0x4c.
             m.albedo_texture = std::make_shared<const Image>(Image::blank(2, 2, 0xffffff4c));
             m.alpha_scissor = true;
             m.alpha_scissor_threshold = 0.2f;
         },
         0xffffffff, 0},
        {"a face turned away is culled", [](View3D&, MeshNode& n, Material&) { n.set_rotation({0, 3.14159f, 0}); }, 0x00000000, 0},
        {"front culling shows a face turned away",
         [](View3D&, MeshNode& n, Material& m) {
             // Half a turn shows the quad's back to the camera; dropping front faces leaves just
             // that side.
             n.set_rotation({0, 3.14159f, 0});
             m.cull = CullMode::Front;
         },
         0xffffffff, 0},
        {"no culling shows both sides",
         [](View3D&, MeshNode& n, Material& m) {
             n.set_rotation({0, 3.14159f, 0});
             m.cull = CullMode::None;
         },
         0xffffffff, 0},
        {"a two-sided face turned away is lit on the side it shows",
         [](View3D& v, MeshNode& n, Material& m) {
             // The stored normal now points away from the light. It has to be flipped for the
             // visible side; unflipped, the face would get no direct light and come out dark.
             n.set_rotation({0, 3.14159f, 0});
             m.cull = CullMode::None;
             m.unshaded = false;
             m.specular = 0.0f;
             v.add<DirectionalLight>("Front", Color::white(), 1.0f);
         },
         0xffffffff, 1},
        {"a mirrored piece still shows its front", [](View3D&, MeshNode& n, Material&) { n.set_scale({-1, 1, 1}); }, 0xffffffff, 0},
        // Straight colour from an 8-bit premultiplied texel is off by a few levels at most.
        {"half opacity blends", [](View3D&, MeshNode&, Material& m) { m.albedo = Color(1, 1, 1, 0.5f); }, 0xffffff80, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        View3D* v = make_view(32, 32, 2.0f);
        MeshArrays quad;  // a square facing +z, larger than the view
        quad.positions = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
        quad.normals.assign(4, glm::vec3(0, 0, 1));
        // v runs downwards: the upper corners of the quad have v = 0, the first row of the image.
        quad.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        quad.indices = {0, 1, 2, 0, 2, 3};
        auto m = Material::make();
        m->unshaded = true;
        auto* n = v->add<MeshNode>("Quad", Mesh::create(quad), m);
        // Runs once the node and its mesh are in place, because some cases read the mesh back,
        // change it and set it again.
        c.setup(*v, *n, *m);
        server->render_now(*v);
        const uint32_t got = v->read_back().pixel(16, 16);
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(channel(got, ch), channel(c.want, ch), c.tolerance) << ch;
    }
}

TEST_F(MaterialLook, EveryGreyLevelComesBackAsWritten) {
    // A texture of the 256 levels, one texel a pixel: decoded to linear by GL, encoded again by the shader.
    Image ramp = Image::blank(256, 1);
    // The multiplication copies the level into red, green and blue, and 0xff fills alpha: level
    // 128 gives 0x80808000 + 0xff = 0x808080ff.
    for (int x = 0; x < 256; ++x) ramp.set_pixel(x, 0, uint32_t(x) * 0x01010100u + 0xffu);
    View3D* v = make_view(256, 8, 2.0f);
    MeshArrays quad;
    // Two units wide, exactly the camera's width, so pixel x samples the middle of texel x at u =
    // (x + 0.5) / 256.
    quad.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    quad.normals.assign(4, glm::vec3(0, 0, 1));
    quad.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    auto m = unshaded(Color::white())->duplicate();
    m->albedo_texture = std::make_shared<const Image>(std::move(ramp));
    // Nearest filtering keeps neighbouring levels from mixing, so a deviation can only come from
    // decoding and encoding.
    m->filter = MaterialFilter::Nearest;
    v->add<MeshNode>("Ramp", Mesh::create(quad), m);
    server->render_now(*v);
    const Image img = v->read_back();
    int worst = 0, off = 0;
    for (int x = 0; x < 256; ++x) {
        const int d = std::abs(int(channel(img.pixel(x, 4), 1)) - x);
        worst = std::max(worst, d);
        off += d > 0;
    }
    // Rounding may move a level by one, but only for 8 of the 256; a curve that is slightly wrong
    // would shift many more.
    EXPECT_LE(worst, 1);
    EXPECT_LE(off, 8);
}

// Draws a small ball twice, first with lighting worked out at the vertices where the material
// permits it and then at each pixel, and limits the difference between the two pictures.
TEST_F(MaterialLook, SmallSurfacesLitAtTheirCornersLookLitAtEveryPixel) {
    struct Case {
        const char* what;
        std::function<void(MeshArrays&, Material&)> setup;
        // Whether the gathered draw is expected to be lit at its corners.
        bool at_corners;
    };
    const Case cases[] = {
        {"plain", [](MeshArrays&, Material&) {}, true},
        {"rough metal", [](MeshArrays&, Material& m) { m.metallic = 0.8f; m.roughness = 0.6f; }, true},
        // Its highlight would fall between the corners.
        {"shiny metal", [](MeshArrays&, Material& m) { m.metallic = 0.8f; m.roughness = 0.2f; }, false},
        {"rim light", [](MeshArrays&, Material& m) { m.rim = 0.8f; m.rim_tint = 0.3f; }, true},
        {"glowing", [](MeshArrays&, Material& m) { m.emission_enabled = true; m.emission = Color::hex("402000"); }, true},
        {"vertex colours",
         [](MeshArrays& a, Material& m) {
             for (const glm::vec3& p : a.positions) a.colors.push_back(glm::vec4(0.5f + p.x, 0.5f, 0.5f - p.y, 1.0f));
             m.vertex_color_as_albedo = true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View3D* v = make_view(64, 64, 2.5f);
        // Three lights from different sides, so the shading varies over the whole ball and
        // interpolation between corners has something to get wrong.
        for (const auto& [pitch, yaw, energy] : {std::tuple{-35.0f, -35.0f, 1.0f}, {-15.0f, 145.0f, 0.5f}, {-12.0f, 172.0f, 0.8f}})
            v->add<DirectionalLight>("Light", Color::hex("fff0d8"), energy)->set_angles_degrees(pitch, yaw);
        v->environment().ambient_energy = 0.3f;
        MeshArrays a = mesh::sphere(0.5f, 1.0f, 20, 10)->arrays();  // no stand-ins: only the lighting differs
        auto m = Material::make(Color::hex("c08040"));
        m->roughness = 0.58f;
        c.setup(a, *m);
        v->add<MeshNode>("Ball", Mesh::create(a), m)->set_scale(0.8f);  // 10 pixels round
        // Confirms which way was chosen before comparing pictures; without this, two pictures
        // drawn the same way would agree and prove nothing.
        ASSERT_EQ(v->gather().opaque[0].lit_at_corners, c.at_corners);
        server->render_now(*v);
        const Image corners = v->read_back();
        // A tolerance of zero allows no simplification, which switches corner lighting off as well
        // as coarser meshes.
        v->set_detail_tolerance(0.0f);
        server->render_now(*v);
        const Image pixels = v->read_back();
        int worst = 0, n = 0;
        double sum = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Looks only at solid pixels, where both pictures show the ball's surface.
                if (channel(pixels.pixel(x, y), 3) < 255) continue;
                ++n;
                for (int ch = 0; ch < 3; ++ch) {
                    const int d = std::abs(int(channel(corners.pixel(x, y), ch)) - int(channel(pixels.pixel(x, y), ch)));
                    worst = std::max(worst, d);
                    sum += d;
                }
            }
        // A radius of 0.5 * 0.8 = 0.4 units at 25.6 pixels a unit covers about 330 pixels; far
        // fewer would mean the ball was not drawn properly.
        ASSERT_GT(n, 200);
        // The sum runs over three channels of each pixel, hence 3 * n. The mean holds the overall
        // look, while the worst value below allows for single pixels.
        EXPECT_LT(sum / (3 * n), 2.0);
        EXPECT_LE(worst, 24);
    }
}

// ---- scene files ------------------------------------------------------------------------------------

struct SceneRender : GlTest {};

// Seeks an animation that turns a bar and fades its material, and measures both in the rendered
// picture.
TEST_F(SceneRender, ATurningFadingPieceShowsItsAngleAndOpacity) {
    auto scene = SceneFile::parse(R"({
      "format": "pz-scene-1",
      "camera": {"width": 4, "position": [0, 0, 6], "target": [0, 0, 0]},
      "materials": {"ink": {"albedo": "ff3060", "unshaded": true}},
      "nodes": [{"name": "Bar", "mesh": {"box": {"size": [2, 0.5, 0.5]}}, "material": "ink"}],
      "animations": {"spin": {"length": 2, "tracks": [
        {"node": "Bar", "property": "rotation_deg.y", "keys": [[0, 0], [2, 180]]},
        {"material": "ink", "property": "alpha", "keys": [[0, 1], [2, 0]]}]}},
      "autoplay": "spin"
    })");
    ASSERT_TRUE(scene);
    View3D* v = make_view(128, 128);
    SceneInstance inst = instance_scene(*scene, *v, v);
    // At 0.5 s the bar has turned 45 degrees: (2 + 0.5) * 0.707 * 32 = 56.6 pixels, with opacity
    // 0.75 * 255 = 191. At 1 s it is end on, 0.5 * 32 = 16 pixels, at half opacity.
    struct Case { double t; float width_px; int alpha; };
    // 32 pixels a unit; the bar's outline across is 2 |cos a| + 0.5 |sin a| units.
    for (const Case c : {Case{0.0, 64.0f, 255}, Case{0.5, 56.6f, 191}, Case{1.0, 16.0f, 128}}) {
        SCOPED_TRACE(c.t);
        // The player is moved by hand to a fixed time, so the result does not depend on any frame
        // steps.
        inst.player->seek(c.t);
        server->render_now(*v);
        const Image img = v->read_back();
        int covered = 0;
        // Counts the covered pixels of the middle row. The bar crosses it without a gap, so the
        // count is its width on screen.
        for (int x = 0; x < 128; ++x) covered += channel(img.pixel(x, 64), 3) > 0;
        EXPECT_NEAR(float(covered), c.width_px, 1.5f);
        const uint32_t mid = img.pixel(64, 64);
        EXPECT_NEAR(channel(mid, 3), c.alpha, 2);
        // Fading must change alpha and not the colour. Dividing an 8-bit premultiplied value by
        // alpha magnifies its rounding, about twofold at alpha 128, hence the tolerance.
        EXPECT_NEAR(channel(mid, 0), 0xff, 2);
        EXPECT_NEAR(channel(mid, 1), 0x30, 3);
        EXPECT_NEAR(channel(mid, 2), 0x60, 3);
    }
}

// ---- a whole figure -------------------------------------------------------------------------------------

struct FigureRender : GlTest {};

TEST_F(FigureRender, ALitSmoothFigureOnATransparentBackground) {
    View3D* v = make_view(256, 320);
    v->set_msaa(4);
    test::build_stage(*v);
    test::FigureKit kit;
    test::TestFigure fig = test::build_figure(*v, kit);
    EXPECT_EQ(fig.pieces, 60);
    // Counts the draws before and after merging the pieces that do not move on their own, to show
    // that merging really reduces them.
    const size_t before = v->gather().opaque.size();
    merge_static_pieces(*fig.rig);
    const size_t after = v->gather().opaque.size();
    EXPECT_EQ(before, 60u);
    EXPECT_LT(after, 30u);
    server->render_now(*v);
    // One draw call for each gathered item; more would mean a merged mesh is being split up again
    // when drawn.
    EXPECT_EQ(server->last_draw_calls(), int(after));
    const Image img = v->read_back();
    ASSERT_EQ(img.width, 256);
    ASSERT_EQ(img.height, 320);
    const std::string path = test::output_dir() + "/view3d_figure.png";
    // Writes the picture out for a person to look at; the checks below use the image already read
    // back.
    ASSERT_TRUE(v->save_png(path));

    for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 319}, {255, 319}}) EXPECT_EQ(channel(img.pixel(x, y), 3), 0);
    // The feet stand a fixed distance above the bottom edge, the head well below the top.
    int top = img.height, bottom = -1;
    // Finds the first and last row with any coverage. `top` starts at the height and `bottom` at
    // -1, so an empty picture fails the first few checks of the halves further down and not by a
    // crash here.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (channel(img.pixel(x, y), 3) > 0) { top = std::min(top, y); bottom = std::max(bottom, y); }
    EXPECT_GT(top, 20);
    EXPECT_LT(bottom, 300);
    // The key light comes from the camera's left: without it the left half loses more.
    v->find_child("Key", false)->hide();
    server->render_now(*v);
    const Image unlit = v->read_back();
    double drop[2] = {0, 0};
    int n[2] = {0, 0};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // `img` and `unlit` have the same outline, as only a light was hidden, so one test of
            // alpha serves for both.
            if (channel(img.pixel(x, y), 3) < 255) continue;
            const int half = x < 128 ? 0 : 1;
            // What the key light alone contributed at this pixel; the other lights cancel out in
            // the difference.
            drop[half] += luminance(img.pixel(x, y)) - luminance(unlit.pixel(x, y));
            ++n[half];
        }
    // Enough pixels on both sides for the averages to mean something, and no division by zero.
    ASSERT_GT(n[0], 3000);
    ASSERT_GT(n[1], 3000);
    EXPECT_GT(drop[0] / n[0], 1.2 * (drop[1] / n[1]));
    // The right half must lose something too, or the ratio above would hold trivially with a light
    // that reaches only one side.
    EXPECT_GT(drop[1] / n[1], 0.0);
}

// Renders the same figure at full detail and at the default tolerance, and requires a real saving
// in triangles with hardly any change in the picture.
TEST_F(FigureRender, ASmallViewDrawsFewerTrianglesAndLooksTheSame) {
    // The in-level size: 192 pixels, no multisampling.
    View3D* v = make_view(192, 192);
    test::build_stage(*v);
    test::FigureKit kit;
    test::TestFigure fig = test::build_figure(*v, kit);
    merge_static_pieces(*fig.rig);
    v->set_detail_tolerance(0.0f);
    server->render_now(*v);
    // Read straight after its own render, because the next one overwrites the server's figure.
    const int all = server->last_triangles();
    const Image full = v->read_back();
    v->set_detail_tolerance(View3D::DEFAULT_DETAIL_TOLERANCE);
    server->render_now(*v);
    const Image coarse = v->read_back();
    // At least a third of the triangles has to go, or coarser meshes would not be worth their
    // error.
    EXPECT_LT(server->last_triangles(), all * 2 / 3);
    ASSERT_EQ(coarse.width, full.width);
    // Outlines move by less than a pixel and shading by a few levels: only where
    // one piece's edge crosses another does a pixel change much.
    int covered[2] = {0, 0}, far_off = 0;
    double total = 0;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x) {
            const uint32_t a = full.pixel(x, y), b = coarse.pixel(x, y);
            covered[0] += channel(a, 3) > 0;
            covered[1] += channel(b, 3) > 0;
            int d = 0;
            // The largest difference over all four channels, alpha included, so a shifted outline
            // counts as much as a changed shade.
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(channel(a, c)) - int(channel(b, c))));
            far_off += d > 24;
            total += d;
        }
    EXPECT_GT(covered[0], 8000);
    // The covered area may change by 1%, which is at least 80 pixels given the minimum of 8000
    // above.
    EXPECT_NEAR(covered[1], covered[0], covered[0] / 100);
    EXPECT_LT(far_off, covered[0] / 100);
    // The mean is over the whole view, empty pixels included: 192 * 192 = 36864 pixels may differ
    // by less than 18432 levels in total.
    EXPECT_LT(total / (full.width * full.height), 0.5);
}

}  // namespace
}  // namespace pz
