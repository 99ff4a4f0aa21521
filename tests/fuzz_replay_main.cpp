// The plain main of a corpus replay: fuzz_replay DIR...
#include "fuzz_replay.hpp"

int main(int argc, char** argv) { return pz::testing::replay_corpus(argc, argv); }
