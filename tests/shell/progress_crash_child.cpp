// Helper of the crash test: loads the record, then saves in a loop, raising
// spin_count before each save and printing every value whose save was
// acknowledged. The test kills it at random moments.
//   progress_crash_child SAVE_PATH SKIN_LIST
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/clock.hpp"
#include "shell/progress.hpp"

namespace {

void say(const std::string& line) {
    std::string out = line + "\n";
    // One write per line, so a kill never leaves half a number behind.
    ssize_t n = ::write(STDOUT_FILENO, out.data(), out.size());
    (void)n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    pz::ProgressStore store(argv[1], pz::system_clock(), argv[2]);
    store.load_progress();
    say("start " + std::to_string(store.data.spin_count));
    for (;;) {
        store.data.spin_count += 1;
        if (store.save_progress()) say(std::to_string(store.data.spin_count));
    }
}
