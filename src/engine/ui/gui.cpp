/*
 * Routes input events to a scene tree's controls and runs their layout and tooltips in the Layout
 * phase. One instance serves each tree, made on first request and erased when the tree's root
 * exits. A hit test over the registered roots finds the topmost control, and a press or wheel
 * event climbs from there through its parents until it is used or stopped. A handled press makes
 * its control the pointer's holder, which then gets moves and the release wherever they land,
 * until a cancel or a drag handover. Handlers can free controls midway, so lasting references are
 * NodeRefs.
 */
#include "engine/ui/gui.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace pz {

namespace {

std::unordered_map<const SceneTree*, std::unique_ptr<Gui>>& registry() {
    static std::unordered_map<const SceneTree*, std::unique_ptr<Gui>> r;
    return r;
}

bool positional(const InputEvent& e) { return e.is_pointer() || e.kind == InputEventKind::Wheel; }

// Whether a subtree takes input at all now (its own process mode; an
// ancestor's was checked on the way down).
bool subtree_runs(const Control* c, bool paused) {
    ProcessMode m = c->process_mode();
    if (m == ProcessMode::Disabled) return false;
    if (paused && m == ProcessMode::Pausable) return false;
    return true;
}

// Depth first, children before the control itself, so the innermost control on top wins. `xf` maps
// c's local coordinates to the space of `point` and grows by one child transform per level.
Control* find_at(const Control* c, Vec2 point, const Transform2D& xf, bool paused) {
    // Returning here drops the whole branch: during a pause, a child whose own mode would let it
    // run is still not reached below a Pausable parent.
    if (!c->is_visible() || !subtree_runs(c, paused)) return nullptr;
    Vec2 local = xf.affine_inverse().xform(point);
    // The clip cuts off the children too, so content scrolled out of view cannot be hit even where
    // its rectangle holds the point.
    if (const auto& clip = c->clip_rect(); clip && !clip->has_point(local)) return nullptr;
    const std::vector<Control*>& kids = c->child_controls();
    // Topmost first: higher z, then later siblings.
    bool any_z = false;
    // The list is copied and sorted only when some child has a z index. Children A, B, C with z 0,
    // 5, 0 sort to A, C, B and are tried from the back: B, C, A.
    for (Control* k : kids)
        if (k->z_index() != 0) { any_z = true; break; }
    if (!any_z) {
        for (size_t i = kids.size(); i-- > 0;)
            if (Control* hit = find_at(kids[i], point, xf * kids[i]->transform(), paused)) return hit;
    } else {
        std::vector<Control*> order = kids;
        std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->z_index() < b->z_index(); });
        for (size_t i = order.size(); i-- > 0;)
            if (Control* hit = find_at(order[i], point, xf * order[i]->transform(), paused)) return hit;
    }
    // Null for an Ignore control sends the search on to the next sibling below and then to the
    // parent.
    if (c->mouse_filter() != MouseFilter::Ignore && c->_has_point(local)) return const_cast<Control*>(c);
    return nullptr;
}

}  // namespace

Gui::Gui(SceneTree& tree) : tree_(&tree) {
    tree.set_phase(FramePhase::Layout, [this] {
        layout();
        update_tooltip();
    });
    // The exit handler captures the key, not `this`, because erasing the registry entry destroys
    // this object.
    const SceneTree* key = &tree;
    // The root leaves last, when the tree itself goes.
    root_exit_ = tree.root()->tree_exiting.connect([key] { registry().erase(key); });
}

Gui::~Gui() {
    // The phase callback holds `this`, so it has to go before the object does.
    if (tree_) tree_->set_phase(FramePhase::Layout, nullptr);
}

Gui& Gui::of(SceneTree& tree) {
    auto& r = registry();
    auto it = r.find(&tree);
    if (it != r.end()) return *it->second;
    auto g = std::make_unique<Gui>(tree);
    Gui& ref = *g;
    r[&tree] = std::move(g);
    return ref;
}

Gui* Gui::find(const SceneTree* tree) {
    auto& r = registry();
    auto it = r.find(tree);
    return it == r.end() ? nullptr : it->second.get();
}

void Gui::register_root(Control* c) {
    for (auto& r : roots_)
        if (r.get() == c) return;
    roots_.emplace_back(c);
}

void Gui::unregister_root(Control* c) {
    std::erase_if(roots_, [c](const NodeRef<Control>& r) { return !r.alive() || r.get() == c; });
}

void Gui::forget(Control* c) {
    // Focus is dropped without a focus_exited signal, while the loss of hover below is announced.
    if (focus_.get() == c) focus_.reset();
    if (hover_.get() == c) {
        hover_.reset();
        c->mouse_exited.emit();
    }
    // Pointers are collected first, since erasing inside the range loop would invalidate its
    // iterator.
    std::vector<int> held;
    for (auto& [pointer, press] : presses_)
        if (press.holder.get() == c) held.push_back(pointer);
    for (int pointer : held) presses_.erase(pointer);
    if (tooltip_owner_.get() == c) hide_tooltip();
    // Last: the handlers may change anything.
    NodeRef<Control> me(c);
    for (int pointer : held)
        if (me.alive()) c->_pointer_cancelled(pointer);
}

// ---- layout --------------------------------------------------------------------------

void Gui::layout() {
    // Root rectangles derive from the viewport, so a new visible size marks each root's tree; the
    // work itself happens in ensure_layout below.
    if (Viewport* vp = Viewport::of(tree_)) {
        Vec2 v = vp->visible_size();
        if (v != last_visible_) {
            last_visible_ = v;
            for (auto& r : roots_)
                if (Control* c = r.get()) c->queue_layout();
        }
    }
    std::erase_if(roots_, [](const NodeRef<Control>& r) { return !r.alive(); });
    // A copy is walked so that a root registered or removed by a handler during layout cannot
    // invalidate the loop.
    std::vector<NodeRef<Control>> roots = roots_;
    for (auto& r : roots)
        if (Control* c = r.get()) c->ensure_layout();
}

// ---- hit testing --------------------------------------------------------------------------

Control* Gui::control_at(Control* root, Vec2 point) const {
    // find_at looks only at `root` and what is below it, so the state of its ancestors has to be
    // covered here.
    if (!root || !root->is_visible_in_tree() || !root->can_process()) return nullptr;
    root->ensure_layout();
    return find_at(root, point, root->screen_transform(), tree_->is_paused());
}

Control* Gui::control_at(Vec2 point) const {
    // Higher canvas layers first, then the later roots.
    std::vector<Control*> order;
    for (auto& r : roots_)
        if (Control* c = r.get()) order.push_back(c);
    auto layer = [](Control* c) { CanvasLayer* l = c->canvas_layer(); return l ? l->layer() : 0; };
    // The stable sort keeps registration order within a layer. Roots A, B, C on layers 0, 10, 0
    // become A, C, B and are tried as B, C, A.
    std::stable_sort(order.begin(), order.end(), [&](Control* a, Control* b) { return layer(a) < layer(b); });
    for (size_t i = order.size(); i-- > 0;)
        if (Control* hit = control_at(order[i], point)) return hit;
    return nullptr;
}

// ---- routing --------------------------------------------------------------------------------

Control* Gui::pointer_holder(int pointer) const {
    auto it = presses_.find(pointer);
    return it == presses_.end() ? nullptr : it->second.holder.get();
}

bool Gui::is_dragging(int pointer) const {
    auto it = presses_.find(pointer);
    return it != presses_.end() && it->second.dragging;
}

Vec2 Gui::press_position(int pointer) const {
    auto it = presses_.find(pointer);
    return it == presses_.end() ? Vec2{} : it->second.start;
}

void Gui::cancel_pointer(int pointer) {
    auto it = presses_.find(pointer);
    if (it == presses_.end()) return;
    // The entry is erased before the handler runs, so a handler that calls back in finds no press
    // for this pointer and cannot cancel it twice.
    NodeRef<Control> holder = it->second.holder;
    presses_.erase(it);
    if (Control* c = holder.get()) c->_pointer_cancelled(pointer);
}

void Gui::cancel_all() {
    std::vector<int> pointers;
    for (auto& [p, _] : presses_) pointers.push_back(p);
    for (int p : pointers) cancel_pointer(p);
    touch0_taken_ = false;
}

void Gui::set_focus(Control* c) {
    Control* old = focus_.get();
    if (old == c) return;
    // The new focus is stored before any signal goes out. A focus_exited handler may move the
    // focus again or free `c`, so focus_entered is sent only if `c` still holds it.
    focus_ = NodeRef<Control>(c);
    if (old) {
        old->queue_redraw();
        old->focus_exited.emit();
    }
    if (c && focus_.get() == c) {
        c->queue_redraw();
        c->focus_entered.emit();
    }
}

void Gui::set_hover(Control* c) {
    Control* old = hover_.get();
    if (old == c) return;
    hover_ = NodeRef<Control>(c);
    // Restarts the tooltip delay for the new control.
    hover_since_ = tree_->time();
    if (old) {
        old->queue_redraw();
        old->mouse_exited.emit();
    }
    if (c && hover_.get() == c) {
        c->queue_redraw();
        c->mouse_entered.emit();
    }
}

void Gui::deliver(Control* target, InputEvent& event, bool bubble) {
    bool pos = positional(event);
    for (Control* c = target; c;) {
        // The parent is read before the handlers run, because they may free `c` or take it out of
        // the tree. A null or freed parent ends the climb.
        Control* next = bubble ? c->parent_control() : nullptr;
        NodeRef<Control> next_ref(next);
        // Ignore parents are passed over for pointer and wheel events but still get keys; the
        // target itself gets the event whatever its filter.
        if (c == target || c->mouse_filter() != MouseFilter::Ignore || !pos) {
            // Each control gets its own copy, and only `handled` is carried back. With a screen
            // transform that scales by 2 and moves by (100, 50), position (140, 90) arrives as
            // (20, 20), while a relative motion of (10, 0) arrives as (5, 0) because the
            // translation is left out.
            InputEvent local = event;
            local.handled = false;
            if (pos) {
                Transform2D inv = c->screen_transform().affine_inverse();
                local.position = inv.xform(event.position);
                local.relative = inv.basis_xform(event.relative);
            }
            NodeRef<Control> me(c);
            c->gui_input.emit(local);
            if (!local.handled && me.alive()) c->_gui_input(local);
            if (local.handled) {
                event.handled = true;
                return;
            }
            if (!me.alive()) return;
            // A wheel notch nobody used goes on up (to a scroll container) even past Stop.
            if (pos && c->mouse_filter() == MouseFilter::Stop && event.kind != InputEventKind::Wheel) {
                event.handled = true;
                return;
            }
        }
        if (!next_ref.alive()) return;
        c = next;
    }
}

void Gui::begin_drag(int pointer, Press& p, Vec2 motion) {
    Control* h = p.holder.get();
    // The holder has first say: if it keeps the drag or takes it itself, no ancestor is asked.
    if (!h || h->_keeps_drag() || h->_takes_drag(pointer, motion)) return;
    for (Control* a = h->parent_control(); a; a = a->parent_control()) {
        if (a->_takes_drag(pointer, motion)) {
            // The holder is switched before the old one hears of the cancel, as that handler may
            // erase the press and leave `p` dangling; `p` is not touched afterwards.
            p.holder = NodeRef<Control>(a);
            h->_pointer_cancelled(pointer);
            return;
        }
    }
}

Control* Gui::hit_for(Control* root, Vec2 point) const {
    // The topmost control over every control tree; a root routes only what lies in its own.
    Control* hit = control_at(point);
    if (!hit || !(hit == root || root->is_ancestor_of(hit))) return nullptr;
    return hit;
}

void Gui::route(Control* root, InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::Key:
        case InputEventKind::Text:
        case InputEventKind::BackRequest: {
            Control* f = focus_.get();
            // Keys reach a focused control only through the root whose tree it is in, and not
            // while it is hidden.
            if (f && f->is_visible_in_tree() && (f == root || root->is_ancestor_of(f))) deliver(f, e, true);
            return;
        }
        case InputEventKind::Wheel: {
            if (Control* hit = hit_for(root, e.position)) deliver(hit, e, true);
            return;
        }
        case InputEventKind::FocusLost:
            cancel_all();
            return;
        default:
            break;
    }
    if (!e.is_pointer()) return;
    // The touch itself was routed; its mouse double is not.
    if (e.is_mouse() && e.from_touch) {
        if (touch0_taken_) e.handled = true;
        return;
    }
    int pointer = e.pointer;
    switch (e.kind) {
        case InputEventKind::PointerPress: {
            if (e.is_mouse() && e.button != MouseButton::Left) {
                // Other mouse buttons are delivered without recording a press, moving the focus or
                // changing the hover.
                if (Control* hit = hit_for(root, e.position)) deliver(hit, e, true);
                return;
            }
            Control* hit = hit_for(root, e.position);
            if (!hit) return;
            // Every step below runs handlers that may free the page: the press
            // goes on only while the control it landed on lives.
            NodeRef<Control> target(hit);
            // Set early so that a return below, after a handler freed the target, leaves the press
            // used up. It is cleared again just before delivery, whose outcome then decides.
            e.handled = true;
            if (presses_.count(pointer)) cancel_pointer(pointer);
            if (pointer == 0) touch0_taken_ = true;
            if (!target.alive()) return;
            // Focus goes to the first control up the chain that takes it by click.
            Control* focus_to = nullptr;
            // The climb ends at a Stop control even if that one takes no focus, so a click on a
            // dialog's background does not focus something behind it in the chain.
            for (Control* c = hit; c; c = c->parent_control()) {
                if (c->focus_mode() != FocusMode::None) { focus_to = c; break; }
                if (c->mouse_filter() == MouseFilter::Stop) break;
            }
            Control* f = focus_.get();
            if (focus_to) set_focus(focus_to);
            else if (f && (f == root || root->is_ancestor_of(f))) set_focus(nullptr);
            if (!target.alive()) return;
            // Recorded before delivery, so handlers can already query or cancel this press.
            presses_[pointer] = Press{target, e.position, false};
            std::vector<NodeRef<Control>> chain;
            for (Control* c = hit; c; c = c->parent_control()) chain.emplace_back(c);
            for (auto& c : chain)
                if (Control* k = c.get()) k->_pointer_down_inside(pointer);
            if (e.is_mouse() && target.alive()) set_hover(hit);
            if (!target.alive()) return;
            e.handled = false;
            deliver(hit, e, true);
            // A press nobody used leaves no holder, so later moves of this pointer are not
            // captured.
            if (!e.handled) presses_.erase(pointer);
            if (pointer == 0) touch0_taken_ = e.handled;
            return;
        }
        case InputEventKind::PointerMove: {
            if (e.is_mouse()) mouse_at_ = e.position;
            auto it = presses_.find(pointer);
            if (it == presses_.end()) {
                if (e.is_mouse()) {
                    // Hover follows the topmost control of any root, but the move is delivered
                    // only when that control belongs to this one.
                    Control* top = control_at(e.position);
                    NodeRef<Control> ref(top);
                    bool mine = top && (top == root || root->is_ancestor_of(top));
                    set_hover(top);
                    if (mine && ref.alive()) deliver(top, e, true);
                }
                return;
            }
            Press& p = it->second;
            Control* h = p.holder.get();
            if (!h || !h->is_visible_in_tree()) {
                cancel_pointer(pointer);
                e.handled = true;
                return;
            }
            // The distance is a straight line and the limit itself counts: with a threshold of 10,
            // going from (100, 100) to (106, 108) starts a drag with motion (6, 8). The flag is
            // set once, so ancestors are offered a drag only once per press.
            if (!p.dragging && e.position.distance_to(p.start) >= drag_threshold_) {
                p.dragging = true;
                begin_drag(pointer, p, e.position - p.start);
                // The cancel that the handover sends may have freed the page.
                auto again = presses_.find(pointer);
                if (again == presses_.end()) {
                    e.handled = true;
                    return;
                }
                h = again->second.holder.get();
            }
            // Goes to the holder alone, without climbing. After a handover the new holder gets
            // this same move.
            if (h) deliver(h, e, false);
            e.handled = true;
            return;
        }
        case InputEventKind::PointerRelease: {
            auto it = presses_.find(pointer);
            if (it == presses_.end()) return;
            Control* h = it->second.holder.get();
            e.handled = true;
            // A holder hidden meanwhile hears of a cancel, not of a release.
            if (!h || !h->is_visible_in_tree()) {
                cancel_pointer(pointer);
                return;
            }
            // Delivered while the press still exists, so the handler can ask is_dragging or
            // press_position. The erase goes by key because the handler may already have cancelled
            // it.
            deliver(h, e, false);
            presses_.erase(pointer);
            // Moves during a press leave the hover alone, so it is brought up to date here.
            if (e.is_mouse()) set_hover(control_at(e.position));
            return;
        }
        case InputEventKind::PointerCancel: {
            if (!presses_.count(pointer)) return;
            cancel_pointer(pointer);
            e.handled = true;
            return;
        }
        default:
            return;
    }
}

// ---- tooltips -----------------------------------------------------------------------------------

Control* Gui::tooltip() const { return tooltip_node_.get(); }

void Gui::hide_tooltip() {
    if (Control* t = tooltip_node_.get()) t->queue_free();
    tooltip_node_.reset();
    tooltip_owner_.reset();
}

void Gui::update_tooltip() {
    Control* h = hover_.get();
    bool pressing = presses_.count(MOUSE_POINTER) != 0;
    if (!h || h->tooltip_text().empty() || pressing || !h->is_visible_in_tree()) {
        if (tooltip_owner_.alive() || tooltip_node_.alive()) hide_tooltip();
        return;
    }
    // Hiding clears the owner, so after a mouse press ends this branch runs again and the full
    // delay is waited anew.
    if (tooltip_owner_.get() != h) {
        hide_tooltip();
        tooltip_owner_ = NodeRef<Control>(h);
        hover_since_ = tree_->time();
        return;
    }
    if (tooltip_node_.alive() || tree_->time() - hover_since_ < tooltip_delay_) return;
    Control* root = h;
    while (Control* p = root->parent_control()) root = p;
    const Theme& theme = h->resolved_theme();
    auto* panel = root->add<PanelContainer>();
    panel->set_name("Tooltip");
    // Top level keeps the panel out of the layout when the root is a container.
    panel->set_top_level(true);
    // With the default Stop filter the panel could be hit itself, which would end the hover that
    // shows it.
    panel->set_mouse_filter(MouseFilter::Ignore);
    panel->set_z_as_relative(false);
    panel->set_z_index(CanvasItem::Z_MAX - 1);
    panel->set_panel_style(theme.tooltip_panel);
    auto* text = panel->add<Label>(h->tooltip_text());
    text->set_mouse_filter(MouseFilter::Ignore);
    // Four fifths of the theme's size, but at least 12: 20 gives 16, while 14 would give 11.2 and
    // becomes 12.
    text->set_font_size(std::max(12.0, theme.default_font_size * 0.8));
    text->set_font_color(theme.tooltip_font_color);
    Vec2 at = root->to_local(mouse_at_) + Vec2{12, 18};
    Vec2 size = panel->minimum_size();
    Rect2 vis = Viewport::of(tree_) ? Viewport::of(tree_)->visible_rect() : Rect2{0, 0, 1280, 720};
    // Keeps a gap of 4 to the right and bottom edges. With a root at the viewport's origin, a
    // right edge of 1280 and a panel 200 wide, a mouse at x 1200 asks for 1212 and gets 1076. The
    // clamp to 0 comes last, so an oversized panel shows its top left.
    at.x = std::min(at.x, vis.right() - size.x - 4);
    at.y = std::min(at.y, vis.bottom() - size.y - 4);
    panel->set_position({std::max(0.0, at.x), std::max(0.0, at.y)});
    tooltip_node_ = NodeRef<Control>(panel);
}

}  // namespace pz
