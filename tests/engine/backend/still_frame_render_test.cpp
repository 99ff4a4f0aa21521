// A page where nothing changes is not drawn again: the picture on screen
// stays, frame_drawn still follows every frame (so no wait hangs), and the
// first change of a colour, a place, a picture or a request draws again.
// A page where little moves redraws only what moved and shows the window
// system only that, and the window shows what a whole redraw shows; a part
// of the window uncovered is drawn again.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/scene_tree.hpp"

// After the game's headers: X defines names those use.
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>

namespace pz {
namespace {

class Card : public CanvasItem {
public:
    Color colour{1, 0, 0, 1};
    TexturePtr picture;
    void _draw() override {
        draw_rect({100, 100, 200, 100}, colour);
        if (picture) draw_texture_rect(picture, {400, 100, 64, 64});
    }
};

uint32_t rgb(const Image& img, int x, int y) { return img.pixel(x, y) >> 8; }

struct StillPage : ::testing::Test {
    SfmlBackend b;
    SceneTree tree;
    Card* card = nullptr;
    int drawn = 0;
    void SetUp() override {
        ASSERT_TRUE(b.is_open());
        b.attach(tree);
        card = tree.root()->add<Card>();
        card->picture = Texture::from_image(Image::blank(8, 8, 0x0000FFFFu), TextureFilter::Nearest);
        tree.frame_drawn.connect([this] { ++drawn; });
    }
    // Frames of one second; what they presented.
    uint64_t second() {
        const uint64_t before = b.frames_presented();
        for (int i = 0; i < 60; ++i) tree.step(1.0 / 60);
        return b.frames_presented() - before;
    }
};

TEST_F(StillPage, ASecondOfNothingDrawsNoFrameAndTheFirstChangeDrawsAgain) {
    tree.step(1.0 / 60);
    second();  // learns that the page stands still
    EXPECT_EQ(second(), 0u);
    EXPECT_EQ(b.draw_calls(), 0) << "a frame left out sent nothing to the GPU";
    EXPECT_EQ(drawn, 121) << "frame_drawn follows every frame, drawn or not";

    struct Change {
        const char* what;
        std::function<void(StillPage&)> apply;
        int x, y;
        uint32_t expect;
    };
    const Change changes[] = {
        {"a colour", [](StillPage& p) { p.card->colour = Color(0, 1, 0, 1); p.card->queue_redraw(); }, 150, 150, 0x00FF00u},
        {"a place", [](StillPage& p) { p.card->set_position({10, 0}); }, 305, 150, 0x00FF00u},
        {"a picture",
         [](StillPage& p) { p.card->picture->update(Image::blank(8, 8, 0xFFFF00FFu)); }, 442, 132, 0xFFFF00u},
        {"a request", [](StillPage& p) { p.b.request_frame(); }, 150, 150, 0x00FF00u},
    };
    for (const Change& c : changes) {
        c.apply(*this);
        const uint64_t before = b.frames_presented();
        tree.step(1.0 / 60);
        EXPECT_EQ(b.frames_presented(), before + 1) << c.what;
        EXPECT_GT(b.draw_calls(), 0) << c.what;
        EXPECT_LE(second(), 1u) << c.what << ": at most one more frame to learn it stands still";
        EXPECT_EQ(second(), 0u) << c.what;
        EXPECT_EQ(rgb(b.screenshot(), c.x, c.y), c.expect) << c.what;
    }
}

// A lobby-like page: a backdrop with a soft glow, rows of cards with text, a
// picture, a list scrolling inside its clip and a highlight sweeping over
// the cards.
class Sweep : public CanvasItem {
public:
    void _draw() override {
        draw_rect({0, 0, 60, 140}, Color(1, 1, 1, 0.35f));
        draw_circle({30, 70}, 18, Color(1, 0.9f, 0.2f, 0.6f));
    }
};

class Backdrop : public CanvasItem {
public:
    Font font;
    void _draw() override {
        draw_rect({0, 0, 1280, 720}, Color(0.12f, 0.1f, 0.3f, 1));
        draw_circle({640, 360}, 300, Color(0.4f, 0.2f, 0.6f, 0.3f));
        for (int i = 0; i < 4; ++i) {
            draw_rect({80.0 + 290 * i, 200, 250, 160}, Color(0.9f, 0.9f, 1, 1));
            draw_string(font, {100.0 + 290 * i, 300}, "Koin 1250", 28, Color(0.1f, 0.1f, 0.2f, 1));
        }
    }
};

// The kept picture is a framebuffer object, which software GL rasterises
// in the other row order than the window: the edges of soft shapes may
// round one step apart. A trail, a hole or a shift differs by far more.
struct Differences {
    int pixels = 0, most = 0;
    bool same_size = true;
    bool alike() const { return same_size && most <= 1 && pixels <= 1280 * 720 / 2000; }
};

Differences compare(const Image& a, const Image& b) {
    Differences d;
    if (a.width != b.width || a.height != b.height || a.empty()) {
        d.same_size = false;
        return d;
    }
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int m = 0;
        for (size_t c = 0; c < 3; ++c) m = std::max(m, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        d.pixels += m > 0;
        d.most = std::max(d.most, m);
    }
    return d;
}

// The page's window kept in a picture of its own by the window system, so
// that the test's windows beside it in the one X server cannot cover it
// and reading it back gives what it shows; and a way to spoil part of it
// as a window laid over it would, telling it so.
struct OwnWindow {
    Display* d = XOpenDisplay(nullptr);
    Window w = 0;
    explicit OwnWindow(unsigned long window) : w(Window(window)) {
        if (!d || !w) return;
        XCompositeRedirectWindow(d, w, CompositeRedirectAutomatic);
        XSync(d, False);
    }
    ~OwnWindow() {
        if (d) XCloseDisplay(d);
    }
    void spoil(int x, int y, int width, int height) {
        GC gc = XCreateGC(d, w, 0, nullptr);
        XSetForeground(d, gc, 0xFF00FF);
        XFillRectangle(d, w, gc, x, y, unsigned(width), unsigned(height));
        XFreeGC(d, gc);
        XEvent ev{};
        ev.xexpose.type = Expose;
        ev.xexpose.window = w;
        ev.xexpose.x = x;
        ev.xexpose.y = y;
        ev.xexpose.width = width;
        ev.xexpose.height = height;
        XSendEvent(d, w, False, ExposureMask, &ev);
        XSync(d, False);
    }
};

struct MovingPage : ::testing::Test {
    SfmlBackend b;
    std::unique_ptr<OwnWindow> own;
    SceneTree tree;
    Sweep* sweep = nullptr;
    CanvasItem* row = nullptr;
    Card* card = nullptr;
    void SetUp() override {
        ASSERT_TRUE(b.is_open());
        own = std::make_unique<OwnWindow>(b.native_window());
        ASSERT_NE(own->d, nullptr);
        b.attach(tree);
        tree.root()->add<Backdrop>();
        card = tree.root()->add<Card>();
        card->set_position({700, 300});
        card->picture = Texture::from_image(Image::blank(8, 8, 0x30C060FFu), TextureFilter::Nearest);
        auto* list = tree.root()->add<CanvasItem>();
        list->set_clip_rect(Rect2{80, 560, 400, 120});
        row = list->add<Card>();
        sweep = tree.root()->add<Sweep>();
    }
    int64_t window_pixels() const {
        return int64_t(b.viewport().window_size().x) * int64_t(b.viewport().window_size().y);
    }
    void step(int frame) {
        sweep->set_position({80 + std::fmod(frame * 7.0, 1100.0), 210});
        row->set_position({0, 470 + std::fmod(frame * 3.0, 150.0)});
        tree.step(1.0 / 60);
    }
};

TEST_F(MovingPage, OnlyWhatMovesIsRedrawnAndThePictureStaysAWholeRedraw) {
    const int64_t window = 1280 * 720;
    for (int f = 0; f < 3; ++f) step(f);
    int64_t most = 0;
    for (int f = 3; f < 180; ++f) {
        step(f);
        // A screenshot may draw over the kept picture (the back buffer
        // where frames are shown by rectangles): the frame after it is whole.
        if (f % 45 == 1 && b.shows_in_part())
            EXPECT_EQ(b.pixels_redrawn(), window) << "frame " << f;
        else
            most = std::max(most, b.pixels_redrawn());
        if (f % 45 == 0 || f == 179) {
            // What the window was given after many partial frames: the whole frame, no trails.
            const Image kept = b.kept_picture();  // before the screenshot draws over the back buffer
            const Differences d = compare(kept, b.screenshot());
            EXPECT_TRUE(d.alike()) << "frame " << f << ": " << d.pixels << " pixels differ, by up to " << d.most;
        }
    }
    EXPECT_LT(most, window / 10) << "a sweep and a list row redraw a small part of the window";
    EXPECT_GT(most, 0);

    // A request, a new size and a still page: whole, whole, nothing.
    b.request_frame();
    step(180);
    EXPECT_EQ(b.pixels_redrawn(), window);
    b.set_window_size(1000, 600);
    b.poll_events();
    step(181);
    EXPECT_EQ(b.pixels_redrawn(), int64_t(b.viewport().window_size().x * b.viewport().window_size().y));
    for (int f = 0; f < 3; ++f) tree.step(1.0 / 60);
    EXPECT_EQ(b.pixels_redrawn(), 0);
    step(182);  // the kept picture is made again at the new size
    step(183);
    EXPECT_GT(b.pixels_redrawn(), 0);
    EXPECT_LT(b.pixels_redrawn(), 1000 * 600 / 10);
    const Image kept = b.kept_picture();
    const Differences d = compare(kept, b.screenshot());
    EXPECT_TRUE(d.alike()) << "after a resize: " << d.pixels << " pixels differ, by up to " << d.most;
}

// What the window shows after frames shown in part, against what it shows
// after the same frame shown whole: the rectangles shown are the only ones
// that changed, and nothing else on screen went stale.
TEST_F(MovingPage, AFrameShownInPartLeavesTheWindowAsAWholeOneDoes) {
    ASSERT_TRUE(b.shows_in_part()) << "software GL under Xvfb shows part of a window";
    const int64_t window = 1280 * 720;
    int checked = 0;
    for (int f = 0; f < 150; ++f) {
        step(f);
        if (f % 37 != 36) continue;
        ASSERT_GT(b.pixels_shown(), 0) << "frame " << f;
        ASSERT_LT(b.pixels_shown(), window / 10) << "frame " << f << ": only the changed rectangles are shown";
        const Image in_part = b.window_contents();
        b.request_frame();
        tree.step(1.0 / 60);  // the same frame, shown whole
        ASSERT_EQ(b.pixels_shown(), window);
        const Differences d = compare(in_part, b.window_contents());
        EXPECT_TRUE(d.alike()) << "frame " << f << ": " << d.pixels << " pixels differ, by up to " << d.most;
        ++checked;
    }
    EXPECT_EQ(checked, 4);

    // Smaller and larger again: the window shows each size's frame, drawn in part after the first.
    for (const auto& [w, h] : {std::pair{1000, 600}, std::pair{1280, 720}}) {
        b.set_window_size(w, h);
        b.poll_events();
        for (int f = 0; f < 8; ++f) step(150 + f);
        EXPECT_LT(b.pixels_shown(), int64_t(w) * h / 10) << w;
        const Image shown = b.window_contents();
        const Differences d = compare(shown, b.screenshot());
        EXPECT_TRUE(d.alike()) << w << " x " << h << ": " << d.pixels << " pixels differ, by up to " << d.most;
    }

    // Off, the same frames are shown whole and look the same.
    b.set_show_in_part(false);
    for (int f = 150; f < 160; ++f) step(f);
    EXPECT_EQ(b.pixels_shown(), window);
    EXPECT_LT(b.pixels_redrawn(), window / 10);
    const Image shown = b.window_contents();
    const Differences d = compare(shown, b.screenshot());
    EXPECT_TRUE(d.alike()) << "shown whole: " << d.pixels << " pixels differ, by up to " << d.most;
}

// Part of the window spoilt and the window system saying so (as when a
// window laid over it goes away): the next frame, though the page stands
// still, draws and shows it whole again.
TEST_F(MovingPage, AnUncoveredWindowIsDrawnWholeAgain) {
    for (int f = 0; f < 8; ++f) step(f);
    for (int f = 0; f < 4; ++f) tree.step(1.0 / 60);
    ASSERT_EQ(b.pixels_shown(), 0) << "the page stands still";
    const Image before = b.window_contents();

    own->spoil(100, 80, 600, 400);
    const Differences spoilt = compare(before, b.window_contents());
    ASSERT_FALSE(spoilt.alike()) << "the window kept its picture; nothing to check";

    b.poll_events();
    tree.step(1.0 / 60);
    EXPECT_EQ(b.pixels_shown(), window_pixels());
    const Differences back = compare(before, b.window_contents());
    EXPECT_TRUE(back.alike()) << back.pixels << " pixels differ, by up to " << back.most;
}

}  // namespace
}  // namespace pz
