// Routing of pointer events to controls, without a window: hit testing,
// mouse filters, the pre-pass, drag versus tap, cancels and focus.
#include <gtest/gtest.h>

#include "engine/canvas/canvas_layer.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/ui.hpp"

namespace pz {
namespace {

using K = InputEventKind;

// Records the presses it receives; takes them when told to.
class Probe : public Control {
public:
    // The log is shared by the probes of a test and owned outside them, so the order of names in
    // it is the order in which controls got the press.
    Probe(std::string name, std::vector<std::string>* log, bool takes = false)
        : Control(std::move(name)), log_(log), takes_(takes) {}
    // Only presses are logged, but a taking probe marks moves and releases as handled too, since
    // that line stands outside the press check.
    void _gui_input(InputEvent& e) override {
        if (e.kind == K::PointerPress) {
            log_->push_back(name());
            // The event arrives here already converted to this control's own space, which the
            // rotation test relies on.
            last_local = e.position;
        }
        if (takes_) e.handled = true;
    }
    Vec2 last_local;

private:
    std::vector<std::string>* log_;
    bool takes_;
};

// Takes every press over its rectangle before the controls see it.
class Catcher : public Control {
public:
    // The Ignore filter keeps the catcher out of ordinary hit testing, so what it catches must
    // come through _pre_input.
    explicit Catcher(int* caught) : Control("Catcher"), caught_(caught) { set_mouse_filter(MouseFilter::Ignore); }
    void _pre_input(InputEvent& e) override {
        // In the pre-pass the position is still in viewport coordinates, hence to_local before
        // comparing with a rectangle that starts at 0, 0. A press outside the rectangle is left
        // unhandled and goes on to the controls.
        if (e.kind == K::PointerPress && Rect2{{0, 0}, size()}.has_point(to_local(e.position))) {
            ++*caught_;
            e.handled = true;
        }
    }

private:
    int* caught_;
};

// A scene tree with one viewport-filling probe as its page. The page logs like the others, so a
// press that finds nothing else shows up as "root" rather than as an empty log.
struct Fixture {
    SceneTree tree;
    std::vector<std::string> log;
    // Owned by the tree. Tests add to it and may free its children, but they keep using the page
    // itself afterwards.
    Control* root = nullptr;

    Fixture() {
        root = tree.root()->add<Probe>("root", &log);
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    // T needs a constructor taking a name, the log and the take flag, as Probe has. The rectangle
    // is in the parent's coordinates: a child at 10, 10 in a parent at 500, 0 is hit from 510, 10
    // on.
    template <class T = Probe>
    T* probe(Node* parent, const std::string& name, Rect2 r, MouseFilter f = MouseFilter::Stop, bool takes = false) {
        auto* p = parent->add<T>(name, &log, takes);
        p->set_position(r.position);
        p->set_size(r.size);
        p->set_mouse_filter(f);
        return p;
    }
    // Returns the event as delivery left it, so a caller can read whether something handled it. A
    // pointer other than the mouse carries no button.
    InputEvent send(K kind, Vec2 at, int pointer = MOUSE_POINTER) {
        InputEvent e = InputEvent::pointer_event(kind, pointer, at,
                                                 pointer == MOUSE_POINTER ? MouseButton::Left : MouseButton::None);
        tree.deliver_input(e);
        return e;
    }
    // A full tap at one point, returning the names of those who got the press. The log is cleared
    // first, so calls do not add up, and the release ends the press so that the next call starts
    // with the pointer up.
    std::vector<std::string> press(Vec2 at, int pointer = MOUSE_POINTER, bool* handled = nullptr) {
        log.clear();
        InputEvent e = send(K::PointerPress, at, pointer);
        send(K::PointerRelease, at, pointer);
        // Reports on the press; what became of the release is not passed on.
        if (handled) *handled = e.handled;
        return log;
    }
};

// One scene holds the cases side by side in separate regions, and the table then probes it point
// by point. No case changes the scene, so their order does not matter.
TEST(UiInput, PressesReachTheTopmostControlThatTakesThePointer) {
    Fixture f;
    f.probe(f.root, "back", {0, 0, 400, 400});
    auto* clipper = f.probe(f.root, "clipper", {100, 100, 200, 200}, MouseFilter::Pass);
    clipper->set_clip_contents(true);
    // In viewport terms this spans x 150 to 450, while the clipper ends at 300. The point 350, 200
    // is thus inside the child's rectangle but cut off, and "back" behind it gets the press.
    f.probe(clipper, "inner", {50, 50, 300, 100}, MouseFilter::Stop, true);  // reaches past the clipper
    // The parent covers 500 to 700 and is passed over itself, yet its child at 510 to 530 is still
    // hit: 650, 150 falls through to the root and 515, 15 reaches the child.
    auto* ghost = f.probe(f.root, "ghost", {500, 0, 200, 200}, MouseFilter::Ignore);
    f.probe(ghost, "ghost_kid", {10, 10, 20, 20});
    auto* hidden = f.probe(f.root, "hidden", {0, 0, 400, 400});
    // It covers the same area as "back" and was added later, so it would come first there if
    // hiding did not take it out of hit testing.
    hidden->hide();
    f.probe(f.root, "passer", {800, 0, 100, 100}, MouseFilter::Pass);
    auto* stopper = f.probe(f.root, "stopper", {900, 0, 100, 100}, MouseFilter::Stop);
    // The child passes the press on and its parent stops it, so the root must be missing from the
    // receivers at 920, 20.
    f.probe(stopper, "stopper_pass_kid", {10, 10, 50, 50}, MouseFilter::Pass);
    auto* off = f.probe(f.root, "off", {1000, 0, 100, 100});
    f.probe(off, "off_kid", {0, 0, 100, 100});
    // Set on the parent alone; the child fills the same rectangle, so a press reaching the root
    // shows that the child is out as well.
    off->set_process_mode(ProcessMode::Disabled);
    // Later z draws over later siblings: this one lies under "back" although added after it.
    auto* under = f.probe(f.root, "under", {0, 500, 100, 100});
    auto* over = f.probe(f.root, "over_z", {0, 500, 100, 100});
    // The raised z makes the earlier sibling win over the later one on the same rectangle, so
    // "under" is the name expected at 50, 550.
    under->set_z_index(1);
    over->set_z_index(0);

    struct Case {
        const char* what;
        Vec2 at;
        std::vector<std::string> receivers;  // in the order they got the press
    };
    const Case cases[] = {
        {"a hidden control is skipped", {20, 20}, {"back"}},
        {"inside the clip: the clipped child", {200, 200}, {"inner"}},
        {"outside the clip the clipped child is not there", {350, 200}, {"back"}},
        {"an ignoring control is passed over", {650, 150}, {"root"}},
        {"the children of an ignoring control still count", {515, 15}, {"ghost_kid"}},
        {"pass goes on to the parent, which stops it", {850, 50}, {"passer", "root"}},
        {"stop ends the chain at the parent", {920, 20}, {"stopper_pass_kid", "stopper"}},
        {"a disabled subtree takes nothing", {1050, 50}, {"root"}},
        {"higher z first", {50, 550}, {"under"}},
        {"nothing but the page", {700, 600}, {"root"}},
    };
    // The same table runs for the mouse and for a touch, since both must find the same receivers.
    for (int pointer : {MOUSE_POINTER, 0}) {
        for (const Case& k : cases) {
            bool handled = false;
            EXPECT_EQ(f.press(k.at, pointer, &handled), k.receivers) << k.what << " (pointer " << pointer << ")";
            // Apart from "inner" the probes here do not set the flag themselves, so a filter that
            // stops the press is enough to count it as handled.
            EXPECT_TRUE(handled) << k.what;
        }
    }
}

// The two controls have no common control above them, so the choice between them rests on their
// canvas layers. They overlap from 100 to 200 on both axes.
TEST(UiInput, SeveralControlTreesShareOnePointerTopmostLayerFirst) {
    SceneTree tree;
    std::vector<std::string> log;
    auto* hud = tree.root()->add<CanvasLayer>("Hud", 2);
    auto* top = hud->add<Probe>("top", &log);
    top->set_position({0, 0});
    top->set_size({200, 200});
    // Later in the tree but on the world canvas, below the layer.
    auto* world = tree.root()->add<Probe>("world", &log);
    world->set_position({100, 100});
    world->set_size({300, 300});
    int enters = 0, exits = 0;
    top->mouse_entered.connect([&] { ++enters; });
    top->mouse_exited.connect([&] { ++exits; });
    // The three points lie in the overlap. If the trees were hovered separately, the control on
    // top could lose and regain the hover between moves.
    for (Vec2 at : {Vec2{150, 150}, Vec2{160, 150}, Vec2{170, 150}}) {
        InputEvent m = InputEvent::pointer_event(K::PointerMove, MOUSE_POINTER, at);
        tree.deliver_input(m);
    }
    EXPECT_EQ(enters, 1) << "hover does not flicker between the trees";
    EXPECT_EQ(exits, 0);
    // In the overlap the layer wins; 300, 300 lies in the world control alone and 50, 50 in the
    // top one alone.
    for (auto [at, who] : {std::pair{Vec2{150, 150}, "top"}, {Vec2{300, 300}, "world"}, {Vec2{50, 50}, "top"}}) {
        log.clear();
        // The release ends the touch before the next point is tried, so the earlier receiver
        // cannot hold on to it.
        for (K kind : {K::PointerPress, K::PointerRelease}) {
            InputEvent e = InputEvent::pointer_event(kind, 0, at);
            tree.deliver_input(e);
        }
        // Exactly one name: the control beneath must not get the press as well.
        EXPECT_EQ(log, std::vector<std::string>{who});
    }
}

TEST(UiInput, ControlsGetLocalCoordinatesThroughScaleAndRotation) {
    Fixture f;
    auto* p = f.probe(f.root, "turned", {400, 300, 100, 50}, MouseFilter::Stop, true);
    p->set_pivot_offset({50, 25});
    // Turned, it covers x 425 to 475 and y 275 to 375. The press at 450, 290 is 35 above the
    // centre; turned back, that is 35 to the left, giving the local point 50 - 35 = 15, 25.
    p->set_rotation(PI / 2);  // about its centre (450, 325): now 50 wide and 100 tall
    EXPECT_EQ(f.press({450, 290}), std::vector<std::string>{"turned"});
    EXPECT_NEAR(p->last_local.x, 15, 1e-9);
    EXPECT_NEAR(p->last_local.y, 25, 1e-9);
    EXPECT_EQ(f.press({490, 325}), std::vector<std::string>{"root"});  // inside the old rectangle, outside the turned one
}

// The catcher lies over a control that would take the press, so an empty log shows that handling
// in the pre-pass ends the routing.
TEST(UiInput, ThePrePassTakesEventsBeforeAnyControl) {
    Fixture f;
    f.probe(f.root, "button_like", {0, 0, 300, 300}, MouseFilter::Stop, true);
    int caught = 0;
    auto* catcher = f.root->add<Catcher>(&caught);
    catcher->set_position({100, 100});
    catcher->set_size({50, 50});
    catcher->set_process_input(true);
    bool handled = false;
    EXPECT_TRUE(f.press({120, 120}, MOUSE_POINTER, &handled).empty());
    EXPECT_TRUE(handled);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(f.press({20, 20}), std::vector<std::string>{"button_like"});
    // The second press was outside the catcher's 100 to 150 square, so the count stays and the
    // control below got it as usual.
    EXPECT_EQ(caught, 1);
}

// A button at the top of a scrolling column, with counters on its signals. The window covers y 100
// to 300 and the button 100 to 160 at offset 0, so 200, 150 hits the button.
struct DragScene {
    Fixture f;
    ScrollContainer* scroll = nullptr;
    Button* button = nullptr;
    int presses = 0, downs = 0, ups = 0;

    DragScene() {
        scroll = f.root->add<ScrollContainer>();
        scroll->set_position({100, 100});
        scroll->set_size({300, 200});
        auto* col = scroll->add<VBoxContainer>();
        button = col->add<Button>("Tap me");
        button->set_custom_minimum_size({0, 60});
        // A tall spacer makes the content higher than the 200 px window; without it there would be
        // nothing to scroll.
        col->add<Control>()->set_custom_minimum_size({0, 1000});
        // The handlers capture this, so a scene must stay where it was built and not be copied or
        // moved.
        button->pressed.connect([this] { ++presses; });
        button->button_down.connect([this] { ++downs; });
        button->button_up.connect([this] { ++ups; });
    }
};

TEST(UiInput, AMoveBelowTheDragThresholdIsATapAndOneAboveScrolls) {
    struct Case { double distance; bool pressed; double scrolled; };
    for (int pointer : {MOUSE_POINTER, 0}) {
        DragScene s;
        // Read from the Gui rather than written down, so the test holds on both sides of whatever
        // the threshold is.
        double t = Gui::of(s.f.tree).drag_threshold();
        // Past the threshold the content moves by the whole distance, not by the part beyond it: t
        // + 1 of travel scrolls t + 1.
        for (Case k : {Case{t - 1, true, 0}, Case{t + 1, false, t + 1}}) {
            // Both distances run on one scene, so the offset and counters of the first must be
            // cleared.
            s.scroll->set_scroll_vertical(0);
            s.presses = s.downs = s.ups = 0;
            // The pointer goes up the screen, which raises the scroll offset.
            Vec2 at{200, 150}, to = at - Vec2{0, k.distance};
            s.f.send(K::PointerPress, at, pointer);
            // The button goes down with the press itself and does not wait until tap or drag is
            // decided.
            EXPECT_TRUE(s.button->is_held());
            s.f.send(K::PointerMove, to, pointer);
            s.f.send(K::PointerRelease, to, pointer);
            EXPECT_EQ(s.presses, k.pressed ? 1 : 0) << "distance " << k.distance << " pointer " << pointer;
            EXPECT_EQ(s.downs, 1);
            EXPECT_EQ(s.ups, 1) << "the button comes up either way";
            EXPECT_NEAR(s.scroll->scroll_vertical(), k.scrolled, 1e-9) << "distance " << k.distance;
            EXPECT_FALSE(s.button->is_held());
        }
    }
}

// The cancel is sent both before and after a move, since by then either the button or the scroller
// may be in charge of the pointer.
TEST(UiInput, ACancelMidDragPressesNothing) {
    for (bool dragged : {false, true}) {
        DragScene s;
        s.f.send(K::PointerPress, {200, 150}, 0);
        if (dragged) s.f.send(K::PointerMove, {200, 120}, 0);
        InputEvent c = s.f.send(K::PointerCancel, {200, 120}, 0);
        EXPECT_TRUE(c.handled);
        // A late release after the cancel must find nothing to finish: no press, and no second
        // button_up on top of the one already sent.
        s.f.send(K::PointerRelease, {200, 150}, 0);
        EXPECT_EQ(s.presses, 0) << (dragged ? "after a drag" : "before any move");
        EXPECT_EQ(s.ups, 1);
        EXPECT_FALSE(s.button->is_held());
        // Lifting after a drag may start a glide, but a cancel must not.
        EXPECT_FALSE(s.scroll->is_gliding());
    }
}

TEST(UiInput, ScrollDraggingCanBeSwitchedOffForCodeThatDrivesTheOffsets) {
    DragScene s;
    s.scroll->set_drag_enabled(false);
    s.f.send(K::PointerPress, {200, 150}, 0);
    s.f.send(K::PointerMove, {200, 100}, 0);
    s.f.send(K::PointerRelease, {200, 100}, 0);
    EXPECT_EQ(s.scroll->scroll_vertical(), 0);
    EXPECT_EQ(s.presses, 0) << "a drag is no tap even when nothing scrolls";
    // With dragging off, code can still set the offset, and the scroll bar has to follow it.
    s.scroll->set_scroll_vertical(250);
    EXPECT_EQ(s.scroll->scroll_vertical(), 250);
    EXPECT_EQ(s.scroll->v_scroll_bar()->value(), 250);
    // Content scrolled out of the window can no longer be hit.
    s.scroll->set_scroll_vertical(100);
    // At offset 100 the button lies at y 0 to 60, so 200, 30 is inside its rectangle but above the
    // scroll window, which starts at 100. The hit goes to the page.
    EXPECT_EQ(Gui::of(s.f.tree).control_at(s.f.root, {200, 30}), s.f.root);
    s.scroll->set_scroll_vertical(0);
    EXPECT_EQ(Gui::of(s.f.tree).control_at(s.f.root, {200, 130}), s.button);
}

TEST(UiInput, AFlingGlidesAndStopStopsIt) {
    DragScene s;
    s.f.send(K::PointerPress, {200, 280}, 0);
    for (int i = 1; i <= 5; ++i) {
        // Time advances before each move, so the drag has a speed: 20 px per 1/60 s, or 1200 px/s.
        s.f.tree.step(1.0 / 60);
        s.f.send(K::PointerMove, {200, 280.0 - i * 20}, 0);
    }
    // Lifted where the last move ended, so the drag accounts for exactly 100 px and what follows
    // is the glide.
    s.f.send(K::PointerRelease, {200, 180}, 0);
    double after_drag = s.scroll->scroll_vertical();
    EXPECT_NEAR(after_drag, 100, 1e-9);
    EXPECT_TRUE(s.scroll->is_gliding());
    s.f.tree.step(1.0 / 60);
    EXPECT_GT(s.scroll->scroll_vertical(), after_drag);
    s.scroll->stop();
    double stopped = s.scroll->scroll_vertical();
    s.f.tree.step(1.0 / 60);
    EXPECT_EQ(s.scroll->scroll_vertical(), stopped);
}

// Input comes stamped per frame, so a slow machine bunches a flick into few
// frames: a flick still glides, a rest still lifts without one.
TEST(UiInput, AFlingReadsSlowFramesAsThePlayerMoved) {
    struct Case {
        const char* what;
        double frame;       // seconds each frame takes
        int moves_per_frame;
        int frames_before_lift;  // frames between the last move and the lift
        bool glides;
    };
    // Elapsed time alone cannot tell a rest from a flick: one slow frame of 0.2 s before the lift
    // still glides, while ten fast ones, about 0.17 s together, do not. Two slow frames count as a
    // rest.
    for (Case k : {Case{"a flick", 1.0 / 60, 1, 0, true},
                   Case{"a flick whose moves came in one slow frame", 0.2, 5, 0, true},
                   Case{"a flick lifted in the slow frame after its last move", 0.2, 1, 1, true},
                   Case{"a rest at full speed", 1.0 / 60, 1, 10, false},
                   Case{"a rest over slow frames", 0.2, 1, 2, false}}) {
        DragScene s;
        s.f.tree.step(k.frame);
        s.f.send(K::PointerPress, {200, 280}, 0);
        for (int i = 1; i <= 5; ++i) {
            // With one move per frame this steps before each move. With five it steps before the
            // first alone, so the five moves come with no time between them.
            if ((i - 1) % k.moves_per_frame == 0) s.f.tree.step(k.frame);
            s.f.send(K::PointerMove, {200, 280.0 - i * 20}, 0);
        }
        for (int i = 0; i < k.frames_before_lift; ++i) s.f.tree.step(k.frame);
        s.f.send(K::PointerRelease, {200, 180}, 0);
        // The drag itself covers 100 px however the frames fall; the glide is what differs.
        EXPECT_NEAR(s.scroll->scroll_vertical(), 100, 1e-9) << k.what;
        EXPECT_EQ(s.scroll->is_gliding(), k.glides) << k.what;
    }
}

// Each round frees the page at a different point of the event's way, then finishes the gesture and
// checks that a new page gets its taps.
TEST(UiInput, APageFreedFromItsOwnHandlersLeavesRoutingSound) {
    // Pages rebuild from inside button handlers; the routing must not touch what they freed.
    enum When { ON_DOWN, ON_UP_DURING_DRAG, ON_PRESS, ON_HOVER };
    for (When when : {ON_DOWN, ON_UP_DURING_DRAG, ON_PRESS, ON_HOVER}) {
        DragScene s;
        // Frees the scroller and the button whose signal is just being sent. After that the
        // scene's pointers to them must not be used, so the rest goes through the root.
        auto teardown = [&] { s.f.root->free_children(); };
        switch (when) {
            case ON_DOWN: s.button->button_down.connect(teardown); break;
            case ON_UP_DURING_DRAG: s.button->button_up.connect(teardown); break;
            case ON_PRESS: s.button->pressed.connect(teardown); break;
            case ON_HOVER: s.button->mouse_entered.connect(teardown); break;
        }
        // Touches do not hover, so mouse_entered needs the mouse.
        int pointer = when == ON_HOVER ? MOUSE_POINTER : 0;
        s.f.send(K::PointerMove, {200, 150}, pointer);
        s.f.send(K::PointerPress, {200, 150}, pointer);
        // A drag of 50 px takes the pointer from the button, which sends button_up while the
        // finger is still down.
        if (when == ON_UP_DURING_DRAG) s.f.send(K::PointerMove, {200, 100}, pointer);
        // A press needs the lift over the button without a drag, hence 150 for that case; the
        // others lift at 100.
        s.f.send(K::PointerRelease, {200, when == ON_PRESS ? 150.0 : 100.0}, pointer);
        s.f.tree.step(1.0 / 60);
        EXPECT_EQ(s.f.root->child_count(), 0) << when;
        // The page that follows works.
        auto* b = s.f.root->add<Button>("next");
        b->set_custom_minimum_size({100, 100});
        int presses = 0;
        b->pressed.connect([&] { ++presses; });
        // The same pointer as before, so a press left over from the freed page would show here.
        s.f.send(K::PointerPress, {50, 50}, pointer);
        s.f.send(K::PointerRelease, {50, 50}, pointer);
        EXPECT_EQ(presses, 1) << when;
    }
}

TEST(UiInput, AMouseEventMadeFromATouchIsNotRoutedTwice) {
    DragScene s;
    for (K kind : {K::PointerPress, K::PointerRelease}) {
        InputEvent touch = InputEvent::pointer_event(kind, 0, {200, 150});
        s.f.tree.deliver_input(touch);
        InputEvent mouse = InputEvent::pointer_event(kind, MOUSE_POINTER, {200, 150}, MouseButton::Left);
        // The mark that tells this event from a real mouse press at the same place; without it the
        // button would be pressed by two pointers.
        mouse.from_touch = true;
        s.f.tree.deliver_input(mouse);
        EXPECT_TRUE(mouse.handled) << "the double of a routed touch is used up";
    }
    // One tap in total, although both a touch and a mouse pressed and released over the button.
    EXPECT_EQ(s.presses, 1);
    EXPECT_EQ(s.downs, 1);
}

TEST(UiInput, HoverFollowsTheMouseAndTouchesDoNotHover) {
    Fixture f;
    auto* a = f.probe(f.root, "a", {0, 0, 100, 100});
    auto* b = f.probe(f.root, "b", {200, 0, 100, 100});
    int enters = 0, exits = 0;
    a->mouse_entered.connect([&] { ++enters; });
    a->mouse_exited.connect([&] { ++exits; });
    f.send(K::PointerMove, {50, 50});
    EXPECT_TRUE(a->is_hovered());
    f.send(K::PointerMove, {250, 50});
    EXPECT_TRUE(b->is_hovered());
    EXPECT_FALSE(a->is_hovered());
    // A touch moving over "a" neither takes the hover from "b" nor adds to the enter count.
    f.send(K::PointerMove, {50, 50}, 0);
    EXPECT_TRUE(b->is_hovered());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
}

TEST(UiInput, FocusGoesByClickAndKeysGoToTheFocusedControl) {
    Fixture f;
    auto* edit = f.root->add<LineEdit>();
    edit->set_position({0, 0});
    edit->set_size({300, 40});
    auto* plain = f.probe(f.root, "plain", {0, 100, 100, 100});
    std::string changed;
    edit->text_changed.connect([&](const std::string& t) { changed = t; });
    // Returns whether somebody used the character; with no field focused it must come back
    // unhandled.
    auto type = [&](char32_t c) {
        InputEvent e = InputEvent::text_event(c);
        f.tree.deliver_input(e);
        return e.handled;
    };
    EXPECT_FALSE(type('x')) << "no focus yet";
    f.press({10, 10});
    EXPECT_TRUE(edit->has_focus());
    EXPECT_TRUE(type('h'));
    // One code point that becomes two bytes in the text, which is kept as UTF-8.
    type(U'é');
    EXPECT_EQ(edit->text(), "h\xC3\xA9");
    EXPECT_EQ(changed, "h\xC3\xA9");
    // Sent while the field has the focus, so the field uses it up.
    InputEvent back = InputEvent::notification(K::BackRequest);
    f.tree.deliver_input(back);
    EXPECT_TRUE(back.handled) << "Backspace in a field is no request to leave the page";
    f.press({50, 150});
    EXPECT_FALSE(edit->has_focus()) << "a click elsewhere takes the focus away";
    EXPECT_FALSE(plain->has_focus()) << "a control without a focus mode takes none";
    // With the focus gone, text has no receiver again.
    EXPECT_FALSE(type('z'));
}

TEST(UiInput, ASliderKeepsItsDragAndTapsSetItsValue) {
    Fixture f;
    auto* scroll = f.root->add<ScrollContainer>();
    scroll->set_position({0, 0});
    scroll->set_size({400, 200});
    auto* col = scroll->add<VBoxContainer>();
    auto* slider = col->add<HSlider>();
    slider->set_range(0, 100, 10);
    slider->set_custom_minimum_size({0, 40});
    slider->set_knob_size({20, 20});
    col->add<Control>()->set_custom_minimum_size({0, 1000});
    // The knob's centre runs from x = 10 to x = width - 10.
    double travel = slider->size().x - 20;
    // 52 % of the travel means 52, which the step of 10 rounds to 50. The press alone sets the
    // value, before any move.
    f.send(K::PointerPress, {10 + travel * 0.52, 20}, 0);
    EXPECT_EQ(slider->value(), 50);
    // At y 60 the pointer has left the slider's 40 px height, yet the value still follows: 88
    // rounds to 90.
    f.send(K::PointerMove, {10 + travel * 0.88, 60}, 0);
    f.send(K::PointerRelease, {10 + travel * 0.88, 60}, 0);
    EXPECT_EQ(slider->value(), 90);
    EXPECT_EQ(scroll->scroll_vertical(), 0) << "the slider kept the drag";
}

}  // namespace
}  // namespace pz
