#pragma once
// How a mesh's triangles are cut into draws for a software GL (internal to
// the module, kept apart so it is tested without GL).
//
// The software vertex stage shades a draw whole, each vertex once, only when
// it has at most a few thousand indices and its vertices span no more than
// its index count; larger draws go in small segments whose shared vertices
// are shaded again. So a mesh is drawn in runs of consecutive triangles, each
// with indices counted from its lowest vertex (drawn with that as the base).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pz {

struct IndexRun {
    size_t first = 0;     // into the index list
    size_t count = 0;     // indices, a multiple of three
    uint32_t base = 0;    // lowest vertex the run uses
    uint32_t span = 0;    // highest vertex the run uses, minus base
};

// Consecutive runs covering every triangle of `indices` in order, each of at
// most `max_indices` indices (at least one triangle) and, where a triangle
// allows, spanning fewer than `max_indices` vertices.
std::vector<IndexRun> split_index_runs(const std::vector<uint32_t>& indices, size_t max_indices);

}  // namespace pz
