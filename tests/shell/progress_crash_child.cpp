// Helper of the crash test: loads the record, then saves in a loop, raising
// spin_count before each save and printing every value whose save was
// acknowledged. The test kills it at random moments. With "queued" the saves
// are handed to the store's worker thread and acknowledged once it wrote them.
//   progress_crash_child SAVE_PATH SKIN_LIST [queued]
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
    const bool queued = argc > 3 && std::string(argv[3]) == "queued";
    pz::ProgressStore store(argv[1], pz::system_clock(), argv[2]);
    store.load_progress();
    say("start " + std::to_string(store.data.spin_count));
    for (;;) {
        store.data.spin_count += 1;
        if (queued) {
            store.save_in_background();
            if (store.wait_for_saves() == std::optional<bool>(true)) say(std::to_string(store.data.spin_count));
        } else if (store.save_progress()) {
            say(std::to_string(store.data.spin_count));
        }
    }
}
