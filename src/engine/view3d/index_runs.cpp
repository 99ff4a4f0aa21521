/*
 * Cuts an index list into consecutive runs in one greedy walk over whole triangles. The lowest and
 * highest vertex of the open run are tracked, and the run is closed when the next triangle would
 * break the index limit or stretch the vertex range to it.
 */
#include "engine/view3d/index_runs.hpp"

#include <algorithm>

namespace pz {

std::vector<IndexRun> split_index_runs(const std::vector<uint32_t>& indices, size_t max_indices) {
    std::vector<IndexRun> runs;
    // Rounds the limit down to whole triangles but never below one: 10 becomes 9, while 0 and 2
    // become 3.
    max_indices = std::max<size_t>(max_indices - max_indices % 3, 3);
    const size_t end = indices.size() - indices.size() % 3;
    IndexRun run;
    uint32_t lo = 0, hi = 0;
    for (size_t t = 0; t < end; t += 3) {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        const uint32_t tlo = std::min({a, b, c}), thi = std::max({a, b, c});
        if (run.count > 0) {
            const uint32_t nlo = std::min(lo, tlo), nhi = std::max(hi, thi);
            // A run too wide for its vertices would never be drawn whole: start anew.
            if (run.count + 3 > max_indices || size_t(nhi - nlo) >= max_indices) {
                run.base = lo;
                run.span = hi - lo;
                runs.push_back(run);
                run = IndexRun{};
                run.first = t;
            } else {
                lo = nlo;
                hi = nhi;
                run.count += 3;
                continue;
            }
        }
        lo = tlo;
        hi = thi;
        run.count = 3;
    }
    if (run.count > 0) {
        run.base = lo;
        run.span = hi - lo;
        runs.push_back(run);
    }
    return runs;
}

}  // namespace pz
