// Tweens: the easing curves against their textbook forms, and the step
// machinery (sequence, parallel, delays, loops, callbacks, kill, ownership).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"

namespace pz {
namespace {

// ---- curves -----------------------------------------------------------------------------------

// The textbook forms, written out one by one (not derived from each other).
constexpr double C1 = 1.70158, C2 = C1 * 1.525, C3 = C1 + 1;
// These are the angular speeds of the elastic wave. C4 multiplies 10t, giving one swing per 0.3 of
// t; C5 multiplies 20t, giving one per 0.225.
const double C4 = 2 * M_PI / 3, C5 = 2 * M_PI / 4.5;

// Four parabolas that meet at height 1, since n1 equals d1 squared, with low points at 0, 0.75,
// 0.9375 and 0.984375. For t = 0.5 the second piece applies: 7.5625 * (0.5 - 0.54545)^2 + 0.75 =
// 0.765625.
double bounce_out_ref(double t) {
    const double n1 = 7.5625, d1 = 2.75;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) return n1 * (t - 1.5 / d1) * (t - 1.5 / d1) + 0.75;
    if (t < 2.5 / d1) return n1 * (t - 2.25 / d1) * (t - 2.25 / d1) + 0.9375;
    return n1 * (t - 2.625 / d1) * (t - 2.625 / d1) + 0.984375;
}

// Handles In and Out explicitly and treats every other ease as InOut, so it must not be called
// with OutIn. The tests build their OutIn expectation from the Out and In values instead.
double reference(Trans trans, Ease ease, double t) {
    using std::cos, std::sin, std::pow, std::sqrt;
    const bool lo = t < 0.5;
    switch (trans) {
        case Trans::Linear: return t;
        case Trans::Sine:
            if (ease == Ease::In) return 1 - cos(t * M_PI / 2);
            if (ease == Ease::Out) return sin(t * M_PI / 2);
            return -(cos(M_PI * t) - 1) / 2;
        case Trans::Quad:
            if (ease == Ease::In) return t * t;
            if (ease == Ease::Out) return 1 - (1 - t) * (1 - t);
            return lo ? 2 * t * t : 1 - pow(-2 * t + 2, 2) / 2;
        case Trans::Cubic:
            if (ease == Ease::In) return t * t * t;
            if (ease == Ease::Out) return 1 - pow(1 - t, 3);
            // InOut squeezes the In curve into the first half and its mirror image into the
            // second. At t = 0.25 this gives 4 * 0.015625 = 0.0625, and at 0.75 it gives 1 - 0.125
            // / 2 = 0.9375.
            return lo ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3) / 2;
        case Trans::Quart:
            if (ease == Ease::In) return pow(t, 4);
            if (ease == Ease::Out) return 1 - pow(1 - t, 4);
            return lo ? 8 * pow(t, 4) : 1 - pow(-2 * t + 2, 4) / 2;
        case Trans::Quint:
            if (ease == Ease::In) return pow(t, 5);
            if (ease == Ease::Out) return 1 - pow(1 - t, 5);
            return lo ? 16 * pow(t, 5) : 1 - pow(-2 * t + 2, 5) / 2;
        case Trans::Expo:
            // At t = 0 this yields 2^-10, not 0, so the formula does not meet the exact end values
            // that a later test demands of ease_value().
            if (ease == Ease::In) return pow(2, 10 * t - 10);
            if (ease == Ease::Out) return 1 - pow(2, -10 * t);
            return lo ? pow(2, 20 * t - 10) / 2 : (2 - pow(2, -20 * t + 10)) / 2;
        case Trans::Circ:
            if (ease == Ease::In) return 1 - sqrt(1 - t * t);
            if (ease == Ease::Out) return sqrt(1 - (t - 1) * (t - 1));
            return lo ? (1 - sqrt(1 - 4 * t * t)) / 2 : (sqrt(1 - pow(-2 * t + 2, 2)) + 1) / 2;
        case Trans::Back:
            // C3 is C1 + 1 so that the curve ends at exactly 1. It dips below zero on the way: at
            // t = 0.5 it is about -0.0877, so results outside 0 to 1 are expected here.
            if (ease == Ease::In) return C3 * t * t * t - C1 * t * t;
            if (ease == Ease::Out) return 1 + C3 * pow(t - 1, 3) + C1 * pow(t - 1, 2);
            return lo ? (pow(2 * t, 2) * ((C2 + 1) * 2 * t - C2)) / 2
                      : (pow(2 * t - 2, 2) * ((C2 + 1) * (t * 2 - 2) + C2) + 2) / 2;
        case Trans::Elastic:
            if (ease == Ease::In) return -pow(2, 10 * t - 10) * sin((t * 10 - 10.75) * C4);
            if (ease == Ease::Out) return pow(2, -10 * t) * sin((t * 10 - 0.75) * C4) + 1;
            return lo ? -(pow(2, 20 * t - 10) * sin((20 * t - 11.125) * C5)) / 2
                      : (pow(2, -20 * t + 10) * sin((20 * t - 11.125) * C5)) / 2 + 1;
        case Trans::Bounce:
            // In is Out turned around in both time and value, so all three eases rest on the one
            // helper. InOut at t = 0.25 is (1 - 0.765625) / 2 = 0.1171875.
            if (ease == Ease::In) return 1 - bounce_out_ref(1 - t);
            if (ease == Ease::Out) return bounce_out_ref(t);
            return lo ? (1 - bounce_out_ref(1 - 2 * t)) / 2 : (1 + bounce_out_ref(2 * t - 1)) / 2;
    }
    // Reached only by a value without a case above. NaN fails any EXPECT_NEAR, so a curve added to
    // the list without a reference formula shows up as a failure.
    return NAN;
}

// Indexed in step with TRANS_NAMES, and the loops below count to a literal 11. A new curve needs
// an entry in both arrays and a higher bound in both loops.
const Trans ALL_TRANS[] = {Trans::Linear, Trans::Sine,  Trans::Quad, Trans::Cubic,   Trans::Quart, Trans::Quint,
                           Trans::Expo,   Trans::Circ, Trans::Back, Trans::Elastic, Trans::Bounce};
const char* const TRANS_NAMES[] = {"linear", "sine", "quad",    "cubic",  "quart", "quint",
                                   "expo",   "circ", "back", "elastic", "bounce"};

TEST(EaseCurves, MatchTheirClosedForms) {
    for (int i = 0; i < 11; ++i) {
        for (Ease ease : {Ease::In, Ease::Out, Ease::InOut}) {
            // Interior points only, because the expo formulas do not reach 0 and 1 exactly at the
            // ends. The midpoint is where InOut switches from one half to the other.
            for (double t : {0.25, 0.5, 0.75}) {
                EXPECT_NEAR(ease_value(ALL_TRANS[i], ease, t), reference(ALL_TRANS[i], ease, t), 1e-6)
                    << TRANS_NAMES[i] << " ease " << int(ease) << " at " << t;
            }
        }
    }
}

TEST(EaseCurves, OutInIsOutThenInAndEveryCurveSpansZeroToOne) {
    for (int i = 0; i < 11; ++i) {
        Trans tr = ALL_TRANS[i];
        // OutIn plays the whole Out curve in the first half at half height, then In in the second.
        // For Quad that is 0.75 / 2 = 0.375 at t = 0.25 and 0.5 + 0.25 / 2 = 0.625 at t = 0.75.
        EXPECT_NEAR(ease_value(tr, Ease::OutIn, 0.25), reference(tr, Ease::Out, 0.5) / 2, 1e-6) << TRANS_NAMES[i];
        EXPECT_NEAR(ease_value(tr, Ease::OutIn, 0.75), 0.5 + reference(tr, Ease::In, 0.5) / 2, 1e-6) << TRANS_NAMES[i];
        for (Ease ease : {Ease::In, Ease::Out, Ease::InOut, Ease::OutIn}) {
            // Exact equality is intended: a finished tween has to land on its target value, not
            // merely close to it.
            EXPECT_EQ(ease_value(tr, ease, 0.0), 0.0) << TRANS_NAMES[i];
            EXPECT_EQ(ease_value(tr, ease, 1.0), 1.0) << TRANS_NAMES[i];
            // InOut and OutIn are symmetric, so they must pass through the middle. In and Out need
            // not, and for them the tolerance of 1.0 leaves just a coarse bound.
            EXPECT_NEAR(ease_value(tr, ease, 0.5), 0.5, ease == Ease::In || ease == Ease::Out ? 1.0 : 1e-9);
            EXPECT_EQ(ease_value(tr, ease, -3.0), 0.0);  // clamped
            EXPECT_EQ(ease_value(tr, ease, 7.0), 1.0);
            // NaN counts as the start of the curve, so it does not spread into the animated value.
            EXPECT_EQ(ease_value(tr, ease, NAN), 0.0);
        }
    }
}

// ---- steps ------------------------------------------------------------------------------------

struct TweenTest : testing::Test {
    SceneTree tree;
    // Initialised from tree, so it has to stay declared after it.
    Node* owner = tree.root()->add<Node>("Owner");
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) tree.step(dt);
    }
};

TEST_F(TweenTest, SequenceCarriesLeftoverTimeIntoTheNextStep) {
    double x = -1;
    auto t = owner->create_tween();
    t->tween_property<double>([&](double v) { x = v; }, 0.0, 10.0, 1.0);
    // The start value is given as a getter, which is read when this step begins. By then x is 10;
    // reading it while the tween is being built would give -1.
    t->tween_property<double>([&](double v) { x = v; }, [&] { return x; }, 20.0, 1.0);  // starts where the first ended
    struct Case {
        double at, x;
    };
    // The frame ending at 1.2 s crosses the boundary at 1.0. The remaining 0.2 s goes to the
    // second step, giving 10 + 0.2 * 10 = 12 rather than stopping at 10 until the next frame.
    const Case cases[] = {{0.3, 3}, {0.6, 6}, {0.9, 9}, {1.2, 12}, {1.5, 15}, {1.8, 18}, {2.1, 20}};
    for (const Case& c : cases) {
        frames(1, 0.3);
        EXPECT_NEAR(x, c.x, 1e-9) << "at " << c.at;
    }
    EXPECT_FALSE(t->is_running());
    // 2.1 s is past the total of 2.0, so the tween has finished, and a finished tween is no longer
    // valid.
    EXPECT_FALSE(t->is_valid());
}

TEST_F(TweenTest, ParallelStepsAndChain) {
    double a = 0, b = 0, c = 0;
    auto t = owner->create_tween();
    t->tween_property<double>([&](double v) { a = v; }, 0.0, 1.0, 1.0);
    // parallel() joins just the next step to the one before it, so the step added after this one
    // starts a new group.
    t->parallel().tween_property<double>([&](double v) { b = v; }, 0.0, 1.0, 0.5);
    t->tween_property<double>([&](double v) { c = v; }, 0.0, 1.0, 1.0);  // waits for both
    frames(1, 0.5);
    EXPECT_DOUBLE_EQ(a, 0.5);
    EXPECT_DOUBLE_EQ(b, 1.0);
    EXPECT_DOUBLE_EQ(c, 0.0);
    // The group lasts as long as its longest step, 1.0 s. This frame reaches 1.25 s, finishing a
    // and leaving 0.25 s for c.
    frames(1, 0.75);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(c, 0.25);

    // set_parallel: all steps together until chain().
    double p = 0, q = 0, r = 0;
    auto u = owner->create_tween();
    u->set_parallel();
    u->tween_property<double>([&](double v) { p = v; }, 0.0, 1.0, 1.0);
    u->tween_property<double>([&](double v) { q = v; }, 0.0, 2.0, 1.0);
    // chain() ends the grouping for this step, so r has to wait until p and q are both done.
    u->chain().tween_property<double>([&](double v) { r = v; }, 0.0, 1.0, 1.0);
    frames(1, 0.5);
    EXPECT_DOUBLE_EQ(p, 0.5);
    EXPECT_DOUBLE_EQ(q, 1.0);
    EXPECT_DOUBLE_EQ(r, 0.0);
}

TEST_F(TweenTest, DelayCurveRelativeAndOtherValueTypes) {
    double x = -1;
    Vec2 pos{100, 100};
    Color col = Color::black();
    auto t = owner->create_tween();
    // The delay lengthens this step to 1.5 s in all, and easing applies to the time after it. At
    // 0.75 s the step is a quarter through, and quad-in gives 0.25^2 = 0.0625.
    t->tween_property<double>([&](double v) { x = v; }, 0.0, 1.0, 1.0).set_delay(0.5).set_trans(Trans::Quad).set_ease(Ease::In);
    // as_relative() turns the target into an offset from the value read at the start: (100, 100)
    // plus (10, -20) ends at (110, 80). A quarter of the way is (102.5, 95).
    t->parallel().tween_property<Vec2>([&](Vec2 v) { pos = v; }, [&] { return pos; }, Vec2{10, -20}, 1.0).as_relative();
    t->parallel().tween_property<Color>([&](Color c) { col = c; }, Color::black(), Color::white(), 1.0);
    frames(1, 0.25);
    EXPECT_EQ(x, -1);  // still in its delay: not touched
    EXPECT_NEAR(pos.x, 102.5, 1e-9);
    EXPECT_NEAR(pos.y, 95, 1e-9);
    EXPECT_NEAR(col.r, 0.25, 1e-6);
    frames(1, 0.5);
    EXPECT_NEAR(x, 0.0625, 1e-12);  // a quarter of the way on the quad-in curve
    frames(1, 1.0);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(pos, (Vec2{110, 80}));
}

TEST_F(TweenTest, LoopsCallbacksAndIntervals) {
    std::vector<std::string> log;
    auto t = owner->create_tween();
    t->set_loops(3);
    // A callback step takes no time, so it runs in the same frame in which its loop begins.
    t->tween_callback([&] { log.push_back("call"); });
    t->tween_interval(0.5);
    t->loop_finished.connect([&](int n) { log.push_back("loop " + std::to_string(n)); });
    t->finished.connect([&] { log.push_back("finished"); });
    frames(1, 0.25);
    EXPECT_EQ(log, std::vector<std::string>{"call"});
    frames(1, 0.5);  // 0.75 s: the first loop ends at 0.5 and the second begins
    EXPECT_EQ(log, (std::vector<std::string>{"call", "loop 1", "call"}));
    // These frames run from 0.75 to 1.75 s. Loop 2 ends at 1.0 and loop 3 at 1.5, where the loop
    // signal comes before finished and no fourth call is made.
    frames(4, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"call", "loop 1", "call", "loop 2", "call", "loop 3", "finished"}));
    EXPECT_EQ(t->loops_done(), 3);
    EXPECT_FALSE(t->is_running());
}

TEST_F(TweenTest, EndlessLoopsRunOnAndNoTimeLoopsDoNotHang) {
    int ticks = 0, spins = 0;
    auto endless = owner->create_tween();
    // Zero means no limit, and so does leaving the argument out, as the spinner does.
    endless->set_loops(0);
    endless->tween_interval(0.1);
    endless->tween_callback([&] { ++ticks; });
    auto spinner = owner->create_tween();
    spinner->set_loops();
    spinner->tween_callback([&] { ++spins; });
    frames(10, 0.25);
    // 2.5 s divided into 0.1 s loops gives 25, so a single 0.25 s frame has to complete two or
    // three loops rather than one.
    EXPECT_EQ(ticks, 25);
    EXPECT_TRUE(endless->is_running());
    // A loop without duration uses up no frame time, so running loops until the time is spent
    // would not end. Stopping after one pass per frame bounds it.
    EXPECT_EQ(spins, 10);  // once a frame
}

TEST_F(TweenTest, AKilledTweenNeverCallsItsSetterAgain) {
    for (const char* how : {"from outside", "from its own callback", "by freeing its node"}) {
        Node* n = tree.root()->add<Node>("N");
        int calls = 0;
        auto t = n->create_tween();
        // Held as a std::string so that the comparisons below compare text, not pointers.
        std::string h = how;
        t->tween_property<double>([&](double) { ++calls; }, 0.0, 1.0, 1.0);
        // Placed between two property steps of the same group, so a kill at 0.5 s lands in the
        // middle of a pass: the first setter has run in that frame and the second has yet to.
        t->parallel().tween_callback([&] {
            if (h == "from its own callback") t->kill();
            if (h == "by freeing its node") n->free_now();
        }).set_delay(0.5);
        t->parallel().tween_property<double>([&](double) { ++calls; }, 0.0, 1.0, 1.0);
        frames(1, 0.25);
        // Both property steps have run once, and the delayed callback has not been reached.
        EXPECT_EQ(calls, 2) << how;
        if (h == "from outside") t->kill();
        frames(1, 0.25);  // reaches the callback
        int at_kill = calls;
        frames(5, 0.25);
        EXPECT_FALSE(t->is_running()) << how;
        EXPECT_FALSE(t->is_valid()) << how;
        EXPECT_EQ(calls, h == "from outside" ? 2 : at_kill) << how;
        if (h != "from outside") {
            // Two calls from the first frame plus one from the step ahead of the callback. A
            // fourth would mean the pass carried on after the kill.
            EXPECT_EQ(at_kill, 3) << how;  // the steps before the callback ran, the one after not
        }
        // In the third case the callback has already freed the node, so freeing it here again
        // would be a double free.
        if (h != "by freeing its node") n->free_now();
    }
}

TEST_F(TweenTest, PausesWhenItsNodeCannotProcess) {
    double x = 0, y = 0, z = 0;
    auto t = owner->create_tween();
    t->tween_property<double>([&](double v) { x = v; }, 0.0, 1.0, 1.0);
    auto loose_tween = tree.create_tween();
    // This tween has no node, so disabling the owner does not hold it, but pausing the tree does.
    // It therefore moves in the first two frames and stays at 0.5 in the third.
    loose_tween->tween_property<double>([&](double v) { y = v; }, 0.0, 1.0, 1.0);
    auto always = tree.create_tween();
    // Exempts the tween from the tree's pause, so it advances in all three frames and reaches
    // 0.75.
    always->set_process_always();
    always->tween_property<double>([&](double v) { z = v; }, 0.0, 1.0, 1.0);
    frames(1, 0.25);
    owner->set_process_mode(ProcessMode::Disabled);
    frames(1, 0.25);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_TRUE(t->is_running());  // held, not stopped
    owner->set_process_mode(ProcessMode::Inherit);
    tree.set_paused(true);
    frames(1, 0.25);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_DOUBLE_EQ(y, 0.5);
    EXPECT_DOUBLE_EQ(z, 0.75);
    tree.set_paused(false);
    t->pause();
    frames(1, 0.25);
    EXPECT_DOUBLE_EQ(x, 0.25);
    t->play();
    frames(1, 0.25);
    EXPECT_DOUBLE_EQ(x, 0.5);
    // Out of the tree, a node's tween waits too.
    auto held = tree.root()->remove_child(owner);
    frames(1, 0.25);
    EXPECT_DOUBLE_EQ(x, 0.5);
    tree.root()->add_child(std::move(held));
    frames(1, 0.25);
    // The tween goes on from 0.5 by one frame's worth. Time spent held is not made up afterwards.
    EXPECT_DOUBLE_EQ(x, 0.75);
}

TEST_F(TweenTest, MadeDuringAFrameSetsItsFirstValueInThatFrame) {
    struct Fader : Node {
        double alpha = 1.0;
        bool made = false;
        Fader() : Node("Fader") { set_process(true); }
        void _process(double) override {
            // Without this guard each frame would create another tween, and alpha would keep being
            // reset to the start value.
            if (made) return;
            made = true;
            create_tween()->tween_property<double>([this](double a) { alpha = a; }, 0.0, 1.0, 0.5);
        }
    };
    Fader* f = tree.root()->add<Fader>();
    double drawn_alpha = -1;
    // Samples alpha in the draw phase, which is the value a renderer would show for that frame.
    tree.set_phase(FramePhase::Draw, [&] { drawn_alpha = f->alpha; });
    frames(1, 0.25);
    EXPECT_EQ(drawn_alpha, 0.0);  // never drawn at full alpha before fading in
    frames(1, 0.25);
    // The creating frame sets the start value without advancing, so this is 0.25 s into a 0.5 s
    // fade.
    EXPECT_DOUBLE_EQ(drawn_alpha, 0.5);

    // Made in the deferred phase, after the tween pass: still set before the drawing.
    double scale = 5.0, drawn_scale = -1;
    tree.set_phase(FramePhase::Draw, [&] { drawn_scale = scale; });
    f->call_deferred([&] { f->create_tween()->tween_property<double>([&](double v) { scale = v; }, 1.0, 2.0, 1.0); });
    frames(1, 0.25);
    EXPECT_EQ(drawn_scale, 1.0);
    frames(1, 0.25);
    // The first frame sets 1.0 and consumes no time; the second moves a quarter of the way from
    // 1.0 to 2.0.
    EXPECT_DOUBLE_EQ(drawn_scale, 1.25);
}

TEST_F(TweenTest, SpeedScaleMethodStepsAndEmptyTweens) {
    double x = 0;
    auto t = owner->create_tween();
    t->set_speed_scale(2.0);
    t->tween_method<double>([&](double v) { x = v; }, 0.0, 1.0, 1.0);
    frames(1, 0.25);
    // At double speed a 0.25 s frame counts as 0.5 s of the tween.
    EXPECT_DOUBLE_EQ(x, 0.5);

    auto empty = owner->create_tween();
    frames(1, 0.25);
    // A tween without steps ends at its first update instead of staying alive with nothing to do.
    EXPECT_FALSE(empty->is_valid());
}

}  // namespace
}  // namespace pz
