#include "engine/canvas/frame_damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/canvas/shader_material.hpp"
#include "engine/canvas/texture.hpp"

namespace pz {

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    // splitmix64 of the running value and the next word
    uint64_t z = h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t texture_signature(uint64_t h, const Texture* t, uint64_t views_rendered) {
    if (!t) return mix(h, 0);
    h = mix(h, t->id());
    h = mix(h, t->version());
    h = mix(h, t->sampling_version());
    h = mix(h, uint64_t(t->native()) << 1 | (t->empty() ? 1 : 0));
    if (t->native()) h = mix(h, views_rendered);
    return h;
}

// A batch's state as far as a span reads it: the pictures in the slots it
// uses (bit i: slot i + 1), its clip and its material.
uint64_t batch_signature(const CanvasBatch& b, uint32_t slots_used, uint64_t views_rendered) {
    uint64_t h = mix(0, uint64_t(b.texture_count));
    if (b.material) slots_used = ~0u;  // a material may read any of them
    for (int i = 0; i < b.texture_count && i < CanvasBatch::MAX_TEXTURE_SLOTS; ++i)
        if (slots_used >> i & 1) h = texture_signature(mix(h, uint64_t(i)), b.textures[size_t(i)], views_rendered);
    if (b.clip) {
        h = mix(h, 1);
        h = mix(h, uint64_t(uint32_t(b.clip->x)) << 32 | uint32_t(b.clip->y));
        h = mix(h, uint64_t(uint32_t(b.clip->w)) << 32 | uint32_t(b.clip->h));
    } else {
        h = mix(h, 2);
    }
    if (const ShaderMaterial* m = b.material) {
        h = mix(h, m->id());
        h = mix(h, m->version());
        for (const auto& [name, u] : m->uniforms())
            if (const TexturePtr* t = std::get_if<TexturePtr>(&u)) h = texture_signature(h, t->get(), views_rendered);
    }
    return h;
}

int64_t rect_area(const PixelRect& r) { return int64_t(std::max(0, r.w)) * std::max(0, r.h); }

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlaps(const PixelRect& a, const PixelRect& b) { return rect_area(intersect(a, b)) > 0; }

struct Bounds {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(const CanvasVertex& v) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
    // With a pixel to spare, inside the window and `limit`.
    PixelRect pixels(const CanvasFrame& f, const PixelRect& limit) const {
        if (x0 > x1 || y0 > y1) return {};
        auto px = [](float v, float lo, float hi) { return int(std::clamp(v, lo, hi)); };
        const float W = float(f.width) + 2, H = float(f.height) + 2;
        PixelRect r{px(std::floor(x0) - 1, -2, W), px(std::floor(y0) - 1, -2, H), 0, 0};
        r.w = px(std::ceil(x1) + 1, -2, W) - r.x;
        r.h = px(std::ceil(y1) + 1, -2, H) - r.y;
        return intersect(r, limit);
    }
};

// Where a span may draw at all: the window, within its clips when every
// batch of it has one.
PixelRect span_limit(const CanvasFrame& f, const CanvasSpan& s) {
    const PixelRect window{0, 0, f.width, f.height};
    PixelRect clips{};
    for (uint32_t b = s.first_batch; b < s.end_batch && b < f.batches.size(); ++b) {
        const auto& c = f.batches[b].clip;
        if (!c) return window;
        clips = rect_area(clips) > 0 ? unite(clips, *c) : *c;
    }
    return s.first_batch < s.end_batch ? intersect(window, clips) : window;
}

// Whether the triangles of `count` indices from `ix` may touch a pixel of
// `r` (a pixel to spare for rounding; a vertex out of range or not finite
// always may).
bool reaches(const CanvasFrame& f, const uint32_t* ix, uint32_t count, const PixelRect& r) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (uint32_t k = 0; k < count; ++k) {
        if (ix[k] >= f.vertices.size()) return true;
        const CanvasVertex& v = f.vertices[ix[k]];
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return true;
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
    return x1 >= float(r.x - 1) && x0 <= float(r.x + r.w + 1) && y1 >= float(r.y - 1) && y0 <= float(r.y + r.h + 1);
}

// The window pixels a span can touch.
PixelRect span_box(const CanvasFrame& f, const CanvasSpan& s) {
    Bounds b;
    const size_t end = std::min(f.vertices.size(), size_t(s.first_vertex) + s.vertex_count);
    for (size_t i = s.first_vertex; i < end; ++i) b.add(f.vertices[i]);
    return b.pixels(f, span_limit(f, s));
}

bool same_triangles(const CanvasFrame& fa, const CanvasSpan& a, const CanvasFrame& fb, const CanvasSpan& b) {
    if (a.vertex_count != b.vertex_count || a.index_count != b.index_count) return false;
    const uint32_t* ia = &fa.indices[a.first_index];
    const uint32_t* ib = &fb.indices[b.first_index];
    for (uint32_t i = 0; i < a.index_count; ++i)
        if (ia[i] - a.first_vertex != ib[i] - b.first_vertex || ia[i] - a.first_vertex >= a.vertex_count) return false;
    return true;
}

// Two spans of the same triangles that differ in some vertices: the
// triangles that changed, before and after, gathered into a few rectangles
// (a mote that moved, not the whole layer of motes).
void changed_triangles(const CanvasFrame& fa, const CanvasSpan& a, const CanvasFrame& fb, const CanvasSpan& b,
                       std::vector<PixelRect>& out) {
    const PixelRect limit = unite(span_limit(fa, a), span_limit(fb, b));
    const CanvasVertex* va = &fa.vertices[a.first_vertex];
    const CanvasVertex* vb = &fb.vertices[b.first_vertex];
    const uint32_t* ia = &fa.indices[a.first_index];
    // Before and after gather apart: a mote that jumped across the window
    // damages two small places, not the band between them.
    PixelRect runs[2] = {};
    auto gather = [&out](PixelRect& run, const PixelRect& t) {
        if (rect_area(t) <= 0) return;
        if (rect_area(run) <= 0) {
            run = t;
        } else if (const PixelRect u = unite(run, t); rect_area(u) <= rect_area(run) + rect_area(t) + 256) {
            run = u;
        } else {
            out.push_back(run);
            run = t;
        }
    };
    for (uint32_t i = 0; i + 2 < a.index_count; i += 3) {
        const uint32_t k[3] = {ia[i] - a.first_vertex, ia[i + 1] - a.first_vertex, ia[i + 2] - a.first_vertex};
        bool differs = false;
        for (uint32_t v : k) differs = differs || std::memcmp(&va[v], &vb[v], sizeof(CanvasVertex)) != 0;
        if (!differs) continue;
        Bounds ba, bb;
        for (uint32_t v : k) {
            ba.add(va[v]);
            bb.add(vb[v]);
        }
        gather(runs[0], ba.pixels(fa, limit));
        gather(runs[1], bb.pixels(fb, limit));
    }
    for (const PixelRect& r : runs)
        if (rect_area(r) > 0) out.push_back(r);
}

bool same_content(const CanvasFrame& fa, const CanvasSpan& a, uint64_t sig_a, const CanvasFrame& fb,
                  const CanvasSpan& b, uint64_t sig_b) {
    return sig_a == sig_b && same_triangles(fa, a, fb, b) &&
           std::memcmp(&fa.vertices[a.first_vertex], &fb.vertices[b.first_vertex],
                       size_t(a.vertex_count) * sizeof(CanvasVertex)) == 0;
}

// `r` less `cut`, as up to four rectangles.
void subtract(const PixelRect& r, const PixelRect& cut, std::vector<PixelRect>& out) {
    const PixelRect in = intersect(r, cut);
    if (rect_area(in) <= 0) {
        out.push_back(r);
        return;
    }
    auto keep = [&out](PixelRect p) {
        if (rect_area(p) > 0) out.push_back(p);
    };
    keep({r.x, r.y, r.w, in.y - r.y});                                     // above
    keep({r.x, in.y + in.h, r.w, r.y + r.h - (in.y + in.h)});              // below
    keep({r.x, in.y, in.x - r.x, in.h});                                   // left
    keep({in.x + in.w, in.y, r.x + r.w - (in.x + in.w), in.h});            // right
}

// Adds what `r` covers that the rectangles do not: overlaps are cut away,
// not merged, so that two damaged places apart stay apart.
void insert_disjoint(std::vector<PixelRect>& rects, PixelRect r) {
    std::vector<PixelRect> pieces{r}, next;
    for (const PixelRect& e : rects) {
        next.clear();
        for (const PixelRect& p : pieces) subtract(p, e, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    for (const PixelRect& p : pieces) {
        // A piece that exactly completes a neighbour into one rectangle joins it.
        bool joined = false;
        for (PixelRect& e : rects)
            if (const PixelRect u = unite(e, p); rect_area(u) == rect_area(e) + rect_area(p)) {
                e = u;
                joined = true;
                break;
            }
        if (!joined) rects.push_back(p);
    }
}

// Merges `r` with every rectangle it overlaps, until it overlaps none.
void absorb(std::vector<PixelRect>& rects, PixelRect r) {
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i)
            if (overlaps(rects[i], r)) {
                r = unite(rects[i], r);
                rects.erase(rects.begin() + long(i));
                merged = true;
                break;
            }
    }
    rects.push_back(r);
}

}  // namespace

int64_t FrameDamage::area(int width, int height) const {
    if (whole) return int64_t(width) * height;
    int64_t a = 0;
    for (const PixelRect& r : rects) a += rect_area(r);
    return a;
}

void add_damage_rect(std::vector<PixelRect>& rects, PixelRect r, size_t max_rects) {
    if (rect_area(r) <= 0) return;
    insert_disjoint(rects, r);
    while (rects.size() > std::max<size_t>(1, max_rects)) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const int64_t grow = rect_area(unite(rects[i], rects[j])) - rect_area(rects[i]) - rect_area(rects[j]);
                if (grow < best) {
                    best = grow;
                    bi = i;
                    bj = j;
                }
            }
        const PixelRect u = unite(rects[bi], rects[bj]);
        rects.erase(rects.begin() + long(bj));
        rects.erase(rects.begin() + long(bi));
        absorb(rects, u);
    }
}

void span_signatures(const CanvasFrame& frame, uint64_t views_rendered, std::vector<uint64_t>& out) {
    out.clear();
    out.reserve(frame.spans.size());
    for (const CanvasSpan& s : frame.spans) {
        // Only the pictures it reads: a picture of another item that shares
        // its batch may change without touching it.
        uint32_t used = ~0u;
        if (s.end_batch == s.first_batch + 1) {
            used = 0;
            const size_t end = std::min(frame.vertices.size(), size_t(s.first_vertex) + s.vertex_count);
            for (size_t i = s.first_vertex; i < end; ++i) {
                const uint8_t slot = frame.vertices[i].slot;
                if (slot >= 1 && slot <= CanvasBatch::MAX_TEXTURE_SLOTS) used |= 1u << (slot - 1);
            }
        }
        uint64_t h = mix(0, s.end_batch - s.first_batch);
        for (uint32_t b = s.first_batch; b < s.end_batch && b < frame.batches.size(); ++b)
            h = mix(h, batch_signature(frame.batches[b], used, views_rendered));
        out.push_back(h);
    }
}

FrameDamage frame_damage(const CanvasFrame& before, const std::vector<uint64_t>& before_signatures,
                         const CanvasFrame& after, const std::vector<uint64_t>& after_signatures,
                         int64_t whole_above, size_t max_rects) {
    FrameDamage d;
    if (before.width != after.width || before.height != after.height ||
        before_signatures.size() != before.spans.size() || after_signatures.size() != after.spans.size()) {
        d.whole = true;
        return d;
    }
    const std::vector<CanvasSpan>& B = before.spans;
    const std::vector<CanvasSpan>& A = after.spans;
    // The k-th span of an item in one frame is matched with its k-th in the other.
    std::unordered_map<const void*, uint32_t> next_of;  // item -> its next unmatched span in `before`
    next_of.reserve(B.size());
    std::vector<uint32_t> chain(B.size(), UINT32_MAX);
    for (size_t i = B.size(); i-- > 0;) {
        auto [it, fresh] = next_of.try_emplace(B[i].item, uint32_t(i));
        if (!fresh) {
            chain[i] = it->second;
            it->second = uint32_t(i);
        }
    }
    // Spans kept keep their order among themselves, so every pixel outside
    // the damage is covered by the same spans in the same order. Of the
    // spans that drew the same in both, the kept ones are the ordered
    // chain covering most pixels (an item moved under the backdrop
    // damages itself, not the backdrop).
    struct Match {
        uint32_t after, before;
        int64_t weight;
        uint32_t first_fine = 0, end_fine = 0;  // its changed triangles' rectangles, when it changed inside
    };
    std::vector<PixelRect> fine;
    std::vector<Match> same;
    int64_t raw = 0;
    const int64_t give_up = whole_above * 4;
    auto damage = [&](const CanvasFrame& f, const CanvasSpan& s) {
        const PixelRect r = span_box(f, s);
        raw += rect_area(r);
        add_damage_rect(d.rects, r, max_rects);
    };
    int64_t fine_area = 0;  // so that a frame changed all over stops early
    for (size_t j = 0; j < A.size() && raw + fine_area <= give_up; ++j) {
        const CanvasSpan& a = A[j];
        auto it = next_of.find(a.item);
        const uint32_t o = it == next_of.end() ? UINT32_MAX : it->second;
        if (o != UINT32_MAX) it->second = chain[o];
        if (o == UINT32_MAX) {
            damage(after, a);
        } else if (same_content(after, a, after_signatures[j], before, B[o], before_signatures[o])) {
            same.push_back({uint32_t(j), o, 1 + rect_area(span_box(before, B[o]))});
        } else if (after_signatures[j] == before_signatures[o] && same_triangles(after, a, before, B[o])) {
            Match m{uint32_t(j), o, 1 + rect_area(span_box(before, B[o])), uint32_t(fine.size()), 0};
            changed_triangles(after, a, before, B[o], fine);
            m.end_fine = uint32_t(fine.size());
            for (uint32_t i = m.first_fine; i < m.end_fine; ++i) fine_area += rect_area(fine[i]);
            same.push_back(m);
        } else {
            damage(after, a);
        }
    }
    if (raw + fine_area > give_up) {
        d.whole = true;
        return d;
    }
    // The heaviest chain increasing in `before`, through a tree of prefix maxima.
    std::vector<std::pair<int64_t, int32_t>> tree(B.size() + 1, {0, -1});  // (weight, match) by before + 1
    std::vector<int32_t> prev(same.size(), -1);
    std::pair<int64_t, int32_t> top{0, -1};
    for (size_t k = 0; k < same.size(); ++k) {
        std::pair<int64_t, int32_t> best{0, -1};
        for (size_t i = same[k].before; i > 0; i -= i & (~i + 1)) best = std::max(best, tree[i]);
        prev[k] = best.second;
        const std::pair<int64_t, int32_t> mine{best.first + same[k].weight, int32_t(k)};
        for (size_t i = same[k].before + 1; i <= B.size(); i += i & (~i + 1)) tree[i] = std::max(tree[i], mine);
        top = std::max(top, mine);
    }
    std::vector<char> kept(B.size(), 0), chained(same.size(), 0);
    for (int32_t k = top.second; k >= 0; k = prev[size_t(k)]) {
        chained[size_t(k)] = 1;
        kept[same[size_t(k)].before] = 1;
    }
    for (size_t k = 0; k < same.size() && raw <= give_up; ++k) {
        if (!chained[k]) {
            damage(after, A[same[k].after]);
            continue;
        }
        // Kept in its place but changed inside: only its changed triangles.
        for (uint32_t i = same[k].first_fine; i < same[k].end_fine; ++i) {
            raw += rect_area(fine[i]);
            add_damage_rect(d.rects, fine[i], max_rects);
        }
    }
    for (size_t i = 0; i < B.size() && raw <= give_up; ++i)
        if (!kept[i]) damage(before, B[i]);
    if (raw > give_up || d.area(after.width, after.height) > whole_above) {
        d.rects.clear();
        d.whole = true;
    }
    return d;
}

void damaged_part(const CanvasFrame& frame, const FrameDamage& damage, CanvasFrame& out, bool cull) {
    out.clear();
    out.width = frame.width;
    out.height = frame.height;
    out.vertices = frame.vertices;
    if (damage.whole) {
        out.indices = frame.indices;
        out.batches = frame.batches;
        out.spans = frame.spans;
        return;
    }
    std::vector<PixelRect> boxes;
    boxes.reserve(frame.spans.size());
    for (const CanvasSpan& s : frame.spans) boxes.push_back(span_box(frame, s));
    for (const PixelRect& r : damage.rects) {
        for (size_t si = 0; si < frame.spans.size(); ++si) {
            if (!overlaps(boxes[si], r)) continue;
            const CanvasSpan& s = frame.spans[si];
            for (uint32_t bi = s.first_batch; bi < s.end_batch && bi < frame.batches.size(); ++bi) {
                const CanvasBatch& b = frame.batches[bi];
                const uint32_t lo = std::max(s.first_index, b.first_index);
                const uint32_t hi = std::min(s.first_index + s.index_count, b.first_index + b.index_count);
                if (hi <= lo) continue;
                const PixelRect clip = b.clip ? intersect(*b.clip, r) : r;
                if (rect_area(clip) <= 0) continue;
                CanvasBatch* last = out.batches.empty() ? nullptr : &out.batches.back();
                if (!last || last->clip != clip || last->material != b.material ||
                    last->texture_count != b.texture_count || last->textures != b.textures) {
                    CanvasBatch nb = b;
                    nb.first_index = uint32_t(out.indices.size());
                    nb.index_count = 0;
                    nb.clip = clip;
                    out.batches.push_back(nb);
                    last = &out.batches.back();
                }
                // Triangles that miss the rectangle stay out (quads whole, as the GL canvas pairs them).
                const uint32_t before = uint32_t(out.indices.size());
                uint32_t run = lo;
                for (uint32_t i = lo; i + 2 < hi;) {
                    const uint32_t* ix = &frame.indices[i];
                    const uint32_t step = i + 5 < hi && ix[3] == ix[0] && ix[4] == ix[2] ? 6 : 3;
                    if (cull && !reaches(frame, ix, step, clip)) {
                        out.indices.insert(out.indices.end(), frame.indices.begin() + run, frame.indices.begin() + i);
                        out.triangles_culled += step / 3;
                        run = i + step;
                    }
                    i += step;
                }
                out.indices.insert(out.indices.end(), frame.indices.begin() + run, frame.indices.begin() + hi);
                last->index_count += uint32_t(out.indices.size()) - before;
            }
        }
    }
}

}  // namespace pz
