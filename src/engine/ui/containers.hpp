#pragma once
// Containers: controls that place their children. Each works out its own
// minimum size from its children's and, in layout, gives every visible child
// a cell; a child fills its cell (SIZE_FILL) or keeps its minimum size at the
// cell's start, centre or end. Top-level children are left to their anchors.
#include <optional>

#include "engine/ui/control.hpp"

namespace pz {

enum class BoxAlign : uint8_t { Begin, Center, End };

class Container : public Control {
public:
    Container();
    explicit Container(std::string name);
    // Gives `child` the cell, as its size flags say.
    static void fit_child_in_rect(Control* child, Rect2 cell);
    Signal<> sorted;  // after each placing of the children

protected:
    void _layout_children() final;
    // Places the layout children (visible, not top level, not internal).
    virtual void _sort() = 0;
    std::vector<Control*> layout_children() const;
    // Per axis, the largest minimum among the layout children.
    Vec2 largest_child_minimum() const;
};

// A row (HBox) or column (VBox) of children with a gap between them. Spare
// room goes to the children that expand, by stretch ratio, never taking a
// child below its minimum; with none expanding the row sits at its
// alignment.
class BoxContainer : public Container {
public:
    explicit BoxContainer(bool vertical, std::string name = "");
    bool is_vertical() const { return vertical_; }
    double separation() const { return separation_; }
    void set_separation(double s);
    BoxAlign alignment() const { return align_; }
    void set_alignment(BoxAlign a);
    Vec2 _content_minimum_size() const override;

protected:
    void _sort() override;

private:
    bool vertical_;
    double separation_ = 4;
    BoxAlign align_ = BoxAlign::Begin;
};

class VBoxContainer : public BoxContainer {
public:
    VBoxContainer() : BoxContainer(true, "VBoxContainer") {}
    explicit VBoxContainer(double separation) : BoxContainer(true, "VBoxContainer") { set_separation(separation); }
};

class HBoxContainer : public BoxContainer {
public:
    HBoxContainer() : BoxContainer(false, "HBoxContainer") {}
    explicit HBoxContainer(double separation) : BoxContainer(false, "HBoxContainer") { set_separation(separation); }
};

// Children in rows of `columns`, row-major. A column is as wide as its
// widest child, a row as tall as its tallest; columns (rows) holding a child
// that expands horizontally (vertically) share the spare room equally.
class GridContainer : public Container {
public:
    GridContainer();
    explicit GridContainer(int columns);
    int columns() const { return columns_; }
    void set_columns(int c);
    double h_separation() const { return hsep_; }
    double v_separation() const { return vsep_; }
    void set_h_separation(double s);
    void set_v_separation(double s);
    void set_separation(double h, double v) { set_h_separation(h); set_v_separation(v); }
    Vec2 _content_minimum_size() const override;

protected:
    void _sort() override;

private:
    int columns_ = 1;
    double hsep_ = 4, vsep_ = 4;
};

// Children left to right in lines: a child that would pass the line's end
// starts the next line. A line is as tall as its tallest child; children that
// expand share the line's spare width. The minimum height follows the width.
class HFlowContainer : public Container {
public:
    HFlowContainer();
    double h_separation() const { return hsep_; }
    double v_separation() const { return vsep_; }
    void set_h_separation(double s);
    void set_v_separation(double s);
    BoxAlign alignment() const { return align_; }
    void set_alignment(BoxAlign a);
    // The children of each line, as the last layout broke them.
    const std::vector<int>& line_starts() const { return line_starts_; }
    Vec2 _content_minimum_size() const override;

protected:
    void _sort() override;
    void _size_changed() override { update_minimum_size(); }

private:
    struct Line { size_t first, count; double height; };
    std::vector<Line> break_lines(const std::vector<Control*>& kids, double width) const;
    double hsep_ = 4, vsep_ = 4;
    BoxAlign align_ = BoxAlign::Begin;
    std::vector<int> line_starts_;
};

// Keeps its children `margin` in from each side.
class MarginContainer : public Container {
public:
    MarginContainer();
    double margin(Side s) const { return margins_[s]; }
    void set_margin(Side s, double m);
    void set_margin_all(double m);
    void set_margins(double left, double top, double right, double bottom);
    Vec2 _content_minimum_size() const override;

protected:
    void _sort() override;

private:
    std::array<double, 4> margins_{0, 0, 0, 0};
};

// Children at their minimum size in the middle.
class CenterContainer : public Container {
public:
    CenterContainer();
    Vec2 _content_minimum_size() const override;

protected:
    void _sort() override;
};

// A style box behind its children, which sit inside its content margins.
class PanelContainer : public Container {
public:
    PanelContainer();
    // The face set here, else the theme's panel.
    const StyleBoxFlat& panel_style() const;
    void set_panel_style(StyleBoxFlat s);
    void clear_panel_style();
    // This control's handle of its face: changes through it reach no other
    // control that shares the style (copy on write).
    StyleBoxFlat& edit_panel_style();
    Vec2 _content_minimum_size() const override;
    void _draw() override;

protected:
    void _sort() override;

private:
    std::optional<StyleBoxFlat> style_;
};

// Children in the largest box of a fixed ratio (width ÷ height, 16:9 by
// default) that the rectangle holds, aligned in it.
class AspectRatioContainer : public Container {
public:
    enum class Stretch : uint8_t { WidthControlsHeight, HeightControlsWidth, Fit, Cover };
    AspectRatioContainer();
    double ratio() const { return ratio_; }
    void set_ratio(double r);
    Stretch stretch_mode() const { return stretch_; }
    void set_stretch_mode(Stretch s);
    void set_alignment(BoxAlign h, BoxAlign v);
    // The box the children get, in local coordinates.
    Rect2 box() const;
    Vec2 _content_minimum_size() const override;

protected:
    void _sort() override;

private:
    double ratio_ = 16.0 / 9.0;
    Stretch stretch_ = Stretch::Fit;
    BoxAlign halign_ = BoxAlign::Center, valign_ = BoxAlign::Center;
};

// Fills its children into its rectangle but reports no minimum size of
// theirs: what they need never pushes on the layout around it (a child still
// keeps its own minimum and overflows; clip to hide the overflow).
class FreeSizeContainer : public Container {
public:
    FreeSizeContainer();

protected:
    void _sort() override;
};

// A plain style box (no content of its own).
class Panel : public Control {
public:
    Panel();
    const StyleBoxFlat& panel_style() const;
    void set_panel_style(StyleBoxFlat s);
    StyleBoxFlat& edit_panel_style();
    void _draw() override;

private:
    std::optional<StyleBoxFlat> style_;
};

}  // namespace pz
