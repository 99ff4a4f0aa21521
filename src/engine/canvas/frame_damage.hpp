#pragma once
// What changed between two frames and where. The frames' items are matched
// by identity in drawing order; an item that came, went, changed its place
// among the others or drew anything differently (a vertex, a picture or its
// version, a clip, a material) damages the rectangles it covers in either
// frame. Outside the damage both frames are the same picture, so a backend
// that kept the last one redraws only the damage.
#include <cstdint>
#include <vector>

#include "engine/canvas/canvas_renderer.hpp"

namespace pz {

struct FrameDamage {
    bool whole = false;            // everything is redrawn
    std::vector<PixelRect> rects;  // disjoint, inside the window; none: nothing changed
    bool empty() const { return !whole && rects.empty(); }
    int64_t area(int width, int height) const;
};

// One fingerprint per span of `frame` of what its pixels depend on outside
// its vertices: its batches' pictures with their versions, clips and
// materials. Pictures drawn by the GPU (3D views) change without a version,
// so `views_rendered` (their renders so far) is part of theirs. Taken when
// the frame is made, while its pictures still exist.
void span_signatures(const CanvasFrame& frame, uint64_t views_rendered, std::vector<uint64_t>& out);

// The damage from `before` to `after`, each with its signatures. A different
// size gives `whole`, and so does damage above `whole_above` pixels; the
// rectangles are merged down to at most `max_rects`.
FrameDamage frame_damage(const CanvasFrame& before, const std::vector<uint64_t>& before_signatures,
                         const CanvasFrame& after, const std::vector<uint64_t>& after_signatures,
                         int64_t whole_above, size_t max_rects = 8);

// The part of `frame` that draws the damage: for each rectangle, the
// triangles of the spans reaching into it, in order, clipped to it; with
// `cull`, less those that miss it.
void damaged_part(const CanvasFrame& frame, const FrameDamage& damage, CanvasFrame& out, bool cull = true);

// Adds `r` to disjoint rectangles, merging what overlaps, and keeps at most
// `max_rects` by merging the pair that grows least.
void add_damage_rect(std::vector<PixelRect>& rects, PixelRect r, size_t max_rects);

}  // namespace pz
