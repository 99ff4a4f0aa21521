#pragma once
// Control: a canvas item with a layout rectangle. Every menu page, dialog
// and HUD is a tree of controls built in code.
//
// Layout. A control's rectangle comes from its parent: a container places
// its children itself; any other parent gives each child the rectangle of
// its anchors (fractions of the parent's size) plus its offsets (units). A
// control is never smaller than its minimum size: the larger of its custom
// minimum and what its content needs (a label's text, a container's
// children); growing to reach it follows the grow direction. A control whose
// parent is not a control (the top of a page) takes the viewport's visible
// rectangle as its parent's. Layout runs in the tree's Layout phase, and at
// once whenever a size or position is read while a change waits.
//
// Scale, rotation and pivot turn the drawing about the pivot and never move
// the layout. Input: see gui.hpp; a control receives pointer events in its
// own coordinates in _gui_input.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/core/signal.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/theme.hpp"

namespace pz {

class Gui;

enum class MouseFilter : uint8_t {
    Stop,    // takes pointer events and stops them here
    Pass,    // takes them; what it leaves unhandled goes on to its parent
    Ignore,  // never takes them; the pointer reaches what lies below (its children still count)
};
enum class FocusMode : uint8_t { None, Click, All };
enum class VAlign : uint8_t { Top, Center, Bottom };
enum class GrowDirection : uint8_t { Begin, End, Both };

// Size flags, for containers: FILL takes the whole cell, EXPAND asks for a
// share of the spare room (by stretch ratio); without FILL the control keeps
// its minimum size at the cell's start, centre or end.
enum SizeFlags : int {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class LayoutPreset : uint8_t {
    TopLeft, TopRight, BottomLeft, BottomRight,
    CenterLeft, CenterTop, CenterRight, CenterBottom, Center,
    LeftWide, TopWide, RightWide, BottomWide, VCenterWide, HCenterWide,
    FullRect,
};

class Control : public CanvasItem {
public:
    Control();
    explicit Control(std::string name);
    ~Control() override;

    // ---- rectangle ---------------------------------------------------------------
    // Position (top-left, in the parent's coordinates) and size; reading them
    // runs a pending layout first.
    Vec2 position() const;
    Vec2 size() const;
    Rect2 rect() const { return {position(), size()}; }
    double width() const { return size().x; }
    double height() const { return size().y; }
    // Moves or resizes through the offsets (a container's child is placed by
    // the container at its next layout instead).
    void set_position(Vec2 p);
    void set_size(Vec2 s);
    // The rectangle's bounding box in canvas coordinates and in viewport units.
    Rect2 global_rect() const;
    Rect2 screen_rect() const;

    // ---- anchors and offsets -------------------------------------------------------
    double anchor(Side s) const { return anchors_[s]; }
    void set_anchor(Side s, double value);
    double offset(Side s) const { return offsets_[s]; }
    void set_offset(Side s, double value);
    void set_offsets(double left, double top, double right, double bottom);
    // Anchors of a preset; offsets are kept.
    void set_anchors_preset(LayoutPreset p);
    // Offsets that put the control, at its minimum size, where the preset
    // says, `margin` in from the edges it touches.
    void set_offsets_preset(LayoutPreset p, double margin = 0);
    void set_anchors_and_offsets_preset(LayoutPreset p, double margin = 0);
    GrowDirection h_grow_direction() const { return grow_h_; }
    void set_h_grow_direction(GrowDirection g);
    GrowDirection v_grow_direction() const { return grow_v_; }
    void set_v_grow_direction(GrowDirection g);

    // ---- minimum size ------------------------------------------------------------
    Vec2 custom_minimum_size() const { return custom_min_; }
    void set_custom_minimum_size(Vec2 s);
    // The larger of the custom minimum and the content's needs, per axis.
    Vec2 minimum_size() const;
    // Content changed: minimum sizes up the chain are worked out again.
    void update_minimum_size();

    // ---- size flags ---------------------------------------------------------------
    int h_size_flags() const { return h_flags_; }
    void set_h_size_flags(int flags);
    int v_size_flags() const { return v_flags_; }
    void set_v_size_flags(int flags);
    double stretch_ratio() const { return stretch_; }
    void set_stretch_ratio(double r);

    // ---- drawing transform (no effect on layout) ----------------------------------------
    Vec2 pivot_offset() const { return pivot_; }
    void set_pivot_offset(Vec2 p);
    // Pivot at the centre of the current size.
    void center_pivot() { set_pivot_offset(size() * 0.5); }
    void set_scale(Vec2 s);
    void set_scale(double s) { set_scale(Vec2{s, s}); }
    void set_rotation(double radians);
    double alpha() const { return modulate().a; }
    void set_alpha(double a);

    // ---- behaviour -----------------------------------------------------------------
    bool clip_contents() const { return clip_contents_; }
    void set_clip_contents(bool on);
    MouseFilter mouse_filter() const { return mouse_filter_; }
    void set_mouse_filter(MouseFilter f) { mouse_filter_ = f; }
    FocusMode focus_mode() const { return focus_mode_; }
    void set_focus_mode(FocusMode m);
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    const std::string& tooltip_text() const { return tooltip_; }
    void set_tooltip_text(std::string t) { tooltip_ = std::move(t); }
    // Whether the mouse is over this control (topmost under it).
    bool is_hovered() const;
    // Out of its parent's layout: placed by its own offsets against the
    // viewport's rectangle, like the top of a page.
    bool is_top_level() const { return top_level_; }
    void set_top_level(bool on);

    // ---- look -----------------------------------------------------------------------
    void set_theme(ThemePtr t);
    const ThemePtr& theme() const { return theme_; }
    // This control's theme, else the nearest ancestor's, else the default one.
    const Theme& resolved_theme() const;
    // Font and size: the control's override, else the theme's default.
    Font font() const;
    void set_font(Font f);
    void clear_font();
    double font_size() const;
    void set_font_size(double size);
    void clear_font_size();

    // ---- signals --------------------------------------------------------------------
    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> mouse_entered, mouse_exited;
    Signal<> focus_entered, focus_exited;
    Signal<InputEvent&> gui_input;  // before _gui_input, in local coordinates

    // ---- hooks -----------------------------------------------------------------------
    // Pointer, wheel and key events routed to this control, positions in
    // local coordinates. Set `handled` to use the event up.
    virtual void _gui_input(InputEvent& event) {}
    // Controls with input processing on see every event here before any
    // control gets it through routing (a scroll list that decides about
    // gestures over its content). Set `handled` to take it.
    virtual void _pre_input(InputEvent& event) {}
    // The pointer's press was taken away: cancelled by the system, or handed
    // to a scrolling ancestor once it moved past the drag threshold.
    virtual void _pointer_cancelled(int pointer) {}
    // Whether a drag past the threshold stays with this control (a slider)
    // rather than going to a scrolling ancestor.
    virtual bool _keeps_drag() const { return false; }
    // Offered a drag that a descendant (or this control) does not keep; true takes it over.
    virtual bool _takes_drag(int pointer, Vec2 motion) { return false; }
    // A press landed on this control or a descendant (before it is delivered).
    virtual void _pointer_down_inside(int pointer) {}
    // Whether a local point counts as on this control.
    virtual bool _has_point(Vec2 local) const;
    // What the content needs, without the custom minimum.
    virtual Vec2 _content_minimum_size() const { return {}; }

    void _input(InputEvent& event) final;
    void _enter_tree() override;
    void _exit_tree() override;
    void _notification(int what) override;

    // For containers and the layout pass.
    void set_layout_rect(Rect2 r);
    // The rectangle the anchors and offsets give within `parent` (at least the minimum size).
    Rect2 anchored_rect(Rect2 parent) const;
    bool is_internal() const { return internal_; }
    // Internal children (a scroll container's bars) are skipped by layout of
    // the content and placed by their owner.
    void set_internal(bool on) { internal_ = on; }
    // The size as the last layout left it, without running a layout.
    Vec2 laid_out_size() const { return size_; }
    // Moves a child within the children (keeps layout in step).
    void move_child(Node* child, int to_index);
    // Whether this control is the top of a control tree (its parent is no control).
    bool is_layout_root() const;
    // The parent when it is a control, else null.
    Control* parent_control() const;
    // The children that are controls, in order.
    const std::vector<Control*>& child_controls() const;
    // Lays out the tree this control belongs to, now, when a change waits.
    void ensure_layout() const;
    // Marks this control's tree for layout.
    void queue_layout();

protected:
    // Places the children; the default gives each its anchors and offsets.
    virtual void _layout_children();
    // After the size changed in a layout pass (before `resized` is emitted).
    virtual void _size_changed() {}
    // The child controls that take part in layout (visible, not top level), in order.
    template <class F>
    void for_each_layout_child(F&& fn) const {
        for (Control* c : child_controls())
            if (c->is_visible() && !c->top_level_ && !c->internal_) fn(c);
    }
    Gui* gui() const;

private:
    friend class Gui;
    void sync_canvas_position();
    void update_clip();
    void layout_subtree();
    Control* layout_root_control() const;
    static void invalidate_subtree(Node* n);

    std::array<double, 4> anchors_{0, 0, 0, 0};
    std::array<double, 4> offsets_{0, 0, 0, 0};
    Vec2 pos_, size_;
    Vec2 custom_min_;
    mutable Vec2 min_cache_;
    mutable bool min_valid_ = false;
    int h_flags_ = SIZE_FILL, v_flags_ = SIZE_FILL;
    double stretch_ = 1.0;
    Vec2 pivot_;
    GrowDirection grow_h_ = GrowDirection::End, grow_v_ = GrowDirection::End;
    bool clip_contents_ = false;
    bool top_level_ = false;
    bool internal_ = false;
    bool layout_pending_ = true;   // on a layout root: its tree waits for layout
    bool size_signal_pending_ = false;
    bool was_visible_ = true;
    bool gui_root_ = false;        // registered with the tree's gui as a root
    MouseFilter mouse_filter_ = MouseFilter::Stop;
    FocusMode focus_mode_ = FocusMode::None;
    std::string tooltip_;
    ThemePtr theme_;
    std::optional<Font> font_;
    double font_size_ = -1;
    // Set by a scrolling parent: content outside it is not drawn (local coordinates).
    std::optional<Rect2> parent_clip_;
    Gui* gui_ = nullptr;
    // Caches of the parent and the child controls (dynamic casts are dear);
    // the child list is checked against the children on every use.
    Control* parent_ctl_ = nullptr;
    bool parent_known_ = false;
    mutable std::vector<Control*> kids_;
    mutable std::vector<const Node*> kids_seen_;
    mutable bool kids_valid_ = false;

public:
    // Used by scroll containers to clip their content.
    void set_parent_clip(std::optional<Rect2> clip);
    const std::optional<Rect2>& parent_clip() const { return parent_clip_; }
};

// Upper case and title case of UTF-8 text (ASCII and Latin-1 letters change;
// anything else, invalid bytes included, is kept as it is).
std::string to_upper(std::string_view text);
std::string to_title_case(std::string_view text);

}  // namespace pz
