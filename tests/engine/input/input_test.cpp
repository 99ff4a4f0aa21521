/*
 * Checks how queued keys, touches, mouse buttons, wheel turns and text become node events, action
 * state and signals. Most tests push raw input, step the tree for an exact number of fixed ticks,
 * and then read what a recording node saw in its callbacks. Pushing only queues an event; it takes
 * a tree step, or dispatch() where there is no tree, to deliver it and update the key state. The
 * central rule is that frames and fixed ticks each get their own view of a press, so a tap is not
 * lost when a frame runs no tick. The last tests use Input after its tree is gone or without one,
 * and check the key name table.
 */
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {
namespace {

// What one tick or frame reads for a single action. Equality lets whole vectors of these be
// compared in one assertion.
struct TickSeen {
    bool just_pressed = false, held = false, just_released = false;
    bool operator==(const TickSeen&) const = default;
};

// Lets GoogleTest print readable flags when a comparison of ticks or frames fails.
std::ostream& operator<<(std::ostream& os, const TickSeen& s) {
    return os << "{jp " << s.just_pressed << ", held " << s.held << ", jr " << s.just_released << "}";
}

// Records what every fixed tick and every delivered event looked like.
class Probe : public Node {
public:
    // The three switches turn on the callbacks below. Both recording callbacks query the action
    // "jump", so the Input passed in needs that action for ticks and frames to show anything.
    explicit Probe(Input& in) : Node("Probe"), in_(in) {
        set_physics_process(true);
        set_process(true);
        set_process_input(true);
    }
    std::vector<TickSeen> ticks;
    std::vector<TickSeen> frames;
    std::vector<InputEvent> events;
    std::function<void(InputEvent&)> on_event;
    std::function<void(int)> on_tick;

    void _physics_process(double) override {
        ticks.push_back({in_.is_action_just_pressed("jump"), in_.is_action_pressed("jump"),
                         in_.is_action_just_released("jump")});
        // Runs after the tick is recorded, with a number starting at 1, so whatever the hook
        // changes cannot alter the entry for its own tick.
        if (on_tick) on_tick(static_cast<int>(ticks.size()));
    }
    void _process(double) override {
        frames.push_back({in_.is_action_just_pressed("jump"), in_.is_action_pressed("jump"),
                          in_.is_action_just_released("jump")});
    }
    void _input(InputEvent& e) override {
        // The hook goes first, so the stored copy includes any change it made, such as the handled
        // flag.
        if (on_event) on_event(e);
        events.push_back(e);
    }

private:
    Input& in_;
};

class InputTest : public ::testing::Test {
protected:
    InputTest() : tree(clock) {
        input.attach(tree);
        // Two keys per action, so that the tests can tell the state of an action from the state of
        // a single key.
        input.action_add_key("jump", Key::Space);
        input.action_add_key("jump", Key::W);
        input.action_add_key("left", Key::A);
        input.action_add_key("left", Key::Left);
        input.action_add_key("right", Key::D);
        input.action_add_key("right", Key::Right);
        probe = tree.root()->add<Probe>(input);
    }
    // One frame that runs exactly `ticks` fixed ticks.
    void frame(int ticks) {
        // A frame of zero ticks advances time by nothing but still delivers queued input and runs
        // _process. The check below makes sure that rounding did not add or drop a tick.
        tree.step(ticks * SceneTree::TICK_SECONDS);
        ASSERT_EQ(tree.ticks_last_frame(), ticks);
    }

    // Declared ahead of the tree, whose constructor takes it, since members are initialised in
    // declaration order.
    FakeClock clock;
    SceneTree tree;
    Input input;
    Probe* probe = nullptr;
};

struct KeyStep {
    Key key;
    bool down;
};
// All the keys are pushed before the step, so they reach the tree as one batch ahead of that
// frame's ticks.
struct LatchFrame {
    std::vector<KeyStep> keys;
    int ticks;
};
// The expected list has one entry per fixed tick, counted over all the frames of the case; a frame
// without ticks adds none.
struct LatchCase {
    const char* name;
    std::vector<LatchFrame> frames;
    std::vector<TickSeen> expected;
};

TEST_F(InputTest, EveryPressIsSeenByExactlyOneTick) {
    // In pressed_tap all three flags are true: a key that went down and up before the tick is
    // still reported as held for that one tick, so code that reads just the held state notices the
    // tap as well.
    const TickSeen none{}, pressed_tap{true, true, true}, first{true, true, false}, hold{false, true, false},
        release{false, false, true};
    // In the last case Space goes down, W joins it, Space goes up, then W. The action stays held
    // while either key is down, so there is one press at the first key and one release at the
    // last.
    const std::vector<LatchCase> cases = {
        {"tap within a frame without ticks", {{{{Key::Space, true}, {Key::Space, false}}, 0}, {{}, 1}}, {pressed_tap}},
        {"tap within a frame of two ticks", {{{{Key::Space, true}, {Key::Space, false}}, 2}}, {pressed_tap, none}},
        {"hold across a frame of two ticks", {{{{Key::Space, true}}, 2}}, {first, hold}},
        {"press and release in separate frames without ticks",
         {{{{Key::Space, true}}, 0}, {{{Key::Space, false}}, 0}, {{}, 1}},
         {pressed_tap}},
        {"release is seen once",
         {{{{Key::Space, true}}, 1}, {{{Key::Space, false}}, 0}, {{}, 2}},
         {first, release, none}},
        {"two taps between ticks count once", 
         {{{{Key::Space, true}, {Key::Space, false}, {Key::Space, true}, {Key::Space, false}}, 0}, {{}, 2}},
         {pressed_tap, none}},
        {"a second key of a held action is no new press",
         {{{{Key::Space, true}}, 1}, {{{Key::W, true}}, 1}, {{{Key::Space, false}}, 1}, {{{Key::W, false}}, 1}},
         {first, hold, hold, release}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own clock, tree and Input, so a press still waiting for a tick cannot
        // carry over into the next case.
        FakeClock case_clock;
        SceneTree case_tree(case_clock);
        Input in;
        in.attach(case_tree);
        in.action_add_key("jump", Key::Space);
        in.action_add_key("jump", Key::W);
        auto* p = case_tree.root()->add<Probe>(in);
        for (const auto& f : c.frames) {
            for (auto k : f.keys) in.push_key(k.key, k.down);
            case_tree.step(f.ticks * SceneTree::TICK_SECONDS);
            ASSERT_EQ(case_tree.ticks_last_frame(), f.ticks);
        }
        EXPECT_EQ(p->ticks, c.expected);
    }
}

TEST_F(InputTest, FrameQueriesAnswerForTheFrameOfTheEvent) {
    // The press, the idle frame and the release are each seen in their own frame, although no tick
    // runs in any of them.
    input.push_key(Key::Space, true);
    frame(0);
    frame(0);
    input.push_key(Key::Space, false);
    frame(0);
    ASSERT_EQ(probe->frames.size(), 3u);
    EXPECT_EQ(probe->frames[0], (TickSeen{true, true, false}));
    EXPECT_EQ(probe->frames[1], (TickSeen{false, true, false}));
    EXPECT_EQ(probe->frames[2], (TickSeen{false, false, true}));
    // The ticks that finally run still see the press once.
    frame(1);
    ASSERT_EQ(probe->ticks.size(), 1u);
    // The tap spread over three frames without ticks arrives here as a single entry with all flags
    // set. The frame queries above did not use it up.
    EXPECT_EQ(probe->ticks[0], (TickSeen{true, true, true}));
}

TEST_F(InputTest, PressFromCodeDuringATickBelongsToTheNextTick) {
    probe->on_tick = [&](int n) {
        // The press is made while tick 1 is already running. Showing it from tick 2 on gives every
        // node one full tick in which to see it, including nodes that had their turn before the
        // press.
        if (n == 1) input.press_action("jump");
    };
    frame(3);
    ASSERT_EQ(probe->ticks.size(), 3u);
    EXPECT_FALSE(probe->ticks[0].just_pressed);
    EXPECT_TRUE(probe->ticks[1].just_pressed);
    EXPECT_FALSE(probe->ticks[2].just_pressed);
    EXPECT_TRUE(probe->ticks[2].held);
    // An action pressed from code has no key to let go of, so it stays held until it is released
    // from code.
    input.release_action("jump");
    frame(1);
    EXPECT_TRUE(probe->ticks[3].just_released);
}

TEST_F(InputTest, AxisOfTwoActions) {
    struct Case {
        std::vector<Key> down;
        double axis;
    };
    const std::vector<Case> cases = {
        {{}, 0.0},
        {{Key::A}, -1.0},
        {{Key::Right}, 1.0},
        {{Key::A, Key::D}, 0.0},
        {{Key::A, Key::Left}, -1.0},  // two keys of one direction still give 1, not 2
        {{Key::Left, Key::Right, Key::A}, 0.0},
    };
    for (const auto& c : cases) {
        // Clears the keys of the previous case, which would otherwise still count towards the
        // axis.
        input.release_all();
        for (Key k : c.down) input.push_key(k, true);
        frame(0);
        // The result is the second action's state minus the first's: A with D gives 1 - 1 = 0, and
        // A with Left gives 0 - 1 = -1.
        EXPECT_EQ(input.axis("left", "right"), c.axis) << c.down.size() << " keys";
    }
    // Unknown action names count as not pressed and do not raise an error.
    EXPECT_EQ(input.axis("no such", "action"), 0.0);
}

TEST_F(InputTest, ActionMapEditsAtRunTime) {
    input.push_key(Key::J, true);
    frame(0);
    EXPECT_FALSE(input.is_action_pressed("jump"));
    // Binding a key that is already down makes the action held, but is not a press.
    input.action_add_key("jump", Key::J);
    EXPECT_TRUE(input.is_action_pressed("jump"));
    EXPECT_FALSE(input.is_action_just_pressed("jump"));
    // Binding the same key twice must not list it twice, or the comparison below would find four
    // keys.
    input.action_add_key("jump", Key::J);
    EXPECT_EQ(input.action_keys("jump"), (std::vector<Key>{Key::Space, Key::W, Key::J}));
    input.action_erase_key("jump", Key::J);
    // J is still physically down, so this shows that the action state follows the current
    // bindings.
    EXPECT_FALSE(input.is_action_pressed("jump"));
    // Clearing removes the keys but keeps the action, which is why "jump" still appears in the
    // list further down after "left" has been erased.
    input.action_clear_keys("jump");
    input.push_key(Key::Space, true);
    frame(0);
    EXPECT_FALSE(input.is_action_pressed("jump"));
    input.erase_action("left");
    EXPECT_FALSE(input.has_action("left"));
    EXPECT_EQ(input.actions(), (std::vector<std::string>{"jump", "right"}));
    // Unknown keys are never bound.
    input.action_add_key("right", Key::Unknown);
    EXPECT_EQ(input.action_keys("right").size(), 2u);
}

TEST_F(InputTest, KeyRepeatsAreFlaggedAndNeverPresses) {
    input.push_key(Key::Space, true);
    frame(1);
    // The third argument marks the event as a repeat, as a platform does while a key is held down.
    input.push_key(Key::Space, true, true);
    input.push_key(Key::Space, true, true);
    frame(1);
    ASSERT_EQ(probe->events.size(), 3u);
    EXPECT_FALSE(probe->events[0].echo);
    EXPECT_TRUE(probe->events[1].echo);
    EXPECT_TRUE(input.event_is_action_pressed(probe->events[0], "jump"));
    EXPECT_FALSE(input.event_is_action_pressed(probe->events[1], "jump"));
    // The extra argument lets repeats count as presses, which suits things like moving through a
    // list with a held key.
    EXPECT_TRUE(input.event_is_action_pressed(probe->events[1], "jump", true));
    EXPECT_EQ(probe->ticks[1], (TickSeen{false, true, false}));
    // An echo of a key that is up does not put it down.
    input.push_key(Key::Space, false);
    // Nothing pressed Z before, so taking the repeat at its word would leave a key down that may
    // get no release.
    input.push_key(Key::Z, true, true);
    frame(0);
    EXPECT_FALSE(input.is_key_pressed(Key::Z));
    EXPECT_TRUE(input.event_is_action_released(probe->events[3], "jump"));

    // A backend that judges repeats by the state of the last frame cannot see
    // a repeat queued right behind the press; the queue flags it anyway.
    probe->events.clear();
    input.push_key(Key::Space, true);
    // Pushed without the repeat flag. Space is already down at this point in the queue, so the
    // event is flagged as an echo; after the release, the fourth push counts as a fresh press.
    input.push_key(Key::Space, true);
    input.push_key(Key::Space, false);
    input.push_key(Key::Space, true);
    frame(1);
    ASSERT_EQ(probe->events.size(), 4u);
    EXPECT_FALSE(probe->events[0].echo);
    EXPECT_TRUE(probe->events[1].echo);
    EXPECT_FALSE(probe->events[3].echo);
    // Losing focus lets keys go: the next press is a real one.
    input.push_focus(false);
    input.push_focus(true);
    // Space was still down before the focus change. Had it stayed down, this push would be flagged
    // as an echo and no new press would be seen.
    input.push_key(Key::Space, true);
    frame(1);
    EXPECT_FALSE(probe->events.back().echo);
    EXPECT_TRUE(probe->ticks.back().just_pressed);
}

TEST_F(InputTest, PointerEventsKeepTheirIndexAndCancelsArrive) {
    input.push_touch(InputEventKind::PointerPress, 0, {10, 10});
    input.push_touch(InputEventKind::PointerPress, 3, {50, 60});
    // Movement is measured per finger, from that finger's previous position: (55, 70) - (50, 60) =
    // (5, 10). Finger 0 at (10, 10) plays no part in it.
    input.push_touch(InputEventKind::PointerMove, 3, {55, 70});
    input.push_touch(InputEventKind::PointerCancel, 3, {55, 70});
    input.push_touch(InputEventKind::PointerRelease, 0, {12, 11});
    input.push_mouse_button(MouseButton::Left, true, {5, 5});
    frame(0);
    struct Want {
        InputEventKind kind;
        int pointer;
    };
    const std::vector<Want> want = {
        {InputEventKind::PointerPress, 0},  {InputEventKind::PointerPress, 3},
        {InputEventKind::PointerMove, 3},   {InputEventKind::PointerCancel, 3},
        {InputEventKind::PointerRelease, 0}, {InputEventKind::PointerPress, MOUSE_POINTER},
    };
    ASSERT_EQ(probe->events.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(probe->events[i].kind, want[i].kind) << i;
        EXPECT_EQ(probe->events[i].pointer, want[i].pointer) << i;
        EXPECT_FALSE(probe->events[i].from_touch) << i;
    }
    EXPECT_EQ(probe->events[2].relative.x, 5);
    EXPECT_EQ(probe->events[2].relative.y, 10);
    EXPECT_TRUE(probe->events[1].is_touch());
    EXPECT_TRUE(probe->events[5].is_mouse());
    // A cancel takes the finger off the list of touches just as a release does.
    EXPECT_TRUE(input.touches_down().empty());
    EXPECT_TRUE(input.is_pointer_down(MOUSE_POINTER));
    EXPECT_TRUE(input.is_mouse_button_pressed(MouseButton::Left));
}

TEST_F(InputTest, InjectedTouchMakesTheFlaggedMouseEventOfAPhone) {
    input.inject_touch(InputEventKind::PointerPress, 0, {100, 200});
    input.inject_touch(InputEventKind::PointerPress, 1, {300, 200});  // second finger: no mouse event
    input.inject_touch(InputEventKind::PointerMove, 0, {110, 205});
    input.inject_touch(InputEventKind::PointerCancel, 0, {110, 205});
    input.inject_touch(InputEventKind::PointerRelease, 1, {300, 200}, false);
    frame(0);
    struct Want {
        InputEventKind kind;
        int pointer;
        bool from_touch;
    };
    // Each event of finger 0 is followed directly by a mouse event flagged from_touch, while
    // finger 1 gets none. The cancel of finger 0 turns into a mouse release, so five injected
    // touches arrive as eight events.
    const std::vector<Want> want = {
        {InputEventKind::PointerPress, 0, false},   {InputEventKind::PointerPress, -1, true},
        {InputEventKind::PointerPress, 1, false},   {InputEventKind::PointerMove, 0, false},
        {InputEventKind::PointerMove, -1, true},    {InputEventKind::PointerCancel, 0, false},
        {InputEventKind::PointerRelease, -1, true}, {InputEventKind::PointerRelease, 1, false},
    };
    ASSERT_EQ(probe->events.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(probe->events[i].kind, want[i].kind) << i;
        EXPECT_EQ(probe->events[i].pointer, want[i].pointer) << i;
        EXPECT_EQ(probe->events[i].from_touch, want[i].from_touch) << i;
    }
    EXPECT_EQ(probe->events[1].button, MouseButton::Left);
    // The emulated button must not stay down after the cancel, or the interface would act as if a
    // drag were still going on.
    EXPECT_FALSE(input.is_pointer_down(MOUSE_POINTER));
}

TEST_F(InputTest, TouchIndicesOutOfRangeAreIgnored) {
    // Neither an index below or above the range nor a kind that is not a pointer event is
    // delivered to any node.
    input.push_touch(InputEventKind::PointerPress, -1, {0, 0});
    input.push_touch(InputEventKind::PointerPress, Input::MAX_TOUCH_INDEX + 1, {0, 0});
    input.push_touch(InputEventKind::Key, 0, {0, 0});
    frame(0);
    EXPECT_TRUE(probe->events.empty());
}

TEST_F(InputTest, NotificationsNeverEndAnythingByThemselves) {
    int closes = 0, backs = 0;
    std::vector<bool> focus;
    input.close_requested.connect([&] { ++closes; });
    input.back_requested.connect([&] { ++backs; });
    input.focus_changed.connect([&](bool f) { focus.push_back(f); });

    struct Case {
        const char* name;
        std::function<void()> push;
        bool handled_by_node;
        int closes, backs;
    };
    const std::vector<Case> cases = {
        {"close button", [&] { input.push_close_request(); }, false, 1, 0},
        {"close taken by a node", [&] { input.push_close_request(); }, true, 0, 0},
        {"Backspace", [&] { input.push_key(Key::Backspace, true); }, false, 0, 1},
        {"Backspace used by a text field", [&] { input.push_key(Key::Backspace, true); }, true, 0, 0},
        {"Backspace repeat", [&] { input.push_key(Key::Backspace, true, true); }, false, 0, 0},
        {"Escape is not back", [&] { input.push_key(Key::Escape, true); }, false, 0, 0},
        {"mouse back button", [&] { input.push_mouse_button(MouseButton::Back, true, {1, 1}); }, false, 0, 1},
        {"system back", [&] { input.push_back_request(); }, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closes = backs = 0;
        // Nodes get the event before the signals go out, and setting handled suppresses
        // close_requested and back_requested. The second test names CloseRequest directly, so it
        // is taken however is_notification() classifies it.
        probe->on_event = [&](InputEvent& e) {
            if (c.handled_by_node && !e.is_notification()) e.handled = true;
            if (c.handled_by_node && e.kind == InputEventKind::CloseRequest) e.handled = true;
        };
        c.push();
        frame(0);
        // Lets Backspace go between cases; otherwise the next press of it would be flagged as a
        // repeat and would not count as back.
        input.release_all();
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(backs, c.backs);
    }
    // The hook refers to the loop variable c, which no longer exists here, so it has to be cleared
    // before another frame delivers events.
    probe->on_event = nullptr;
    probe->events.clear();

    // Focus: a held action is released when the window goes away, and nodes hear it.
    input.push_key(Key::Space, true);
    frame(1);
    input.push_focus(false);
    frame(1);
    EXPECT_FALSE(input.has_focus());
    EXPECT_FALSE(input.is_key_pressed(Key::Space));
    // The release caused by losing focus reaches the ticks like an ordinary one, so code waiting
    // for it is not left hanging.
    EXPECT_TRUE(probe->ticks.back().just_released);
    input.push_focus(true);
    frame(0);
    EXPECT_TRUE(input.has_focus());
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    // One key press and two focus events. The forced release of Space changes the state without
    // sending the nodes a key event.
    ASSERT_EQ(probe->events.size(), 3u);
    EXPECT_EQ(probe->events[1].kind, InputEventKind::FocusLost);
    EXPECT_EQ(probe->events[2].kind, InputEventKind::FocusGained);
    EXPECT_TRUE(tree.root() != nullptr);  // still running
}

TEST_F(InputTest, WheelFractionsMakeWholeNotches) {
    input.push_wheel(0.4, {1, 2});
    input.push_wheel(0.4, {1, 2});
    frame(0);
    // 0.4 + 0.4 is 0.8, less than a notch, so nothing is sent and the rest is kept for the next
    // push.
    EXPECT_TRUE(probe->events.empty());
    // The total of 1.2 sends one notch and leaves 0.2. Adding -3.0 gives -2.8, which sends two
    // notches the other way and leaves -0.8.
    input.push_wheel(0.4, {1, 2});  // 1.2 in all
    input.push_wheel(-3.0, {1, 2});
    // Sideways movement has its own remainder: added to the -0.8 left on the vertical axis, this
    // 1.0 would not make a notch.
    input.push_wheel(1.0, {0, 0}, true);
    input.push_wheel(1e12, {0, 0});  // a broken device: bounded
    input.push_wheel(std::nan(""), {0, 0});
    frame(0);
    int down = 0, up = 0, sideways = 0;
    // Each whole notch arrives as a separate event, so counting events counts notches.
    for (auto& e : probe->events) {
        ASSERT_EQ(e.kind, InputEventKind::Wheel);
        if (e.horizontal) ++sideways;
        else if (e.notches > 0) ++down;
        else ++up;
    }
    // One notch from the fractions, plus the huge push cut to 64. The NaN adds nothing and does
    // not spoil the remainder.
    EXPECT_EQ(down, 1 + 64);
    EXPECT_EQ(up, 2);  // -3 after a rest of 0.2
    EXPECT_EQ(sideways, 1);
    EXPECT_EQ(probe->events[0].position.x, 1);
}

TEST_F(InputTest, TypedCharactersArriveAsTextEvents) {
    // The newline, the delete character, the lone surrogate and the value above 0x10FFFF are not
    // valid typed text and are dropped. The emoji stays one event, because events hold whole code
    // points rather than UTF-16 units.
    for (char32_t cp : {U'a', U'\n', U'\x7f', U'\u00e9', U'\U0001F600', char32_t(0xD800), char32_t(0x110000)})
        input.push_text(cp);
    frame(0);
    std::u32string got;
    for (auto& e : probe->events) {
        ASSERT_EQ(e.kind, InputEventKind::Text);
        got += e.code_point;
    }
    EXPECT_EQ(got, U"a\u00e9\U0001F600");
}

TEST_F(InputTest, EventsPushedWhileDeliveringWaitForTheNextFrame) {
    probe->on_event = [&](InputEvent& e) {
        // If events pushed here joined the batch being delivered, a handler that answers every
        // event with another would keep the frame from ending.
        if (e.is_key_press(Key::A)) input.push_key(Key::B, true);
    };
    input.push_key(Key::A, true);
    frame(0);
    ASSERT_EQ(probe->events.size(), 1u);
    EXPECT_EQ(input.queued(), 1);
    frame(0);
    ASSERT_EQ(probe->events.size(), 2u);
    EXPECT_EQ(probe->events[1].key, Key::B);
}

TEST_F(InputTest, DeliveryStopsAtTheNodeThatHandlesIt) {
    // Nodes later in the tree see input first.
    auto* top = tree.root()->add<Probe>(input);
    top->on_event = [](InputEvent& e) { e.handled = true; };
    input.push_key(Key::A, true);
    frame(0);
    EXPECT_EQ(top->events.size(), 1u);
    EXPECT_TRUE(probe->events.empty());
    // The frame's event list keeps handled events too, with the flag as the nodes left it.
    ASSERT_EQ(input.last_frame_events().size(), 1u);
    EXPECT_TRUE(input.last_frame_events()[0].handled);
    // The state still follows the keyboard.
    EXPECT_TRUE(input.is_action_pressed("left"));
}

TEST(InputLifetime, OutlivesItsTree) {
    Input input;
    {
        FakeClock clock;
        SceneTree tree(clock);
        input.attach(tree);
        input.push_key(Key::Space, true);
        tree.step(SceneTree::TICK_SECONDS);
    }
    EXPECT_EQ(input.tree(), nullptr);
    input.push_key(Key::Space, false);
    input.dispatch();  // no tree: state only
    EXPECT_FALSE(input.is_key_pressed(Key::Space));
    // Detaching when the tree has already gone is allowed and has nothing left to do.
    input.detach();
}

TEST(InputLifetime, ManualTicksWithoutATree) {
    Input input;
    input.action_add_key("fire", Key::F);
    input.push_key(Key::F, true);
    input.push_key(Key::F, false);
    // Both events are applied before any tick begins, so the key is up again by now and the press
    // survives only because it is kept for the next tick.
    input.dispatch();
    int seen = 0;
    for (int tick = 0; tick < 3; ++tick) {
        // begin_tick() and end_tick() stand in for what an attached tree does around each fixed
        // tick. The tap shows in the first pair only, so the sum over three ticks is 1.
        input.begin_tick();
        seen += input.is_action_just_pressed("fire");
        input.end_tick();
    }
    EXPECT_EQ(seen, 1);
}

TEST(KeyNames, RoundTripAndRejects) {
    // Starts at 1 to leave out the enumerator with value 0, and relies on the values below Count
    // having no gaps.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key k = static_cast<Key>(i);
        EXPECT_EQ(key_from_name(key_name(k)), k) << key_name(k);
    }
    struct Case {
        const char* name;
        Key key;
    };
    // A name must match as a whole: "Spacebar" is rejected although it begins with a known name.
    for (auto c : std::vector<Case>{{"space", Key::Space}, {"F12", Key::F12}, {"left", Key::Left},
                                     {"", Key::Unknown}, {"Spacebar", Key::Unknown}, {"Unknown", Key::Unknown}})
        EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
    // A value outside the enum still gets a printable name, so a lookup with a bad key must not
    // read past a table.
    EXPECT_EQ(key_name(static_cast<Key>(9999)), "Unknown");
}

}  // namespace
}  // namespace pz
