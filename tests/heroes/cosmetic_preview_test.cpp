// The interactive preview without a display: where its picture goes, pointer
// scripts (taps, drags, a second finger, other buttons, cancelled touches,
// touch-made mouse events), its render cadence counted by the view's draw
// counter on a fake clock, the reaction cycle across skins, the lobby's
// podium, the floor, and the effect particles of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/view3d/view_server.hpp"
#include "heroes/cosmetic_fx.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/hero_fixture.hpp"
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {
namespace {

// Drives the interactive preview and its effect particles on a fake clock and checks the state
// they reach. A rig joins the clock, a scene tree and a view server; tests set a preview's fields
// before it enters the tree or between frames, since it picks up changed fields on its next frame.
// Results are read from the picture's rectangle, the reaction scheduler, the recorded draw
// commands and the view's draw counter. Pointer events go through the tree or straight into the
// control, and time passes only when a test moves the clock. The particle tests build the effects
// alone, with no tree.
constexpr double HZ60 = 1.0 / 60.0;

// Members are built in the order written and destroyed in reverse. The clock comes first because
// the tree is constructed with it.
struct PreviewRig {
    FakeClock clock;
    SceneTree tree{clock};
    ViewServer server;
    PreviewRig() { server.attach(tree); }
    ~PreviewRig() {
        // The server is declared after the tree and so dies before it. Freeing the children here
        // ends the previews while the server is still attached, instead of leaving them to the
        // tree's own destructor.
        tree.root()->free_children();
        server.detach();
    }
    // A preview at the top left, sized, set up by `before` and on screen.
    template <class F>
    CosmeticPreview* make(Vec2 size, F before) {
        auto p = std::make_unique<CosmeticPreview>();
        CosmeticPreview* raw = p.get();
        // The callback runs before the preview enters the tree, so its fields are in place when
        // the view is built. The size is set after entering, and one frame then runs. A returned
        // preview has thus already had its first frame, and tests that count draws or read its
        // clock must include it.
        before(*raw);
        tree.root()->add_child(std::move(p));
        raw->set_size(size);
        frames(1);
        return raw;
    }
    CosmeticPreview* make(Vec2 size = {400, 400}) {
        return make(size, [](CosmeticPreview&) {});
    }
    void frames(int n, double dt = HZ60) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the step, so code that reads it during the step sees the same
            // time as code that adds up dt.
            clock.advance(dt);
            tree.step(dt);
        }
    }
};

// The view exists only once the preview is in a tree, so this must not be called on one that has
// not entered.
uint64_t draws(const CosmeticPreview* p) { return p->view()->draw_count(); }

// ---- layout --------------------------------------------------------------------------------------------

TEST(PreviewLayout, TheTallFrameFitsOrRisesAboveByItsOverflow) {
    struct Case {
        const char* what;
        Vec2 size;
        double overflow;  // as the holder sets it
        Rect2 picture;
        bool clipped;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 400 x 400: the square side would be 352; a frame kept inside is 380 / 1.25 = 304 wide.
    const Case cases[] = {
        {"inside", {400, 400}, 0, {{48, 0}, {304, 380}}, true},
        {"square-sized, rising", {400, 400}, 1, {{24, 371.2 - 440}, {352, 440}}, false},
        {"overflow past 1 clamps", {400, 400}, 7, {{24, 371.2 - 440}, {352, 440}}, false},
        {"non-finite overflow", {400, 400}, nan, {{48, 0}, {304, 380}}, true},
        // Wide and short: the height caps the side; the frame rises by its allowed share.
        {"short, half the headroom", {800, 300}, 0.5, {{400 - 285 / 1.125 / 2, 285 - 1.25 * 285 / 1.125}, {285 / 1.125, 1.25 * 285 / 1.125}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewRig rig;
        CosmeticPreview* p = rig.make(c.size, [&](CosmeticPreview& q) { q.top_overflow = c.overflow; });
        rig.frames(1);
        const Rect2 got{p->texture()->position(), p->texture()->size()};
        EXPECT_NEAR(got.position.x, c.picture.position.x, 1e-6);
        // For 800 x 300 at overflow 0.5 the bottom is at 0.95 x 300 = 285 and the width is 285 /
        // 1.125 = 253.33. The frame is 1.25 widths tall, 316.67, which puts its top at -31.67, or
        // 0.125 of the width above the control.
        EXPECT_NEAR(got.position.y, c.picture.position.y, 1e-6);
        EXPECT_NEAR(got.size.x, c.picture.size.x, 1e-6);
        EXPECT_NEAR(got.size.y, c.picture.size.y, 1e-6);
        EXPECT_EQ(p->clip_contents(), c.clipped);
        // The headroom never rises above the control by more than its allowed share.
        EXPECT_GE(got.position.y, -0.25 * std::clamp(std::isfinite(c.overflow) ? c.overflow : 0, 0.0, 1.0) * got.size.x - 1e-6);
        EXPECT_LE(got.end().y, c.size.y + 1e-6);
        // The effects stand near the hero's feet, scaled with the frame.
        const Fx* fx = p->effects();
        EXPECT_NEAR(fx->position().x, c.size.x / 2, 1e-6);
        // In the first case the picture ends at 380 and is 304 wide, so the effects stand at 380 -
        // 54.72 = 325.28. Particles are laid out for a frame 115 wide, which makes the scale 304 /
        // 115, about 2.64.
        EXPECT_NEAR(fx->position().y, got.end().y - 0.18 * got.size.x, 1e-6);
        EXPECT_NEAR(fx->scale().x, got.size.x / 115, 1e-9);
    }
}

TEST(PreviewLayout, ANewOverflowOrSizeLaysItOutAgain) {
    PreviewRig rig;
    CosmeticPreview* p = rig.make({400, 400});
    EXPECT_TRUE(p->clip_contents());
    p->top_overflow = 1;
    rig.frames(1);
    EXPECT_FALSE(p->clip_contents());
    EXPECT_NEAR(p->texture()->size().x, 352, 1e-6);
    // The width is now the shorter side, so the picture is 0.88 x 200 = 176 wide. The overflow of
    // 1 set earlier still holds.
    p->set_size({200, 400});
    rig.frames(1);
    EXPECT_NEAR(p->texture()->size().x, 176, 1e-6);
}

// ---- pointer scripts ----------------------------------------------------------------------------------------

struct Step {
    InputEventKind kind;
    // The scripts write -1 for the mouse and 0 or 1 for fingers.
    int pointer = MOUSE_POINTER;
    Vec2 at;
    MouseButton button = MouseButton::Left;
    // Marks a mouse event that the platform made out of a touch. The preview must swallow it, or
    // one finger would count as two pointers.
    bool from_touch = false;
    double wait_ms = 0;  // before this step
};

Step press(int pointer, Vec2 at, double wait = 0, MouseButton b = MouseButton::Left) {
    // Only the mouse carries a button; for a finger the argument b is ignored.
    return {InputEventKind::PointerPress, pointer, at, pointer == MOUSE_POINTER ? b : MouseButton::None, false, wait};
}
Step release(int pointer, Vec2 at, double wait = 0, MouseButton b = MouseButton::Left) {
    return {InputEventKind::PointerRelease, pointer, at, pointer == MOUSE_POINTER ? b : MouseButton::None, false, wait};
}
Step move(int pointer, Vec2 at, double wait = 0) {
    return {InputEventKind::PointerMove, pointer, at, MouseButton::None, false, wait};
}
Step cancel(int pointer, Vec2 at) { return {InputEventKind::PointerCancel, pointer, at, MouseButton::None}; }
Step touch_mouse(InputEventKind k, Vec2 at) { return {k, MOUSE_POINTER, at, MouseButton::Left, true}; }

struct Script {
    const char* what;
    std::vector<Step> steps;
    // Compared with the scheduler's active flag right after the last step. No frame runs in
    // between, so a reaction that started cannot have ended yet.
    bool tap;        // a reaction started
    double yaw;      // at the end, from a start of `start_yaw`
    double start_yaw = 0;
    // The tree's routing ends a left press at a right button's release, so
    // such a script is run only straight into the control.
    bool direct_only = false;
};

// The middle of the 400 x 400 preview, far enough from its edges for the scripts' moves.
const Vec2 O{200, 200};

std::vector<Script> scripts() {
    // One pixel to the right, which turns the hero by 0.012 radians once a drag has begun. Moves
    // short of 12 px from the press point turn nothing and are not made up later: steps to 4, 8,
    // 12 and 22 px turn by 4 + 10 = 14 px. A single move of 30 px turns by all 30. In the wrapping
    // script 3.1 + 0.384 = 3.484 passes pi and becomes about -2.799.
    const Vec2 r{1, 0};
    return {
        {"quick mouse tap", {press(-1, O), release(-1, O + Vec2{5, 3}, 120)}, true, 0},
        {"quick finger tap", {press(0, O), release(0, O + Vec2{-4, 4}, 450)}, true, 0},
        {"a press of 500 ms is no tap", {press(0, O), release(0, O, 500)}, false, 0},
        {"released 12 px away", {press(-1, O), release(-1, O + r * 12, 50)}, false, 0},
        // 4 px steps: the third reaches 12 px and turns by its own 4 px, later ones by theirs.
        {"a drag turns only past 12 px",
         {press(0, O), move(0, O + r * 4), move(0, O + r * 8), move(0, O + r * 12), move(0, O + r * 22),
          release(0, O + r * 22)},
         false, 0.012 * 14},
        {"a drag back to the press point is no tap",
         {press(-1, O), move(-1, O + r * 20), move(-1, O), release(-1, O, 10)}, false, 0},
        {"the yaw wraps past pi", {press(-1, O), move(-1, O + r * 12), move(-1, O + r * 32), release(-1, O + r * 32)},
         false, 3.1 + 0.012 * 32 - TAU, 3.1},
        {"a second finger does nothing",
         {press(0, O), press(1, O + r * 60), move(1, O + r * 120), release(1, O + r * 120), release(0, O, 100)},
         true, 0},
        {"a second finger's drag turns nothing",
         {press(0, O), press(1, O + r * 60), move(1, O + r * 120), move(0, O + r * 30), release(1, O),
          release(0, O + r * 30)},
         false, 0.012 * 30},
        {"a right click is no tap",
         {press(-1, O, 0, MouseButton::Right), release(-1, O, 20, MouseButton::Right)}, false, 0},
        {"a right click during a left tap changes nothing",
         {press(-1, O), press(-1, O, 10, MouseButton::Right), release(-1, O, 10, MouseButton::Right),
          release(-1, O, 10)},
         true, 0, 0, true},
        {"a cancelled touch is no tap", {press(0, O), cancel(0, O), release(0, O, 10)}, false, 0},
        {"touch-made mouse events are swallowed",
         {press(0, O), touch_mouse(InputEventKind::PointerPress, O), touch_mouse(InputEventKind::PointerMove, O + r * 40),
          touch_mouse(InputEventKind::PointerRelease, O + r * 40), release(0, O, 50)},
         true, 0},
        {"touch-made mouse events alone are no tap",
         {touch_mouse(InputEventKind::PointerPress, O), touch_mouse(InputEventKind::PointerRelease, O)}, false, 0},
    };
}

// Each script through the tree's routing, as the platform delivers it, and
// straight into the control, as a holder forwarding events would: both
// must come to the same.
TEST(PreviewPointer, ScriptsOfTapsAndDrags) {
    for (const bool routed : {true, false}) {
        for (const Script& s : scripts()) {
            if (routed && s.direct_only) continue;
            SCOPED_TRACE(std::string(s.what) + (routed ? " (routed)" : " (direct)"));
            PreviewRig rig;
            CosmeticPreview* p = rig.make({400, 400}, [&](CosmeticPreview& q) {
                q.skin_id = 25;
                q.drag_rotate = true;
                q.yaw = s.start_yaw;
            });
            // Without a reaction to start, the scripts that expect no tap would pass whatever the
            // pointer code did.
            ASSERT_TRUE(p->supports_tap_reactions());
            for (const Step& st : s.steps) {
                // Waiting moves the clock without running a frame, so the length of a press has to
                // be measured by the clock and not by counted frames.
                if (st.wait_ms > 0) rig.clock.advance(st.wait_ms / 1000.0);
                InputEvent e = InputEvent::pointer_event(st.kind, st.pointer, st.at, st.button);
                e.from_touch = st.from_touch;
                if (routed) {
                    rig.tree.deliver_input(e);
                } else {
                    // The event is passed by reference, and its handled flag afterwards tells
                    // whether the control took it.
                    p->_gui_input(e);
                    // A touch's mouse double is swallowed whatever it is.
                    if (st.from_touch) EXPECT_TRUE(e.handled);
                }
            }
            EXPECT_EQ(p->reactions()->active, s.tap);
            EXPECT_NEAR(p->yaw, s.yaw, 1e-9);
            EXPECT_FALSE(p->_dragging);
            // -2 means that no pointer is held. It cannot be -1, which is the mouse, nor 0, which
            // is a finger.
            EXPECT_EQ(p->_pointer_id, -2);
        }
    }
}

TEST(PreviewPointer, OffItLetsThePointerPassAndReactsToNothing) {
    PreviewRig rig;
    CosmeticPreview* p = rig.make({400, 400}, [](CosmeticPreview& q) { q.skin_id = 25; });
    // With drag_rotate off the control ignores the pointer in routing. The direct call below
    // checks that its handler leaves the event alone as well, for holders that forward events
    // themselves.
    EXPECT_EQ(p->mouse_filter(), MouseFilter::Ignore);
    InputEvent e = InputEvent::pointer_event(InputEventKind::PointerPress, 0, O);
    p->_gui_input(e);
    EXPECT_FALSE(e.handled);
    EXPECT_FALSE(p->_dragging);
    // Switched on later: it takes the pointer from the next frame on.
    p->drag_rotate = true;
    // The filter follows drag_rotate on a frame, not at the moment the field is set, so a press
    // delivered before this frame would still pass through.
    rig.frames(1);
    EXPECT_EQ(p->mouse_filter(), MouseFilter::Stop);
    for (const Step& st : {press(0, O), release(0, O, 50)}) {
        InputEvent ev = InputEvent::pointer_event(st.kind, st.pointer, st.at);
        rig.clock.advance(st.wait_ms / 1000.0);
        rig.tree.deliver_input(ev);
    }
    EXPECT_TRUE(p->reactions()->active);
}

TEST(PreviewPointer, OnTheLobbyPodiumATapIsTheLobbysAndNoFloorIsDrawn) {
    PreviewRig rig;
    CosmeticPreview* p = rig.make({400, 400}, [](CosmeticPreview& q) {
        q.skin_id = 31;
        q.drag_rotate = true;
        // This meta entry alone marks the podium. It turns a tap into the model_tapped signal and
        // leaves out the floor.
        q.set_meta("lobby_podium", true);
    });
    int tapped = 0;
    p->model_tapped.connect(p, [&] { ++tapped; });
    for (const Step& st : {press(-1, O), release(-1, O, 80)}) {
        rig.clock.advance(st.wait_ms / 1000.0);
        InputEvent e = InputEvent::pointer_event(st.kind, st.pointer, st.at, st.button);
        rig.tree.deliver_input(e);
    }
    EXPECT_EQ(tapped, 1);
    EXPECT_FALSE(p->reactions()->active) << "the lobby plays the reaction itself";
    // Forces a rebuild, so that an empty list shows that the podium draws nothing.
    p->queue_redraw();
    p->update_draw_list();
    EXPECT_TRUE(p->draw_list().commands().empty());
}

TEST(PreviewPointer, LosingFocusOrHidingEndsTheDragAndTheReaction) {
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hidden" : "focus lost");
        PreviewRig rig;
        CosmeticPreview* p = rig.make({400, 400}, [](CosmeticPreview& q) {
            q.skin_id = 44;
            q.drag_rotate = true;
            // With motion on, the ordinary cadence would keep drawing and hide the single
            // restoring draw counted at the end.
            q.motion_enabled = false;
        });
        ASSERT_TRUE(p->play_tap_reaction());
        rig.frames(3);
        InputEvent down = InputEvent::pointer_event(InputEventKind::PointerPress, 0, O);
        rig.tree.deliver_input(down);
        ASSERT_TRUE(p->_dragging);
        // Hiding and losing focus reach the preview by different paths, yet both must drop the
        // held pointer, stop the reaction and leave one ordinary draw owed.
        if (hide) {
            p->hide();
        } else {
            InputEvent lost = InputEvent::notification(InputEventKind::FocusLost);
            rig.tree.deliver_input(lost);
        }
        EXPECT_FALSE(p->reactions()->active);
        EXPECT_FALSE(p->_dragging);
        EXPECT_EQ(p->_pointer_id, -2);
        // The view still shows a pose from the middle of the reaction. This flag keeps the debt
        // until the preview can draw again, which for the hidden case is only after show().
        EXPECT_TRUE(p->_restore_pose);
        // Back on screen, the ordinary pose is drawn once and then nothing.
        if (hide) p->show();
        const uint64_t before = draws(p);
        rig.frames(20);
        EXPECT_EQ(draws(p), before + 1);
    }
}

// ---- cadence -----------------------------------------------------------------------------------------

TEST(PreviewCadence, AStillPreviewDrawsOnlyWhatChanges) {
    PreviewRig rig;
    CosmeticPreview* p = rig.make({400, 400}, [](CosmeticPreview& q) {
        q.skin_id = 25;
        q.motion_enabled = false;
        q.drag_rotate = true;
    });
    rig.frames(30);
    EXPECT_EQ(draws(p), 1u) << "its first frame, then nothing";

    p->mode = "win";
    rig.frames(30);
    EXPECT_EQ(draws(p), 2u) << "one for the new mode";
    p->yaw = 0.18;
    rig.frames(30);
    EXPECT_EQ(draws(p), 3u) << "one for a turn set from outside";

    // A held drag draws on every frame of its cadence, then once more after it.
    InputEvent down = InputEvent::pointer_event(InputEventKind::PointerPress, 0, O);
    rig.tree.deliver_input(down);
    // The moves are 3 px each, so the first three stay short of the 12 px limit, yet each of the
    // ten frames draws because the pointer is held: 3 + 10 = 13. The release at 30 px is too far
    // away for a tap, so no reaction adds draws of its own.
    for (int i = 1; i <= 10; ++i) {
        InputEvent m = InputEvent::pointer_event(InputEventKind::PointerMove, 0, O + Vec2{3.0 * i, 0});
        rig.tree.deliver_input(m);
        rig.frames(1);
    }
    EXPECT_EQ(draws(p), 13u);
    InputEvent up = InputEvent::pointer_event(InputEventKind::PointerRelease, 0, O + Vec2{30, 0});
    rig.tree.deliver_input(up);
    rig.frames(30);
    EXPECT_EQ(draws(p), 14u) << "one restore after the drag";

    // A reaction draws each of its frames, then one ordinary frame.
    ASSERT_TRUE(p->play_tap_reaction());
    int reacting = 0;
    uint64_t at_start = draws(p);
    // The limit of 120 frames ends the loop even if the reaction never does; the checks below then
    // fail instead of the test hanging.
    while (p->reactions()->active && reacting < 120) {
        rig.frames(1);
        ++reacting;
    }
    EXPECT_EQ(draws(p) - at_start, uint64_t(reacting));
    // 0.64 s at 60 frames a second is 38.4 frames, so the count may come out on either side of it.
    EXPECT_NEAR(reacting, 0.64 * 60, 1.0);
    rig.frames(30);
    EXPECT_EQ(draws(p) - at_start, uint64_t(reacting) + 1) << "one restore after the reaction";

    // Scrolling pauses it; nothing is owed afterwards.
    p->scrolling = true;
    // The new mode is set while scrolling holds back all drawing. It must be remembered and cost
    // exactly one draw when scrolling ends, however many frames went by.
    p->mode = "idle";
    rig.frames(10);
    const uint64_t scrolled = draws(p);
    EXPECT_EQ(scrolled, at_start + reacting + 1);
    p->scrolling = false;
    rig.frames(10);
    EXPECT_EQ(draws(p), scrolled + 1) << "the mode set while paused";
}

TEST(PreviewCadence, ItsClockKeepsRealTimeAtEveryCadence) {
    struct Case {
        double fps, hz;
        int renders_per_second;
    };
    for (const Case c : {Case{45, 60, 45}, Case{30, 60, 30}, Case{20, 144, 20}, Case{60, 60, 60}, Case{24, 60, 24},
                         Case{500, 60, 60}}) {
        SCOPED_TRACE(std::to_string(c.fps) + " renders a second on " + std::to_string(c.hz) + " Hz frames");
        PreviewRig rig;
        CosmeticPreview* p = rig.make({300, 300}, [&](CosmeticPreview& q) {
            q.fps = c.fps;
            q.mode = "run";
        });
        const int per_second = int(c.hz);
        // The first second is run but not counted, which leaves the first frame's draw out of the
        // rates. In the last case 500 renders are asked for, but a frame renders at most once, so
        // 60 is the most there can be.
        rig.frames(per_second, 1.0 / c.hz);
        for (int second = 0; second < 5; ++second) {
            const uint64_t before = draws(p);
            const double clock = p->clock;
            rig.frames(per_second, 1.0 / c.hz);
            // The cadence need not line up with whole seconds, so a render may fall just before or
            // just after a boundary.
            EXPECT_NEAR(double(draws(p) - before), c.renders_per_second, 1.0);
            // At 45 renders on 60 Hz frames, renders are sometimes one frame apart and sometimes
            // two. The clock therefore has to advance by the time that really passed, whatever the
            // gap.
            EXPECT_NEAR(p->clock - clock, 1.0, 0.01) << "a second of its own clock each second";
        }
    }
}

TEST(PreviewCadence, FieldsFromTheMenusAreBroughtIntoRange) {
    struct Case {
        const char* what;
        double fps, overflow, yaw;
        double want_fps, want_overflow, want_yaw;
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"in range", 45, 0.5, 1.0, 45, 0.5, 1.0},
        {"non-finite keep their defaults", nan, inf, -inf, 60, 0, 0},
        {"too fast, too high", 1000, 2, 4.0, 240, 1, 4.0 - TAU},
        {"too slow, too low", 0, -1, -4.0, 1, 0, TAU - 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewRig rig;
        CosmeticPreview* p = rig.make();
        p->fps = c.fps;
        p->top_overflow = c.overflow;
        p->yaw = c.yaw;
        // The fields are plain and are written unchecked; the next frame brings them into range
        // and stores the result back. The rate is held to 1..240 and the overflow to 0..1, while
        // the yaw wraps by a full turn, so 4.0 becomes about -2.283.
        rig.frames(1);
        EXPECT_EQ(p->fps, c.want_fps);
        EXPECT_EQ(p->top_overflow, c.want_overflow);
        EXPECT_NEAR(p->yaw, c.want_yaw, 1e-12);
    }
}

TEST(PreviewCadence, TurningDragYawAndTheJumpHopMoveTheRig) {
    PreviewRig rig;
    CosmeticPreview* p = rig.make({300, 300}, [](CosmeticPreview& q) {
        q.skin_id = 26;
        q.rotation_enabled = true;
        q.drag_rotate = true;
        q.yaw = 0.3;
        q.mode = "jump";
        q.fps = 60;
    });
    // With the frame already run while the preview was made, this is exactly 60 frames, or one
    // second.
    rig.frames(59);
    AnimalModel* cat = p->view()->cat;
    EXPECT_NEAR(p->rotation_clock, 0.65, 1e-6) << "60 frames of 0.65 radians a second";
    EXPECT_NEAR(cat->rig->rotation().y, p->rotation_clock + 0.3, 1e-5) << "its own turn plus the drag's";
    // The hop on top of the pose: one every 1.4 s, here at t = 1.
    const double t = p->clock;
    ASSERT_NEAR(t, 1.0, 1e-9);
    // Must be read before the pose call below, which sets the rig's height afresh without the hop.
    // The difference between the two heights is the hop alone: 0.25 x sin(pi / 1.4), about 0.195.
    const float hopped = cat->rig->position().y;
    cat->pose(t, "jump", 0.0, 0.0, 0.0);
    EXPECT_NEAR(hopped - cat->rig->position().y, 0.25 * std::abs(std::sin(PI / 1.4)), 1e-5);
}

// ---- skins and reactions ---------------------------------------------------------------------------------

TEST(PreviewReactions, ASkinOfTheSameHeroKeepsTheCycleAnotherHeroRestartsIt) {
    PreviewRig rig;
    CosmeticPreview* p = rig.make({300, 300}, [](CosmeticPreview& q) { q.skin_id = 30; });
    // An ASSERT inside a lambda leaves only the lambda, so the test goes on after a failure here.
    // Sixty frames are one second, by which time the reaction has to be over.
    auto play_through = [&] {
        ASSERT_TRUE(p->play_tap_reaction());
        rig.frames(60);
        ASSERT_FALSE(p->reactions()->active);
    };
    play_through();
    // Kept to compare by address: the same scheduler object means that its place in the cycle was
    // kept too.
    const ZuzuReactions* dudi = p->reactions();
    p->set_cosmetic(33, {});
    EXPECT_EQ(p->reactions(), dudi) << "one scheduler for every Dudi skin";
    ASSERT_TRUE(p->play_tap_reaction());
    EXPECT_EQ(p->reactions()->index, 1) << "bunny_hop follows sweet_blink";
    // Changing skin cancels the reaction playing, with no restore owed.
    p->set_cosmetic(24, {});
    // The new skin brings its own pose, so there is nothing to put back. Losing focus, by
    // contrast, does leave a restore owed.
    EXPECT_FALSE(p->_restore_pose);
    ASSERT_TRUE(p->play_tap_reaction());
    EXPECT_EQ(p->reactions()->index, 0) << "Zuzu starts with happy_blink";
    EXPECT_EQ(std::string(ZuzuReactions::NAMES[p->reactions()->index]), "happy_blink");
}

TEST(PreviewReactions, ClassicSkinsReactOnlyWithAnOlderFaceRig) {
    // Every classic skin has a face rig; under --legacy-models none has.
    for (bool legacy : {false, true}) {
        // The arguments have to be in place before the rig is made, because the hero model is
        // built as the preview enters the tree. They hold for all three skins of this pass.
        test::HeroArgs args(legacy ? std::vector<std::string>{"--legacy-models"} : std::vector<std::string>{});
        for (int id : {0, 5, 20}) {
            SCOPED_TRACE(std::to_string(id) + (legacy ? " under --legacy-models" : ""));
            PreviewRig rig;
            CosmeticPreview* p = rig.make({300, 300}, [&](CosmeticPreview& q) { q.skin_id = id; });
            ASSERT_NE(p->view()->cat, nullptr);
            // Despite its name, legacy_face is set when --legacy-models is absent and null when it
            // is given; the reactions depend on it.
            EXPECT_EQ(p->view()->cat->legacy_face != nullptr, !legacy);
            EXPECT_EQ(p->supports_tap_reactions(), !legacy);
            EXPECT_EQ(p->play_tap_reaction(), !legacy);
        }
    }
}

TEST(PreviewReactions, SetBeforeEnteringOnlyStoresAndACardPreviewSmilesSoftly) {
    PreviewRig rig;
    auto owned = std::make_unique<CosmeticPreview>();
    // Taken before ownership moves into the tree, which leaves the unique_ptr empty.
    CosmeticPreview* p = owned.get();
    p->set_cosmetic(45, {{"hat", "crown"}});
    EXPECT_EQ(p->view(), nullptr) << "nothing is built before it is on screen";
    // There is no view yet and so no hero to react. The call returns false, and the skin and
    // outfit stored above are used once the preview enters the tree.
    EXPECT_FALSE(p->play_tap_reaction());
    p->card_expression = true;
    rig.tree.root()->add_child(std::move(owned));
    rig.frames(1);
    ASSERT_NE(p->view(), nullptr);
    ASSERT_NE(p->view()->cat, nullptr);
    EXPECT_EQ(p->view()->cat->skin_id, 45);
    EXPECT_TRUE(p->view()->cat->soft_preview_smile);
    EXPECT_EQ(p->effects()->outfit.at("hat"), "crown");
    p->card_expression = false;
    rig.frames(1);
    EXPECT_FALSE(p->view()->cat->soft_preview_smile);
}

TEST(PreviewReactions, TheReviewScreensFieldsReachTheView) {
    for (const bool reference : {false, true}) {
        PreviewRig rig;
        CosmeticPreview* p = rig.make({300, 300}, [&](CosmeticPreview& q) {
            q.skin_id = 24;
            q.reference_preview = reference;
            q.resolution = 512;
        });
        EXPECT_EQ(p->view()->reference_preview, reference);
        EXPECT_EQ(p->view()->width(), 512);
        // The picture is 1.25 times as tall as it is wide, so a resolution of 512 gives 512 x 640.
        EXPECT_EQ(p->view()->height(), 640);
        EXPECT_EQ(p->view()->msaa(), 2);
        EXPECT_EQ(p->fps, 60);
    }
}

// ---- the floor -------------------------------------------------------------------------------------

TEST(PreviewFloor, ARingAlwaysAndADiscWithShadows) {
    for (const bool shadow : {true, false}) {
        SCOPED_TRACE(shadow ? "shadows" : "no shadows");
        PreviewRig rig;
        CosmeticPreview* p = rig.make({500, 400}, [&](CosmeticPreview& q) { q.render_shadow = shadow; });
        // Rebuilds the list with the current shadow setting. For 500 x 400 the shorter side is
        // 400, so the floor is centred at (250, 328), with a disc of 116 x 23.2 and a ring of 132
        // x 26.4 in radii.
        p->queue_redraw();
        p->update_draw_list();
        int discs = 0, rings = 0;
        for (const DrawCommand& c : p->draw_list().commands()) {
            if (auto* e = std::get_if<draw::Ellipse>(&c)) {
                ++discs;
                EXPECT_NEAR(e->center.x, 250, 1e-9);
                EXPECT_NEAR(e->center.y, 0.82 * 400, 1e-9);
                EXPECT_NEAR(e->radii.x, 0.29 * 400, 1e-9);
                EXPECT_NEAR(e->radii.y, 0.2 * 0.29 * 400, 1e-9);
                EXPECT_NEAR(e->color.a, 0.35, 1e-6);
            }
            if (auto* l = std::get_if<draw::Polyline>(&c)) {
                ++rings;
                ASSERT_EQ(l->points.size(), 64u);
                const double rx = 0.33 * 400, ry = 0.2 * rx;
                for (const Vec2 q : l->points) {
                    const Vec2 d = q - Vec2{250, 328};
                    // Puts each point into the ellipse equation, which holds whatever angle the
                    // outline starts from and whichever way it runs.
                    EXPECT_NEAR(d.x * d.x / (rx * rx) + d.y * d.y / (ry * ry), 1.0, 1e-9);
                }
                EXPECT_NEAR(l->width, 2.0, 1e-9);
                ASSERT_FALSE(l->colors.empty());
                EXPECT_NEAR(l->colors[0].a, 0.24, 1e-6);
                EXPECT_TRUE(l->closed);
            }
        }
        EXPECT_EQ(discs, shadow ? 1 : 0);
        EXPECT_EQ(rings, 1);
    }
}

// ---- effect particles ---------------------------------------------------------------------------------

std::unique_ptr<Fx> made(Outfit outfit, double t, bool run, bool jump, double facing = 1.0) {
    auto fx = std::make_unique<Fx>();
    fx->outfit = std::move(outfit);
    // The particles depend only on what is passed here and on the outfit, so no frames need to run
    // first.
    fx->animate(t, run, jump, facing);
    return fx;
}

TEST(EffectParticles, EachSlotShowsOnlyInItsStateAndNotWhenNone) {
    struct Case {
        const char* what;
        Outfit outfit;
        bool run, jump;
        size_t trail, burst;
    };
    const Case cases[] = {
        {"running with a trail", {{"trail", "stars"}}, true, false, 6, 0},
        {"standing with a trail", {{"trail", "stars"}}, false, false, 0, 0},
        {"running with the trail none", {{"trail", "none"}, {"jump_fx", "hearts"}}, true, false, 0, 0},
        {"jumping with a burst", {{"trail", "stars"}, {"jump_fx", "hearts"}}, false, true, 0, 7},
        {"jumping with no burst slot", {{"trail", "stars"}}, false, true, 0, 0},
        {"both at once", {{"trail", "hearts"}, {"jump_fx", "sparkles"}}, true, true, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fx = made(c.outfit, 0.4, c.run, c.jump);
        // A trail gives six particles and a burst seven, so both together give 13.
        EXPECT_EQ(fx->particles().size(), c.trail + c.burst);
    }
}

TEST(EffectParticles, TheTrailWavesBehindTheHeroAndFades) {
    // At clock 0 particle i sits at (-(15 + 8 i), -5 + 4 sin(-i)).
    const double want_y[] = {-5, -8.365884, -8.637190, -5.564480, -1.972790, -1.164303};
    for (const double facing : {1.0, -1.0}) {
        SCOPED_TRACE(facing);
        // The temporary effects object dies at the end of this statement; auto copies the
        // particles, so they outlive it.
        const auto ps = made({{"trail", "stars"}}, 0.0, true, false, facing)->particles();
        ASSERT_EQ(ps.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(ps[i].position.x, -facing * (15 + 8.0 * i), 1e-9);
            EXPECT_NEAR(ps[i].position.y, want_y[i], 1e-5);
            // From 0.8 for the particle nearest the hero down to 0.25 for the sixth, so the last
            // one is still visible.
            EXPECT_NEAR(ps[i].color.a, 0.8 - 0.11 * i, 1e-6);
        }
    }
    // A quarter period of the wave later the first particle is at its crest.
    const auto later = made({{"trail", "stars"}}, PI / 14, true, false);
    // The wave runs at 7 radians a second, so at pi / 14 its angle is pi / 2 and the height is -5
    // + 4 = -1.
    EXPECT_NEAR(later->particles()[0].position.y, -1, 1e-9);
}

TEST(EffectParticles, TheBurstWidensSinksAndFadesOver1point4Seconds) {
    struct Case {
        double clock;
        double radius, drop, alpha;
    };
    // With p as the part of the 1.4 s period gone by, the radius is 12 + 32 p, the drop 12 + 18 p
    // and the alpha 0.85 (1 - p). At 1.05 s p is 0.75, which gives 36, 25.5 and 0.2125. At 1.4 s p
    // is 0 again and the burst starts over; 2.1 s equals 0.7 s.
    for (const Case c : {Case{0.0, 12, 12, 0.85}, Case{0.7, 28, 21, 0.425}, Case{1.05, 36, 25.5, 0.2125},
                         Case{1.4, 12, 12, 0.85}, Case{2.1, 28, 21, 0.425}}) {
        SCOPED_TRACE(c.clock);
        const auto ps = made({{"jump_fx", "stars"}}, c.clock, false, true)->particles();
        ASSERT_EQ(ps.size(), 7u);
        // From one side over the top to the other.
        EXPECT_NEAR(ps[0].position.x, -c.radius, 1e-6);
        EXPECT_NEAR(ps[0].position.y, c.drop, 1e-6);
        EXPECT_NEAR(ps[3].position.x, 0, 1e-6);
        EXPECT_NEAR(ps[3].position.y, c.drop - c.radius, 1e-6);
        EXPECT_NEAR(ps[6].position.x, c.radius, 1e-6);
        EXPECT_NEAR(ps[6].position.y, c.drop, 1e-6);
        // Seven particles share a half circle in steps of 30 degrees. The second has cosine
        // sqrt(3) / 2 and sine 1/2, and y grows downwards, so going up is a subtraction.
        EXPECT_NEAR(ps[1].position.x, -c.radius * std::sqrt(3.0) / 2, 1e-6);
        EXPECT_NEAR(ps[1].position.y, c.drop - c.radius / 2, 1e-6);
        for (const auto& p : ps) EXPECT_NEAR(p.color.a, c.alpha, 1e-6);
    }
}

// Hue 0..1 of a colour of full value.
double hue_of(Color c) {
    // The spread d must not be 0, so a grey cannot be passed in.
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    double h = 0;
    if (mx == c.r) h = std::fmod((c.g - c.b) / d, 6.0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2;
    else h = (c.r - c.g) / d + 4;
    h /= 6;
    // A red that leans to blue comes out negative: (1, 0.45, 0.725) gives -0.5 / 6 = -0.083, which
    // is hue 0.917.
    return h < 0 ? h + 1 : h;
}

TEST(EffectParticles, ARainbowTrailHasSixHuesThatDrift) {
    struct Case {
        double clock;
        double first_hue;
    };
    // The three cases fit a drift of 0.3 of the hue circle a second: 0.6 after 2 s, and 3.0 after
    // 10 s, which wraps to 0.
    for (const Case c : {Case{0.0, 0.0}, Case{2.0, 0.6}, Case{10.0, 0.0}}) {
        SCOPED_TRACE(c.clock);
        const auto ps = made({{"trail", "rainbow"}}, c.clock, true, false)->particles();
        ASSERT_EQ(ps.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            const Color col = ps[i].color;
            // At clock 2 the fourth particle has 0.6 + 0.48 = 1.08, so its hue is 0.08.
            const double want = std::fmod(c.first_hue + 0.16 * i, 1.0);
            EXPECT_NEAR(hue_of(col), want, 1e-5) << i;
            EXPECT_NEAR(std::max({col.r, col.g, col.b}), 1.0, 1e-6) << "value 1";
            EXPECT_NEAR(1 - std::min({col.r, col.g, col.b}), 0.55, 1e-6) << "saturation 0.55";
            EXPECT_NEAR(col.a, 0.8 - 0.11 * i, 1e-6);
            EXPECT_EQ(ps[i].shape, Fx::Shape::Sparkle);
            EXPECT_NEAR(ps[i].radius, 3.1, 1e-9);
        }
    }
}

TEST(EffectParticles, EachItemHasItsShapeSizeAndColourAndDrawsIt) {
    struct Case {
        const char* item;
        Fx::Shape shape;
        double radius;
        const char* colour;
        size_t polygon_points, circles;
    };
    const Case cases[] = {
        {"hearts", Fx::Shape::Heart, 3.2, "fa7da3", 3, 2},
        {"sparkles", Fx::Shape::Sparkle, 3.4, "a6ffc9", 8, 0},
        {"stars", Fx::Shape::Star, 3.4, "ffd466", 10, 0},
        {"glitter", Fx::Shape::Star, 3.4, "ffd466", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const auto made_fx = made({{"jump_fx", c.item}}, 0.0, false, true);
        Fx& fx = *made_fx;
        const auto ps = fx.particles();
        ASSERT_EQ(ps.size(), 7u);
        EXPECT_EQ(ps[0].shape, c.shape);
        EXPECT_NEAR(ps[0].radius, c.radius, 1e-9);
        // At clock 0 a burst particle has alpha 0.85. Setting it to 1 leaves only the item's own
        // colour to compare.
        EXPECT_EQ(ps[0].color.with_alpha(1).to_hex(), c.colour);
        fx.queue_redraw();
        fx.update_draw_list();
        size_t polygons = 0, circles = 0;
        for (const DrawCommand& cmd : fx.draw_list().commands()) {
            if (auto* poly = std::get_if<draw::Polygon>(&cmd)) {
                ++polygons;
                EXPECT_EQ(poly->points.size(), c.polygon_points);
                // A heart is a triangle with two circles, so it has no star outline to measure.
                // The other shapes are a single polygon whose points alternate between an outer
                // and an inner radius.
                if (c.shape != Fx::Shape::Heart) {
                    // The first point straight up at the full radius, the next well inside.
                    const Vec2 centre = ps[polygons - 1].position;
                    // The counter was raised just above, so polygons - 1 is the particle being
                    // drawn. This holds because each particle draws exactly one polygon, in the
                    // order of the list.
                    EXPECT_NEAR(poly->points[0].x, centre.x, 1e-9);
                    EXPECT_NEAR(poly->points[0].y, centre.y - c.radius, 1e-9);
                    EXPECT_NEAR(poly->points[1].distance_to(centre), 0.38 * c.radius, 1e-9);
                }
            }
            if (std::get_if<draw::Circle>(&cmd)) ++circles;
        }
        EXPECT_EQ(polygons, 7u);
        // Hearts give 7 x 2 = 14 circles and the other items none.
        EXPECT_EQ(circles, 7 * c.circles);
    }
}

}  // namespace
}  // namespace pz
