#pragma once
// Gui: the controls' side of a scene tree, one per tree, made when the first
// control enters it. It runs layout in the tree's Layout phase and routes
// input to controls.
//
// Input routing. The tree hands each event to the nodes with input
// processing on, last drawn first (SceneTree::deliver_input). Controls with
// input processing on see it first in _pre_input; the top control of each
// control tree then routes what is left to its controls:
// - A press goes to the topmost control under the pointer, over all control
//   trees (higher canvas layers first, then later trees): children before
//   their parent, later siblings before earlier ones (higher z first); hidden
//   controls and controls of a disabled or paused subtree are skipped, and a
//   control that clips skips its whole subtree where the point lies outside
//   it. A control whose filter is Ignore is passed over (its children still
//   count). The event goes to that control and, while it is not handled and
//   the control's filter is Pass, on to its parent; a Stop control ends it
//   (a wheel notch that no control used goes on up past Stop controls, so
//   that the scroll container around them gets it).
// - The control that took a press keeps the pointer: moves and the release
//   go to it wherever they happen. Once the pointer has moved the drag
//   threshold from where it went down, the gesture is a drag: the control
//   keeps it when it keeps drags (a slider), else the nearest ancestor that
//   takes drags (a scroll container) gets it and the control is told its
//   press was cancelled. A release after a drag is no tap.
// - A cancel (the system took the touch) tells the holder its press was
//   cancelled; nothing is pressed.
// - The mouse and touches work alike; a mouse event that the platform made
//   from a touch is not routed (the touch itself was), and is marked handled
//   when the touch was.
// - Keys and typed text go to the focused control, then up its parents.
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/input/input_event.hpp"

namespace pz {

class Control;
class SceneTree;
class Label;
class PanelContainer;

class Gui {
public:
    explicit Gui(SceneTree& tree);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // The tree's gui, made (and the Layout phase taken) on first use.
    static Gui& of(SceneTree& tree);
    static Gui* find(const SceneTree* tree);

    SceneTree& tree() const { return *tree_; }

    // Movement (viewport units) that turns a press into a drag.
    double drag_threshold() const { return drag_threshold_; }
    void set_drag_threshold(double units) { drag_threshold_ = units; }
    // Seconds the mouse rests on a control before its tooltip shows.
    double tooltip_delay() const { return tooltip_delay_; }
    void set_tooltip_delay(double s) { tooltip_delay_ = s; }

    // Lays out every control tree that waits for it (the Layout phase does this).
    void layout();
    // Routes one event through the controls under `root` (called by the root).
    void route(Control* root, InputEvent& event);
    // The topmost control under a point (viewport units) within `root`'s tree;
    // null when none takes the pointer there.
    Control* control_at(Control* root, Vec2 point) const;
    // Over every control tree of this gui, the topmost one first.
    Control* control_at(Vec2 point) const;

    // ---- pointer state -------------------------------------------------------------
    // The control holding a pointer's press (null when none).
    Control* pointer_holder(int pointer) const;
    // Whether the press of this pointer has moved past the drag threshold.
    bool is_dragging(int pointer) const;
    // Where the pointer went down (viewport units).
    Vec2 press_position(int pointer) const;
    // Ends every press in progress as cancelled.
    void cancel_all();
    void cancel_pointer(int pointer);

    Control* focus_owner() const { return focus_.get(); }
    Control* hovered() const { return hover_.get(); }
    // The tooltip shown now (null when none).
    Control* tooltip() const;

    // For controls.
    void set_focus(Control* c);
    void register_root(Control* c);
    void unregister_root(Control* c);
    void forget(Control* c);

private:
    struct Press {
        NodeRef<Control> holder;
        Vec2 start;
        bool dragging = false;
    };
    void deliver(Control* target, InputEvent& event, bool bubble);
    Control* hit_for(Control* root, Vec2 point) const;
    void set_hover(Control* c);
    void begin_drag(int pointer, Press& p, Vec2 motion);
    void update_tooltip();
    void hide_tooltip();

    SceneTree* tree_;
    std::vector<NodeRef<Control>> roots_;
    std::unordered_map<int, Press> presses_;
    NodeRef<Control> focus_, hover_;
    NodeRef<Control> tooltip_owner_;
    NodeRef<Control> tooltip_node_;
    double hover_since_ = 0;
    Vec2 mouse_at_;
    double drag_threshold_ = 6.0;
    double tooltip_delay_ = 0.6;
    bool touch0_taken_ = false;
    ScopedConnection root_exit_;
    Vec2 last_visible_;
};

}  // namespace pz
