#pragma once
// How many nodes are alive in the process, in a tree or not (for the
// measurement lines of the capture tour and the profilers).
namespace pz {
int live_node_count();
}  // namespace pz
