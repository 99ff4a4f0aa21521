#pragma once
// Replays fuzzer inputs without libFuzzer: every file under the directories
// named by argv[first..] goes through LLVMFuzzerTestOneInput. Fails on an
// unreadable directory, and on an empty corpus, which proves nothing.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace pz::testing {

inline int replay_corpus(int argc, char** argv, int first = 1) {
    namespace fs = std::filesystem;
    size_t replayed = 0;
    for (int i = first; i < argc; ++i) {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(argv[i], ec)) {
            if (!e.is_regular_file()) continue;
            std::ifstream f(e.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
        if (ec) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[i], ec.message().c_str());
            return 1;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}

}  // namespace pz::testing
