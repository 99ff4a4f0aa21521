#pragma once
// The backend-neutral half of drawing: walks a tree's canvases, orders the
// items (layers, then z, then tree order), and fills one frame of vertices in
// window pixels with the batches a GPU backend replays. Batches break only
// where the texture set overflows, the clip or the shader material changes.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/tessellate.hpp"

namespace pz {

class Viewport;
class SceneTree;
struct FillSpan;

struct CanvasVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    uint8_t slot;  // 0: untextured, 1..MAX_TEXTURE_SLOTS: the batch's textures
    uint8_t mode;  // BlendMode
    uint16_t rim;  // soft discs and strokes: the rim's radius in quarter pixels
};
static_assert(sizeof(CanvasVertex) == 24);

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;  // window pixels, y down
    bool operator==(const PixelRect&) const = default;
};

struct CanvasBatch {
    static constexpr int MAX_TEXTURE_SLOTS = 7;
    uint32_t first_index = 0, index_count = 0;
    std::array<const Texture*, MAX_TEXTURE_SLOTS> textures{};
    int texture_count = 0;
    std::optional<PixelRect> clip;
    const ShaderMaterial* material = nullptr;
};

// What one drawn item (one repeat of it) put into the frame: its vertices
// and indices are contiguous, and its triangles lie in batches
// [first_batch, end_batch). The item is only a name here, never followed.
struct CanvasSpan {
    const void* item = nullptr;
    uint32_t first_vertex = 0, vertex_count = 0;
    uint32_t first_index = 0, index_count = 0;
    uint32_t first_batch = 0, end_batch = 0;
};

// What a layer that keeps its picture (CanvasLayer::retained) put into the
// frame: contiguous spans, vertices and indices. `complete` once the layer's
// last item is in; until then `end_*` are not known yet.
struct RetainedRange {
    const void* layer = nullptr;  // a name only, never followed
    bool complete = false;
    uint32_t first_span = 0, end_span = 0;
    uint32_t first_vertex = 0, end_vertex = 0;
    uint32_t first_index = 0, end_index = 0;
};

struct CanvasFrame {
    int width = 0, height = 0;  // window pixels
    std::vector<CanvasVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<CanvasBatch> batches;
    std::vector<CanvasSpan> spans;  // in drawing order
    std::vector<RetainedRange> retained;  // in drawing order
    int items_drawn = 0;
    // Left out because they cannot touch a pixel of the window (or of their
    // clip): whole items, and triangles (theirs and those of items drawn in part).
    int items_culled = 0;
    uint32_t triangles_culled = 0;

    void clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
        spans.clear();
        retained.clear();
        items_drawn = items_culled = 0;
        triangles_culled = 0;
    }
};

class CanvasRenderer {
public:
    // Runs queued redraws and fills `out` for the tree's viewport. With
    // `ready`, it is told a few times while the frame fills how many indices
    // are final (what they point at no longer changes, though the last
    // batch may still grow), so that drawing can start early.
    void build(SceneTree& tree, const Viewport& viewport, CanvasFrame& out,
               const std::function<void(size_t final_indices)>& ready = {});
    // The order of drawing as the renderer sees it (for tests): items in the
    // order their geometry is emitted.
    std::vector<const CanvasItem*> draw_order(SceneTree& tree, const Viewport& viewport);
    // With a list, each build records there which indices every item
    // emitted (for the fill meter); null stops it.
    void record_spans(std::vector<FillSpan>* spans) { spans_ = spans; }
    // Whether geometry that cannot reach the window (or its clip) is left
    // out (on by default; off draws every triangle, for comparing).
    void set_culling(bool on) { culling_ = on; }
    bool culling() const { return culling_; }

private:
    struct Entry {
        CanvasItem* item;
        Transform2D xform;  // local to window pixels
        Color modulate;     // inherited modulate × own × self
        std::optional<PixelRect> clip;
        int z;
        uint32_t order;
    };
    struct Canvas {
        int layer;
        uint32_t order;
        std::vector<Entry> entries;
        const void* retained = nullptr;  // the layer, when it keeps its picture
    };
    void collect(SceneTree& tree, const Viewport& viewport);
    void walk(Node* node, Canvas& canvas, const Transform2D& xform, Color modulate,
              std::optional<PixelRect> clip, int z, const Viewport& viewport, const Transform2D& to_pixels);
    // False when the item was left out whole (it cannot touch the window).
    bool emit(const Entry& e, CanvasFrame& out);
    // The vertices and triangles of the chunks in kept_, `write` making each vertex.
    template <class Write>
    void emit_kept(const ItemGeometry& g, CanvasFrame& out, const Write& write);
    Canvas new_canvas(int layer);

    std::vector<Canvas> canvases_;
    uint32_t order_ = 0;
    // Kept between frames so that a frame allocates nothing once warm.
    std::vector<std::vector<Entry>> spare_entries_;
    std::vector<Entry> sorted_;
    std::vector<uint64_t> keys_;
    std::vector<FillSpan>* spans_ = nullptr;
    bool culling_ = true;
    // Scratch of items drawn in part: their chunks kept, and the runs of
    // vertices those use (first, end, where in the frame).
    std::vector<uint32_t> kept_;
    struct VertexRun {
        uint32_t first, end, at;
    };
    std::vector<VertexRun> vertex_runs_;
};

}  // namespace pz
