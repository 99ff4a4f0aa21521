#pragma once
// How many rasteriser threads software GL (Mesa's llvmpipe) is asked for.
// It starts one per core unless told otherwise. Measured on 15 cores, a
// level frame, a hero render and a monster render were each as quick or
// quicker in wall time with 8 threads than with 15, for a fifth to a third
// less CPU: past that, waking and waiting for more threads costs more than
// they share. Other drivers ignore the setting.

namespace pz::software_gl {

constexpr unsigned MAX_THREADS = 8;

// The thread count to ask for on a machine of `cores` cores, given what the
// environment already says (null: nothing); 0 when nothing is to be set (the
// player's own setting, or no more cores than the limit).
unsigned threads_for(const char* environment, unsigned cores);

// Asks for threads_for(LP_NUM_THREADS, cores) where that is not 0. Takes
// effect only before the process's first GL context; later calls change nothing.
void limit_threads();

}  // namespace pz::software_gl
