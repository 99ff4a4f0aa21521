#pragma once
// Turns a draw list into triangles in the item's own coordinates. The
// renderer caches the result per item and only transforms and tints it each
// frame. `pixels_per_unit` (how large one local unit is on screen) sets the
// width of antialiasing fringes, the number of curve segments and the raster
// size of glyphs.
#include <cstdint>
#include <vector>

#include "engine/canvas/draw_list.hpp"

namespace pz {

// Texture marks of filled discs and ellipses, drawn as quads whose texture
// coordinates run from -1 to 1 across the shape (the rim at distance 1).
constexpr uint16_t GEO_DISC_SMOOTH = 0xFFFF, GEO_DISC_HARD = 0xFFFE;
constexpr uint8_t SLOT_DISC_SMOOTH = 255, SLOT_DISC_HARD = 254;

// A colour channel in 8 bits, rounded to nearest as lround would, without
// the library call; NaN gives 0.
inline uint8_t channel8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return uint8_t(v * 255.0f + 0.5f);
}

struct GeoVertex {
    float x = 0, y = 0, u = 0, v = 0;
    Color color;
    uint8_t rgba8[4] = {0, 0, 0, 0};  // `color` in 8 bits, for items drawn unmodulated
    uint16_t texture = 0;  // 0: none, else 1 + index into ItemGeometry::textures
    // Soft discs and strokes: the rim's radius (the half width) in pixels at
    // the geometry's scale, which sets how fast the last pixel fades.
    float rim = 0;
};

// A run of an item's triangles with the box (item coordinates) of every
// vertex they use: whole runs that cannot reach the pixels being drawn are
// left out. A run never ends inside a quad, and its vertices lie in
// [first_vertex, end_vertex).
struct GeoChunk {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t first_index = 0, index_count = 0;
    uint32_t first_vertex = 0, end_vertex = 0;
};

struct ItemGeometry {
    std::vector<GeoVertex> vertices;
    std::vector<uint32_t> indices;
    // Made with the triangles; the item's box is the union of theirs. Not
    // finite (a vertex at infinity or NaN): never left out.
    std::vector<GeoChunk> chunks;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<const Texture*> textures;
    std::vector<Vec2> texture_sizes;  // sizes the texture coordinates were made for
    // What the cache was made for.
    uint64_t list_version = 0;
    double pixels_per_unit = 0;
    uint64_t atlas_generation = 0;
    bool has_text = false;

    void clear() {
        vertices.clear();
        indices.clear();
        chunks.clear();
        textures.clear();
        texture_sizes.clear();
        has_text = false;
    }
};

void tessellate(const DrawList& list, double pixels_per_unit, ItemGeometry& out);

// Triangles per chunk (a little more where a quad would be cut).
constexpr uint32_t GEO_CHUNK_TRIANGLES = 16;
// Cuts `g`'s triangles into chunks and sets their boxes (tessellate does it).
void make_chunks(ItemGeometry& g);

// The glyph atlas: a few fixed pages for every font, size and outline.
bool is_glyph_atlas_page(const Texture* t);
uint64_t glyph_atlas_generation();

}  // namespace pz
