#include "engine/ui/style_box.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/triangulate.hpp"
#include "engine/canvas/viewport.hpp"

namespace pz {

namespace {

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// One rounded-rectangle outline: corners clockwise from the top left, each
// an elliptic quarter of seg[c] segments (a single point when seg is 0).
struct Contour {
    double x0, y0, x1, y1;
    std::array<double, 4> rx, ry;
};

void emit_contour(const Contour& k, const std::array<int, 4>& seg, double skew, double mid_y,
                  std::vector<Vec2>& out) {
    // Angles (y down): top-left 180..270, top-right 270..360, bottom-right 0..90, bottom-left 90..180.
    static constexpr double START[4] = {PI, 1.5 * PI, 0.0, 0.5 * PI};
    for (int c = 0; c < 4; ++c) {
        double cx = (c == 0 || c == 3) ? k.x0 + k.rx[c] : k.x1 - k.rx[c];
        double cy = (c == 0 || c == 1) ? k.y0 + k.ry[c] : k.y1 - k.ry[c];
        int n = seg[c];
        for (int i = 0; i <= n; ++i) {
            double a = START[c] + (n == 0 ? 0.25 * PI : 0.5 * PI * i / n);
            double px = n == 0 ? ((c == 0 || c == 3) ? k.x0 : k.x1) : cx + std::cos(a) * k.rx[c];
            double py = n == 0 ? ((c == 0 || c == 1) ? k.y0 : k.y1) : cy + std::sin(a) * k.ry[c];
            out.push_back({px + skew * (mid_y - py), py});
        }
    }
}

Contour grown(const Contour& k, double d) {
    Contour g = k;
    g.x0 -= d; g.y0 -= d; g.x1 += d; g.y1 += d;
    for (int c = 0; c < 4; ++c) {
        if (k.rx[c] > 0 || k.ry[c] > 0) {
            g.rx[c] = std::max(0.0, k.rx[c] + d);
            g.ry[c] = std::max(0.0, k.ry[c] + d);
        }
    }
    // A contour shrunk past its middle collapses to a line rather than turning inside out.
    if (g.x1 < g.x0) g.x0 = g.x1 = (g.x0 + g.x1) * 0.5;
    if (g.y1 < g.y0) g.y0 = g.y1 = (g.y0 + g.y1) * 0.5;
    for (int c = 0; c < 4; ++c) {
        g.rx[c] = std::min(g.rx[c], (g.x1 - g.x0) * 0.5);
        g.ry[c] = std::min(g.ry[c], (g.y1 - g.y0) * 0.5);
    }
    return g;
}

// The part of convex `poly` on one side of an upright line, x = v (axis 0)
// or y = v (axis 1): at or below v when `below`, else at or above. A crossing
// is worked out from its edge's ends in one order whichever way the edge runs
// and put exactly on the line, so pieces cut apart there meet edge to edge.
Vec2 crossing(Vec2 a, Vec2 b, int axis, double v) {
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    const double from = axis == 0 ? a.x : a.y, to = axis == 0 ? b.x : b.y;
    Vec2 x = a + (b - a) * ((v - from) / (to - from));
    (axis == 0 ? x.x : x.y) = v;
    return x;
}

std::vector<Vec2> clip_upright(const std::vector<Vec2>& poly, int axis, double v, bool below) {
    auto at = [axis](Vec2 p) { return axis == 0 ? p.x : p.y; };
    auto keep = [&](Vec2 p) { return below ? at(p) <= v : at(p) >= v; };
    std::vector<Vec2> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % n];
        if (keep(p)) out.push_back(p);
        if ((at(p) - v) * (at(q) - v) < 0) out.push_back(crossing(p, q, axis, v));
    }
    return out;
}

// `poly` with the points (xs[i], y) added on its edges that lie along y,
// where they fall strictly inside one, so that a neighbour's corner there is
// a corner of both.
std::vector<Vec2> with_points_on_row(const std::vector<Vec2>& poly, double y, const std::array<double, 2>& xs) {
    std::vector<Vec2> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % n];
        out.push_back(p);
        if (p.y != y || q.y != y) continue;
        const bool rightwards = q.x > p.x;
        for (int k = 0; k < 2; ++k) {
            const double x = xs[size_t(rightwards ? k : 1 - k)];
            if (x > std::min(p.x, q.x) && x < std::max(p.x, q.x)) out.push_back({x, y});
        }
    }
    return out;
}

// An upright rectangle inside contour `k` (drawn with `seg`, upright) with a
// margin of `px` all round. Each corner is a chain of chords, which keeps out
// of a quarter ellipse cos(pi / 4n) of the corner's size; the rectangle's
// corners sit on those at 45 degrees.
Rect2 inside_corners(const Contour& k, const std::array<int, 4>& seg, double px) {
    std::array<double, 4> kx{}, ky{};
    for (int c = 0; c < 4; ++c) {
        if (seg[c] <= 0) continue;
        const double f = 1.0 - std::cos(PI / (4.0 * seg[c])) * std::sqrt(0.5);
        kx[c] = k.rx[c] * f;
        ky[c] = k.ry[c] * f;
    }
    const double l = k.x0 + std::max(kx[0], kx[3]) + px, t = k.y0 + std::max(ky[0], ky[1]) + px;
    const double r = k.x1 - std::max(kx[1], kx[2]) - px, b = k.y1 - std::max(ky[2], ky[3]) - px;
    return {l, t, r - l, b - t};
}

struct Mesh {
    std::vector<Vec2> points;
    std::vector<Color> colors;
    std::vector<int> indices;

    int add(const std::vector<Vec2>& pts, Color c) {
        int base = int(points.size());
        points.insert(points.end(), pts.begin(), pts.end());
        colors.insert(colors.end(), pts.size(), c);
        return base;
    }
    int add(const std::vector<Vec2>& pts, const std::vector<Color>& cs) {
        int base = int(points.size());
        points.insert(points.end(), pts.begin(), pts.end());
        colors.insert(colors.end(), cs.begin(), cs.end());
        return base;
    }
    // A convex ring of n points of one colour (see triangulate_convex).
    void fill(int base, int n) {
        const std::vector<Vec2> ring(points.begin() + base, points.begin() + base + n);
        for (int i : triangulate_convex(ring)) indices.push_back(base + i);
    }
    // A convex ring of one colour but for the upright rectangle `hole`: the
    // part above the hole, the part below it and the two beside it. Where the
    // pieces meet they share their corners, so each pixel is still filled once.
    void fill_around(const std::vector<Vec2>& ring, Color c, Rect2 hole) {
        const double l = hole.left(), t = hole.top(), r = hole.right(), b = hole.bottom();
        // The ring's crossings of the hole's rows first, so that every piece takes the same points.
        std::vector<Vec2> cut = with_rows(with_rows(ring, t), b);
        std::vector<Vec2> band = clip_upright(clip_upright(cut, 1, t, false), 1, b, true);
        for (const std::vector<Vec2>& piece :
             {with_points_on_row(clip_upright(cut, 1, t, true), t, {l, r}),
              with_points_on_row(clip_upright(cut, 1, b, false), b, {l, r}), clip_upright(band, 0, l, true),
              clip_upright(band, 0, r, false)}) {
            if (piece.size() < 3) continue;
            const int base = add(piece, c);
            for (int i : triangulate_convex(piece)) indices.push_back(base + i);
        }
    }
    // The ring with a point added wherever an edge crosses the row at y.
    static std::vector<Vec2> with_rows(const std::vector<Vec2>& ring, double y) {
        std::vector<Vec2> out;
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const Vec2 p = ring[i], q = ring[(i + 1) % n];
            out.push_back(p);
            if ((p.y - y) * (q.y - y) < 0) out.push_back(crossing(p, q, 1, y));
        }
        return out;
    }
    // Quads between two rings of n points each.
    void band(int a, int b, int n) {
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            indices.insert(indices.end(), {a + i, a + j, b + j, a + i, b + j, b + i});
        }
    }
};

}  // namespace

StyleBoxFlat::StyleBoxFlat() : d_(std::make_shared<Data>()) {}

StyleBoxFlat::StyleBoxFlat(Color fill) : d_(std::make_shared<Data>()) { d_->bg = fill; }

StyleBoxFlat StyleBoxFlat::empty() {
    StyleBoxFlat s;
    s.d_->draw_center = false;
    s.d_->margin = {0, 0, 0, 0};
    return s;
}

StyleBoxFlat::Data& StyleBoxFlat::edit() {
    if (d_.use_count() > 1) d_ = std::make_shared<Data>(*d_);
    return *d_;
}

bool StyleBoxFlat::operator==(const StyleBoxFlat& o) const { return d_ == o.d_ || *d_ == *o.d_; }

void StyleBoxFlat::set_border_width(Side s, double w) { edit().border[s] = std::max(0.0, finite_or(w, 0)); }

void StyleBoxFlat::set_border_width_all(double w) {
    w = std::max(0.0, finite_or(w, 0));
    edit().border = {w, w, w, w};
}

void StyleBoxFlat::set_corner_radius(Corner c, double r) { edit().radius[c] = std::max(0.0, finite_or(r, 0)); }

void StyleBoxFlat::set_corner_radius_all(double r) {
    r = std::max(0.0, finite_or(r, 0));
    edit().radius = {r, r, r, r};
}

void StyleBoxFlat::set_content_margin_all(double m) { edit().margin = {m, m, m, m}; }

double StyleBoxFlat::content_margin(Side s) const {
    double m = d_->margin[s];
    return m < 0 || !std::isfinite(m) ? d_->border[s] : m;
}

Vec2 StyleBoxFlat::minimum_size() const {
    return {content_margin(SIDE_LEFT) + content_margin(SIDE_RIGHT),
            content_margin(SIDE_TOP) + content_margin(SIDE_BOTTOM)};
}

Rect2 StyleBoxFlat::content_rect(Rect2 r) const {
    double l = content_margin(SIDE_LEFT), t = content_margin(SIDE_TOP);
    Vec2 size{std::max(0.0, r.size.x - l - content_margin(SIDE_RIGHT)),
              std::max(0.0, r.size.y - t - content_margin(SIDE_BOTTOM))};
    return {r.position + Vec2{l, t}, size};
}

bool StyleBoxFlat::is_visible() const {
    const Data& d = *d_;
    bool fill = d.draw_center && d.bg.a > 0;
    bool border = d.border_color.a > 0 && (d.border[0] > 0 || d.border[1] > 0 || d.border[2] > 0 || d.border[3] > 0);
    bool shadow = d.shadow_color.a > 0 && (d.shadow_size > 0 || d.shadow_offset != Vec2{});
    return fill || border || shadow;
}

Rect2 StyleBoxFlat::draw_rect(Rect2 rect) const {
    const Data& d = *d_;
    Rect2 box = rect.grow_sides(d.expand[0], d.expand[1], d.expand[2], d.expand[3]);
    double lean = std::abs(d.skew) * box.size.y * 0.5;
    Rect2 out = box.grow_sides(lean, 0, lean, 0);
    if (d.shadow_color.a > 0 && (d.shadow_size > 0 || d.shadow_offset != Vec2{})) {
        Rect2 sh = out.grow(d.shadow_size);
        sh.position += d.shadow_offset;
        out = out.merge(sh);
    }
    return out;
}

void StyleBoxFlat::draw(CanvasItem& item, Rect2 rect) const {
    const Data& d = *d_;
    if (!std::isfinite(rect.position.x) || !std::isfinite(rect.position.y) || !std::isfinite(rect.size.x) ||
        !std::isfinite(rect.size.y))
        return;
    Rect2 box = rect.grow_sides(d.expand[0], d.expand[1], d.expand[2], d.expand[3]);
    if (box.size.x <= 0 || box.size.y <= 0 || !is_visible()) return;

    // Fringe width: one screen pixel in local units.
    double ppu = 1.0;
    if (item.is_inside_tree()) {
        if (Viewport* vp = item.viewport()) ppu = vp->scale();
        Vec2 s = item.screen_transform().get_scale().abs();
        double k = std::max(s.x, s.y);
        if (k > 1e-6 && std::isfinite(k)) ppu *= k;
    }
    double fringe = d.anti_aliased ? 1.0 / std::max(ppu, 1e-3) : 0.0;

    double w = box.size.x, h = box.size.y;
    // Borders never meet past the middle; radii never exceed what the sides allow.
    std::array<double, 4> bw = d.border;
    if (bw[SIDE_LEFT] + bw[SIDE_RIGHT] > w) {
        double f = w / (bw[SIDE_LEFT] + bw[SIDE_RIGHT]);
        bw[SIDE_LEFT] *= f; bw[SIDE_RIGHT] *= f;
    }
    if (bw[SIDE_TOP] + bw[SIDE_BOTTOM] > h) {
        double f = h / (bw[SIDE_TOP] + bw[SIDE_BOTTOM]);
        bw[SIDE_TOP] *= f; bw[SIDE_BOTTOM] *= f;
    }
    std::array<double, 4> r = d.radius;
    double f = 1.0;
    auto limit = [&](double a, double b, double side) { if (a + b > side && a + b > 0) f = std::min(f, side / (a + b)); };
    limit(r[0], r[1], w); limit(r[3], r[2], w); limit(r[0], r[3], h); limit(r[1], r[2], h);
    for (double& v : r) v *= f;

    Contour outer{box.left(), box.top(), box.right(), box.bottom(), r, r};
    Contour inner{box.left() + bw[SIDE_LEFT], box.top() + bw[SIDE_TOP], box.right() - bw[SIDE_RIGHT],
                  box.bottom() - bw[SIDE_BOTTOM], {}, {}};
    // Each corner's inner curve follows the widths of the two sides that meet there.
    static constexpr Side XSIDE[4] = {SIDE_LEFT, SIDE_RIGHT, SIDE_RIGHT, SIDE_LEFT};
    static constexpr Side YSIDE[4] = {SIDE_TOP, SIDE_TOP, SIDE_BOTTOM, SIDE_BOTTOM};
    for (int c = 0; c < 4; ++c) {
        inner.rx[c] = std::max(0.0, r[c] - bw[XSIDE[c]]);
        inner.ry[c] = std::max(0.0, r[c] - bw[YSIDE[c]]);
    }
    bool shadow = d.shadow_color.a > 0 && (d.shadow_size > 0 || d.shadow_offset != Vec2{});
    std::array<int, 4> seg{};
    for (int c = 0; c < 4; ++c) {
        double big = r[c] + (shadow ? d.shadow_size : 0.0);
        if (r[c] <= 0 && !(shadow && d.shadow_size > 0)) { seg[c] = 0; continue; }
        seg[c] = std::clamp(int(std::ceil(std::sqrt(big * ppu) * 1.8)), 2, 32);
    }
    double mid = box.top() + h * 0.5;
    Mesh m;
    std::vector<Vec2> a, b;
    auto contour = [&](const Contour& k, double skew_mid, std::vector<Vec2>& out) {
        out.clear();
        emit_contour(k, seg, d.skew, skew_mid, out);
    };

    bool has_border = d.border_color.a > 0 && (bw[0] > 0 || bw[1] > 0 || bw[2] > 0 || bw[3] > 0);
    bool fill = d.draw_center && d.bg.a > 0;
    double half = fringe * 0.5;
    // The shadow is left out where the box's own face hides it whole: the face
    // opaque, upright and drawn at full strength (a fading item draws again).
    std::optional<Rect2> hidden;
    if (shadow && fill && d.bg.a >= 1 && (!has_border || d.border_color.a >= 1) && d.skew == 0 &&
        item.drawn_at_full_strength()) {
        Rect2 core = inside_corners(grown(outer, -half), seg, 1.0 / std::max(ppu, 1e-3));
        if (core.size.x > 0 && core.size.y > 0) hidden = core;
    }
    if (shadow) {
        Contour sh = outer;
        sh.x0 += d.shadow_offset.x; sh.x1 += d.shadow_offset.x;
        sh.y0 += d.shadow_offset.y; sh.y1 += d.shadow_offset.y;
        double smid = mid + d.shadow_offset.y;
        // Full strength under the box, fading out over shadow_size past its edge.
        Contour solid = sh;
        Contour soft = grown(sh, std::max(d.shadow_size, fringe));
        for (int c = 0; c < 4; ++c) soft.rx[c] = soft.ry[c] = r[c] + std::max(d.shadow_size, fringe);
        // Corners of the solid part and of the falloff share their segment counts.
        contour(solid, smid, a);
        contour(soft, smid, b);
        int n = int(a.size());
        int ia = m.add(a, d.shadow_color);
        int ib = m.add(b, d.shadow_color.with_alpha(0));
        if (hidden) m.fill_around(a, d.shadow_color, *hidden);
        else m.fill(ia, n);
        m.band(ia, ib, n);
    }

    if (!has_border) {
        if (fill) {
            contour(grown(outer, -half), mid, a);
            int n = int(a.size());
            int ia = m.add(a, d.bg);
            m.fill(ia, n);
            if (fringe > 0) {
                contour(grown(outer, half), mid, b);
                int ib = m.add(b, d.bg.with_alpha(0));
                m.band(ia, ib, n);
            }
        }
    } else {
        std::vector<Vec2> in, out_pts;
        contour(inner, mid, in);
        contour(grown(outer, -half), mid, out_pts);
        int n = int(in.size());
        Color inner_color = d.border_blend && fill ? d.bg : d.border_color;
        if (fill) {
            int ia = m.add(in, d.bg);
            m.fill(ia, n);
        }
        // Where a side has no border the ring is flat and its edges take the fill's colour.
        std::vector<Color> edge(n), inside(n), inside_clear(n);
        for (int i = 0; i < n; ++i) {
            bool flat = in[i].distance_to(out_pts[i]) < 0.01;
            edge[i] = flat && fill ? d.bg : d.border_color;
            inside[i] = flat && fill ? d.bg : inner_color;
            inside_clear[i] = inside[i].with_alpha(0);
        }
        int ii = m.add(in, inside);
        int io = m.add(out_pts, edge);
        m.band(ii, io, n);
        if (fringe > 0) {
            contour(grown(outer, half), mid, b);
            std::vector<Color> clear(n);
            for (int i = 0; i < n; ++i) clear[i] = edge[i].with_alpha(0);
            int ib = m.add(b, clear);
            m.band(io, ib, n);
            // The inner edge fades into the fill (or into nothing) too.
            contour(grown(inner, -fringe), mid, a);
            int ic = m.add(a, inside_clear);
            m.band(ic, ii, n);
        }
    }
    if (m.indices.empty()) return;
    item.draw_triangles(std::move(m.points), std::move(m.indices), std::move(m.colors));
}

}  // namespace pz
