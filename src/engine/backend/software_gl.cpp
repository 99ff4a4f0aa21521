/*
 * Caps software GL's threads through LP_NUM_THREADS: with 15 cores it asks for 8, with 8 or fewer
 * it leaves the variable unset.
 */
#include "engine/backend/software_gl.hpp"

#include <cstdlib>
#include <string>
#include <thread>

namespace pz::software_gl {

unsigned threads_for(const char* environment, unsigned cores) {
    if (environment != nullptr) return 0;
    return cores > MAX_THREADS ? MAX_THREADS : 0;
}

void limit_threads() {
    const unsigned n = threads_for(std::getenv("LP_NUM_THREADS"), std::thread::hardware_concurrency());
    if (n > 0) setenv("LP_NUM_THREADS", std::to_string(n).c_str(), 0);
}

}  // namespace pz::software_gl
