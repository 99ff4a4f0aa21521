/*
 * Walks a draw list command by command and appends vertices and triangle indices to one geometry
 * record. A builder carries the current transform and pixel scale between commands, so order
 * matters: a transform command changes what the following ones emit. Shapes go through a polygon
 * fill, a stroke or a quad marked as a disc; text becomes textured quads over glyph pictures from
 * the atlas. Once the commands are done, the triangles are cut into chunks with bounding boxes,
 * and a pass whose text met a changed atlas is run again, up to three passes in total.
 */
#include "engine/canvas/tessellate.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/glyph_cache.hpp"
#include "engine/canvas/triangulate.hpp"

namespace pz {

bool is_glyph_atlas_page(const Texture* t) { return detail::is_atlas_page(t); }
uint64_t glyph_atlas_generation() { return detail::atlas_generation(); }

namespace {

// Caps how far a corner is pushed out, as a multiple of the plain edge offset; a sharper corner is
// held at this length, not bevelled.
constexpr double MITER_LIMIT = 4.0;

// Appends to geometry it does not own. The transform, ppu and px belong together and change only
// through set_transform; base_ppu stays as constructed.
struct Builder {
    ItemGeometry& g;
    double base_ppu;
    Transform2D xf;        // the list's current SetTransform
    double ppu = 1;        // pixels per unit of the command's own space
    double px = 1;         // one pixel in command units

    // A scale that is zero, negative or NaN fails the comparison and becomes 1, so px stays
    // finite.
    Builder(ItemGeometry& out, double ppu0) : g(out), base_ppu(ppu0 > 0 ? ppu0 : 1.0) { set_transform({}); }

    void set_transform(const Transform2D& t) {
        xf = t;
        // One scale stands for both axes: stretching by 2 and 8 gives determinant 16 and a scale
        // of 4. The absolute value admits mirrored transforms, and the floor below keeps px finite
        // when the transform collapses to a line or point.
        double s = std::sqrt(std::abs(t.determinant()));
        ppu = base_ppu * (s > 1e-9 ? s : 1e-9);
        px = 1.0 / ppu;
    }
    // Slots are one-based because 0 means untextured. A texture already listed gets its old slot
    // back, and the two lists grow together so that the same index fits both.
    uint16_t texture_slot(const Texture* t) {
        if (!t) return 0;
        for (size_t i = 0; i < g.textures.size(); ++i)
            if (g.textures[i] == t) return uint16_t(i + 1);
        g.textures.push_back(t);
        g.texture_sizes.push_back(t->size());
        return uint16_t(g.textures.size());
    }
    // The transform is applied here, at the moment of emission, so later transform commands leave
    // earlier vertices alone. The result is an absolute index into the geometry's vertices, ready
    // for tri and quad.
    uint32_t vertex(Vec2 p, Color c, Vec2 uv = {}, uint16_t tex = 0, double rim_px = 0) {
        Vec2 q = xf.xform(p);
        g.vertices.push_back({float(q.x), float(q.y), float(uv.x), float(uv.y), c,
                              {channel8(c.r), channel8(c.g), channel8(c.b), channel8(c.a)}, tex, float(rim_px)});
        return uint32_t(g.vertices.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) { g.indices.insert(g.indices.end(), {a, b, c}); }
    // Corners go round the shape and the diagonal runs from a to c, giving indices a b c a c d.
    // make_chunks recognises quads by exactly this pattern, so another order would let a chunk
    // boundary split them.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { tri(a, b, c); tri(a, c, d); }

    // Allows about three pixels of circumference per segment. A radius of 50 pixels gives 104.7,
    // rounded up to 105 for a full circle; a quarter sweep takes 26.25 of those, rounded up to 27.
    int curve_segments(double radius_units, double sweep) const {
        double r = radius_units * ppu;
        int full = std::clamp(int(std::ceil(TAU * r / 3.0)), 12, 256);
        return std::max(2, int(std::ceil(full * std::abs(sweep) / TAU)));
    }

    // Closed fill of a simple polygon with optional 1 px antialiasing fringe.
    void fill(const std::vector<Vec2>& pts, const std::vector<Color>& colors, const std::vector<Vec2>& uvs,
              uint16_t tex, bool aa, const std::vector<int>* given_indices = nullptr) {
        size_t n = pts.size();
        if (n < 3) return;
        // Colours count as per corner only when there are as many as points; otherwise the first
        // one serves the whole polygon. Texture coordinates follow the same test but fall back to
        // zero.
        auto col = [&](size_t i) { return colors.size() == n ? colors[i] : colors[0]; };
        auto uv = [&](size_t i) { return uvs.size() == n ? uvs[i] : Vec2{}; };
        const bool convex = !given_indices && polygon_is_convex(pts);
        // A convex outline leaves the index list empty and is drawn as a fan from corner 0. With
        // neither a fan nor any triangles there is nothing to draw, hence the early return below.
        std::vector<int> idx = given_indices ? *given_indices : convex ? std::vector<int>{} : triangulate_polygon(pts);
        bool fan = convex;
        if (!fan && idx.empty()) return;
        // Where every corner carries the same colour and picture place, any cut
        // draws the same pixels, so it is cut for software GL's 4 x 4 blocks.
        bool flat = !given_indices;
        for (size_t i = 1; i < n && flat; ++i) flat = col(i) == col(0) && uv(i) == uv(0);
        auto recut = [&](const std::vector<Vec2>& at) {
            if (!flat) return;
            if (fan) {
                // Turning one way all round twice (a pentagram) is no ring: its fan overlaps itself.
                std::vector<Vec2> edges;
                // Repeated points are left out because a zero-length edge has no direction and
                // would spoil the turning sum.
                for (size_t i = 0; i < n; ++i)
                    if (at[(i + 1) % n] != at[i]) edges.push_back(at[(i + 1) % n] - at[i]);
                double turned = 0;
                for (size_t i = 0; i < edges.size(); ++i) {
                    const Vec2 e0 = edges[i], e1 = edges[(i + 1) % edges.size()];
                    // Adds the signed turn from this edge to the next. A simple convex ring totals
                    // one full turn, about 6.28; a pentagram makes five turns of 144 degrees,
                    // about 12.57, and keeps its fan.
                    turned += std::atan2(e0.cross(e1), e0.dot(e1));
                }
                if (std::abs(std::abs(turned) - TAU) > 0.5) return;
                idx = triangulate_convex(at);
                // If no cut comes back, the fan is used after all.
                fan = idx.empty();
            } else {
                shorten_inner_edges(at, idx);
            }
        };
        if (!aa) {
            recut(pts);
            // Taken before the vertices are added, since the polygon's indices count from 0 and
            // must be shifted to where its vertices land.
            uint32_t base = uint32_t(g.vertices.size());
            for (size_t i = 0; i < n; ++i) vertex(pts[i], col(i), uv(i), tex);
            if (fan) for (size_t i = 1; i + 1 < n; ++i) tri(base, base + uint32_t(i), base + uint32_t(i + 1));
            else for (size_t i = 0; i + 2 < idx.size(); i += 3) tri(base + idx[i], base + idx[i + 1], base + idx[i + 2]);
            return;
        }
        // Inner ring half a pixel inside the edge, outer ring half a pixel outside at alpha 0.
        double orient = polygon_signed_area2(pts) > 0 ? 1.0 : -1.0;
        std::vector<Vec2> normals(n);
        for (size_t i = 0; i < n; ++i) {
            // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at
            // the first corner.
            Vec2 a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
            Vec2 e0 = (b - a).normalized(), e1 = (c - b).normalized();
            // Outward normal of an edge for y-down clockwise (positive area) order.
            Vec2 n0 = Vec2{e0.y, -e0.x} * orient, n1 = Vec2{e1.y, -e1.x} * orient;
            Vec2 m = (n0 + n1);
            double ml = m.length();
            // The two normals cancel where the outline doubles straight back, leaving no bisector
            // to normalise, so the second edge's normal is used alone.
            if (ml < 1e-9) m = n1;
            else {
                m = m / ml;
                double cosh = m.dot(n1);
                // Dividing by the cosine between bisector and edge normal shifts both edges by a
                // full unit. At a right angle the cosine is 0.707 and the factor 1.414, so a half
                // pixel offset moves the corner 0.707 pixels along the diagonal.
                double f = cosh > 1.0 / MITER_LIMIT ? 1.0 / cosh : MITER_LIMIT;
                m = m * f;
            }
            normals[i] = m;
        }
        std::vector<Vec2> inside(n);
        for (size_t i = 0; i < n; ++i) inside[i] = pts[i] - normals[i] * (0.5 * px);
        // The cut is judged where it is drawn: on the inner ring.
        recut(inside);
        uint32_t inner = uint32_t(g.vertices.size());
        for (size_t i = 0; i < n; ++i) vertex(inside[i], col(i), uv(i), tex);
        uint32_t outer = uint32_t(g.vertices.size());
        // The outer ring repeats the corner order of the inner one, so inner + i and outer + i
        // belong to the same corner. Only alpha drops to 0; colour and texture place stay, so the
        // fringe fades without changing hue.
        for (size_t i = 0; i < n; ++i) {
            Color c = col(i);
            c.a = 0;
            vertex(pts[i] + normals[i] * (0.5 * px), c, uv(i), tex);
        }
        if (fan) for (size_t i = 1; i + 1 < n; ++i) tri(inner, inner + uint32_t(i), inner + uint32_t(i + 1));
        else for (size_t i = 0; i + 2 < idx.size(); i += 3) tri(inner + idx[i], inner + idx[i + 1], inner + idx[i + 2]);
        // Joins the rings with one quad per edge, the modulo closing the loop from the last corner
        // to the first.
        for (size_t i = 0; i < n; ++i) {
            uint32_t j = uint32_t((i + 1) % n);
            quad(inner + uint32_t(i), outer + uint32_t(i), outer + j, inner + j);
        }
    }

    // A stroke of `width` along the points; antialiased strokes fade over one
    // pixel at both edges, and strokes thinner than a pixel fade in alpha.
    void stroke(const std::vector<Vec2>& pts_in, const std::vector<Color>& colors, double width, bool aa,
                bool closed, LineJoint joint) {
        std::vector<Vec2> pts;
        std::vector<Color> cols;
        for (size_t i = 0; i < pts_in.size(); ++i) {
            // Points within 1e-9 units of the last kept one are dropped, since a segment without
            // length has no normal. Colours are skipped along with them, so both lists stay
            // aligned.
            if (!pts.empty() && pts.back().distance_squared_to(pts_in[i]) < 1e-18) continue;
            pts.push_back(pts_in[i]);
            cols.push_back(colors.size() == pts_in.size() ? colors[i] : (colors.empty() ? Color() : colors[0]));
        }
        // A closed path may repeat its first point at the end; the closing segment is made from
        // the wrap-around, so the repeat would add an empty one.
        if (closed && pts.size() > 2 && pts.front().distance_squared_to(pts.back()) < 1e-18) {
            pts.pop_back();
            cols.pop_back();
        }
        size_t n = pts.size();
        if (n < 2) return;
        // Closing a two-point path would only run back over the same segment.
        if (n == 2) closed = false;
        // A width of zero, below zero or NaN becomes a line one pixel wide at the current scale.
        if (!(width > 0)) width = px;
        double half = width * 0.5;
        double alpha_scale = 1.0;
        double core = half, edge = half;
        if (aa) {
            double wpx = width * ppu;
            // A stroke 0.25 pixels wide is drawn one pixel wide with a quarter of its alpha,
            // peaking at the centre line, so thin lines grow fainter instead of breaking up.
            if (wpx < 1.0) { alpha_scale = std::max(0.0, wpx); core = 0; edge = 0.5 * px; }
            else { core = half - 0.5 * px; edge = half + 0.5 * px; }
        }
        // With a limit of 1 the corner offset stays at the plain half width, leaving the outside
        // of the turn cut short; round joints cover that gap with discs further down.
        double limit = joint == LineJoint::Miter ? MITER_LIMIT : 1.0;
        std::vector<Vec2> m(n);
        for (size_t i = 0; i < n; ++i) {
            bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
            Vec2 dprev = has_prev ? (pts[i] - pts[(i + n - 1) % n]).normalized() : Vec2{};
            Vec2 dnext = has_next ? (pts[(i + 1) % n] - pts[i]).normalized() : Vec2{};
            // Normals are the directions turned by a quarter turn, both to the same side, so the
            // two borders of the stroke do not swap places between points.
            Vec2 np = {-dprev.y, dprev.x}, nn = {-dnext.y, dnext.x};
            // The ends of an open path have a single neighbour and take that segment's normal
            // unchanged, which gives them square, flat ends.
            if (!has_prev) { m[i] = nn; continue; }
            if (!has_next) { m[i] = np; continue; }
            Vec2 s = np + nn;
            double sl = s.length();
            // The path turns straight back here and the normals cancel; without this case the next
            // line would divide by almost zero.
            if (sl < 1e-9) { m[i] = nn; continue; }
            s = s / sl;
            double c = s.dot(nn);
            // Lengthens the bisector so that both segments keep their width through the corner:
            // 1.414 for a right-angled turn, held at the limit for sharper ones.
            double f = c > 1.0 / limit ? 1.0 / c : limit;
            m[i] = s * f;
        }
        auto faded = [&](Color c, float a) { c.a *= a; return c; };
        uint32_t base = uint32_t(g.vertices.size());
        size_t segs = closed ? n : n - 1;
        // The exact comparison is sound because alpha_scale keeps its initial 1.0 unless the
        // stroke is thinner than a pixel, which sets it below 1.
        if (aa && alpha_scale == 1.0) {
            // Two vertices a point, reaching half a pixel past the edge; the
            // fragment stage fades that last pixel from the distance to the
            // centre line, which u carries (1 at the stroke's edge).
            const float e = float(edge / half);
            // For a stroke 4 pixels wide, half is 2 and edge 2.5, so e is 1.25 and u passes 1
            // exactly where the true edge lies.
            for (size_t i = 0; i < n; ++i) {
                vertex(pts[i] + m[i] * edge, cols[i], {e, 0}, GEO_DISC_SMOOTH, half * ppu);
                vertex(pts[i] - m[i] * edge, cols[i], {-e, 0}, GEO_DISC_SMOOTH, half * ppu);
            }
            for (size_t i = 0; i < segs; ++i) {
                // Each point owns two consecutive vertices, so point i starts at base + 2i; on a
                // closed path the modulo joins the last point to the first.
                uint32_t a = base + uint32_t(i * 2), b = base + uint32_t(((i + 1) % n) * 2);
                quad(a, b, b + 1, a + 1);
            }
        } else {
            // Hard edges, or a stroke under a pixel fading in alpha from its centre.
            int per = aa ? 4 : 2;
            for (size_t i = 0; i < n; ++i) {
                Color c = faded(cols[i], float(alpha_scale));
                // Four vertices cross the stroke here: clear, full, full, clear. The core is 0 in
                // this branch, so the middle two meet on the centre line.
                if (aa) {
                    vertex(pts[i] + m[i] * edge, faded(c, 0));
                    vertex(pts[i] + m[i] * core, c);
                    vertex(pts[i] - m[i] * core, c);
                    vertex(pts[i] - m[i] * edge, faded(c, 0));
                } else {
                    vertex(pts[i] + m[i] * half, c);
                    vertex(pts[i] - m[i] * half, c);
                }
            }
            for (size_t i = 0; i < segs; ++i) {
                uint32_t a = base + uint32_t(i * per), b = base + uint32_t(((i + 1) % n) * per);
                for (int k = 0; k + 1 < per; ++k) quad(a + k, b + k, b + k + 1, a + k + 1);
            }
        }
        // Discs go on points where two segments meet, so an open path gets none at its ends. At
        // two pixels or less the notch is too small to be worth a quad.
        if (joint == LineJoint::Round && width * ppu > 2.0) {
            size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
            for (size_t i = first; i < last; ++i) disc_quad(pts[i], {half, half}, cols[i], aa);
        }
    }

    // A filled ellipse as one quad; the fragment stage cuts it at the rim.
    void disc_quad(Vec2 c, Vec2 r, Color col, bool aa) {
        Vec2 m{r.x + px, r.y + px};  // a pixel of room for the soft rim
        // Coordinates grow with the added margin so that the rim stays at distance 1: a radius of
        // 10 with px 0.5 makes a quad reaching 10.5 and coordinates reaching 1.05.
        Vec2 uv{m.x / r.x, m.y / r.y};
        uint16_t mark = aa ? GEO_DISC_SMOOTH : GEO_DISC_HARD;
        // An ellipse fades as its narrower axis would: a little softer along the other.
        double rim = std::min(r.x, r.y) * ppu;
        uint32_t a = vertex(c + Vec2{-m.x, -m.y}, col, {-uv.x, -uv.y}, mark, rim);
        uint32_t b = vertex(c + Vec2{m.x, -m.y}, col, {uv.x, -uv.y}, mark, rim);
        uint32_t d = vertex(c + Vec2{m.x, m.y}, col, {uv.x, uv.y}, mark, rim);
        uint32_t e = vertex(c + Vec2{-m.x, m.y}, col, {-uv.x, uv.y}, mark, rim);
        quad(a, b, d, e);
    }

    void disc(Vec2 c, double r, Color col, bool aa) {
        int segs = curve_segments(r, TAU);
        std::vector<Vec2> pts(segs);
        for (int i = 0; i < segs; ++i) pts[i] = c + Vec2::from_angle(TAU * i / segs) * r;
        fill(pts, {col}, {}, 0, aa);
    }

    // Writes segs + 1 points with both ends included. Callers that close a full turn must remove
    // the last point, which falls on the first again.
    void ellipse_points(Vec2 c, Vec2 r, double a0, double a1, int segs, std::vector<Vec2>& out) const {
        out.clear();
        for (int i = 0; i <= segs; ++i) {
            double a = a0 + (a1 - a0) * i / segs;
            out.push_back(c + Vec2{std::cos(a) * r.x, std::sin(a) * r.y});
        }
    }

    void text(const draw::Text& t);
    void text_line(const detail::FontFace& face, std::string_view line, Vec2 origin, double size, double outline,
                   Color color, Color outline_color);
};

void Builder::text_line(const detail::FontFace& face, std::string_view line, Vec2 origin, double size,
                        double outline, Color color, Color outline_color) {
    // Scratch lists are kept per thread so that their storage is reused from line to line; their
    // contents matter only within one call.
    thread_local std::vector<detail::LineGlyph> glyphs;
    thread_local std::vector<detail::RunGlyph> run;
    detail::layout_line(face, line, size, glyphs);
    // The raster size is a whole number, so k need not equal ppu. Positions are worked out in
    // raster pixels and divided by k to return to the command's units.
    int raster = detail::raster_size(size, ppu);
    double k = raster / size;  // raster pixels per unit of this command
    g.has_text = true;
    // Glyphs sit on whole raster pixels from the line's pen, so that a line
    // looks the same wherever it is drawn and can be drawn as one picture.
    const double ox = std::round(origin.x * k), oy = std::round(origin.y * k);
    constexpr double s = 1.0 / detail::ATLAS_PAGE_SIZE;
    auto picture = [&](const Texture* page, int x, int y, int w, int h, int left, int top, Color c) {
        const uint16_t slot = texture_slot(page);
        double x0 = (ox + left) / k, y0 = (oy - top) / k;
        double x1 = x0 + w / k, y1 = y0 + h / k;
        double u0 = x * s, v0 = y * s, u1 = (x + w) * s, v1 = (y + h) * s;
        uint32_t a = vertex({x0, y0}, c, {u0, v0}, slot);
        uint32_t b = vertex({x1, y0}, c, {u1, v0}, slot);
        uint32_t d = vertex({x1, y1}, c, {u1, v1}, slot);
        uint32_t e = vertex({x0, y1}, c, {u0, v1}, slot);
        quad(a, b, d, e);
    };
    // The stroke is centred on the glyph's edge, so it reaches half its width.
    outline = outline_reach(outline);
    run.clear();
    // Pens are moved right by the outline's reach and rounded to whole raster pixels: a pen at 10
    // with a reach of 1 and k of 2 lands on 22. Glyphs without a face are skipped.
    for (auto& gl : glyphs)
        if (gl.face) run.push_back({gl.face, gl.index, int(std::lround((outline + gl.pen) * k))});
    // Pass 0 draws the outline and pass 1 the fill, in that order so that the fill covers the
    // inner half of the stroke. Without an outline the loop starts at pass 1.
    for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
        double ol = pass == 0 ? outline : 0.0;
        Color c = pass == 0 ? outline_color : color;
        detail::LineRun lr;
        // A whole line held as one picture costs a single quad; when that is not available, the
        // glyphs are placed one by one from the same pens and raster size.
        if (detail::line_run(run, raster, ol * k, lr)) {
            picture(lr.texture, lr.x, lr.y, lr.w, lr.h, lr.left, lr.top, c);
            continue;
        }
        for (const detail::RunGlyph& rg : run) {
            detail::GlyphBitmap bm = detail::glyph_bitmap(*rg.face, rg.index, raster, ol * k);
            if (bm.texture) picture(bm.texture, bm.x, bm.y, bm.w, bm.h, rg.pen + bm.left, bm.top, c);
        }
    }
}

void Builder::text(const draw::Text& t) {
    const auto& face = t.font.face();
    if (!face) return;
    if (!t.multiline) {
        text_line(*face, t.text, t.position, t.size, t.outline, t.color, t.outline_color);
        return;
    }
    double step = t.font.line_height(t.size) + t.line_spacing;
    std::string_view rest = t.text;
    Vec2 at = t.position;
    while (true) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        Vec2 o = at;
        // Alignment needs a positive width to align within. In a width of 100, a line measuring 60
        // moves by 20 when centred and by 40 when set to the right.
        if (t.width > 0 && t.align != HAlign::Left) {
            double w = t.font.measure(line, t.size, t.outline).width;
            o.x += t.align == HAlign::Center ? (t.width - w) * 0.5 : t.width - w;
        }
        text_line(*face, line, o, t.size, t.outline, t.color, t.outline_color);
        // The test comes after the line is drawn, so text without a newline is still laid out once
        // and the part after the last newline is not lost.
        if (nl == std::string_view::npos) break;
        rest = rest.substr(nl + 1);
        at.y += step;
    }
}

}  // namespace

void make_chunks(ItemGeometry& g) {
    g.chunks.clear();
    // Rounds down to whole triangles, so one or two stray indices at the end are ignored.
    const uint32_t n = uint32_t(g.indices.size() / 3 * 3);
    const uint32_t nv = uint32_t(g.vertices.size());
    const uint32_t* ix = g.indices.data();
    // The box starts inside out so that the first chunk replaces it. Geometry without triangles
    // keeps this inverted box, which overlaps nothing.
    g.x0 = g.y0 = INFINITY;
    g.x1 = g.y1 = -INFINITY;
    for (uint32_t i = 0; i < n;) {
        GeoChunk c;
        c.first_index = i;
        c.first_vertex = UINT32_MAX;
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        bool finite = true;
        for (uint32_t t = 0; t < GEO_CHUNK_TRIANGLES && i < n;) {
            // Quads step as the GL canvas pairs them, so that none is cut in two.
            const bool quad = i + 5 < n && ix[i + 3] == ix[i] && ix[i + 4] == ix[i + 2];
            // A quad is taken whole even when it passes the chunk size: with 15 triangles counted,
            // the next quad brings the chunk to 17.
            const uint32_t step = quad ? 6 : 3;
            for (uint32_t k = i; k < i + step; ++k) {
                const uint32_t v = ix[k];
                if (v >= nv) continue;  // drawn by nobody
                c.first_vertex = std::min(c.first_vertex, v);
                c.end_vertex = std::max(c.end_vertex, v + 1);
                const float x = g.vertices[v].x, y = g.vertices[v].y;
                // NaN needs its own flag because std::min and std::max, called in this argument
                // order, keep the old bound and would hide it.
                if (!std::isfinite(x) || !std::isfinite(y)) finite = false;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
            i += step;
            t += step / 3;
        }
        c.index_count = i - c.first_index;
        // A chunk whose indices were all out of range gets an empty vertex range instead of one
        // starting at the marker value.
        if (c.first_vertex == UINT32_MAX) c.first_vertex = c.end_vertex = 0;
        // An unbounded box makes the chunk overlap any view, and through the union below it does
        // the same for the whole item.
        if (!finite) {
            x0 = y0 = -INFINITY;
            x1 = y1 = INFINITY;
        }
        c.x0 = x0;
        c.y0 = y0;
        c.x1 = x1;
        c.y1 = y1;
        g.x0 = std::min(g.x0, x0);
        g.y0 = std::min(g.y0, y0);
        g.x1 = std::max(g.x1, x1);
        g.y1 = std::max(g.y1, y1);
        g.chunks.push_back(c);
    }
}

void tessellate(const DrawList& list, double pixels_per_unit, ItemGeometry& out) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Read before any glyph is requested, to be compared with the value after the last
        // command; a difference means the atlas changed while this pass was placing text.
        uint64_t gen = detail::atlas_generation();
        out.clear();
        Builder b(out, pixels_per_unit);
        std::vector<Vec2> pts;
        for (const DrawCommand& cmd : list.commands()) {
            // A return inside this visitor ends only the current command; the loop goes on with
            // the next one.
            std::visit([&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, draw::SetTransform>) {
                    // Replaces the previous transform instead of combining with it.
                    b.set_transform(c.transform);
                } else if constexpr (std::is_same_v<T, draw::Rect>) {
                    Rect2 r = c.rect;
                    if (c.filled && r.size.x != 0 && r.size.y != 0) {
                        // The commonest command: a quad, as the polygon fill would make it.
                        uint32_t v0 = b.vertex(r.position, c.color), v1 = b.vertex({r.right(), r.top()}, c.color);
                        uint32_t v2 = b.vertex(r.end(), c.color), v3 = b.vertex({r.left(), r.bottom()}, c.color);
                        b.quad(v0, v1, v2, v3);
                        return;
                    }
                    std::vector<Vec2> q{r.position, {r.right(), r.top()}, r.end(), {r.left(), r.bottom()}};
                    if (c.filled) b.fill(q, {c.color}, {}, 0, false);
                    else b.stroke(q, {c.color}, c.width, false, true, LineJoint::Miter);
                } else if constexpr (std::is_same_v<T, draw::Circle> || std::is_same_v<T, draw::Ellipse>) {
                    Vec2 radii;
                    if constexpr (std::is_same_v<T, draw::Circle>) radii = {c.radius, c.radius};
                    else radii = c.radii;
                    if (c.filled) {
                        b.disc_quad(c.center, radii, c.color, c.antialiased);
                        return;
                    }
                    // The larger radius sets the count, so a long, flat ellipse is still smooth
                    // along its long side.
                    int segs = b.curve_segments(std::max(radii.x, radii.y), TAU);
                    b.ellipse_points(c.center, radii, 0, TAU, segs, pts);
                    pts.pop_back();
                    b.stroke(pts, {c.color}, c.width, c.antialiased, true, LineJoint::Miter);
                } else if constexpr (std::is_same_v<T, draw::Arc>) {
                    double sweep = c.end_angle - c.start_angle;
                    // A positive segment count in the command wins over the one derived from size
                    // on screen.
                    int segs = c.segments > 0 ? c.segments : b.curve_segments(c.radius, sweep);
                    b.ellipse_points(c.center, {c.radius, c.radius}, c.start_angle, c.end_angle, segs, pts);
                    // The small tolerance lets a sweep that falls just short of a full turn
                    // through rounding still count as a ring, joined without flat ends.
                    bool full = std::abs(sweep) >= TAU - 1e-9;
                    if (full) pts.pop_back();
                    b.stroke(pts, {c.color}, c.width, c.antialiased, full, LineJoint::Miter);
                } else if constexpr (std::is_same_v<T, draw::Line>) {
                    b.stroke({c.from, c.to}, {c.color}, c.width, c.antialiased, false, LineJoint::Miter);
                } else if constexpr (std::is_same_v<T, draw::Polyline>) {
                    b.stroke(c.points, c.colors, c.width, c.antialiased, c.closed, c.joint);
                } else if constexpr (std::is_same_v<T, draw::Polygon>) {
                    uint16_t tex = b.texture_slot(c.texture.get());
                    b.fill(c.points, c.colors, c.uvs, tex, c.antialiased);
                } else if constexpr (std::is_same_v<T, draw::Triangles>) {
                    uint16_t tex = b.texture_slot(c.texture.get());
                    uint32_t base = uint32_t(out.vertices.size());
                    size_t n = c.points.size();
                    for (size_t i = 0; i < n; ++i)
                        b.vertex(c.points[i], c.colors.size() == n ? c.colors[i] : c.colors[0],
                                 c.uvs.size() == n ? c.uvs[i] : Vec2{}, tex);
                    for (size_t i = 0; i + 2 < c.indices.size(); i += 3) {
                        int i0 = c.indices[i], i1 = c.indices[i + 1], i2 = c.indices[i + 2];
                        // One bad index drops its own triangle and leaves the rest. Checking here
                        // also stops a stray index from reaching vertices that belong to other
                        // commands.
                        if (i0 < 0 || i1 < 0 || i2 < 0 || size_t(i0) >= n || size_t(i1) >= n || size_t(i2) >= n) continue;
                        b.tri(base + i0, base + i1, base + i2);
                    }
                } else if constexpr (std::is_same_v<T, draw::TextureRect>) {
                    // An empty texture must stop here, as its size is the divisor for the
                    // coordinates below.
                    if (!c.texture || c.texture->empty()) return;
                    uint16_t tex = b.texture_slot(c.texture.get());
                    Vec2 ts = c.texture->size();
                    Rect2 reg = c.region.has_area() ? c.region : Rect2{{0, 0}, ts};
                    // Turns texels into fractions of the texture: a region from 32 to 64 in a
                    // texture 128 wide gives 0.25 to 0.5. Swapping a pair afterwards mirrors the
                    // picture while the rectangle stays in place.
                    double u0 = reg.left() / ts.x, u1 = reg.right() / ts.x;
                    double v0 = reg.top() / ts.y, v1 = reg.bottom() / ts.y;
                    if (c.flip_x) std::swap(u0, u1);
                    if (c.flip_y) std::swap(v0, v1);
                    Rect2 r = c.rect;
                    uint32_t a = b.vertex(r.position, c.modulate, {u0, v0}, tex);
                    uint32_t bb = b.vertex({r.right(), r.top()}, c.modulate, {u1, v0}, tex);
                    uint32_t d = b.vertex(r.end(), c.modulate, {u1, v1}, tex);
                    uint32_t e = b.vertex({r.left(), r.bottom()}, c.modulate, {u0, v1}, tex);
                    b.quad(a, bb, d, e);
                } else if constexpr (std::is_same_v<T, draw::Text>) {
                    b.text(c);
                }
            }, cmd);
        }
        // These three values record what the geometry was made from, so a cache can tell when it
        // is out of date.
        out.list_version = list.version();
        out.pixels_per_unit = pixels_per_unit;
        out.atlas_generation = detail::atlas_generation();
        // Needs the finished index list, so it runs after the last command, and again on a
        // repeated pass because clear dropped the chunks.
        make_chunks(out);
        // A page emptied for a glyph or line may have held earlier ones: once more.
        if (!out.has_text || out.atlas_generation == gen) return;
    }
}

}  // namespace pz
