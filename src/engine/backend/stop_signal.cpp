#include "engine/backend/stop_signal.hpp"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace pz::stop_signal {
namespace {

volatile std::sig_atomic_t noted = 0;

extern "C" void note_signal(int signal_number) { noted = signal_number; }

}  // namespace

void install() {
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    // The handler goes after one use: a second request falls to the default and ends the program.
    sa.sa_flags = SA_RESETHAND;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

int take() {
    int s = noted;
    noted = 0;
    return s;
}

void raise_note(int signal_number) { noted = signal_number; }

}  // namespace pz::stop_signal
