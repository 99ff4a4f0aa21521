/*
 * Turns each control's anchors, offsets and minimum size into a rectangle relative to its parent,
 * and handles the clip, theme, focus and drawing transform that depend on it. Changes only mark
 * the layout root as pending; the pass runs when a position, size or rectangle is next read
 * through ensure_layout, and works from the root down. Minimum sizes go the other way:
 * update_minimum_size drops the cached values upward before it queues a layout. Inside a scene
 * tree, the enter and exit hooks maintain the cached parent and the Gui registration, while a
 * detached tree is worked out afresh on each such read. Text case helpers for Latin letters close
 * the code.
 */
#include "engine/ui/control.hpp"

#include <cmath>

#include "engine/canvas/utf8.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/gui.hpp"

namespace pz {

namespace {

// Layout passes in progress (also for trees outside any scene tree).
int g_layout_depth = 0;
// Controls whose size changed in the running pass; `resized` is emitted after it.
std::vector<NodeRef<Control>> g_resized;

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
Vec2 finite_or(Vec2 v) { return {finite_or(v.x, 0), finite_or(v.y, 0)}; }

// Fractions of the parent's size, in the left, top, right, bottom order of anchors_.
struct PresetAnchors {
    double l, t, r, b;
};
// On each axis, two equal values pin both sides to one point, so the offsets alone decide the
// extent; 0 and 1 make the control stretch with its parent.
PresetAnchors preset_anchors(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TopLeft: return {0, 0, 0, 0};
        case LayoutPreset::TopRight: return {1, 0, 1, 0};
        case LayoutPreset::BottomLeft: return {0, 1, 0, 1};
        case LayoutPreset::BottomRight: return {1, 1, 1, 1};
        case LayoutPreset::CenterLeft: return {0, 0.5, 0, 0.5};
        case LayoutPreset::CenterTop: return {0.5, 0, 0.5, 0};
        case LayoutPreset::CenterRight: return {1, 0.5, 1, 0.5};
        case LayoutPreset::CenterBottom: return {0.5, 1, 0.5, 1};
        case LayoutPreset::Center: return {0.5, 0.5, 0.5, 0.5};
        case LayoutPreset::LeftWide: return {0, 0, 0, 1};
        case LayoutPreset::TopWide: return {0, 0, 1, 0};
        case LayoutPreset::RightWide: return {1, 0, 1, 1};
        case LayoutPreset::BottomWide: return {0, 1, 1, 1};
        case LayoutPreset::VCenterWide: return {0.5, 0, 0.5, 1};
        case LayoutPreset::HCenterWide: return {0, 0.5, 1, 0.5};
        case LayoutPreset::FullRect: return {0, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}

// Stands in for the parent of a control that has none. set_position and set_size also measure
// top-level controls against it.
Rect2 root_parent_rect(const Control* c) {
    if (c->is_inside_tree())
        if (Viewport* vp = Viewport::of(c->tree())) return vp->visible_rect();
    return {0, 0, Viewport::DESIGN_WIDTH, Viewport::DESIGN_HEIGHT};
}

}  // namespace

// Outside a scene tree nothing reports changes of the children: every cache is dropped.
void Control::invalidate_subtree(Node* n) {
    // The walk passes through nodes that are not controls, so controls below them are reached too.
    // Clearing parent_known_ costs only speed, as parent_control then casts the real parent.
    if (auto* c = dynamic_cast<Control*>(n)) {
        c->min_valid_ = false;
        c->kids_valid_ = false;
        c->parent_known_ = false;
    }
    for (auto& ch : n->children()) invalidate_subtree(ch.get());
}

namespace {

}  // namespace

Control::Control() : CanvasItem("Control") {}
Control::Control(std::string name) : CanvasItem(std::move(name)) {}
Control::~Control() = default;

Control* Control::parent_control() const {
    // Inside the tree the parent changes only by leaving and entering again.
    if (parent_known_ && is_inside_tree()) return parent_ctl_;
    return dynamic_cast<Control*>(parent());
}

const std::vector<Control*>& Control::child_controls() const {
    const auto& ch = children();
    // Comparing the child pointers notices an add, removal or reorder that no hook has reported.
    // kids_seen_ holds every child and kids_ only the controls among them. The returned reference
    // is to this cache, which a later call may rebuild, so don't change the children while looping
    // over it.
    bool same = kids_valid_ && ch.size() == kids_seen_.size();
    for (size_t i = 0; same && i < ch.size(); ++i) same = ch[i].get() == kids_seen_[i];
    if (!same) {
        kids_.clear();
        kids_seen_.clear();
        for (auto& c : ch) {
            kids_seen_.push_back(c.get());
            if (auto* k = dynamic_cast<Control*>(c.get())) kids_.push_back(k);
        }
        kids_valid_ = true;
    }
    return kids_;
}

// Only the direct parent counts: a control below a plain node is the root of its own layout.
bool Control::is_layout_root() const { return parent_control() == nullptr; }

Control* Control::layout_root_control() const {
    const Control* c = this;
    while (Control* p = c->parent_control()) c = p;
    return const_cast<Control*>(c);
}

Gui* Control::gui() const { return gui_; }

// ---- rectangle -------------------------------------------------------------------

Vec2 Control::position() const {
    // Reading can run a whole layout pass, `resized` handlers included. During a pass it returns
    // the value reached so far.
    ensure_layout();
    return pos_;
}

Vec2 Control::size() const {
    ensure_layout();
    return size_;
}

Rect2 Control::global_rect() const {
    ensure_layout();  // before the transform is read: layout moves the control
    return global_transform().xform_rect({{0, 0}, size_});
}

Rect2 Control::screen_rect() const {
    ensure_layout();
    return screen_transform().xform_rect({{0, 0}, size_});
}

void Control::set_position(Vec2 p) {
    p = finite_or(p);
    Control* parent = parent_control();
    Vec2 ps = parent && !top_level_ ? parent->size() : root_parent_rect(this).size;
    Vec2 s = size();
    // The anchor formula solved for the offsets, so that layout arrives at this same rectangle. In
    // a parent 200 wide with both anchors at 0.5, x 30 and width 40 give offsets 30 - 100 = -70
    // and 70 - 100 = -30.
    offsets_[SIDE_LEFT] = p.x - anchors_[SIDE_LEFT] * ps.x;
    offsets_[SIDE_RIGHT] = p.x + s.x - anchors_[SIDE_RIGHT] * ps.x;
    offsets_[SIDE_TOP] = p.y - anchors_[SIDE_TOP] * ps.y;
    offsets_[SIDE_BOTTOM] = p.y + s.y - anchors_[SIDE_BOTTOM] * ps.y;
    // Takes effect at once. A container places its layout children itself, so there the new
    // position lasts only until the next layout.
    set_layout_rect({p, s});
    queue_layout();
}

void Control::set_size(Vec2 s) {
    s = finite_or(s);
    s = {std::max(0.0, s.x), std::max(0.0, s.y)};
    Control* parent = parent_control();
    Vec2 ps = parent && !top_level_ ? parent->size() : root_parent_rect(this).size;
    Vec2 p = position();
    // Only the right and bottom offsets change. They hold the size asked for, while the rectangle
    // set below is raised to the minimum, so the smaller size can come back once the minimum
    // shrinks.
    offsets_[SIDE_RIGHT] = p.x + s.x - anchors_[SIDE_RIGHT] * ps.x;
    offsets_[SIDE_BOTTOM] = p.y + s.y - anchors_[SIDE_BOTTOM] * ps.y;
    Vec2 m = minimum_size();
    set_layout_rect({p, {std::max(s.x, m.x), std::max(s.y, m.y)}});
    queue_layout();
}

// ---- anchors and offsets ---------------------------------------------------------------

void Control::set_anchor(Side s, double v) {
    // Anchors are not limited to 0..1; a value outside puts the side beyond the parent's edge.
    anchors_[s] = finite_or(v, 0);
    queue_layout();
}

void Control::set_offset(Side s, double v) {
    offsets_[s] = finite_or(v, 0);
    queue_layout();
}

void Control::set_offsets(double l, double t, double r, double b) {
    offsets_ = {finite_or(l, 0), finite_or(t, 0), finite_or(r, 0), finite_or(b, 0)};
    queue_layout();
}

void Control::set_anchors_preset(LayoutPreset p) {
    PresetAnchors a = preset_anchors(p);
    // The offsets stay as they are and now count from the new anchors, so the control usually
    // moves unless they are set as well.
    anchors_ = {a.l, a.t, a.r, a.b};
    queue_layout();
}

void Control::set_offsets_preset(LayoutPreset p, double margin) {
    PresetAnchors a = preset_anchors(p);
    Vec2 m = minimum_size();
    margin = finite_or(margin, 0);
    // Per axis: a side at anchor 0 sits `margin` in from the start, at 1 from
    // the end; a centred axis holds the minimum size about the anchor.
    auto axis = [&](double lo, double hi, double min, double& o0, double& o1) {
        // With minimum width 40 and margin 8, TopRight gives offsets -48 and -8, which is 152 to
        // 192 in a parent 200 wide; FullRect gives 8 and -8. The minimum is the one at the time of
        // the call.
        if (lo == hi) {
            if (lo == 0) { o0 = margin; o1 = margin + min; }
            else if (lo == 1) { o0 = -margin - min; o1 = -margin; }
            else { o0 = -min * 0.5; o1 = min * 0.5; }
        } else {
            o0 = lo == 0.5 ? -min * 0.5 : margin;
            o1 = hi == 0.5 ? min * 0.5 : -margin;
        }
    };
    axis(a.l, a.r, m.x, offsets_[SIDE_LEFT], offsets_[SIDE_RIGHT]);
    axis(a.t, a.b, m.y, offsets_[SIDE_TOP], offsets_[SIDE_BOTTOM]);
    // Centred presets grow both ways so that they stay centred.
    if (a.l == 0.5 && a.r == 0.5) grow_h_ = GrowDirection::Both;
    else if (a.l == 1 && a.r == 1) grow_h_ = GrowDirection::Begin;
    // A preset pinned to the far edge grows towards the start, so a larger minimum extends into
    // the parent. Presets at the near edge, or stretched along an axis, leave that axis's
    // direction as it was.
    if (a.t == 0.5 && a.b == 0.5) grow_v_ = GrowDirection::Both;
    else if (a.t == 1 && a.b == 1) grow_v_ = GrowDirection::Begin;
    queue_layout();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset p, double margin) {
    set_anchors_preset(p);
    set_offsets_preset(p, margin);
}

void Control::set_h_grow_direction(GrowDirection g) {
    grow_h_ = g;
    queue_layout();
}

void Control::set_v_grow_direction(GrowDirection g) {
    grow_v_ = g;
    queue_layout();
}

Rect2 Control::anchored_rect(Rect2 parent) const {
    // Anchors 0 and 1 with offsets 10 and -10 in a parent 200 wide give sides at 10 and 190.
    double x0 = parent.position.x + parent.size.x * anchors_[SIDE_LEFT] + offsets_[SIDE_LEFT];
    double x1 = parent.position.x + parent.size.x * anchors_[SIDE_RIGHT] + offsets_[SIDE_RIGHT];
    double y0 = parent.position.y + parent.size.y * anchors_[SIDE_TOP] + offsets_[SIDE_TOP];
    double y1 = parent.position.y + parent.size.y * anchors_[SIDE_BOTTOM] + offsets_[SIDE_BOTTOM];
    Vec2 m = minimum_size();
    // Widens sides that lie closer together than the minimum, or have crossed. From 90 and 100
    // with a minimum of 30, End gives 90 to 120, Begin 70 to 100 and Both 80 to 110.
    auto grow = [](double& a, double& b, double min, GrowDirection g) {
        if (b - a >= min) return;
        switch (g) {
            case GrowDirection::End: b = a + min; break;
            case GrowDirection::Begin: a = b - min; break;
            case GrowDirection::Both: {
                double c = (a + b) * 0.5;
                a = c - min * 0.5;
                b = c + min * 0.5;
                break;
            }
        }
    };
    grow(x0, x1, m.x, grow_h_);
    grow(y0, y1, m.y, grow_v_);
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- minimum size ------------------------------------------------------------------

void Control::set_custom_minimum_size(Vec2 s) {
    s = finite_or(s);
    s = {std::max(0.0, s.x), std::max(0.0, s.y)};
    // Setting the same value again neither queues a layout nor emits a signal.
    if (s == custom_min_) return;
    custom_min_ = s;
    update_minimum_size();
}

Vec2 Control::minimum_size() const {
    // The custom minimum is a floor under the content's need, not a replacement. The result is
    // kept until min_valid_ is cleared, so any change to what _content_minimum_size reads must go
    // through update_minimum_size.
    if (!min_valid_) {
        Vec2 c = finite_or(_content_minimum_size());
        min_cache_ = {std::max(custom_min_.x, c.x), std::max(custom_min_.y, c.y)};
        min_valid_ = true;
    }
    return min_cache_;
}

void Control::update_minimum_size() {
    // A change inside a tree invalidates every cached minimum above it.
    for (Control* c = this; c; c = c->parent_control()) {
        c->min_valid_ = false;
        // A top-level control takes no part in its parent's minimum, so the climb ends once its
        // own cache is cleared.
        if (c->top_level_) break;
    }
    queue_layout();
    // Emitted for this control only, not for the ancestors cleared above, and without checking
    // that the value really differs.
    minimum_size_changed.emit();
}

// ---- size flags --------------------------------------------------------------------------

void Control::set_h_size_flags(int f) {
    if (f == h_flags_) return;
    h_flags_ = f;
    if (Control* p = parent_control()) p->update_minimum_size();
    queue_layout();
}

void Control::set_v_size_flags(int f) {
    if (f == v_flags_) return;
    v_flags_ = f;
    if (Control* p = parent_control()) p->update_minimum_size();
    queue_layout();
}

void Control::set_stretch_ratio(double r) {
    r = std::max(0.0, finite_or(r, 1.0));
    if (r == stretch_) return;
    stretch_ = r;
    queue_layout();
}

// ---- drawing transform --------------------------------------------------------------------

void Control::sync_canvas_position() {
    // Keeps the pivot in place while the control turns or scales about it. At position 0 with
    // pivot 50 and scale 2, the pivot maps to 100, so the canvas position becomes 0 + 50 - 100 =
    // -50 and the pivot still lands on 50. pos_ is left alone, so scaling shifts nothing in the
    // layout. Call this after any change to position, pivot, scale or rotation.
    Transform2D t = Transform2D::make({}, CanvasItem::rotation(), CanvasItem::scale());
    CanvasItem::set_position(pos_ + pivot_ - t.basis_xform(pivot_));
}

void Control::set_pivot_offset(Vec2 p) {
    pivot_ = finite_or(p);
    sync_canvas_position();
}

void Control::set_scale(Vec2 s) {
    CanvasItem::set_scale(finite_or(s));
    sync_canvas_position();
}

void Control::set_rotation(double r) {
    CanvasItem::set_rotation(finite_or(r, 0));
    sync_canvas_position();
}

void Control::set_alpha(double a) {
    Color m = modulate();
    m.a = float(clampd(finite_or(a, 1), 0, 1));
    set_modulate(m);
}

// ---- behaviour -------------------------------------------------------------------------

void Control::set_clip_contents(bool on) {
    clip_contents_ = on;
    update_clip();
}

void Control::set_parent_clip(std::optional<Rect2> clip) {
    if (clip == parent_clip_) return;
    parent_clip_ = clip;
    update_clip();
}

void Control::update_clip() {
    std::optional<Rect2> c;
    // The own clip depends on size_, which is why set_layout_rect calls this on every size change.
    // The parent's clip is intersected with it and so must be given in this control's coordinates.
    if (clip_contents_) c = Rect2{{0, 0}, size_};
    if (parent_clip_) c = c ? c->intersection(*parent_clip_) : *parent_clip_;
    if (c != clip_rect()) set_clip_rect(c);
}

void Control::set_focus_mode(FocusMode m) {
    focus_mode_ = m;
    if (m == FocusMode::None && has_focus()) release_focus();
}

bool Control::has_focus() const { return gui_ && gui_->focus_owner() == this; }

void Control::grab_focus() {
    // Outside a scene tree gui_ is null and the call does nothing, so grab the focus only after
    // the control has entered.
    if (gui_ && focus_mode_ != FocusMode::None) gui_->set_focus(this);
}

void Control::release_focus() {
    if (has_focus()) gui_->set_focus(nullptr);
}

bool Control::is_hovered() const { return gui_ && gui_->hovered() == this; }

void Control::set_top_level(bool on) {
    if (top_level_ == on) return;
    top_level_ = on;
    // The parent is told directly, because update_minimum_size on a control that has just become
    // top level would stop there and leave the parent's cached minimum stale.
    if (Control* p = parent_control()) p->update_minimum_size();
    queue_layout();
}

// Tests against the size last laid out; a hit test starts no layout.
bool Control::_has_point(Vec2 local) const { return Rect2{{0, 0}, size_}.has_point(local); }

// ---- look -----------------------------------------------------------------------------

void Control::set_theme(ThemePtr t) {
    theme_ = std::move(t);
    // Descendants may inherit the theme's font and styles, so their cached minimums go too;
    // update_minimum_size only clears upward.
    invalidate_subtree(this);
    update_minimum_size();
    // Everything below may look different now.
    struct Redraw {
        static void all(Node* n) {
            if (auto* ci = dynamic_cast<CanvasItem*>(n)) ci->queue_redraw();
            for (auto& c : n->children()) all(c.get());
        }
    };
    Redraw::all(this);
}

const Theme& Control::resolved_theme() const {
    // The nearest theme upward wins. The search follows parent controls only, so a plain node in
    // between cuts off themes above it.
    for (const Control* c = this; c; c = c->parent_control())
        if (c->theme_) return *c->theme_;
    static const ThemePtr fallback = Theme::default_theme();
    return *fallback;
}

Font Control::font() const { return font_ ? *font_ : resolved_theme().default_font; }

void Control::set_font(Font f) {
    font_ = std::move(f);
    update_minimum_size();
    queue_redraw();
}

void Control::clear_font() {
    font_.reset();
    update_minimum_size();
    queue_redraw();
}

double Control::font_size() const {
    // -1 stands for unset: the theme's size comes next, and 20 if that is not positive.
    if (font_size_ > 0) return font_size_;
    double s = resolved_theme().default_font_size;
    return s > 0 ? s : 20;
}

void Control::set_font_size(double s) {
    s = finite_or(s, -1);
    // Zero, negative and non-finite sizes clear the override, which is how clear_font_size works.
    font_size_ = s > 0 ? std::min(s, 1024.0) : -1;
    update_minimum_size();
    queue_redraw();
}

void Control::clear_font_size() { set_font_size(-1); }

// ---- tree --------------------------------------------------------------------------------

void Control::_enter_tree() {
    parent_ctl_ = dynamic_cast<Control*>(parent());
    parent_known_ = true;
    kids_valid_ = false;
    if (parent_ctl_) parent_ctl_->kids_valid_ = false;
    gui_ = &Gui::of(*tree());
    // Only a control without a parent control registers as a root and asks for input here; _input
    // then routes events for everything below it.
    if (!parent_control()) {
        gui_root_ = true;
        gui_->register_root(this);
        set_process_input(true);
    }
    was_visible_ = is_visible();
    min_valid_ = false;
    // The parent's minimum may now include this control.
    if (Control* p = parent_control()) p->update_minimum_size();
    // Needed for a root as well, which has no parent to queue the layout for it.
    layout_root_control()->layout_pending_ = true;
}

void Control::_exit_tree() {
    // The Gui is told first, while gui_ still points to it; the links set by _enter_tree are
    // cleared at the end.
    if (gui_) {
        gui_->forget(this);
        if (gui_root_) gui_->unregister_root(this);
    }
    gui_root_ = false;
    if (Control* p = parent_control()) {
        p->kids_valid_ = false;
        p->update_minimum_size();
    }
    gui_ = nullptr;
    parent_known_ = false;
}

void Control::_notification(int what) {
    CanvasItem::_notification(what);
    // Comparing with the last known state lets only a real flip through. Hidden children take no
    // room in a container, so the parent's minimum has to be worked out again.
    if (what == NOTIFY_VISIBILITY_CHANGED && is_visible() != was_visible_) {
        was_visible_ = is_visible();
        if (Control* p = parent_control()) p->update_minimum_size();
        if (!was_visible_ && gui_) gui_->forget(this);
        queue_layout();
    }
}

void Control::_input(InputEvent& event) {
    _pre_input(event);
    // Only the root routes, so an event is not routed once more for every control that receives
    // input.
    if (!event.handled && gui_root_ && gui_) gui_->route(this, event);
}

void Control::move_child(Node* child, int to_index) {
    Node::move_child(child, to_index);
    // Containers place children in child order, and a flow container may break its lines elsewhere
    // after a move, which changes its minimum height.
    kids_valid_ = false;
    update_minimum_size();
}

// ---- layout pass ----------------------------------------------------------------------------

void Control::queue_layout() {
    // Only a flag is set, so many changes in a row cost one pass. Set while a pass runs, it asks
    // for another round.
    layout_root_control()->layout_pending_ = true;
}

void Control::ensure_layout() const {
    // The counter is shared by all trees, so code that reads a size during a pass gets the present
    // value and starts no second pass.
    if (g_layout_depth > 0) return;
    Control* root = layout_root_control();
    bool detached = !root->is_inside_tree();
    if (!root->layout_pending_ && !detached) return;
    // Outside a scene tree nothing reports added children: start afresh.
    if (detached) invalidate_subtree(root);
    // A wrapping label learns its width in a pass and may need a taller
    // minimum, so a pass that leaves changes behind runs again (a few times).
    ++g_layout_depth;
    for (int round = 0; round < 4; ++round) {
        // Cleared before the work, so finding it set afterwards means the round itself caused a
        // change.
        root->layout_pending_ = false;
        Rect2 parent = root_parent_rect(root);
        root->set_layout_rect(root->anchored_rect(parent));
        root->layout_subtree();
        if (!root->layout_pending_) break;
    }
    // Whatever is still pending after the fourth round is dropped, so a layout that never settles
    // ends in bounded time.
    root->layout_pending_ = false;
    --g_layout_depth;
    if (g_layout_depth == 0 && !g_resized.empty()) {
        std::vector<NodeRef<Control>> done;
        // Handlers run after the pass and may start another one that fills g_resized; the swap
        // keeps this loop's list unchanged. A control that is gone by its turn yields null and is
        // skipped.
        done.swap(g_resized);
        for (auto& r : done) {
            if (Control* c = r.get()) {
                // Reset before the signal, so a size change made by a handler can be queued again.
                c->size_signal_pending_ = false;
                c->resized.emit();
            }
        }
    }
}

void Control::layout_subtree() {
    // Parents come first because children are placed from their parent's new size. Hidden branches
    // are skipped and keep their old rectangles.
    _layout_children();
    for (Control* c : child_controls())
        if (c->is_visible()) c->layout_subtree();
}

void Control::_layout_children() {
    Rect2 own{{0, 0}, size_};
    for (Control* c : child_controls())
        if (c->is_visible() && !c->internal_) c->set_layout_rect(c->anchored_rect(own));
}

void Control::set_layout_rect(Rect2 r) {
    r.position = finite_or(r.position);
    r.size = finite_or(r.size);
    r.size = {std::max(0.0, r.size.x), std::max(0.0, r.size.y)};
    // A move only shifts the canvas item. A redraw, a new clip and the _size_changed hook are
    // needed only when the size changes.
    if (r.position != pos_) {
        pos_ = r.position;
        sync_canvas_position();
    }
    if (r.size != size_) {
        size_ = r.size;
        queue_redraw();
        update_clip();
        _size_changed();
        // Queued once, however many rounds change the size, and only if something listens. After a
        // call from outside a pass, such as set_size, the signal waits for the next pass.
        if (!size_signal_pending_ && resized.has_connections()) {
            size_signal_pending_ = true;
            g_resized.emplace_back(this);
        }
    }
}

// ---- text case ------------------------------------------------------------------------------

namespace {

char32_t upper_of(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Accented Latin-1 letters also lie 32 apart. 0xF7 is the division sign, not a letter, and the
    // capital of 0xFF lies outside the block, hence the separate case. Other characters come back
    // unchanged.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    return c;
}

char32_t lower_of(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // The reverse mapping; 0xD7 is the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    return c;
}

bool is_letter(char32_t c) {
    // Digits and the apostrophe count as part of a word, so title case gives "Don't" and "2nd",
    // not "Don'T" and "2Nd". The range reaches beyond the letters the case maps change; those keep
    // a word together but stay as written.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= '0' && c <= '9') || c == '\'';
}

template <class F>
std::string map_chars(std::string_view text, F&& fn) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        DecodedChar d = utf8_decode_at(text, i);
        // A length of 0 would never advance `i`, so the loop stops here.
        if (d.length == 0) break;
        // The decoder's replacement character can mean invalid bytes or a genuine U+FFFD in the
        // text. Only the genuine one, spelled EF BF BD, goes through `fn`.
        if (d.code_point == REPLACEMENT_CHAR && !(d.length == 3 && text.substr(i, 3) == "\xEF\xBF\xBD"))
            out.append(text.substr(i, d.length));  // invalid bytes stay as they were
        else
            out += utf8_encode(fn(d.code_point));
        i += d.length;
    }
    return out;
}

}  // namespace

std::string to_upper(std::string_view text) { return map_chars(text, upper_of); }

std::string to_title_case(std::string_view text) {
    // `start` carries over from one character to the next, which relies on map_chars calling in
    // text order. "HELLO wORLD" becomes "Hello World": the space sets it again for the W.
    bool start = true;
    return map_chars(text, [&](char32_t c) {
        bool letter = is_letter(c);
        char32_t out = letter ? (start ? upper_of(c) : lower_of(c)) : c;
        start = !letter;
        return out;
    });
}

}  // namespace pz
