/*
 * Turns one frame's vertices, indices and batches into fill figures per item and per layer, then
 * sums, averages and prints them. Measuring walks the recorded spans triangle by triangle, finds
 * each one's batch and clip, and asks the geometry functions for two numbers: the exact area
 * inside the clip, and the 4 × 4 blocks the rasteriser would touch. Results of several frames are
 * merged by adding, and division by the frame count happens only when an average or a table is
 * wanted. The meter itself keeps just the opacity cache from one frame to the next.
 */
#include "engine/canvas/fill_stats.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string>

#include "engine/canvas/canvas_item.hpp"

namespace pz {

namespace {

// The path with the numbers a name clash appends dropped, so that a row
// stands for every coin, tile or particle of one kind.
std::string label_of(const CanvasItem& item) {
    const std::string p = item.path();
    std::string out;
    out.reserve(p.size());
    size_t start = 0;
    // `<=` lets an empty path, or the empty part after a trailing slash, take one last turn and
    // leave through the break below.
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        // Digits are dropped from the end of each part, not just the last: "Room2/Coin13" becomes
        // "Room/Coin", while "Room/7" keeps its 7 because nothing else would be left of the name.
        size_t keep = end;
        while (keep > start && std::isdigit(static_cast<unsigned char>(p[keep - 1]))) --keep;
        if (keep == start) keep = end;  // a name of digits only stays
        out.append(p, start, keep - start);
        if (end == p.size()) break;
        out += '/';
        start = end + 1;
    }
    return out;
}

// The figures that add up over frames, and so divide back into a frame's
// share: one list for both, so that a new figure cannot be left out of one.
constexpr double FillRow::* ROW_SUMS[] = {&FillRow::items,     &FillRow::pixels,   &FillRow::blended,
                                          &FillRow::invisible, &FillRow::pictured, &FillRow::cpu_ms,
                                          &FillRow::shaded};
// `frames` is not in this list: add() sums it by itself and per_frame() needs it whole as the
// divisor. A new double that should add up over frames belongs here.
constexpr double FillStats::* TOTALS[] = {&FillStats::screen,       &FillStats::pixels,        &FillStats::blended,
                                          &FillStats::invisible,    &FillStats::pictured,      &FillStats::cpu_ms,
                                          &FillStats::drawn,        &FillStats::drawn_blended, &FillStats::uploaded_bytes,
                                          &FillStats::present_ms,   &FillStats::rect_pixels,   &FillStats::rect_tile_pixels,
                                          &FillStats::fast_pixels,  &FillStats::culled_items,  &FillStats::culled_triangles,
                                          &FillStats::shaded,
                                          &FillStats::idle_triangles};

void add_row(FillRow& to, const FillRow& from) {
    for (double FillRow::* f : ROW_SUMS) to.*f += from.*f;
}

void scale_row(FillRow& r, double n) {
    for (double FillRow::* f : ROW_SUMS) r.*f /= n;
}

using Wide = __int128;

// C++ division rounds toward zero, which is wrong for spans left of or above the origin: -7 / 4
// gives -1 with remainder -3, so one more is taken off to reach -2.
Wide floor_div(Wide a, Wide b) {  // b > 0
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// Rounding up is rounding down mirrored: for 7 and 4, floor_div(-7, 4) is -2, so the result is 2.
Wide ceil_div(Wide a, Wide b) { return -floor_div(-a, b); }

}  // namespace

// Solves the three edge inequalities for the column on each row instead of testing pixels one by
// one. A triangle (0, 0), (4, 0), (0, 4) yields runs of 3, 2 and 1 pixels and none on the fourth
// row: 6 pixels, though its area is 8.
void triangle_spans_in(const float* x, const float* y, const PixelRect& r,
                       const std::function<void(int y, int x0, int x1)>& span) {
    if (r.w <= 0 || r.h <= 0) return;
    // Far past any window a corner can only be a bug upstream; GL clips such triangles before this.
    constexpr float FAR = 1 << 22;
    // Written as a negated "less than" so that a NaN corner fails it too and the triangle is
    // dropped before the conversion to integers.
    for (int k = 0; k < 3; ++k)
        if (!(std::abs(x[k]) < FAR && std::abs(y[k]) < FAR)) return;
    // Pixel centres fall on whole numbers once half a pixel is taken off; corners snap to 1/256.
    constexpr int ONE = 256;
    int64_t px[3], py[3];
    for (int k = 0; k < 3; ++k) {
        // A corner at 10.5 becomes 2560, exactly 10 × 256, so the centre of pixel n is at n × ONE
        // from here on.
        px[k] = std::lround((double(x[k]) - 0.5) * ONE);
        py[k] = std::lround((double(y[k]) - 0.5) * ONE);
    }
    // Twice the signed area in snapped units; with y down it is positive for a clockwise triangle.
    // Zero means the corners lie on one line after snapping, so no centre can be inside.
    const Wide turn = Wide(px[1] - px[0]) * (py[2] - py[0]) - Wide(px[2] - px[0]) * (py[1] - py[0]);
    if (turn == 0) return;
    if (turn < 0) {  // clockwise on screen from here on: inside every edge is positive
        std::swap(px[1], px[2]);
        std::swap(py[1], py[2]);
    }
    const int64_t lo_y = std::min({py[0], py[1], py[2]}), hi_y = std::max({py[0], py[1], py[2]});
    // Rounded inward, to rows whose centres lie between the top and bottom corners: snapped
    // heights 300 to 1000 give rows 2 to 3. The rectangle then limits them further.
    const int row0 = int(std::max<Wide>(r.y, ceil_div(lo_y, ONE)));
    const int row1 = int(std::min<Wide>(Wide(r.y) + r.h - 1, floor_div(hi_y, ONE)));
    for (int row = row0; row <= row1; ++row) {
        const int64_t cy = int64_t(row) * ONE;
        // Starts with the rectangle's whole row, both ends inclusive; each edge can only narrow
        // it, and the loop stops once nothing is left.
        Wide lo = r.x, hi = Wide(r.x) + r.w - 1;
        for (int e = 0; e < 3 && lo <= hi; ++e) {
            const int b = (e + 1) % 3;
            const int64_t dx = px[b] - px[e], dy = py[b] - py[e];
            // Inside: dx (cy - ay) - dy (cx - ax) >= t, where a top or left edge takes its own centres.
            const int t = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
            // The part of the inequality that does not depend on the column, leaving c - dy × 256
            // × column >= t. All terms are integers, so t = 1 means strictly inside. In row 0 of
            // (0, 0), (4, 0), (0, 4) the slanted edge has c = 786432 and dy = 1024, so hi =
            // floor(786431 / 262144) = 2: pixel 3, whose centre is exactly on that edge, is left
            // out.
            const Wide c = Wide(dx) * (cy - py[e]) + Wide(dy) * px[e];
            // A horizontal edge does not bound the column: the row is in or out as a whole.
            if (dy == 0) {
                if (c < t) hi = lo - 1;
            } else if (dy < 0) {
                // Dividing by a negative dy would flip the comparison, so its sign is turned
                // first; such an edge bounds the run on the left, one with positive dy on the
                // right.
                lo = std::max(lo, ceil_div(t - c, Wide(-dy) * ONE));
            } else {
                hi = std::min(hi, floor_div(c - t, Wide(dy) * ONE));
            }
        }
        // Called with non-empty runs only, rows ascending; triangle_blocks_in relies on both.
        if (lo <= hi) span(row, int(lo), int(hi) + 1);
    }
}

int triangle_blocks_in(const float* x, const float* y, const PixelRect& r) {
    // Up to four rows' runs fall in one row of blocks; a sliver's runs need not overlap.
    int blocks = 0, band = 0, runs = 0;
    // Four are enough because rows arrive in ascending order and a band is closed as soon as a row
    // of another band comes.
    std::pair<int, int> run[4];
    auto close = [&] {
        // Counts the union of the band's runs: sorted by start, each adds only what lies past the
        // furthest end so far. {0, 2} and {1, 4} add 2 and 2, so 4 blocks; {0, 1} and {3, 4} add
        // 2, leaving the gap out.
        std::sort(run, run + runs);
        int end = INT32_MIN;
        for (int i = 0; i < runs; ++i) {
            const int a = std::max(run[i].first, end), b = run[i].second;
            if (b > a) blocks += b - a;
            end = std::max(end, b);
        }
        runs = 0;
    };
    // Rounds down for negative pixels too: -1 belongs to block -1, where plain division would put
    // it in block 0.
    auto floor4 = [](int v) { return v >= 0 ? v / 4 : -((3 - v) / 4); };
    triangle_spans_in(x, y, r, [&](int row, int x0, int x1) {
        const int b = floor4(row);
        if (runs > 0 && b != band) close();
        band = b;
        // x1 is past the run, so its last pixel is x1 - 1: pixels 3 to 8 (x0 = 3, x1 = 9) give
        // blocks {0, 3}.
        run[runs++] = {floor4(x0), floor4(x1 - 1) + 1};
    });
    // The last band has no following row to close it.
    if (runs > 0) close();
    return blocks;
}

// The clamp matters for rectangles that are apart: the difference would be negative, and callers
// test for w or h <= 0.
PixelRect overlap(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Geometric area, not a count of pixel centres: the triangle is cut to the rectangle and the area
// of what remains is taken. A sliver that covers no centre still has a positive result.
double triangle_area_in(const float* x, const float* y, const PixelRect& r) {
    const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w, y1 = double(r.y) + r.h;
    if (r.w <= 0 || r.h <= 0) return 0;
    const double lo_x = std::min({x[0], x[1], x[2]}), hi_x = std::max({x[0], x[1], x[2]});
    const double lo_y = std::min({y[0], y[1], y[2]}), hi_y = std::max({y[0], y[1], y[2]});
    // Merely touching the rectangle's border counts as outside, since no area is shared.
    if (hi_x <= x0 || lo_x >= x1 || hi_y <= y0 || lo_y >= y1) return 0;
    auto area = [](const double* px, const double* py, int n) {
        double a = 0;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            // The shoelace sum: twice the signed area, whose sign depends on the winding and is
            // dropped below.
            a += px[i] * py[j] - px[j] * py[i];
        }
        return std::abs(a) * 0.5;
    };
    double px[9], py[9];
    int n = 3;
    for (int i = 0; i < 3; ++i) {
        px[i] = x[i];
        py[i] = y[i];
    }
    if (lo_x >= x0 && hi_x <= x1 && lo_y >= y0 && hi_y <= y1) return area(px, py, 3);
    // Cut by each edge of the rectangle in turn; a triangle cut by four lines has at most 7 corners.
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        double qx[9], qy[9];
        int m = 0;
        auto inside = [&](double ax, double ay) {
            switch (edge) {
                case 0: return ax >= x0;
                case 1: return ax <= x1;
                case 2: return ay >= y0;
                default: return ay <= y1;
            }
        };
        // Called only when one end is inside and the other is not, so the two differ along the
        // tested axis and the divisor is never 0. Cutting (90, 0) to (110, 20) at x1 = 100 gives t
        // = 0.5 and the point (100, 10).
        auto cross = [&](double ax, double ay, double bx, double by, double& cx, double& cy) {
            double t;
            switch (edge) {
                case 0: t = (x0 - ax) / (bx - ax); break;
                case 1: t = (x1 - ax) / (bx - ax); break;
                case 2: t = (y0 - ay) / (by - ay); break;
                default: t = (y1 - ay) / (by - ay); break;
            }
            cx = ax + (bx - ax) * t;
            cy = ay + (by - ay) * t;
        };
        // Keeps each inside corner and adds a point wherever a side crosses the line, so the
        // corners stay in order, as the next cut and the area need.
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const bool in_i = inside(px[i], py[i]), in_j = inside(px[j], py[j]);
            if (in_i) {
                qx[m] = px[i];
                qy[m] = py[i];
                ++m;
            }
            if (in_i != in_j && m < 9) {
                cross(px[i], py[i], px[j], py[j], qx[m], qy[m]);
                ++m;
            }
        }
        n = std::min(m, 9);
        std::copy(qx, qx + n, px);
        std::copy(qy, qy + n, py);
    }
    return n >= 3 ? area(px, py, n) : 0;
}

// Rows are matched by label and layer; one not seen before is copied whole to the end.
void FillStats::add(const FillStats& o) {
    frames += o.frames;
    for (double FillStats::* f : TOTALS) this->*f += o.*f;
    for (const FillRow& r : o.rows) {
        // Runs of frames see mostly the same rows in the same order.
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const FillRow& m) { return m.layer == r.layer && m.label == r.label; });
        if (it == rows.end()) rows.push_back(r);
        else add_row(*it, r);
    }
    for (const auto& [layer, r] : o.layers) {
        auto [it, fresh] = layers.try_emplace(layer, r);
        // A fresh entry already holds r's figures; adding them again would count them twice.
        if (!fresh) add_row(it->second, r);
    }
}

FillStats FillStats::per_frame() const {
    FillStats f = *this;
    // With no frames the divisor is 1, so empty figures stay 0 instead of becoming NaN. As the
    // result has `frames` = 1, averaging it again changes nothing.
    const double n = frames > 0 ? frames : 1;
    f.frames = 1;
    for (double FillStats::* t : TOTALS) f.*t /= n;
    for (FillRow& r : f.rows) scale_row(r, n);
    for (auto& [layer, r] : f.layers) scale_row(r, n);
    std::stable_sort(f.rows.begin(), f.rows.end(), [](const FillRow& a, const FillRow& b) { return a.pixels > b.pixels; });
    return f;
}

std::string FillStats::table(size_t max_rows) const {
    const FillStats f = per_frame();
    // Pixel figures are printed in screen-fulls: 960000 pixels on an 800 × 600 window show as
    // 2.00. With no screen size they stay plain pixels.
    const double s = f.screen > 0 ? f.screen : 1;
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line,
                  "fill a frame: %.2f screens, %.2f blended (%.2f of pictures), %.2f invisible (a screen is %.0f pixels)\n",
                  f.pixels / s, f.blended / s, f.pictured / s, f.invisible / s, f.screen);
    out += line;
    std::snprintf(line, sizeof line,
                  "GL drew: %.2f screens, %.2f blended; timed runs %.2f ms of CPU, showing the frame %.2f ms; "
                  "%.1f KB of texels sent\n",
                  f.drawn / s, f.drawn_blended / s, f.cpu_ms, f.present_ms, f.uploaded_bytes / 1024);
    out += line;
    std::snprintf(line, sizeof line,
                  "shaded in 4x4 blocks: %.2f screens, %.2f times what is filled\n", f.shaded / s,
                  f.pixels > 0 ? f.shaded / f.pixels : 0);
    out += line;
    std::snprintf(line, sizeof line,
                  "rectangles: %.2f screens, %.2f in rectangle-only tiles, %.2f of them with an 8-bit shader\n",
                  f.rect_pixels / s, f.rect_tile_pixels / s, f.fast_pixels / s);
    out += line;
    std::snprintf(line, sizeof line, "left out before GL: %.1f items, %.0f triangles; sent filling no pixel: %.0f\n",
                  f.culled_items, f.culled_triangles, f.idle_triangles);
    out += line;
    out += "  screens  blended  pictures  invisible  shaded  x fill  cpu ms  items  layer  item\n";
    for (size_t i = 0; i < f.rows.size() && i < max_rows; ++i) {
        const FillRow& r = f.rows[i];
        std::snprintf(line, sizeof line, "  %7.3f  %7.3f  %8.3f  %9.3f  %6.3f  %6.2f  %6.2f  %5.1f  %5d  %s\n",
                      r.pixels / s, r.blended / s, r.pictured / s, r.invisible / s, r.shaded / s,
                      r.pixels > 0 ? r.shaded / r.pixels : 0, r.cpu_ms, r.items, r.layer, r.label.c_str());
        out += line;
    }
    // Layers come in ascending number and are not cut by `max_rows`; they also include the rows
    // left off above.
    for (const auto& [layer, r] : f.layers) {
        std::snprintf(line, sizeof line,
                      "  %7.3f  %7.3f  %8.3f  %9.3f  %6.3f  %6.2f  %6.2f  %5.1f  %5d  (the whole layer)\n", r.pixels / s,
                      r.blended / s, r.pictured / s, r.invisible / s, r.shaded / s, r.pixels > 0 ? r.shaded / r.pixels : 0,
                      r.cpu_ms, r.items, layer);
        out += line;
    }
    return out;
}

bool FillMeter::opaque(const Texture& t) {
    Seen& seen = opaque_[t.id()];
    // The texels are scanned only when the version differs from the remembered one, so a texture
    // that does not change costs one lookup.
    if (seen.version != t.version()) {
        const std::vector<uint8_t>& texels = t.image().rgba;
        // A texture without texels here counts as not opaque. The loop then looks at every fourth
        // byte, the alpha, and stops at the first that is not 255.
        bool all = !texels.empty();
        for (size_t i = 3; all && i < texels.size(); i += 4) all = texels[i] == 255;
        seen.opaque = all;
        seen.version = t.version();
    }
    return seen.opaque;
}

// Spans, batches and runs must all be in ascending index order: `bi` and `run` only move forward,
// so a span that went back would be matched with the wrong batch or run. What GL drew, uploaded
// and presented is not known here, and those fields stay 0.
FillStats FillMeter::measure(const CanvasFrame& frame, const std::vector<FillSpan>& spans,
                             const std::vector<TimedRun>& runs) {
    FillStats st;
    st.frames = 1;
    st.screen = double(frame.width) * frame.height;
    st.culled_items = frame.items_culled;
    st.culled_triangles = frame.triangles_culled;
    const PixelRect window{0, 0, frame.width, frame.height};
    const size_t nv = frame.vertices.size();
    size_t bi = 0;
    std::unordered_map<std::string, size_t> where;  // label and layer -> row
    // Pixels each item drew in each timed run (spans and runs are both in frame order).
    struct Share {
        size_t run, row;
        int layer;
        double pixels;
    };
    std::vector<Share> shares;
    std::vector<double> run_pixels(runs.size(), 0.0);
    size_t run = 0;
    for (const FillSpan& span : spans) {
        const size_t first_share = shares.size();
        FillRow row;
        row.label = span.item ? label_of(*span.item) : std::string("?");
        row.layer = span.layer;
        row.items = 1;
        const uint32_t end = span.first_index + span.index_count;
        // Takes whole triangles only, and stops at the frame's last index even if the span claims
        // more.
        for (uint32_t i = span.first_index; i + 3 <= end && i + 3 <= frame.indices.size(); i += 3) {
            while (bi < frame.batches.size() && frame.batches[bi].first_index + frame.batches[bi].index_count <= i) ++bi;
            if (bi >= frame.batches.size()) break;
            const CanvasBatch& b = frame.batches[bi];
            const uint32_t* ix = &frame.indices[i];
            if (ix[0] >= nv || ix[1] >= nv || ix[2] >= nv) continue;
            const CanvasVertex* v[3] = {&frame.vertices[ix[0]], &frame.vertices[ix[1]], &frame.vertices[ix[2]]};
            const float xs[3] = {v[0]->x, v[1]->x, v[2]->x}, ys[3] = {v[0]->y, v[1]->y, v[2]->y};
            const PixelRect r = b.clip ? overlap(window, *b.clip) : window;
            const double a = triangle_area_in(xs, ys, r);
            // Idle triangles add to no row and to no run's pixels, so they get no share of its CPU
            // either.
            if (a <= 0) {
                ++st.idle_triangles;
                continue;
            }
            row.shaded += 16.0 * triangle_blocks_in(xs, ys, r);
            while (run < runs.size() && runs[run].end_index <= i) ++run;
            // Runs may leave gaps; a triangle between two of them is measured but gets no time.
            if (run < runs.size() && runs[run].first_index <= i) {
                run_pixels[run] += a;
                // A span opens a new share for each run it reaches. Comparing with `first_share`
                // keeps it from adding to the previous item's share when both lie in the same run.
                if (shares.size() == first_share || shares.back().run != run)
                    shares.push_back({run, 0, span.layer, 0.0});
                shares.back().pixels += a;
            }
            const uint8_t slot = v[0]->slot;
            const bool disc = slot == SLOT_DISC_SMOOTH || slot == SLOT_DISC_HARD;
            // Slot and mode are read from the first corner alone, alpha from all three, since one
            // translucent corner makes the whole triangle blend.
            bool blend = b.material || disc || v[0]->mode == uint8_t(BlendMode::Add) || v[0]->a < 255 ||
                         v[1]->a < 255 || v[2]->a < 255;
            bool textured = false;
            if (!disc && slot >= 1 && slot <= b.texture_count) {
                const Texture* t = b.textures[size_t(slot - 1)];
                textured = t && (t->native() || !t->empty());
                // Asked last, so that texels are not scanned when the triangle blends anyway. A
                // native texture is counted as blended without looking at its texels.
                if (textured && !blend) blend = t->native() || !opaque(*t);
            }
            row.pixels += a;
            if (blend) row.blended += a;
            if (blend && (textured || b.material)) row.pictured += a;
            if (!b.material && v[0]->a == 0 && v[1]->a == 0 && v[2]->a == 0) row.invisible += a;
        }
        st.pixels += row.pixels;
        st.blended += row.blended;
        st.invisible += row.invisible;
        st.pictured += row.pictured;
        st.shaded += row.shaded;
        // Must come before the row is moved into `st.rows` below, which would leave its label
        // empty or unspecified.
        auto [it, fresh] = st.layers.try_emplace(span.layer, row);
        if (!fresh) add_row(it->second, row);
        // The line break keeps label and layer apart: "1" on layer 23 and "12" on layer 3 would
        // otherwise share the key "123".
        auto [at, is_new] = where.try_emplace(row.label + '\n' + std::to_string(row.layer), st.rows.size());
        if (is_new) st.rows.push_back(std::move(row));
        else add_row(st.rows[at->second], row);
        // The row's place is known only now. An index is kept, not a pointer, because `st.rows`
        // may still grow and move.
        for (size_t c = first_share; c < shares.size(); ++c) shares[c].row = at->second;
    }
    // Each timed run's CPU is shared by the pixels of its triangles.
    for (const Share& sh : shares) {
        if (run_pixels[sh.run] <= 0) continue;
        // Needs a second pass, as a run's total pixels are known only after all spans. A run of
        // 0.002 s filling 1000 pixels, 250 of them this item's, gives it 0.5 ms. Runs in which
        // nothing was filled have no shares, so their time is missing from `cpu_ms`.
        const double ms = 1000.0 * runs[sh.run].cpu_seconds * sh.pixels / run_pixels[sh.run];
        st.rows[sh.row].cpu_ms += ms;
        st.layers[sh.layer].cpu_ms += ms;
        st.cpu_ms += ms;
    }
    return st;
}

}  // namespace pz
