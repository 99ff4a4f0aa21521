#pragma once
// The system's requests to end the program (SIGTERM on shutdown or logout,
// SIGINT from the terminal, SIGHUP when the terminal closes). The handler only
// notes the signal; the main loop reads the note and ends the program its
// ordinary way, so nothing is cut off half-done.
namespace pz::stop_signal {

// Installs the handler for the three signals. A second signal of a kind ends
// the program at once, for a program that no longer answers.
void install();
// The signal noted since the last call (0 when none), clearing the note.
int take();
// Notes a signal as the handler does (tests).
void raise_note(int signal_number);

}  // namespace pz::stop_signal
