/*
 * Gives each test a GL context and a view server, makes views for it and reads their pixels back
 * for checking. SetUp creates the context before the server that uses it, and TearDown takes
 * everything down the other way round, views first. The pixel helpers work on packed values with
 * red in the highest byte and alpha in the lowest.
 */
#include "gl_fixture.hpp"

#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>

// Xlib's header defines macros such as None and Always: declared here instead.
extern "C" struct _XDisplay* XOpenDisplay(const char* name);

namespace pz::test {

// The static opens the display on the first call only. Nothing closes it, so it outlasts every
// test's context.
void keep_display_open() {
    // Not an SFML object: SFML's shared GL objects still go with its last context.
    static struct _XDisplay* display = XOpenDisplay(nullptr);
    (void)display;
}

void GlTest::SetUp() {
    keep_display_open();
    context = std::make_unique<sf::Context>();
    server = std::make_unique<ViewServer>();
    // The callback keeps a plain pointer, so the context must live longer than the server.
    sf::Context* ctx = context.get();
    server->set_gl_context([ctx] { return ctx->setActive(true); });
    ASSERT_TRUE(server->gl_available()) << "no usable GL context (run under Xvfb)";
}

void GlTest::TearDown() {
    owned.clear();
    server.reset();
    context.reset();
}

// The fixture owns the view, so the pointer is good until TearDown. A growing list moves the
// owners and not the views.
View3D* GlTest::make_view(int w, int h, float width) {
    owned.push_back(std::make_unique<View3D>("View", w, h));
    View3D* v = owned.back().get();
    auto* cam = v->add<Camera3D>("Camera", width);
    cam->set_position({0, 0, 5});
    server->add(v);
    return v;
}

// The weights add up to 1, so white gives about 255; alpha is ignored.
float luminance(uint32_t p) {
    return 0.2126f * float(p >> 24) + 0.7152f * float((p >> 16) & 0xff) + 0.0722f * float((p >> 8) & 0xff);
}

// c runs from 0 for red to 3 for alpha: 1 shifts by 16, and the cast drops the red above.
uint8_t channel(uint32_t p, int c) { return uint8_t(p >> (24 - 8 * c)); }

Image composite_over_white(const View3D& view) {
    const int w = view.texture_width(), h = view.texture_height();
    Image out;
    // A view without a texture gives an empty image.
    if (!view.texture_id() || w <= 0 || h <= 0) return out;
    GLuint fbo = 0, tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glViewport(0, 0, w, h);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, view.texture_id());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    // Expects colours already multiplied by alpha: (0.5, 0, 0, 0.5) over white gives (1, 0.5,
    // 0.5).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    // The view's first texture row is its top row.
    glTexCoord2f(0, 1); glVertex2f(-1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, 1);
    glTexCoord2f(0, 0); glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    out = Image::blank(w, h);
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    for (int y = 0; y < h; ++y) {
        // glReadPixels starts at the bottom row, so rows are copied in reverse: with h = 4, row 0
        // comes from row 3.
        std::copy_n(raw.data() + size_t(h - 1 - y) * w * 4, size_t(w) * 4, out.rgba.data() + size_t(y) * w * 4);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return out;
}

// Without PZ_DATA_ROOT the folder is made under the working directory; one that exists already is
// kept.
std::string output_dir() {
    const char* root = std::getenv("PZ_DATA_ROOT");
    std::filesystem::path dir = std::filesystem::path(root ? root : ".") / "test-output";
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace pz::test
