/*
 * Shows content larger than its window and moves it by bars, wheel, finger drag and fling. _sort
 * works out the window, the scroll limits and the child rectangles; between layouts, movement goes
 * through set_offsets, which clamps against the max_ that _sort left, moves the children and
 * brings the bars along. A bar's own change comes back through value_changed, and syncing_bars_
 * keeps the container's updates out of that path. A drag starts in _takes_drag, collects samples
 * in _gui_input and finishes in end_drag, which may hand a velocity to _process for the glide.
 */
#include "engine/ui/scroll_container.hpp"

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/gui.hpp"

namespace pz {

namespace {
constexpr double SAMPLE_WINDOW = 0.1;   // seconds of motion behind a fling
constexpr double REST_BEFORE_LIFT = 0.12;  // a finger resting this long lifts without a fling
constexpr double MAX_FLING = 3000;       // units per second
constexpr double MIN_GLIDE = 5;          // units per second below which a glide stops
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// ---- ScrollBar -------------------------------------------------------------------------------

ScrollBar::ScrollBar(bool vertical) : Range(vertical ? "VScrollBar" : "HScrollBar"), vertical_(vertical) {
    set_step(0);
    set_min(0);
    set_max(0);
}

const StyleBoxFlat& ScrollBar::track_style() const { return track_ ? *track_ : resolved_theme().scroll_track; }

void ScrollBar::set_track_style(StyleBoxFlat s) {
    track_ = std::move(s);
    queue_redraw();
}

const StyleBoxFlat& ScrollBar::grabber_style(int state) const {
    state = std::clamp(state, 0, 2);
    if (grab_[state]) return *grab_[state];
    // A custom normal style also stands in for a missing hover or pressed one, ahead of the theme,
    // so a bar styled once keeps its look in each state.
    if (grab_[0]) return *grab_[0];
    const Theme& t = resolved_theme();
    return state == 0 ? t.scroll_grabber : state == 1 ? t.scroll_grabber_hover : t.scroll_grabber_pressed;
}

void ScrollBar::set_grabber_style(StyleBoxFlat normal, std::optional<StyleBoxFlat> hover,
                                  std::optional<StyleBoxFlat> pressed) {
    grab_[0] = std::move(normal);
    grab_[1] = std::move(hover);
    grab_[2] = std::move(pressed);
    queue_redraw();
}

double ScrollBar::thickness() const { return thickness_ > 0 ? thickness_ : resolved_theme().scroll_bar_width; }

void ScrollBar::set_thickness(double t) {
    thickness_ = std::max(0.0, finite_or(t, 0));
    update_minimum_size();
    queue_redraw();
}

Vec2 ScrollBar::_content_minimum_size() const {
    double t = thickness();
    return vertical_ ? Vec2{t, 2 * t} : Vec2{2 * t, t};
}

Rect2 ScrollBar::grabber_rect() const {
    Vec2 sz = size();
    double len = vertical_ ? sz.y : sz.x;
    double across = vertical_ ? sz.x : sz.y;
    double span = max_value() - min_value();
    // The grabber covers the same share of the track as the page does of the range: track 200,
    // range 1000 and page 200 give 40. It is at least 1.5 times the bar's width across, or the
    // whole track if that is shorter, which also keeps the clamp's bounds in order.
    double glen = span > 0 && page() < span ? len * page() / span : len;
    glen = std::clamp(glen, std::min(len, across * 1.5), len);
    double at = ratio() * (len - glen);
    return vertical_ ? Rect2{0, at, across, glen} : Rect2{at, 0, glen, across};
}

void ScrollBar::_draw() {
    Vec2 sz = size();
    track_style().draw(*this, {{0, 0}, sz});
    int state = grabbing_ ? 2 : (is_hovered() ? 1 : 0);
    const StyleBoxFlat& g = grabber_style(state);
    Rect2 r = grabber_rect();
    // The grabber's margins across the bar make it narrower than the track.
    if (vertical_) r = r.grow_sides(-g.content_margin(SIDE_LEFT), 0, -g.content_margin(SIDE_RIGHT), 0);
    else r = r.grow_sides(0, -g.content_margin(SIDE_TOP), 0, -g.content_margin(SIDE_BOTTOM));
    if (r.size.x > 0 && r.size.y > 0) g.draw(*this, r);
}

double ScrollBar::value_for(Vec2 local) const {
    Vec2 sz = size();
    double len = vertical_ ? sz.y : sz.x;
    Rect2 g = grabber_rect();
    double glen = vertical_ ? g.size.y : g.size.x;
    // Taking grab_offset_ off gives the grabber's start instead of the pointer's place, so the
    // same point of the grabber stays under the pointer. The press must set grab_offset_ before
    // this is called.
    double at = (vertical_ ? local.y : local.x) - grab_offset_;
    double travel = len - glen;
    double r = travel > 0 ? at / travel : 0;
    return min_value() + clampd(r, 0, 1) * (max_value() - page() - min_value());
}

void ScrollBar::_pointer_cancelled(int pointer) {
    if (grabbing_ && pointer == grab_pointer_) {
        grabbing_ = false;
        grab_pointer_ = -2;
        queue_redraw();
    }
}

void ScrollBar::_gui_input(InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::PointerPress: {
            if (e.is_mouse() && e.button != MouseButton::Left) return;
            e.handled = true;
            if (grabbing_) return;
            Rect2 g = grabber_rect();
            double along = vertical_ ? e.position.y : e.position.x;
            double g0 = vertical_ ? g.position.y : g.position.x, glen = vertical_ ? g.size.y : g.size.x;
            // On the track the grabber jumps under the pointer, then follows it.
            grab_offset_ = (along >= g0 && along < g0 + glen) ? along - g0 : glen * 0.5;
            grabbing_ = true;
            grab_pointer_ = e.pointer;
            // For a press on the grabber the offset cancels out and this works out to the value
            // already held; a press on the track beside it moves the value at once.
            set_value(value_for(e.position));
            queue_redraw();
            return;
        }
        case InputEventKind::PointerMove:
            if (!grabbing_ || e.pointer != grab_pointer_) return;
            e.handled = true;
            set_value(value_for(e.position));
            return;
        case InputEventKind::PointerRelease:
            if (!grabbing_ || e.pointer != grab_pointer_) return;
            e.handled = true;
            _pointer_cancelled(e.pointer);
            return;
        default:
            return;
    }
}

// ---- ScrollContainer ------------------------------------------------------------------------------

ScrollContainer::ScrollContainer() : Container("ScrollContainer") {
    set_mouse_filter(MouseFilter::Stop);
    vbar_ = add<ScrollBar>(true);
    hbar_ = add<ScrollBar>(false);
    vbar_->set_name("_VScroll");
    hbar_->set_name("_HScroll");
    vbar_->set_internal(true);
    hbar_->set_internal(true);
    vbar_->hide();
    hbar_->hide();
    // A bar moved on its own changes its own axis only. While syncing_bars_ is set the change came
    // from the container, which has the offset already.
    vbar_->value_changed.connect([this](double v) {
        if (!syncing_bars_) set_offsets({offset_.x, v});
    });
    hbar_->value_changed.connect([this](double v) {
        if (!syncing_bars_) set_offsets({v, offset_.y});
    });
}

void ScrollContainer::set_horizontal_mode(ScrollMode m) {
    hmode_ = m;
    update_minimum_size();
}

void ScrollContainer::set_vertical_mode(ScrollMode m) {
    vmode_ = m;
    update_minimum_size();
}

void ScrollContainer::set_bar_separation(double s) {
    bar_sep_ = std::max(0.0, finite_or(s, 0));
    queue_layout();
}

void ScrollContainer::set_panel_style(std::optional<StyleBoxFlat> s) {
    style_ = std::move(s);
    update_minimum_size();
    queue_redraw();
}

void ScrollContainer::set_drag_enabled(bool on) {
    drag_enabled_ = on;
    if (!on) stop();
}

double ScrollContainer::scroll_horizontal() const {
    ensure_layout();
    return offset_.x;
}

double ScrollContainer::scroll_vertical() const {
    ensure_layout();
    return offset_.y;
}

double ScrollContainer::max_scroll_horizontal() const {
    ensure_layout();
    return max_.x;
}

double ScrollContainer::max_scroll_vertical() const {
    ensure_layout();
    return max_.y;
}

void ScrollContainer::set_scroll_horizontal(double v) {
    // A pending layout must run first, because set_offsets clamps against max_ and would use the
    // old content size otherwise.
    ensure_layout();
    set_offsets({finite_or(v, 0), offset_.y});
}

void ScrollContainer::set_scroll_vertical(double v) {
    ensure_layout();
    set_offsets({offset_.x, finite_or(v, 0)});
}

Rect2 ScrollContainer::content_window() const {
    ensure_layout();
    return window_;
}

Vec2 ScrollContainer::_content_minimum_size() const {
    Vec2 need = largest_child_minimum();
    Vec2 m;
    // An axis that does not scroll needs the whole content.
    if (hmode_ == ScrollMode::Disabled) m.x = need.x;
    if (vmode_ == ScrollMode::Disabled) m.y = need.y;
    // Only a bar that is shown at all times gets room in the minimum; an Auto bar takes its space
    // from the window when it appears.
    if (vmode_ == ScrollMode::AlwaysShow) m.x += vbar_->thickness() + bar_sep_;
    if (hmode_ == ScrollMode::AlwaysShow) m.y += hbar_->thickness() + bar_sep_;
    if (style_) m += style_->minimum_size();
    return m;
}

void ScrollContainer::_sort() {
    Vec2 sz = laid_out_size();
    Rect2 outer = style_ ? style_->content_rect({{0, 0}, sz}) : Rect2{{0, 0}, sz};
    Vec2 need = largest_child_minimum();
    double vt = vbar_->thickness(), ht = hbar_->thickness();
    bool show_v = vmode_ == ScrollMode::AlwaysShow || (vmode_ == ScrollMode::Auto && need.y > outer.size.y);
    bool show_h = hmode_ == ScrollMode::AlwaysShow ||
                  (hmode_ == ScrollMode::Auto && need.x > outer.size.x - (show_v ? vt + bar_sep_ : 0));
    // Each bar takes room from the other axis. With an outer size of 100 by 100, bars 10 thick, no
    // separation and content needing 105 by 95, the vertical bar is first left out, the horizontal
    // one is shown, and the height left is 90, so the vertical one comes on after all. No further
    // pass is needed, since the horizontal bar is already shown by then.
    if (!show_v && vmode_ == ScrollMode::Auto && show_h && need.y > outer.size.y - ht - bar_sep_) show_v = true;
    Rect2 win = outer;
    if (show_v) win.size.x = std::max(0.0, win.size.x - vt - bar_sep_);
    if (show_h) win.size.y = std::max(0.0, win.size.y - ht - bar_sep_);
    window_ = win;
    bool hs = hmode_ != ScrollMode::Disabled, vs = vmode_ != ScrollMode::Disabled;
    // On a scrolling axis the content keeps its needs (and fills the window
    // when it may); on the other it gets the window's size.
    auto content_of = [&](Control* c) {
        Vec2 m = c->minimum_size();
        double w = hs ? ((c->h_size_flags() & SIZE_FILL) ? std::max(m.x, win.size.x) : m.x) : win.size.x;
        double h = vs ? ((c->v_size_flags() & SIZE_FILL) ? std::max(m.y, win.size.y) : m.y) : win.size.y;
        return Vec2{w, h};
    };
    Vec2 content;
    for_each_layout_child([&](Control* c) {
        Vec2 k = content_of(c);
        content = {std::max(content.x, k.x), std::max(content.y, k.y)};
    });
    max_ = {hs ? std::max(0.0, content.x - win.size.x) : 0.0, vs ? std::max(0.0, content.y - win.size.y) : 0.0};
    Vec2 o{std::clamp(offset_.x, 0.0, max_.x), std::clamp(offset_.y, 0.0, max_.y)};
    bool moved = o != offset_;
    offset_ = o;
    for_each_layout_child([&](Control* c) {
        // offset_ keeps its fraction and only the placed position is rounded, so slow glides still
        // add up. The clip below is relative to the child's own origin: window at 0 and offset 50
        // put the child at -50 and its clip at 50.
        Vec2 at = (win.position - offset_).round();
        c->set_layout_rect({at, content_of(c)});
        c->set_parent_clip(Rect2{win.position - at, win.size});
    });
    // set_range and set_page can shift a bar's value and emit value_changed, which without the
    // flag would call set_offsets halfway through this layout. Range and page come before the
    // value because it is clamped to maximum minus page: content 1000 in a window of 200 allows
    // 800, the same as max_.y.
    syncing_bars_ = true;
    vbar_->set_visible(show_v);
    hbar_->set_visible(show_h);
    vbar_->set_range(0, content.y, 0);
    vbar_->set_page(win.size.y);
    vbar_->set_value_no_signal(offset_.y);
    hbar_->set_range(0, content.x, 0);
    hbar_->set_page(win.size.x);
    hbar_->set_value_no_signal(offset_.x);
    syncing_bars_ = false;
    if (show_v) vbar_->set_layout_rect({{win.right() + bar_sep_, win.top()}, {vt, win.size.y}});
    if (show_h) hbar_->set_layout_rect({{win.left(), win.bottom() + bar_sep_}, {win.size.x, ht}});
    // Sent last, so a handler finds the children and bars in place already.
    if (moved) scrolled.emit();
}

void ScrollContainer::set_offsets(Vec2 o) {
    o = {std::clamp(o.x, 0.0, max_.x), std::clamp(o.y, 0.0, max_.y)};
    // At a limit nothing moves and scrolled stays silent; _process relies on the clamp above to
    // notice that it has hit an end.
    if (o == offset_) return;
    offset_ = o;
    // Only the content moves: no new layout is needed.
    Rect2 win = window_;
    for_each_layout_child([&](Control* c) {
        Vec2 at = (win.position - offset_).round();
        c->set_layout_rect({at, c->laid_out_size()});
        c->set_parent_clip(Rect2{win.position - at, win.size});
    });
    syncing_bars_ = true;
    vbar_->set_value_no_signal(offset_.y);
    hbar_->set_value_no_signal(offset_.x);
    syncing_bars_ = false;
    scrolled.emit();
}

void ScrollContainer::ensure_visible(const Control* c) {
    if (!c || !is_ancestor_of(c)) return;
    ensure_layout();
    Transform2D to_me = screen_transform().affine_inverse() * c->screen_transform();
    Rect2 r = to_me.xform_rect({{0, 0}, c->size()});
    Rect2 win = window_;
    Vec2 o = offset_;
    auto axis = [](double lo, double hi, double wlo, double whi, double& off) {
        // An item past the far edge moves in just until its end shows, but not so far that its
        // start leaves the window: in a window of 0 to 100, an item at 150 to 180 adds min(80,
        // 150) = 80, while one at 50 to 250 adds min(150, 50) = 50 and shows its start.
        if (lo < wlo) off -= wlo - lo;
        else if (hi > whi) off += std::min(hi - whi, lo - wlo);
    };
    axis(r.left(), r.right(), win.left(), win.right(), o.x);
    axis(r.top(), r.bottom(), win.top(), win.bottom(), o.y);
    set_offsets(o);
}

void ScrollContainer::stop() {
    if (drag_pointer_ != -2) {
        // The pointer is cancelled only while the Gui still names this container as its holder.
        if (Gui* g = gui(); g && g->pointer_holder(drag_pointer_) == this) g->cancel_pointer(drag_pointer_);
        drag_pointer_ = -2;
    }
    velocity_ = {};
    samples_.clear();
    set_process(false);
}

void ScrollContainer::_pointer_down_inside(int pointer) {
    // A touch on a gliding list stops it.
    if (velocity_ != Vec2{} && drag_pointer_ == -2) stop();
}

bool ScrollContainer::_takes_drag(int pointer, Vec2 motion) {
    if (!drag_enabled_ || drag_pointer_ != -2) return false;
    bool can = (vmode_ != ScrollMode::Disabled && max_.y > 0) || (hmode_ != ScrollMode::Disabled && max_.x > 0);
    if (!can) return false;
    Gui* g = gui();
    drag_pointer_ = pointer;
    // The press point, not the present one, is the origin, so the motion made before the drag was
    // taken is caught up on the first move.
    drag_start_pos_ = g ? to_local(g->press_position(pointer)) : Vec2{};
    drag_start_offset_ = offset_;
    velocity_ = {};
    samples_.clear();
    set_process(false);
    return true;
}

void ScrollContainer::end_drag(bool fling) {
    // Freed first, since _process ends a glide while a drag pointer is set.
    drag_pointer_ = -2;
    velocity_ = {};
    if (fling && samples_.size() >= 2 && tree()) {
        double now = tree()->time();
        const Sample& last = samples_.back();
        const Sample& first = samples_.front();
        // Input is stamped per frame: moves that came within one frame share a
        // stamp, and spread over that frame's span.
        double dt = last.t - first.t;
        if (dt <= 0) dt = last.span;
        // A lift in the frame after the last move may follow it at once however
        // long that frame was; a rest needs a frame with no motion between.
        const bool rested = now - last.t > REST_BEFORE_LIFT && tree()->frame_count() > last.frame + 1;
        if (!rested && dt > 0) {
            // The speed is the mean over the kept samples, not the last step: a finger going from
            // 300 to 270 in 0.05 s gives 30 / 0.05 = 600 units per second towards a larger offset.
            Vec2 v = (first.p - last.p) / dt;  // content moves against the finger
            v = {clampd(v.x, -MAX_FLING, MAX_FLING), clampd(v.y, -MAX_FLING, MAX_FLING)};
            if (hmode_ == ScrollMode::Disabled) v.x = 0;
            if (vmode_ == ScrollMode::Disabled) v.y = 0;
            if (v.length() >= MIN_GLIDE) {
                velocity_ = v;
                set_process(true);
            }
        }
    }
    samples_.clear();
}

void ScrollContainer::_pointer_cancelled(int pointer) {
    if (pointer == drag_pointer_) end_drag(false);
}

void ScrollContainer::_process(double dt) {
    if (velocity_ == Vec2{} || drag_pointer_ != -2) {
        set_process(false);
        return;
    }
    double decay = std::exp(-friction_ * dt);
    Vec2 before = offset_;
    // The distance is the exact integral of a speed that falls off exponentially, so the glide
    // covers the same ground at different frame rates. With friction 4 and speed 800 it would run
    // 800 / 4 = 200 units in total if nothing cut it short.
    Vec2 want = offset_ + velocity_ * ((1 - decay) / friction_);
    set_offsets(want);
    velocity_ *= decay;
    // Gliding into an end stops dead there.
    if (offset_.x != want.x) velocity_.x = 0;
    if (offset_.y != want.y) velocity_.y = 0;
    // The decaying speed would not reach zero by itself, so the glide ends below MIN_GLIDE, or
    // when a frame moved nothing.
    if (velocity_.length() < MIN_GLIDE || offset_ == before) {
        velocity_ = {};
        set_process(false);
    }
}

void ScrollContainer::_gui_input(InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::Wheel: {
            if (wheel_step_ <= 0) return;
            // Without vertical scrolling a plain wheel moves the content sideways. If the chosen
            // axis has no scroll range, handled stays unset; at the end of a range the event is
            // still taken.
            bool horizontal = e.horizontal || vmode_ == ScrollMode::Disabled || e.modifiers.shift;
            if (horizontal && hmode_ != ScrollMode::Disabled && max_.x > 0) {
                set_scroll_horizontal(offset_.x + e.notches * wheel_step_);
                e.handled = true;
            } else if (!horizontal && vmode_ != ScrollMode::Disabled && max_.y > 0) {
                velocity_ = {};
                set_scroll_vertical(offset_.y + e.notches * wheel_step_);
                e.handled = true;
            }
            return;
        }
        case InputEventKind::PointerMove: {
            if (e.pointer != drag_pointer_) return;
            e.handled = true;
            Vec2 d = e.position - drag_start_pos_;
            // Counted from the start of the drag rather than from the last move, so clamping loses
            // nothing: a finger that went past an end must come back as far before the content
            // moves again. From offset 100, moving from 300 to 260 gives 100 - (-40) = 140.
            Vec2 o = drag_start_offset_;
            if (hmode_ != ScrollMode::Disabled) o.x -= d.x;
            if (vmode_ != ScrollMode::Disabled) o.y -= d.y;
            set_offsets(o);
            double now = tree() ? tree()->time() : 0;
            // Samples older than the window are dropped from the front, but two are kept so that
            // end_drag has a pair to measure between.
            samples_.push_back({now, e.position, tree() ? tree()->frame_count() : 0, tree() ? tree()->frame_seconds() : 0});
            while (samples_.size() > 2 && now - samples_.front().t > SAMPLE_WINDOW) samples_.erase(samples_.begin());
            return;
        }
        case InputEventKind::PointerRelease:
            if (e.pointer != drag_pointer_) return;
            e.handled = true;
            end_drag(true);
            return;
        default:
            return;
    }
}

void ScrollContainer::_draw() {
    if (style_) style_->draw(*this, {{0, 0}, size()});
}

}  // namespace pz
