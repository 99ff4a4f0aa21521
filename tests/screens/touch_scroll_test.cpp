// The touch scroll list as a state machine: scripted pointer events on a
// fake clock decide between tap, scroll drag and slider drag; flings and
// wheel notches glide the same distance at any frame rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"
#include "screens/touch_scroll.hpp"

namespace pz {
namespace {

using K = InputEventKind;

// A 400 × 300 list at (100, 100) holding 20 rows of 100 px: a button in
// every row, a slider in the second and a disabled button in the third.
struct List {
    FakeClock clock;
    SceneTree tree{clock};
    TouchScroll* list = nullptr;
    std::vector<Button*> buttons;
    HSlider* slider = nullptr;
    std::vector<int> presses;
    double now = 0;  // ms

    explicit List(int rows = 20) {
        Input::main().attach(tree);
        auto* root = tree.root()->add<Control>("root");
        root->set_size({1280, 720});
        list = root->add<TouchScroll>();
        list->clock_ms = [this] { return now; };
        list->set_position({100, 100});
        list->set_size({400, 300});
        auto* col = list->add<VBoxContainer>(0);
        col->set_h_size_flags(SIZE_EXPAND_FILL);
        for (int i = 0; i < rows; ++i) {
            if (i == 1) {
                slider = col->add<HSlider>();
                slider->set_range(0, 100);
                slider->set_custom_minimum_size({0, 100});
                buttons.push_back(nullptr);
                continue;
            }
            auto* b = col->add<Button>("row " + std::to_string(i));
            b->set_custom_minimum_size({0, 100});
            b->pressed.connect(b, [this, i] { presses.push_back(i); });
            if (i == 2) b->set_disabled(true);
            buttons.push_back(b);
        }
        frame(0);
    }
    ~List() {
        tree.root()->free_children();
        Input::main().detach();
    }
    // One frame of dt seconds (the clock moves with it).
    void frame(double dt) {
        now += dt * 1000;
        clock.advance(dt);
        tree.step(dt);
    }
    void send(InputEvent e) { tree.deliver_input(e); }
    void touch(K kind, Vec2 at, int finger = 0) { send(InputEvent::pointer_event(kind, finger, at)); }
    void mouse(K kind, Vec2 at, bool from_touch = false) {
        InputEvent e = InputEvent::pointer_event(kind, MOUSE_POINTER, at, MouseButton::Left);
        e.from_touch = from_touch;
        send(e);
    }
    // Moves the followed finger from `a` to `b` in `steps` events, `ms` apart.
    void drag(Vec2 a, Vec2 b, int steps, double ms) {
        for (int i = 1; i <= steps; ++i) {
            now += ms;
            touch(K::PointerMove, a + (b - a) * (static_cast<double>(i) / steps));
        }
    }
    // Glides until it stops; returns the distance travelled.
    double glide_all(double dt) {
        const double from = list->offset;
        for (int i = 0; i < 10000 && list->momentum != 0; ++i) frame(dt);
        return list->offset - from;
    }
};

const Vec2 ROW0{300, 150};  // the middle of the first row's button

TEST(TouchScroll, TapsWanderingDragsAndTheDeadZone) {
    struct Case {
        const char* what;
        Vec2 wander;
        bool release_outside;
        bool pressed;
        bool scrolled;
    };
    const Case cases[] = {
        {"still", {0, 0}, false, true, false},
        {"5 px sideways", {5, 0}, false, true, false},
        {"5 px down", {0, 5}, false, true, false},
        {"6 px: a drag", {0, -6}, false, false, true},
        {"released outside", {0, 0}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List l;
        l.touch(K::PointerPress, ROW0);
        l.drag(ROW0, ROW0 + c.wander, 3, 16);
        const Vec2 end = c.release_outside ? Vec2{50, 50} : ROW0 + c.wander;
        l.touch(K::PointerRelease, end);
        EXPECT_EQ(!l.presses.empty(), c.pressed);
        EXPECT_EQ(l.list->offset > 0, c.scrolled);
    }

    // A 6 px wander that comes back is still a drag: nothing presses.
    List back;
    back.touch(K::PointerPress, ROW0);
    back.drag(ROW0, ROW0 + Vec2{0, -6}, 1, 16);
    back.drag(ROW0 + Vec2{0, -6}, ROW0, 1, 16);
    back.touch(K::PointerRelease, ROW0);
    EXPECT_TRUE(back.presses.empty());

    // A disabled button ignores taps.
    List off;
    off.touch(K::PointerPress, {300, 350});
    off.touch(K::PointerRelease, {300, 350});
    EXPECT_TRUE(off.presses.empty());
}

TEST(TouchScroll, AFirstDragStepKeepsTheDeadZonesDistance) {
    List l;
    l.touch(K::PointerPress, ROW0);
    l.drag(ROW0, ROW0 + Vec2{0, -40}, 1, 16);
    EXPECT_DOUBLE_EQ(l.list->offset, 40);
    EXPECT_TRUE(l.list->dragged);
    l.drag(ROW0 + Vec2{0, -40}, ROW0 + Vec2{0, -50}, 1, 16);
    EXPECT_DOUBLE_EQ(l.list->offset, 50);
}

TEST(TouchScroll, GlidesRestsReversalsAndBrakes) {
    // A quick flick glides on.
    List flick;
    flick.touch(K::PointerPress, {300, 380});
    flick.drag({300, 380}, {300, 180}, 10, 8);
    flick.touch(K::PointerRelease, {300, 180});
    EXPECT_GT(flick.list->momentum, 1000);
    const double released_at = flick.list->offset;
    flick.frame(1.0 / 60);
    EXPECT_GT(flick.list->offset, released_at);

    // A finger that rests over 120 ms before lifting leaves the list still.
    List rest;
    rest.touch(K::PointerPress, {300, 380});
    rest.drag({300, 380}, {300, 180}, 10, 8);
    rest.now += 121;
    rest.touch(K::PointerRelease, {300, 180});
    EXPECT_EQ(rest.list->momentum, 0);

    // A drag that reverses flings in the new direction only.
    List rev;
    rev.touch(K::PointerPress, {300, 200});
    rev.drag({300, 200}, {300, 100}, 5, 10);  // content up
    rev.drag({300, 100}, {300, 300}, 10, 10);  // then down, faster
    rev.touch(K::PointerRelease, {300, 300});
    EXPECT_LT(rev.list->momentum, 0);

    // A tap during a glide only stops it; the next tap presses.
    List brake;
    brake.list->scroll_to(300);
    brake.list->momentum = 1500;
    brake.frame(1.0 / 60);
    brake.touch(K::PointerPress, ROW0);
    EXPECT_EQ(brake.list->momentum, 0);
    brake.touch(K::PointerRelease, ROW0);
    EXPECT_TRUE(brake.presses.empty());
    brake.touch(K::PointerPress, ROW0);
    brake.touch(K::PointerRelease, ROW0);
    EXPECT_EQ(brake.presses.size(), 1u);
}

TEST(TouchScroll, SlidersTakeSidewaysDragsAndTaps) {
    // The slider's row lies at y 200 to 300; its 20 px ends map to its limits.
    const Vec2 on{300, 250};
    List side;
    side.touch(K::PointerPress, on);
    side.drag(on, on + Vec2{60, 4}, 4, 16);
    EXPECT_TRUE(side.list->sliding);
    EXPECT_DOUBLE_EQ(side.list->offset, 0);
    side.touch(K::PointerRelease, on + Vec2{60, 4});
    const Rect2 r = side.slider->screen_rect();
    EXPECT_NEAR(side.slider->value(), (360.0 - r.left() - 20) / (r.size.x - 40) * 100, 1e-9);

    List up;
    up.touch(K::PointerPress, on);
    up.drag(on, on + Vec2{10, -40}, 4, 16);
    EXPECT_TRUE(up.list->dragged);
    EXPECT_DOUBLE_EQ(up.slider->value(), 0);

    struct Tap {
        double x, value;
    };
    for (const Tap t : {Tap{r.left() + 5, 0}, Tap{r.left() + 20, 0}, Tap{r.right() - 20, 100},
                        Tap{r.right() - 2, 100}, Tap{r.left() + r.size.x / 2, 50}}) {
        List tap;
        tap.touch(K::PointerPress, {t.x, 250});
        tap.touch(K::PointerRelease, {t.x, 250});
        EXPECT_NEAR(tap.slider->value(), t.value, 1e-9) << t.x;
    }
}

TEST(TouchScroll, EndsStopDeadAndShortContentNeverMoves) {
    List l;
    const double top = l.list->max_scroll_vertical();
    ASSERT_GT(top, 0);
    l.list->scroll_to(top - 30);
    l.list->momentum = 2800;
    l.glide_all(1.0 / 60);
    EXPECT_DOUBLE_EQ(l.list->offset, top);
    EXPECT_EQ(l.list->momentum, 0);
    l.list->scroll_to(30);
    l.list->momentum = -2800;
    l.glide_all(1.0 / 60);
    EXPECT_DOUBLE_EQ(l.list->offset, 0);

    List short_list(2);
    short_list.touch(K::PointerPress, ROW0);
    short_list.drag(ROW0, ROW0 + Vec2{0, -80}, 4, 10);
    short_list.touch(K::PointerRelease, ROW0 + Vec2{0, -80});
    short_list.glide_all(1.0 / 60);
    EXPECT_DOUBLE_EQ(short_list.list->offset, 0);
}

TEST(TouchScroll, AFlingAndAWheelNotchGlideTheSameAtAnyFrameRate) {
    for (double dt : {1.0 / 30, 1.0 / 60}) {
        List l(60);
        l.list->momentum = TouchScroll::MAX_FLING;
        const double travelled = l.glide_all(dt);
        EXPECT_NEAR(travelled, 607.7, 0.1) << dt;
        EXPECT_LT(travelled, 2800 / TouchScroll::FRICTION);

        List w(60);
        w.send(InputEvent::wheel_event(1, ROW0));
        EXPECT_DOUBLE_EQ(w.list->offset, 28);
        EXPECT_NEAR(w.glide_all(dt), 120.7, 0.1) << dt;
    }
    // An opposite notch clears the first one's momentum before adding its own.
    List w;
    w.list->scroll_to(500);
    w.send(InputEvent::wheel_event(1, ROW0));
    w.send(InputEvent::wheel_event(-1, ROW0));
    EXPECT_DOUBLE_EQ(w.list->momentum, -TouchScroll::WHEEL_PUSH);
    EXPECT_DOUBLE_EQ(w.list->offset, 500);
    // Off the list, the wheel does nothing.
    w.send(InputEvent::wheel_event(1, {800, 600}));
    EXPECT_DOUBLE_EQ(w.list->offset, 500);
}

TEST(TouchScroll, EmulatedMouseCancelsAndInputOff) {
    // The mouse the platform makes up from a touch is ignored for 500 ms.
    List l;
    l.touch(K::PointerPress, ROW0);
    l.mouse(K::PointerPress, ROW0, true);
    l.touch(K::PointerRelease, ROW0);
    l.mouse(K::PointerRelease, ROW0, true);
    EXPECT_EQ(l.presses.size(), 1u);
    l.now += 501;
    l.mouse(K::PointerPress, ROW0, true);
    l.mouse(K::PointerRelease, ROW0, true);
    EXPECT_EQ(l.presses.size(), 2u);

    // A second finger is left alone while the first is followed.
    List two;
    two.touch(K::PointerPress, ROW0, 0);
    two.touch(K::PointerPress, {300, 450}, 1);
    EXPECT_EQ(two.list->pointer, 0);
    two.touch(K::PointerRelease, ROW0, 0);
    EXPECT_FALSE(Input::main().use_accumulated_input());

    // Losing focus mid-drag ends it: nothing presses, nothing glides.
    const bool accumulated = Input::main().use_accumulated_input();
    List lost;
    lost.touch(K::PointerPress, {300, 380});
    lost.drag({300, 380}, {300, 180}, 10, 8);
    lost.send(InputEvent::notification(K::FocusLost));
    EXPECT_EQ(lost.list->pointer, -2);
    EXPECT_EQ(lost.list->momentum, 0);
    EXPECT_EQ(Input::main().use_accumulated_input(), accumulated);
    lost.touch(K::PointerRelease, {300, 180});
    EXPECT_TRUE(lost.presses.empty());

    // A dialog opening during a drag: stop, then input off until it closes.
    List dialog;
    dialog.touch(K::PointerPress, ROW0);
    EXPECT_TRUE(Input::main().use_accumulated_input());
    dialog.list->stop();
    dialog.list->input_enabled = false;
    dialog.touch(K::PointerRelease, ROW0);
    EXPECT_TRUE(dialog.presses.empty());
    EXPECT_EQ(dialog.list->pointer, -2);
    EXPECT_EQ(Input::main().use_accumulated_input(), accumulated);
}

}  // namespace
}  // namespace pz
