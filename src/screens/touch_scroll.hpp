#pragma once
// TouchScroll: the vertical scroll list of every scrolling page. It takes
// every pointer event over itself before the controls inside see it
// (_pre_input) and decides what a gesture was: a scroll drag once the
// pointer has moved DEADZONE from the press, a slider drag when that move
// started on a horizontal slider and went mostly sideways, or a tap, which
// it hands to the button or slider under the press. A released drag flings
// on with exponential friction; the wheel steps with momentum. The
// container's own dragging is off: this list drives the offset itself.
#include <functional>
#include <vector>

#include "engine/ui/scroll_container.hpp"

namespace pz {

class TouchScroll : public ScrollContainer {
public:
    static constexpr double DEADZONE = 6.0;   // px: a press becomes a drag; the most a tap may move
    static constexpr double FRICTION = 4.6;   // per second, the glide's decay rate
    static constexpr double MAX_FLING = 2800.0;
    static constexpr double WHEEL_JUMP = 28.0, WHEEL_PUSH = 560.0, MAX_WHEEL_MOMENTUM = 2200.0;
    static constexpr double STOP_SPEED = 5.0;       // px/s: below this the glide ends
    static constexpr double BRAKE_SPEED = 60.0;     // px/s: a press this fast only stops the glide
    static constexpr double REST_MS = 120.0;        // a finger resting this long before lifting does not fling
    static constexpr double WINDOW_MS = 100.0;      // the velocity estimate looks this far back
    static constexpr double EMULATED_MOUSE_MS = 500.0;
    static constexpr double SLIDER_END = 20.0;      // px at each slider end that map to its limits

    TouchScroll();

    bool input_enabled = true;
    bool inertia_enabled = true;
    int pointer = -2;  // -2 none, -1 the mouse, else the followed touch
    Vec2 start, last;
    bool dragged = false, sliding = false;
    NodeRef<Control> target;
    double momentum = 0;  // px/s; positive moves the content up (toward the list's end)
    double offset = 0;
    double touch_stamp = -1000;
    double last_motion = 0;
    std::vector<std::pair<double, double>> samples;  // (ms, y)
    bool prior_accumulated = false;
    bool braking = false;

    // Milliseconds now; the tree's clock unless a test sets its own.
    std::function<double()> clock_ms;
    double now_ms() const;

    // Ends a gesture as cancelled (no tap, no fling) and stops the glide.
    void stop();
    // Whether the page counts as scrolling (the previews pause).
    bool is_scrolling() const { return (dragged && pointer != -2) || std::abs(momentum) > STOP_SPEED; }
    // Sets the scroll position (clamped); a clamp stops the glide dead.
    void scroll_to(double v);
    // One glide step of dt seconds (the frame runs it while no pointer is down).
    void glide(double dt);
    // What a press at p (viewport units) would hand a tap to: the topmost
    // visible button or horizontal slider under it.
    Control* hit_test(Vec2 p) const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _pre_input(InputEvent& event) override;
    void _process(double dt) override;

    // The gesture steps, public for scripted tests (points in viewport units).
    void begin(int index, Vec2 p);
    void move(Vec2 q);
    void end(Vec2 q, bool cancelled);
    void wheel(int direction);

private:
    bool inside(Vec2 p) const;
    void set_slider_from(Control* slider, Vec2 q) const;
    void restore_accumulation();
    bool styled_ = false;
};

}  // namespace pz
