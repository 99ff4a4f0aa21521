/*
 * Turns raw pointer and wheel events into scrolling, slider changes or button taps for one list.
 * _pre_input routes events to begin, move, end or wheel. A gesture has to open with begin, which
 * records the press point, the target and the input accumulation setting that end or stop puts
 * back. The drag and wheel code leaves a speed in momentum, and _process lets glide spend it while
 * no pointer is held. Position changes go through scroll_to, which keeps offset and the
 * container's own scroll value inside the list.
 */
#include "screens/touch_scroll.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"

namespace pz {

namespace {

int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

TouchScroll::TouchScroll() {
    set_name("TouchScroll");
    set_process_input(true);
}

double TouchScroll::now_ms() const {
    if (clock_ms) return clock_ms();
    if (SceneTree* t = tree()) return static_cast<double>(t->clock().monotonic_ms());
    return 0.0;
}

void TouchScroll::_enter_tree() {
    ScrollContainer::_enter_tree();
    set_horizontal_mode(ScrollMode::Disabled);
    // The container's own drag and wheel stay out: this list decides.
    set_drag_enabled(false);
    set_wheel_step(0);
    set_process_input(true);
    set_process(true);
    // The bar's look is set on the first entry only: a host that restyled it
    // afterwards keeps its look when the list comes back (the settings page cache).
    if (styled_) return;
    styled_ = true;
    if (ScrollBar* bar = v_scroll_bar()) {
        bar->set_mouse_filter(MouseFilter::Ignore);
        bar->set_thickness(6);
        bar->set_step(0);
        StyleBoxFlat track(Color(1, 1, 1, 0.5f));
        track.set_corner_radius_all(3);
        bar->set_track_style(track);
        // The knob fills the 6 px bar: side margins on a grabber narrow it
        // here, and 3 + 3 would leave nothing to see.
        StyleBoxFlat knob(Color::hex("ff8fb1"));
        knob.set_corner_radius_all(3);
        bar->set_grabber_style(knob, knob, knob);
    }
}

void TouchScroll::_exit_tree() {
    stop();
    ScrollContainer::_exit_tree();
}

bool TouchScroll::inside(Vec2 p) const { return screen_rect().has_point(p); }

void TouchScroll::restore_accumulation() { Input::main().set_use_accumulated_input(prior_accumulated); }

void TouchScroll::stop() {
    // Only an open gesture has a saved accumulation setting. Restoring without one would write a
    // stale value into the shared Input, for example when the list leaves the tree untouched.
    if (pointer != -2) {
        pointer = -2;
        restore_accumulation();
    }
    dragged = sliding = false;
    target.reset();
    samples.clear();
    momentum = 0;
}

void TouchScroll::scroll_to(double v) {
    // Content shorter than the view must not give a negative top, because std::clamp needs its low
    // bound to be no greater than its high one.
    const double top = std::max(0.0, max_scroll_vertical());
    const double clamped = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, top);
    offset = clamped;
    if (scroll_vertical() != clamped) set_scroll_vertical(clamped);
    // With top at 500 a request for 520 lands on 500 and kills the glide. A NaN differs from
    // everything, so it clears the momentum too.
    if (clamped != v) momentum = 0;
}

void TouchScroll::glide(double dt) {
    if (!inertia_enabled) {
        momentum = 0;
        return;
    }
    if (std::abs(momentum) < STOP_SPEED) {
        momentum = 0;
        return;
    }
    // The step is the exact integral of the decaying speed, so the distance does not depend on the
    // frame rate. At 460 px/s and dt 0.1 the decay is about 0.63, the list moves about 37 px and
    // about 290 px/s remain.
    const double decay = std::exp(-FRICTION * dt);
    scroll_to(offset + momentum * (1 - decay) / FRICTION);
    momentum *= decay;
}

void TouchScroll::_process(double dt) {
    if (pointer == -2 && input_enabled) glide(dt);
}

Control* TouchScroll::hit_test(Vec2 p) const {
    // Topmost first: children from last to first, depth first.
    std::function<Control*(const Control*)> walk = [&](const Control* c) -> Control* {
        const auto& kids = c->child_controls();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            Control* k = *it;
            if (!k->is_visible() || k->is_internal()) continue;
            const bool hit = k->screen_rect().has_point(p);
            // A clipping control hides whatever of its children lies outside it, so its whole
            // branch is skipped. Without clipping the children are still searched, since they may
            // stick out.
            if (k->clip_contents() && !hit) continue;
            if (Control* found = walk(k)) return found;
            if (hit && (dynamic_cast<Button*>(k) || dynamic_cast<HSlider*>(k))) return k;
        }
        return nullptr;
    };
    return walk(this);
}

void TouchScroll::begin(int index, Vec2 p) {
    pointer = index;
    start = last = p;
    dragged = sliding = false;
    // Read before momentum is cleared on the next line: end uses it to keep a press that caught a
    // fast glide from also tapping what lay beneath.
    braking = std::abs(momentum) > BRAKE_SPEED;
    momentum = 0;
    offset = scroll_vertical();
    last_motion = now_ms();
    samples.assign(1, {last_motion, p.y});
    prior_accumulated = Input::main().use_accumulated_input();
    Input::main().set_use_accumulated_input(true);
    target = NodeRef<Control>(hit_test(p));
}

void TouchScroll::set_slider_from(Control* c, Vec2 q) const {
    auto* slider = dynamic_cast<HSlider*>(c);
    if (!slider) return;
    const Rect2 r = slider->screen_rect();
    // The travel leaves out SLIDER_END at both ends. A slider at x 100 and 240 wide has 200 px of
    // travel, so a pointer at 170 gives 0.25. The floor of 1 keeps narrow sliders from dividing by
    // zero.
    const double f = std::clamp((q.x - r.left() - SLIDER_END) / std::max(1.0, r.size.x - 2 * SLIDER_END), 0.0, 1.0);
    slider->set_value(slider->min_value() + f * (slider->max_value() - slider->min_value()));
}

void TouchScroll::move(Vec2 q) {
    bool first = false;
    if (!dragged && !sliding && (q - start).length() >= DEADZONE) {
        const Vec2 d = q - start;
        // On a slider, a move of (12, 9) slides, as 12 exceeds 10.8; (12, 11) scrolls, as 12 is
        // below 13.2. The choice then holds until the gesture ends.
        if (dynamic_cast<HSlider*>(target.get()) && std::abs(d.x) > 1.2 * std::abs(d.y)) sliding = true;
        else dragged = first = true;
    }
    if (dragged) {
        // The first step counts from the press, so the content also catches up with the distance
        // spent inside DEADZONE.
        const double dy = first ? q.y - start.y : q.y - last.y;
        scroll_to(offset - dy);
        if (inertia_enabled && std::abs(dy) > 0.05) {
            const double now = now_ms();
            // A change of direction drops the old samples, or the earlier movement would cancel
            // part of the new speed.
            if (samples.size() >= 2 && sign(dy) != sign(samples.back().second - samples.front().second)) {
                samples.clear();
                momentum = 0;
            }
            samples.emplace_back(now, q.y);
            while (samples.size() > 2 && now - samples.front().first > WINDOW_MS) samples.erase(samples.begin());
            if (samples.size() >= 2) {
                const double age = std::max(0.001, (now - samples.front().first) / 1000.0);
                momentum = std::clamp(-(q.y - samples.front().second) / age, -MAX_FLING, MAX_FLING);
            }
            last_motion = now;
        }
    } else if (sliding) {
        set_slider_from(target.get(), q);
    }
    last = q;
}

void TouchScroll::end(Vec2 q, bool cancelled) {
    const bool activates = !cancelled && !braking && !dragged && !sliding && (q - start).length() < DEADZONE && inside(q);
    pointer = -2;
    restore_accumulation();
    if (cancelled || now_ms() - last_motion > REST_MS) momentum = 0;
    if (Control* t = target.get()) {
        if (auto* b = dynamic_cast<Button*>(t)) {
            if (activates && !b->is_disabled() && b->screen_rect().has_point(q)) {
                if (b->focus_mode() != FocusMode::None) b->grab_focus();
                b->activate();
            }
        } else if (activates) {
            set_slider_from(t, q);
        }
    }
    target.reset();
    dragged = sliding = false;
    samples.clear();
}

void TouchScroll::wheel(int direction) {
    offset = scroll_vertical();
    if (momentum != 0 && sign(momentum) != direction) momentum = 0;
    scroll_to(offset + WHEEL_JUMP * direction);
    // Quick notches add up: from rest they give nearly 560, 1120 and 1680, and a fourth meets the
    // cap of 2200.
    if (inertia_enabled) momentum = std::clamp(momentum + WHEEL_PUSH * direction, -MAX_WHEEL_MOMENTUM, MAX_WHEEL_MOMENTUM);
}

void TouchScroll::_pre_input(InputEvent& e) {
    // Comes before the enabled and visible checks, so a gesture is closed even on a list that was
    // disabled or hidden midway.
    if (e.kind == InputEventKind::FocusLost) {
        stop();
        return;
    }
    if (!input_enabled || !is_visible_in_tree()) return;
    const double now = now_ms();
    if (e.is_touch()) {
        switch (e.kind) {
            case InputEventKind::PointerPress:
                // Stamped even for touches outside the list or by a second finger, so that the
                // mouse copies of those are recognised below.
                touch_stamp = now;
                if (pointer == -2 && inside(e.position)) {
                    begin(e.pointer, e.position);
                    e.handled = true;
                }
                break;
            case InputEventKind::PointerRelease:
            case InputEventKind::PointerCancel:
                touch_stamp = now;
                if (e.pointer == pointer) {
                    end(e.position, e.kind == InputEventKind::PointerCancel);
                    e.handled = true;
                }
                break;
            case InputEventKind::PointerMove:
                if (e.pointer == pointer) {
                    move(e.position);
                    e.handled = true;
                }
                break;
            default: break;
        }
        return;
    }
    if (e.is_mouse() && e.from_touch && now - touch_stamp < EMULATED_MOUSE_MS) {
        if (pointer != -2 || inside(e.position)) e.handled = true;
        return;
    }
    if (e.kind == InputEventKind::Wheel && !e.horizontal) {
        if (inside(e.position)) {
            if (e.notches != 0) wheel(e.notches > 0 ? 1 : -1);
            e.handled = true;
        }
        return;
    }
    if (!e.is_mouse()) return;
    switch (e.kind) {
        case InputEventKind::PointerPress:
            if (e.button == MouseButton::Left && pointer == -2 && inside(e.position)) {
                begin(-1, e.position);
                e.handled = true;
            }
            break;
        case InputEventKind::PointerRelease:
            if (e.button == MouseButton::Left && pointer == -1) {
                end(e.position, false);
                e.handled = true;
            }
            break;
        case InputEventKind::PointerCancel:
            if (pointer == -1) {
                end(e.position, true);
                e.handled = true;
            }
            break;
        case InputEventKind::PointerMove:
            if (pointer == -1) {
                move(e.position);
                e.handled = true;
            }
            break;
        default: break;
    }
}

}  // namespace pz
