/*
 * Turns the node tree into one frame's vertices, indices and batches. collect() starts a canvas
 * for the world and walk() adds one for each visible layer it meets; then canvases are sorted by
 * layer and their entries by z. build() hands the entries in that order to emit(), which reuses or
 * remakes an item's geometry, drops what misses the window and appends the rest. Entries hold bare
 * item pointers and the scratch vectors are members, so the tree must not change between collect()
 * and the end of build(), and one renderer can't run two builds at once.
 */
#include "engine/canvas/canvas_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/canvas_layer.hpp"
#include "engine/canvas/fill_stats.hpp"
#include "engine/canvas/glyph_cache.hpp"
#include "engine/canvas/parallax_layer.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {

namespace {

// Bounds the tiles of one repeating layer, so a tiny repeat width can't flood the entry list.
constexpr int MAX_REPEATS = 64;

std::optional<PixelRect> clip_of(const Transform2D& xf, const Rect2& r, const std::optional<PixelRect>& parent) {
    Rect2 b = xf.xform_rect(r);
    // The clip grows outward to whole pixels, but an edge within a millionth of one counts as on
    // it: a right edge of 20.0000001 gives 20, not 21.
    int x0 = int(std::floor(b.left() + 1e-6)), y0 = int(std::floor(b.top() + 1e-6));
    int x1 = int(std::ceil(b.right() - 1e-6)), y1 = int(std::ceil(b.bottom() - 1e-6));
    if (parent) {
        x0 = std::max(x0, parent->x);
        y0 = std::max(y0, parent->y);
        x1 = std::min(x1, parent->x + parent->w);
        y1 = std::min(y1, parent->y + parent->h);
    }
    // Clips that don't meet give a zero width or height, never a negative one; walk() then skips
    // the item with its subtree.
    return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The scale is compared with the one the geometry was made at, not the last frame's, so a slow
// zoom still reaches the limit. Shapes made at 2 pixels per unit serve from about 1.74 to 2.3.
bool cache_fits(const ItemGeometry* g, const DrawList& list, double ppu) {
    if (!g || g->list_version != list.version() || g->pixels_per_unit <= 0) return false;
    double ratio = ppu / g->pixels_per_unit;
    // Text is rasterised for its size on screen; shapes tolerate some zoom.
    double tol = g->has_text ? 1.002 : 1.15;
    if (ratio > tol || ratio < 1.0 / tol) return false;
    if (g->has_text && g->atlas_generation != glyph_atlas_generation()) return false;
    // The version covers the list only; a texture that has changed size since also forces new
    // geometry.
    for (size_t i = 0; i < g->textures.size(); ++i)
        if (g->textures[i]->size() != g->texture_sizes[i]) return false;
    return true;
}

// emit() drops what is Out, draws what is In without looking at its chunks, and tests a Cut item
// chunk by chunk.
enum class Side { Out, In, Cut };

// Where boxes of an item's own coordinates land against the pixels being
// drawn: the window, within the item's clip.
struct Reach {
    // A local point (x, y) lands at ax * x + bx * y + ox across and ay * x + by * y + oy down. x0
    // to y1 bound the pixels that count.
    double ax, ay, bx, by, ox, oy;
    double x0, y0, x1, y1;

    Side side(float bx0, float by0, float bx1, float by1) const {
        if (!(bx0 <= bx1) || !(by0 <= by1)) return Side::Out;  // no vertex
        // An infinite box can't be placed, so it is kept rather than judged.
        if (!std::isfinite(bx0) || !std::isfinite(by0) || !std::isfinite(bx1) || !std::isfinite(by1)) return Side::Cut;
        // The transformed box's own bounds: rotation, scale and skew included.
        const double cx = 0.5 * (double(bx0) + bx1), cy = 0.5 * (double(by0) + by1);
        const double ex = 0.5 * (double(bx1) - bx0), ey = 0.5 * (double(by1) - by0);
        const double px = ax * cx + bx * cy + ox, py = ay * cx + by * cy + oy;
        // Absolute values give the widest spread whatever the signs: a 10 by 10 box turned 45
        // degrees has hx = 0.707 * 5 + 0.707 * 5, about 7.07.
        const double hx = std::abs(ax) * ex + std::abs(bx) * ey, hy = std::abs(ay) * ex + std::abs(by) * ey;
        // Vertices reach the driver in floats: room for their rounding, and
        // a pixel more, so that a triangle a hair from a pixel's centre stays.
        const double room = 2.0 + 1e-5 * (std::abs(px) + std::abs(py) + hx + hy);
        // With a window 800 wide, a box from 810 to 850 is Out, while one that starts at 801 is
        // still within the margin and stays.
        if (!(px + hx >= x0 - room && px - hx <= x1 + room && py + hy >= y0 - room && py - hy <= y1 + room))
            return Side::Out;
        if (px - hx >= x0 - room && px + hx <= x1 + room && py - hy >= y0 - room && py + hy <= y1 + room)
            return Side::In;
        return Side::Cut;
    }
};

Reach cull_reach(const Transform2D& xf, const std::optional<PixelRect>& clip, int width, int height) {
    Reach r{xf.x.x, xf.x.y, xf.y.x, xf.y.y, xf.origin.x, xf.origin.y, 0, 0, double(width), double(height)};
    // If the clip lies off the window the range runs backwards, say from 900 to 800, and a box
    // must span that gap, give or take the margin, to be kept.
    if (clip) {
        r.x0 = std::max(r.x0, double(clip->x));
        r.y0 = std::max(r.y0, double(clip->y));
        r.x1 = std::min(r.x1, double(clip->x) + clip->w);
        r.y1 = std::min(r.y1, double(clip->y) + clip->h);
    }
    return r;
}

}  // namespace

// Records what is to be drawn below `node`, depth first; `node` itself was dealt with by the
// caller. Transform, modulate, clip and z arrive already combined for the parent.
void CanvasRenderer::walk(Node* node, Canvas& canvas, const Transform2D& parent_xf, Color parent_mod,
                          std::optional<PixelRect> clip, int parent_z, const Viewport& vp,
                          const Transform2D& to_pixels) {
    for (size_t ci = 0; ci < node->children().size(); ++ci) {
        Node* child = node->children()[ci].get();
        // Nodes are scattered on the heap: ask for the next ones early.
        if (ci + 4 < node->children().size()) {
            const char* ahead = reinterpret_cast<const char*>(node->children()[ci + 4].get());
            // A prefetch is only a hint and doesn't fault, so it doesn't matter if the child is
            // smaller than a CanvasItem.
            for (size_t off = 0; off < sizeof(CanvasItem); off += 64) __builtin_prefetch(ahead + off);
        }
        // A hidden node takes its whole subtree with it, and redraws queued in there are not run
        // by this walk.
        if (!child->is_visible()) continue;
        const uint32_t kind = child->kind_bits();
        // The static casts rest on the kind bits alone, so a class may set a bit only if it
        // derives from the matching type.
        auto* item = kind & KIND_CANVAS_ITEM ? static_cast<CanvasItem*>(child) : nullptr;
        auto* layer = !item && (kind & KIND_CANVAS_LAYER) ? static_cast<CanvasLayer*>(child) : nullptr;
        if (layer) {
            // The layer takes its place in canvases_ before its children are walked, so a layer
            // nested in it gets a higher order and draws later when their layer numbers are equal.
            Canvas c = new_canvas(layer->layer());
            if (layer->retained()) c.retained = layer;
            Transform2D lp = Transform2D::scaling({vp.scale(), vp.scale()}) * layer->final_transform();
            canvases_.push_back(std::move(c));
            size_t idx = canvases_.size() - 1;
            // Walk into a temporary: pushing more canvases may move the vector.
            Canvas tmp = std::move(canvases_[idx]);
            // A layer starts afresh: the modulate, clip and z of the items above it don't reach
            // its children.
            walk(layer, tmp, lp, Color(), std::nullopt, 0, vp, lp);
            canvases_[idx] = std::move(tmp);
            continue;
        }
        if (!item) {
            // A plain node passes everything on unchanged, so its children draw as if they hung
            // from the item above.
            walk(child, canvas, parent_xf, parent_mod, clip, parent_z, vp, to_pixels);
            continue;
        }
        Color mod = parent_mod * item->modulate();
        // Queued redraws run here, the first time the frame reaches the item;
        // a list that left out what the item's opaque parts hide is drawn
        // again once the item fades (or stops fading).
        if (item->strength_stale(mod * item->self_modulate())) item->queue_redraw();
        item->update_draw_list();
        // Children add to the clamped value: 4090 under a relative z of 10 gives 4096, and a child
        // at -1 then gets 4095.
        int z = std::clamp(item->z_as_relative() ? parent_z + item->z_index() : item->z_index(),
                           CanvasItem::Z_MIN, CanvasItem::Z_MAX);
        Transform2D local = item->transform();
        auto* px = kind & KIND_PARALLAX_LAYER ? static_cast<ParallaxLayer*>(item) : nullptr;
        Vec2 shift;
        // Parallax follows the camera in the world's canvas only; inside a CanvasLayer the content
        // can still repeat.
        if (px && canvas.order == 0) shift = px->parallax_offset(vp.camera_center());
        int k0 = 0, k1 = 0;
        double rep = px ? px->repeat_x() : 0;
        if (px && rep > 0) {
            // Tiles of the layer's content that reach into the window.
            Transform2D base = parent_xf * Transform2D::translation(shift) * local;
            Transform2D inv = base.affine_inverse();
            Rect2 view = inv.xform_rect(Rect2{0, 0, double(vp.window_size().x), double(vp.window_size().y)});
            // One tile is added on each side for content that overhangs its tile. With rep = 400
            // and a view from 100 to 900, k runs from -1 to 3.
            k0 = int(std::floor(view.left() / rep)) - 1;
            k1 = int(std::floor(view.right() / rep)) + 1;
            if (k1 - k0 >= MAX_REPEATS) k1 = k0 + MAX_REPEATS - 1;
        }
        const Transform2D placed = px ? parent_xf * Transform2D::translation(shift) * local : parent_xf * local;
        for (int k = k0; k <= k1; ++k) {
            Transform2D xf = placed;
            // The step is in the layer's own units, so the row of tiles follows its rotation and
            // scale.
            if (k != 0 || rep > 0) xf = xf * Transform2D::translation({k * rep, 0});
            std::optional<PixelRect> c = clip;
            if (item->clip_rect()) c = clip_of(xf, *item->clip_rect(), clip);
            if (c && (c->w <= 0 || c->h <= 0)) continue;
            if (!item->draw_list().empty())
                canvas.entries.push_back({item, xf, mod * item->self_modulate(), c, z, order_++});
            // Runs once for each tile, so everything below a repeating layer is recorded once per
            // tile too. mod goes down without self_modulate.
            walk(item, canvas, xf, mod, c, z, vp, to_pixels);
        }
    }
}

// The order is the current size of canvases_, so the result must be pushed before the next call.
// Entry vectors of the last frame are reused to keep their memory.
CanvasRenderer::Canvas CanvasRenderer::new_canvas(int layer) {
    Canvas c;
    c.layer = layer;
    c.order = uint32_t(canvases_.size());
    if (!spare_entries_.empty()) {
        c.entries = std::move(spare_entries_.back());
        spare_entries_.pop_back();
    }
    return c;
}

void CanvasRenderer::collect(SceneTree& tree, const Viewport& vp) {
    for (auto& c : canvases_) {
        c.entries.clear();
        spare_entries_.push_back(std::move(c.entries));
    }
    canvases_.clear();
    order_ = 0;
    canvases_.push_back(new_canvas(0));
    Transform2D to_px = Transform2D::scaling({vp.scale(), vp.scale()}) * vp.world_transform();
    Canvas tmp = std::move(canvases_[0]);
    if (tree.root()->is_visible()) walk(tree.root(), tmp, to_px, Color(), std::nullopt, 0, vp, to_px);
    canvases_[0] = std::move(tmp);
    // The world has order 0, so it comes before other canvases of layer 0, while negative layers
    // go below it.
    std::stable_sort(canvases_.begin(), canvases_.end(), [](const Canvas& a, const Canvas& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    // By z, tree order within a z. Most canvases are in order already.
    for (auto& c : canvases_) {
        auto& e = c.entries;
        if (std::is_sorted(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; })) continue;
        // Each key holds z, shifted to start at 0, above the entry's index: z = -1 at index 5
        // gives 4095 in the high half and 5 in the low. No two keys are equal, so a plain sort
        // keeps tree order within a z.
        keys_.clear();
        for (size_t i = 0; i < e.size(); ++i)
            keys_.push_back(uint64_t(uint32_t(e[i].z - CanvasItem::Z_MIN)) << 32 | uint32_t(i));
        std::sort(keys_.begin(), keys_.end());
        sorted_.clear();
        // The cast cuts the key down to its low half, the index.
        for (uint64_t k : keys_) sorted_.push_back(e[uint32_t(k)]);
        e.swap(sorted_);
    }
}

// Goes through collect(), so it runs queued redraws as a frame would. An item below a repeating
// layer is listed once per tile.
std::vector<const CanvasItem*> CanvasRenderer::draw_order(SceneTree& tree, const Viewport& vp) {
    collect(tree, vp);
    std::vector<const CanvasItem*> out;
    for (auto& c : canvases_)
        for (auto& e : c.entries) out.push_back(e.item);
    return out;
}

// Indices are only appended, so those below the count given to `ready` are final, though the
// vectors may still move as they grow.
void CanvasRenderer::build(SceneTree& tree, const Viewport& vp, CanvasFrame& out,
                           const std::function<void(size_t)>& ready) {
    out.clear();
    if (spans_) spans_->clear();
    out.width = int(vp.window_size().x);
    out.height = int(vp.window_size().y);
    // Atlas pages drawn from in this frame keep what is on them until the next.
    detail::atlas_begin_frame();
    collect(tree, vp);
    // A handful of parts: enough to start early, few enough to cost little.
    constexpr size_t PARTS = 6, MIN_PART = 256;
    size_t total = 0;
    for (auto& c : canvases_) total += c.entries.size();
    // 3000 entries give a call after every 501, five in all; 1000 entries fall back to the
    // minimum, with calls after 256, 512 and 768.
    const size_t every = std::max(MIN_PART, total / PARTS + 1);
    size_t done = 0;
    for (auto& c : canvases_) {
        if (c.retained) {
            // Batches have no place in the range, because emit() may extend a batch begun by the
            // canvas before.
            RetainedRange r;
            r.layer = c.retained;
            r.first_span = uint32_t(out.spans.size());
            r.first_vertex = uint32_t(out.vertices.size());
            r.first_index = uint32_t(out.indices.size());
            out.retained.push_back(r);
        }
        for (size_t i = 0; i < c.entries.size(); ++i) {
            // The geometry of the items a little ahead, from wherever it is on the heap.
            if (i + 3 < c.entries.size()) {
                if (const ItemGeometry* g = c.entries[i + 3].item->geometry_cache()) {
                    __builtin_prefetch(g->vertices.data());
                    __builtin_prefetch(g->vertices.data() + 2);
                    __builtin_prefetch(g->indices.data());
                }
            }
            const Entry& e = c.entries[i];
            const size_t first = out.indices.size();
            const bool drawn = emit(e, out);
            // An item left out still counts as one of its row in the fill meter, with no pixels.
            if (spans_ && (out.indices.size() > first || !drawn))
                spans_->push_back({uint32_t(first), uint32_t(out.indices.size() - first), e.item, c.layer});
            if (ready && ++done % every == 0) ready(out.indices.size());
        }
        if (c.retained) {
            RetainedRange& r = out.retained.back();
            r.end_span = uint32_t(out.spans.size());
            r.end_vertex = uint32_t(out.vertices.size());
            r.end_index = uint32_t(out.indices.size());
            r.complete = true;
            // The layer is drawn as one piece: it may start now.
            if (ready) ready(out.indices.size());
        }
    }
}

// Returns false only when culling dropped the whole item. The frame's last batch must have a
// correct index_count on return, since the next item may extend it.
bool CanvasRenderer::emit(const Entry& e, CanvasFrame& out) {
    CanvasItem* item = e.item;
    const DrawList& list = item->draw_list();
    // The root of the area scale serves as one figure for uneven scales: 2 by 8 gives 4.
    double ppu = std::sqrt(std::abs(e.xform.determinant()));
    if (ppu < 1e-9) return true;
    ItemGeometry* g = item->geometry_cache();
    if (!cache_fits(g, list, ppu)) {
        if (!g) {
            item->set_geometry_cache(std::make_unique<ItemGeometry>());
            g = item->geometry_cache();
        }
        // Comes before culling, which needs the boxes made here, so an item outside the window is
        // tessellated too.
        tessellate(list, ppu, *g);
    } else if (g->has_text) {
        for (const Texture* t : g->textures) detail::atlas_drawn(t);
    }
    if (g->indices.empty()) return true;
    // Which of its chunks can reach the pixels drawn (all, none or some).
    bool partial = false;
    if (culling_ && !g->chunks.empty()) {
        const Reach r = cull_reach(e.xform, e.clip, out.width, out.height);
        const Side whole = r.side(g->x0, g->y0, g->x1, g->y1);
        if (whole == Side::Out) {
            ++out.items_culled;
            out.triangles_culled += uint32_t(g->indices.size() / 3);
            return false;
        }
        if (whole == Side::Cut) {
            kept_.clear();
            uint32_t culled = 0;
            for (uint32_t k = 0; k < g->chunks.size(); ++k) {
                const GeoChunk& c = g->chunks[k];
                if (r.side(c.x0, c.y0, c.x1, c.y1) == Side::Out) culled += c.index_count / 3;
                else kept_.push_back(k);
            }
            if (kept_.empty()) {
                ++out.items_culled;
                out.triangles_culled += uint32_t(g->indices.size() / 3);
                return false;
            }
            out.triangles_culled += culled;
            // With no triangle culled the whole geometry is copied, which needs no remapping of
            // vertex runs.
            partial = culled > 0;
        }
    }
    ++out.items_drawn;
    // The item's share of the frame, closed on every way out.
    struct SpanScope {
        CanvasFrame& f;
        CanvasSpan span;
        ~SpanScope() {
            span.vertex_count = uint32_t(f.vertices.size()) - span.first_vertex;
            span.index_count = uint32_t(f.indices.size()) - span.first_index;
            span.end_batch = uint32_t(f.batches.size());
            // The span starts from the batch that was last before the item. If that one ended at
            // or before the item's first index, the item went into a later batch, so step on.
            while (span.first_batch + 1 < span.end_batch &&
                   f.batches[span.first_batch].first_index + f.batches[span.first_batch].index_count <= span.first_index)
                ++span.first_batch;
            if (span.index_count > 0) f.spans.push_back(span);
        }
    } span_scope{out, {item, uint32_t(out.vertices.size()), 0, uint32_t(out.indices.size()), 0,
                       uint32_t(out.batches.empty() ? 0 : out.batches.size() - 1), 0}};
    const ShaderMaterial* mat = item->material().get();
    int max_slots = mat ? 1 : CanvasBatch::MAX_TEXTURE_SLOTS;
    uint8_t mode = uint8_t(item->blend_mode());
    const Transform2D& xf = e.xform;
    Color m = e.modulate;

    auto new_batch = [&]() {
        CanvasBatch b;
        b.first_index = uint32_t(out.indices.size());
        b.clip = e.clip;
        b.material = mat;
        out.batches.push_back(b);
    };
    // Blend mode isn't compared: it travels in each vertex, so items that blend differently can
    // share a batch.
    auto compatible = [&](const CanvasBatch& b) { return b.material == mat && b.clip == e.clip; };
    // Slot of a texture in the batch, or -1 when the batch is full.
    auto slot_in = [&](CanvasBatch& b, const Texture* t) -> int {
        // Slots count from 1, as 0 stands for no texture. A texture not yet listed is added to the
        // batch, so call this only on one that may change.
        for (int i = 0; i < b.texture_count; ++i)
            if (b.textures[i] == t) return i + 1;
        if (b.texture_count >= max_slots) return -1;
        b.textures[b.texture_count++] = t;
        return b.texture_count;
    };
    const double ax = xf.x.x, ay = xf.x.y, bx = xf.y.x, by = xf.y.y, ox = xf.origin.x, oy = xf.origin.y;
    const bool unmodulated = m.r == 1.0f && m.g == 1.0f && m.b == 1.0f && m.a == 1.0f;
    // Quarter pixels of rim now, for the scale the geometry was made at.
    const float rim_scale = float(4.0 * ppu / g->pixels_per_unit);
    // Written in place: this runs for every vertex of every frame.
    auto write_vertex = [&](CanvasVertex& o, const GeoVertex& v, uint8_t slot) __attribute__((always_inline)) {
        if (v.texture == GEO_DISC_SMOOTH) slot = SLOT_DISC_SMOOTH;
        else if (v.texture == GEO_DISC_HARD) slot = SLOT_DISC_HARD;
        const double x = v.x, y = v.y;
        o.x = float(ax * x + bx * y + ox);
        o.y = float(ay * x + by * y + oy);
        o.u = v.u;
        o.v = v.v;
        if (unmodulated) {
            o.r = v.rgba8[0];
            o.g = v.rgba8[1];
            o.b = v.rgba8[2];
            o.a = v.rgba8[3];
        } else {
            const Color c = v.color * m;
            o.r = channel8(c.r);
            o.g = channel8(c.g);
            o.b = channel8(c.b);
            o.a = channel8(c.a);
        }
        o.slot = slot;
        o.mode = mode;
        // Rounded to the nearest quarter pixel: geometry made at 2 pixels per unit and drawn at
        // 2.2 has a rim_scale of 4.4, so a rim of 1.5 is stored as 7.
        o.rim = v.rim > 0 ? uint16_t(std::min(v.rim * rim_scale + 0.5f, 65535.0f)) : 0;
    };
    auto put_vertex = [&](const GeoVertex& v, uint8_t slot) { write_vertex(out.vertices.emplace_back(), v, slot); };

    if (out.batches.empty() || !compatible(out.batches.back())) new_batch();
    // Fast path: the whole item fits in one batch.
    size_t nt = g->textures.size();
    uint8_t remap[64] = {0};
    bool fits = nt < 64;
    if (fits) {
        // Slots are tried on a copy, so an item that doesn't fit leaves no textures behind in the
        // shared batch.
        CanvasBatch trial = out.batches.back();
        for (size_t i = 0; i < nt && fits; ++i) {
            int s = slot_in(trial, g->textures[i]);
            if (s < 0) fits = false;
            else remap[i + 1] = uint8_t(s);
        }
        // The textures would fit in an empty batch, so start one; the batch before was already
        // closed by its last item.
        if (!fits && nt <= size_t(max_slots)) {
            new_batch();
            trial = out.batches.back();
            fits = true;
            for (size_t i = 0; i < nt; ++i) remap[i + 1] = uint8_t(slot_in(trial, g->textures[i]));
        }
        if (fits) {
            CanvasBatch& b = out.batches.back();
            b.textures = trial.textures;
            b.texture_count = trial.texture_count;
            const uint32_t base = uint32_t(out.vertices.size());
            if (partial) {
                emit_kept(*g, out, [&](CanvasVertex& o, const GeoVertex& v) {
                    write_vertex(o, v, v.texture < 64 ? remap[v.texture] : 0);
                });
                // Counted from the batch's start, because earlier items may share it.
                b.index_count = uint32_t(out.indices.size()) - b.first_index;
                return true;
            }
            out.vertices.resize(base + g->vertices.size());
            CanvasVertex* dv = out.vertices.data() + base;
            for (const GeoVertex& v : g->vertices) write_vertex(*dv++, v, v.texture < 64 ? remap[v.texture] : 0);
            const size_t first = out.indices.size();
            out.indices.resize(first + g->indices.size());
            uint32_t* di = out.indices.data() + first;
            for (uint32_t i : g->indices) *di++ = base + i;
            b.index_count = uint32_t(out.indices.size()) - b.first_index;
            return true;
        }
    }
    // More textures than one batch holds: split at the triangles that overflow it.
    std::vector<int64_t> vmap(g->vertices.size(), -1);
    // tmap gives each texture's slot in the current batch and vmap each vertex's place in the
    // frame, -1 meaning not yet. A restart clears both, so a vertex used again is written anew
    // with its new slot.
    std::vector<int> tmap(nt + 1, -1);
    tmap[0] = 0;
    auto restart = [&]() {
        out.batches.back().index_count = uint32_t(out.indices.size()) - out.batches.back().first_index;
        new_batch();
        std::fill(vmap.begin(), vmap.end(), -1);
        std::fill(tmap.begin(), tmap.end(), -1);
        tmap[0] = 0;
    };
    // Only the chunks kept, when some are left out.
    const uint32_t nchunks = partial ? uint32_t(kept_.size()) : 1;
    for (uint32_t ck = 0; ck < nchunks; ++ck) {
    const size_t lo = partial ? g->chunks[kept_[ck]].first_index : 0;
    const size_t hi = partial ? lo + g->chunks[kept_[ck]].index_count : g->indices.size();
    for (size_t i = lo; i + 2 < hi; i += 3) {
        // The first vertex decides for the whole triangle. Disc markers need no texture and count
        // as 0.
        uint16_t t = g->vertices[g->indices[i]].texture;
        if (t >= GEO_DISC_HARD) t = 0;
        if (tmap[t] < 0) {
            int s = slot_in(out.batches.back(), g->textures[t - 1]);
            if (s < 0) {
                // A fresh batch has a free slot, so the second try succeeds. With a material's
                // single slot, triangles textured A, B, A end up in three batches.
                restart();
                s = slot_in(out.batches.back(), g->textures[t - 1]);
            }
            tmap[t] = s;
        }
        for (int k = 0; k < 3; ++k) {
            uint32_t gi = g->indices[i + k];
            if (vmap[gi] < 0) {
                vmap[gi] = int64_t(out.vertices.size());
                const GeoVertex& v = g->vertices[gi];
                put_vertex(v, v.texture >= GEO_DISC_HARD ? 0 : uint8_t(std::max(0, tmap[v.texture])));
            }
            out.indices.push_back(uint32_t(vmap[gi]));
        }
    }
    }
    out.batches.back().index_count = uint32_t(out.indices.size()) - out.batches.back().first_index;
    return true;
}

// Copies the vertices of the kept chunks, then their indices moved to match. Chunks are written in
// kept_ order, so sorting the runs doesn't alter what draws over what.
template <class Write>
void CanvasRenderer::emit_kept(const ItemGeometry& g, CanvasFrame& out, const Write& write) {
    // The vertices the kept chunks use, as a few disjoint runs (chunks use
    // runs of vertices that mostly follow one another).
    vertex_runs_.clear();
    bool ordered = true;
    for (uint32_t k : kept_) {
        const GeoChunk& c = g.chunks[k];
        if (c.end_vertex <= c.first_vertex) continue;
        if (!vertex_runs_.empty() && c.first_vertex < vertex_runs_.back().first) ordered = false;
        vertex_runs_.push_back({c.first_vertex, c.end_vertex, 0});
    }
    if (!ordered)
        std::sort(vertex_runs_.begin(), vertex_runs_.end(),
                  [](const VertexRun& a, const VertexRun& b) { return a.first < b.first; });
    size_t n = 0;
    for (const VertexRun& r : vertex_runs_) {
        // Runs that overlap or touch become one, so shared vertices are copied once: 0-40, 30-60
        // and 80-90 become 0-60 and 80-90.
        if (n > 0 && r.first <= vertex_runs_[n - 1].end) vertex_runs_[n - 1].end = std::max(vertex_runs_[n - 1].end, r.end);
        else vertex_runs_[n++] = r;
    }
    vertex_runs_.resize(n);
    uint32_t at = uint32_t(out.vertices.size());
    size_t count = 0;
    for (VertexRun& r : vertex_runs_) {
        r.at = at + uint32_t(count);
        count += r.end - r.first;
    }
    out.vertices.resize(at + count);
    for (const VertexRun& r : vertex_runs_) {
        CanvasVertex* dv = out.vertices.data() + r.at;
        for (uint32_t v = r.first; v < r.end; ++v) write(*dv++, g.vertices[v]);
    }
    // Each chunk's vertices lie in one run.
    for (uint32_t k : kept_) {
        const GeoChunk& c = g.chunks[k];
        auto it = std::upper_bound(vertex_runs_.begin(), vertex_runs_.end(), c.first_vertex,
                                   [](uint32_t v, const VertexRun& r) { return v < r.first; });
        // The run that holds the chunk is the last one starting at or before it. If vertex 80 was
        // copied to 1060, the shift is 980 and index 85 becomes 1065. A move downwards wraps round
        // in unsigned arithmetic and still adds up.
        const uint32_t shift = it == vertex_runs_.begin() ? 0 : std::prev(it)->at - std::prev(it)->first;
        const size_t first = out.indices.size();
        out.indices.resize(first + c.index_count);
        uint32_t* di = out.indices.data() + first;
        const uint32_t* si = g.indices.data() + c.first_index;
        for (uint32_t i = 0; i < c.index_count; ++i) di[i] = si[i] + shift;
    }
}

}  // namespace pz
