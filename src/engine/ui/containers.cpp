/*
 * Places the children of rows, columns, grids, flowing lines, margins and style boxes. A layout
 * pass enters through Container::_layout_children, which anchors top-level children itself and
 * leaves the others to the class's _sort. That reads their minimum sizes, works out cells in the
 * container's own coordinates and hands them to fit_child_in_rect or set_layout_rect. Where a
 * class overrides _content_minimum_size, it builds on the same child minimums, so the room asked
 * for matches what _sort shares out. Container setters that alter this need call
 * update_minimum_size, which also queues a layout; those that only move children just queue one.
 */
#include "engine/ui/containers.hpp"

#include <cmath>

namespace pz {

namespace {

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
// NaN and infinities become 0 before the clamp, so a bad gap cannot spread through the sums of a
// layout.
double non_negative(double v) { return std::max(0.0, finite_or(v, 0)); }

// Shares `room` among items: item i gets at least mins[i]; the expanding ones
// split what is left by their ratios, an expander whose share would fall
// below its minimum keeping its minimum instead.
std::vector<double> share_room(const std::vector<double>& mins, const std::vector<bool>& expand,
                               const std::vector<double>& ratio, double room) {
    size_t n = mins.size();
    // The minimums are the starting answer, so items that don't expand, and expanders dropped
    // below, need no further write. The result can total more than `room` when the minimums alone
    // don't fit.
    std::vector<double> out = mins;
    std::vector<bool> live = expand;
    // A round that ends in a refit takes at least one item out of `live`, so n + 1 rounds always
    // settle it. With room 100 and two expanders of ratio 1 and minimums 70 and 10, the first
    // round offers 50 each and drops the first item; the second has 100 - 70 = 30 left, and the
    // result is 70 and 30.
    for (size_t guard = 0; guard <= n; ++guard) {
        double fixed = 0, ratios = 0;
        for (size_t i = 0; i < n; ++i) {
            if (live[i]) ratios += ratio[i];
            else fixed += mins[i];
        }
        // Reached when nothing expands or the remaining expanders have ratio 0; it also keeps the
        // divisions below from dividing by zero.
        if (ratios <= 0) break;
        double free = room - fixed;
        bool refit = false;
        for (size_t i = 0; i < n; ++i) {
            if (!live[i]) continue;
            double share = free * ratio[i] / ratios;
            if (share < mins[i]) { live[i] = false; refit = true; }
        }
        // A dropped item now counts with its minimum, which leaves less for the others, so the
        // shares are worked out again before any is stored.
        if (refit) continue;
        for (size_t i = 0; i < n; ++i)
            if (live[i]) out[i] = free * ratio[i] / ratios;
        break;
    }
    return out;
}

// Children that need more than the room give a negative spare and start at offset 0, so they
// overflow at the end and not at the start. The centre is floored to whole units: a spare of 7
// gives 3.
double align_offset(BoxAlign a, double spare) {
    if (spare <= 0) return 0;
    switch (a) {
        case BoxAlign::Begin: return 0;
        case BoxAlign::Center: return std::floor(spare * 0.5);
        case BoxAlign::End: return spare;
    }
    return 0;
}

}  // namespace

// ---- Container ------------------------------------------------------------------------

Container::Container() : Container("Container") {}

Container::Container(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::Pass); }

// Each axis starts as the whole cell and is narrowed only without SIZE_FILL. A child with minimum
// width 31 in a cell at x 10, 100 wide, with SIZE_SHRINK_CENTER gets x = 10 + floor(34.5) = 44.
// With neither shrink flag it stays at the cell's start.
void Container::fit_child_in_rect(Control* child, Rect2 cell) {
    Vec2 m = child->minimum_size();
    Rect2 r = cell;
    int h = child->h_size_flags(), v = child->v_size_flags();
    if (!(h & SIZE_FILL)) {
        // Capping at the cell keeps the shift below from going negative, so an oversized child
        // starts at the cell's edge and not before it.
        r.size.x = std::min(m.x, cell.size.x);
        if (h & SIZE_SHRINK_CENTER) r.position.x += std::floor((cell.size.x - r.size.x) * 0.5);
        else if (h & SIZE_SHRINK_END) r.position.x += cell.size.x - r.size.x;
    }
    if (!(v & SIZE_FILL)) {
        r.size.y = std::min(m.y, cell.size.y);
        if (v & SIZE_SHRINK_CENTER) r.position.y += std::floor((cell.size.y - r.size.y) * 0.5);
        else if (v & SIZE_SHRINK_END) r.position.y += cell.size.y - r.size.y;
    }
    // The minimum beats the cell, even under SIZE_FILL. As the position is already settled, the
    // excess runs out to the right and bottom.
    r.size = {std::max(r.size.x, m.x), std::max(r.size.y, m.y)};
    child->set_layout_rect(r);
}

void Container::_layout_children() {
    // No nested layout starts here: size() returns the current value while a pass runs, which is
    // the rectangle the parent has just given.
    Rect2 own{{0, 0}, Control::size()};
    for (Control* c : child_controls())
        if (c->is_visible() && c->is_top_level() && !c->is_internal()) c->set_layout_rect(c->anchored_rect(own));
    _sort();
    // Emitted inside the pass and on every pass, even if nothing moved. The children have their
    // rectangles by now, but their own children are laid out only after this returns.
    sorted.emit();
}

// The axes are independent, so the result may fit no single child: 40 x 10 and 20 x 30 give 40 x
// 30.
Vec2 Container::largest_child_minimum() const {
    Vec2 m;
    for_each_layout_child([&](Control* c) {
        Vec2 k = c->minimum_size();
        m = {std::max(m.x, k.x), std::max(m.y, k.y)};
    });
    return m;
}

// Indexes used by the sorters count in this list, not in children(), so a hidden child takes up no
// cell and no gap.
std::vector<Control*> Container::layout_children() const {
    std::vector<Control*> out;
    for_each_layout_child([&](Control* c) { out.push_back(c); });
    return out;
}

// ---- BoxContainer ----------------------------------------------------------------------------

BoxContainer::BoxContainer(bool vertical, std::string name)
    : Container(name.empty() ? (vertical ? "VBoxContainer" : "HBoxContainer") : std::move(name)), vertical_(vertical) {}

void BoxContainer::set_separation(double s) {
    separation_ = non_negative(s);
    update_minimum_size();
}

void BoxContainer::set_alignment(BoxAlign a) {
    align_ = a;
    queue_layout();
}

// Minimums and gaps add up along the axis, while across it the largest child counts. Children of
// 20, 30 and 10 with separation 4 need 60 + 2 * 4 = 68.
Vec2 BoxContainer::_content_minimum_size() const {
    double along = 0, across = 0;
    int n = 0;
    for_each_layout_child([&](Control* c) {
        Vec2 m = c->minimum_size();
        along += vertical_ ? m.y : m.x;
        across = std::max(across, vertical_ ? m.x : m.y);
        ++n;
    });
    if (n > 1) along += separation_ * (n - 1);
    return vertical_ ? Vec2{across, along} : Vec2{along, across};
}

void BoxContainer::_sort() {
    std::vector<Control*> kids = layout_children();
    // Besides saving work, this keeps the unsigned n - 1 below from wrapping around.
    if (kids.empty()) return;
    Vec2 sz = Control::size();
    double axis = vertical_ ? sz.y : sz.x, cross = vertical_ ? sz.x : sz.y;
    size_t n = kids.size();
    std::vector<double> mins(n), ratios(n);
    std::vector<bool> expand(n);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        Vec2 m = kids[i]->minimum_size();
        mins[i] = vertical_ ? m.y : m.x;
        int f = vertical_ ? kids[i]->v_size_flags() : kids[i]->h_size_flags();
        expand[i] = (f & SIZE_EXPAND) != 0;
        ratios[i] = kids[i]->stretch_ratio();
        any = any || expand[i];
    }
    // The gaps come off first. In a box that is too small this can be negative; share_room then
    // falls back to the minimums and the children overflow.
    double room = axis - separation_ * double(n - 1);
    std::vector<double> sizes = share_room(mins, expand, ratios, room);
    double used = 0;
    for (double s : sizes) used += s;
    // Any expanding child switches the alignment off, even one with stretch ratio 0 that takes no
    // spare room.
    double cursor = any ? 0 : align_offset(align_, room - used);
    for (size_t i = 0; i < n; ++i) {
        // Both edges are rounded from the exact cursor, so rounding errors don't add up. Three
        // equal expanders in 100 without a gap get edges 0, 33, 67 and 100, that is widths 33, 34
        // and 33.
        double a = std::round(cursor), b = std::round(cursor + sizes[i]);
        Rect2 cell = vertical_ ? Rect2{0, a, cross, b - a} : Rect2{a, 0, b - a, cross};
        fit_child_in_rect(kids[i], cell);
        cursor += sizes[i] + separation_;
    }
}

// ---- GridContainer ------------------------------------------------------------------------------

GridContainer::GridContainer() : Container("GridContainer") {}
GridContainer::GridContainer(int columns) : Container("GridContainer") { set_columns(columns); }

void GridContainer::set_columns(int c) {
    // At least 1, because the column count is a divisor when children are assigned to rows; the
    // upper bound limits the per-column array.
    columns_ = std::clamp(c, 1, 4096);
    update_minimum_size();
}

void GridContainer::set_h_separation(double s) {
    hsep_ = non_negative(s);
    update_minimum_size();
}

void GridContainer::set_v_separation(double s) {
    vsep_ = non_negative(s);
    update_minimum_size();
}

Vec2 GridContainer::_content_minimum_size() const {
    std::vector<double> colw(size_t(columns_), 0.0);
    std::vector<double> rowh;
    int i = 0;
    for_each_layout_child([&](Control* c) {
        Vec2 m = c->minimum_size();
        size_t col = size_t(i % columns_), row = size_t(i / columns_);
        // Children arrive in row-major order, so a new row is exactly one past the end and a
        // single push is enough.
        if (row >= rowh.size()) rowh.push_back(0);
        colw[col] = std::max(colw[col], m.x);
        rowh[row] = std::max(rowh[row], m.y);
        ++i;
    });
    if (i == 0) return {};
    // Columns that hold no child add no gap: two children in a five-column grid need two widths
    // and one separation.
    int cols = std::min(i, columns_);
    double w = 0, h = 0;
    for (int c = 0; c < cols; ++c) w += colw[size_t(c)];
    for (double r : rowh) h += r;
    return {w + hsep_ * (cols - 1), h + vsep_ * double(rowh.size() - 1)};
}

void GridContainer::_sort() {
    std::vector<Control*> kids = layout_children();
    if (kids.empty()) return;
    size_t cols = std::min(kids.size(), size_t(columns_));
    // Rounds up, so a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3 = 3
    // rows.
    size_t rows = (kids.size() + size_t(columns_) - 1) / size_t(columns_);
    std::vector<double> colw(cols, 0.0), rowh(rows, 0.0);
    std::vector<bool> colx(cols, false), rowx(rows, false);
    for (size_t i = 0; i < kids.size(); ++i) {
        Vec2 m = kids[i]->minimum_size();
        size_t c = i % size_t(columns_), r = i / size_t(columns_);
        colw[c] = std::max(colw[c], m.x);
        rowh[r] = std::max(rowh[r], m.y);
        // One expanding child makes its whole column or row expand.
        if (kids[i]->h_size_flags() & SIZE_EXPAND) colx[c] = true;
        if (kids[i]->v_size_flags() & SIZE_EXPAND) rowx[r] = true;
    }
    Vec2 sz = Control::size();
    // Stretch ratios of the children are not read here. Equal ratios even out the final widths,
    // not the additions to the minimums: columns with minimums 10 and 30 that both expand in 100
    // get 50 each.
    std::vector<double> ones_c(cols, 1.0), ones_r(rows, 1.0);
    std::vector<double> w = share_room(colw, colx, ones_c, sz.x - hsep_ * double(cols - 1));
    std::vector<double> h = share_room(rowh, rowx, ones_r, sz.y - vsep_ * double(rows - 1));
    std::vector<double> x0(cols), y0(rows);
    double at = 0;
    for (size_t c = 0; c < cols; ++c) { x0[c] = at; at += w[c] + hsep_; }
    at = 0;
    for (size_t r = 0; r < rows; ++r) { y0[r] = at; at += h[r] + vsep_; }
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % size_t(columns_), r = i / size_t(columns_);
        // Edges are rounded, not widths, and come from shared column and row values, so all
        // children of a column line up on both sides.
        double l = std::round(x0[c]), t = std::round(y0[r]);
        double rr = std::round(x0[c] + w[c]), b = std::round(y0[r] + h[r]);
        fit_child_in_rect(kids[i], {l, t, rr - l, b - t});
    }
}

// ---- HFlowContainer ------------------------------------------------------------------------------

HFlowContainer::HFlowContainer() : Container("HFlowContainer") {}

void HFlowContainer::set_h_separation(double s) {
    hsep_ = non_negative(s);
    update_minimum_size();
}

void HFlowContainer::set_v_separation(double s) {
    vsep_ = non_negative(s);
    update_minimum_size();
}

void HFlowContainer::set_alignment(BoxAlign a) {
    align_ = a;
    queue_layout();
}

std::vector<HFlowContainer::Line> HFlowContainer::break_lines(const std::vector<Control*>& kids, double width) const {
    std::vector<Line> lines;
    double x = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vec2 m = kids[i]->minimum_size();
        // The first child of a line is taken whatever its width, so no line is empty and an
        // oversized child gets one of its own. With width 100, gap 4 and children of 40, 50 and
        // 30, the first two reach 94; the third would reach 128 and starts a new line.
        bool starts = lines.empty() || (lines.back().count > 0 && x + hsep_ + m.x > width);
        if (starts) {
            lines.push_back({i, 0, 0});
            x = m.x;
        } else {
            x += hsep_ + m.x;
        }
        lines.back().count++;
        lines.back().height = std::max(lines.back().height, m.y);
    }
    return lines;
}

Vec2 HFlowContainer::_content_minimum_size() const {
    std::vector<Control*> kids = layout_children();
    double widest = 0;
    for (Control* c : kids) widest = std::max(widest, c->minimum_size().x);
    if (kids.empty()) return {};
    // Before the first layout the width is unknown: one line is assumed.
    double width = laid_out_size().x > 0 ? laid_out_size().x : widest;
    double h = 0;
    // Only the widest child counts towards the reported width, so the container can be narrowed
    // until lines break. The height follows the current width; a size change therefore invalidates
    // the minimum, and the layout runs another round.
    std::vector<Line> lines = break_lines(kids, std::max(width, widest));
    for (size_t i = 0; i < lines.size(); ++i) h += lines[i].height + (i ? vsep_ : 0);
    return {widest, h};
}

void HFlowContainer::_sort() {
    std::vector<Control*> kids = layout_children();
    // Cleared before the early return, so an emptied container reports no lines.
    line_starts_.clear();
    if (kids.empty()) return;
    double width = Control::size().x;
    std::vector<Line> lines = break_lines(kids, width);
    double y = 0;
    for (const Line& line : lines) {
        line_starts_.push_back(int(line.first));
        std::vector<double> mins, ratios;
        std::vector<bool> expand;
        bool any = false;
        for (size_t k = 0; k < line.count; ++k) {
            Control* c = kids[line.first + k];
            mins.push_back(c->minimum_size().x);
            expand.push_back((c->h_size_flags() & SIZE_EXPAND) != 0);
            ratios.push_back(c->stretch_ratio());
            any = any || expand.back();
        }
        // Each line shares out its own width, so an expander grows only at the expense of its
        // line's spare room.
        double room = width - hsep_ * double(line.count - 1);
        std::vector<double> w = share_room(mins, expand, ratios, room);
        double used = 0;
        for (double v : w) used += v;
        double x = any ? 0 : align_offset(align_, room - used);
        for (size_t k = 0; k < line.count; ++k) {
            double a = std::round(x), b = std::round(x + w[k]);
            // The cell is as tall as the line, so a child with vertical SIZE_FILL stretches to its
            // tallest neighbour. Height left over below the last line is not shared out.
            fit_child_in_rect(kids[line.first + k], {a, std::round(y), b - a, line.height});
            x += w[k] + hsep_;
        }
        y += line.height + vsep_;
    }
}

// ---- MarginContainer ------------------------------------------------------------------------------

MarginContainer::MarginContainer() : Container("MarginContainer") {}

void MarginContainer::set_margin(Side s, double m) {
    // Unlike a separation, a margin may be negative; the children then reach past the container's
    // edge.
    margins_[s] = finite_or(m, 0);
    update_minimum_size();
}

void MarginContainer::set_margin_all(double m) { set_margins(m, m, m, m); }

void MarginContainer::set_margins(double l, double t, double r, double b) {
    margins_ = {finite_or(l, 0), finite_or(t, 0), finite_or(r, 0), finite_or(b, 0)};
    update_minimum_size();
}

Vec2 MarginContainer::_content_minimum_size() const {
    Vec2 m = largest_child_minimum();
    // Negative margins lower the need but not below zero: a child 50 wide with -30 on both sides
    // would come to -10 and gives 0.
    return {std::max(0.0, m.x + margins_[SIDE_LEFT] + margins_[SIDE_RIGHT]),
            std::max(0.0, m.y + margins_[SIDE_TOP] + margins_[SIDE_BOTTOM])};
}

void MarginContainer::_sort() {
    Vec2 sz = Control::size();
    // If the margins use up the whole size, the inner rectangle is empty but keeps its corner, and
    // the children overflow from there at their minimum.
    Rect2 inner{margins_[SIDE_LEFT], margins_[SIDE_TOP],
                std::max(0.0, sz.x - margins_[SIDE_LEFT] - margins_[SIDE_RIGHT]),
                std::max(0.0, sz.y - margins_[SIDE_TOP] - margins_[SIDE_BOTTOM])};
    for_each_layout_child([&](Control* c) { fit_child_in_rect(c, inner); });
}

// ---- CenterContainer ------------------------------------------------------------------------------

CenterContainer::CenterContainer() : Container("CenterContainer") {}

Vec2 CenterContainer::_content_minimum_size() const {
    return largest_child_minimum();
}

void CenterContainer::_sort() {
    Vec2 sz = Control::size();
    // Size flags are not consulted. A child larger than the container gets a negative offset and
    // sticks out on both sides: 131 in 100 starts at floor(-15.5) = -16.
    for_each_layout_child([&](Control* c) {
        Vec2 m = c->minimum_size();
        Vec2 at = ((sz - m) * 0.5).floor();
        c->set_layout_rect({at, m});
    });
}

// ---- PanelContainer ---------------------------------------------------------------------------------

PanelContainer::PanelContainer() : Container("PanelContainer") { set_mouse_filter(MouseFilter::Stop); }

const StyleBoxFlat& PanelContainer::panel_style() const { return style_ ? *style_ : resolved_theme().panel; }

void PanelContainer::set_panel_style(StyleBoxFlat s) {
    style_ = std::move(s);
    update_minimum_size();
    queue_redraw();
}

void PanelContainer::clear_panel_style() {
    style_.reset();
    update_minimum_size();
    queue_redraw();
}

StyleBoxFlat& PanelContainer::edit_panel_style() {
    // The first edit copies the theme's panel into this control; from then on the theme's panel is
    // no longer used here until clear_panel_style.
    if (!style_) style_ = resolved_theme().panel;
    // Copy-on-write: a change through this handle leaves every other holder's face alone.
    queue_redraw();
    // Both marks are set before the caller writes through the returned reference. Fetch it anew
    // for each batch of changes, since a write through a kept reference marks nothing.
    update_minimum_size();
    return *style_;
}

Vec2 PanelContainer::_content_minimum_size() const {
    return largest_child_minimum() + panel_style().minimum_size();
}

void PanelContainer::_sort() {
    Rect2 inner = panel_style().content_rect({{0, 0}, Control::size()});
    for_each_layout_child([&](Control* c) { fit_child_in_rect(c, inner); });
}

void PanelContainer::_draw() { panel_style().draw(*this, {{0, 0}, Control::size()}); }

// ---- AspectRatioContainer ---------------------------------------------------------------------------

AspectRatioContainer::AspectRatioContainer() : Container("AspectRatioContainer") {}

void AspectRatioContainer::set_ratio(double r) {
    r = finite_or(r, 1);
    // The ratio is a divisor in box(), so zero and negatives become 1e-6; NaN and infinities have
    // already become 1.
    ratio_ = r > 1e-6 ? std::min(r, 1e6) : 1e-6;
    queue_layout();
}

void AspectRatioContainer::set_stretch_mode(Stretch s) {
    stretch_ = s;
    queue_layout();
}

void AspectRatioContainer::set_alignment(BoxAlign h, BoxAlign v) {
    halign_ = h;
    valign_ = v;
    queue_layout();
}

Vec2 AspectRatioContainer::_content_minimum_size() const {
    return largest_child_minimum();
}

// For 320 x 240 at 16:9, the full width asks for a height of 180. Fit takes 320 x 180, centred at
// y 30; Cover takes the full height instead, about 426.7 x 240, centred at x -53.3.
Rect2 AspectRatioContainer::box() const {
    Vec2 sz = Control::size();
    Vec2 b;
    switch (stretch_) {
        case Stretch::WidthControlsHeight: b = {sz.x, sz.x / ratio_}; break;
        case Stretch::HeightControlsWidth: b = {sz.y * ratio_, sz.y}; break;
        case Stretch::Fit:
            b = sz.x / ratio_ <= sz.y ? Vec2{sz.x, sz.x / ratio_} : Vec2{sz.y * ratio_, sz.y};
            break;
        case Stretch::Cover:
            b = sz.x / ratio_ >= sz.y ? Vec2{sz.x, sz.x / ratio_} : Vec2{sz.y * ratio_, sz.y};
            break;
    }
    // Unlike align_offset this keeps a negative spare, so a box larger than the container is still
    // centred or aligned to its end.
    auto place = [](BoxAlign a, double room, double len) {
        switch (a) {
            case BoxAlign::Begin: return 0.0;
            case BoxAlign::Center: return (room - len) * 0.5;
            case BoxAlign::End: return room - len;
        }
        return 0.0;
    };
    return {place(halign_, sz.x, b.x), place(valign_, sz.y, b.y), b.x, b.y};
}

void AspectRatioContainer::_sort() {
    Rect2 b = box();
    for_each_layout_child([&](Control* c) {
        Vec2 m = c->minimum_size();
        // A child's minimum beats the ratio. The box's corner stays put, so the excess goes right
        // and down, and size flags play no part.
        c->set_layout_rect({b.position, {std::max(b.size.x, m.x), std::max(b.size.y, m.y)}});
    });
}

// ---- FreeSizeContainer -------------------------------------------------------------------------------

FreeSizeContainer::FreeSizeContainer() : Container("FreeSizeContainer") {}

void FreeSizeContainer::_sort() {
    Rect2 all{{0, 0}, Control::size()};
    for_each_layout_child([&](Control* c) { fit_child_in_rect(c, all); });
}

// ---- Panel ----------------------------------------------------------------------------------------------

Panel::Panel() : Control("Panel") {}

const StyleBoxFlat& Panel::panel_style() const { return style_ ? *style_ : resolved_theme().panel; }

void Panel::set_panel_style(StyleBoxFlat s) {
    // A redraw is enough: this class doesn't override _content_minimum_size, so its style has no
    // effect on the layout.
    style_ = std::move(s);
    queue_redraw();
}

StyleBoxFlat& Panel::edit_panel_style() {
    if (!style_) style_ = resolved_theme().panel;
    queue_redraw();
    return *style_;
}

void Panel::_draw() { panel_style().draw(*this, {{0, 0}, Control::size()}); }

}  // namespace pz
