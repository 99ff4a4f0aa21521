// Replays the packet fuzzer's inputs without libFuzzer. With --write-seeds
// DIR it writes the starting corpus instead: one well-formed packet of every
// kind and a few broken ones.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/net/protocol.hpp"
#include "fuzz_replay.hpp"
#include "sample_protocol.hpp"

namespace fs = std::filesystem;

namespace {

// The channel becomes the file's first byte and the packet follows untouched, so an input carries
// its own channel and an empty packet still gives a one-byte file.
void write_seed(const fs::path& dir, const std::string& name, uint8_t channel, const std::vector<uint8_t>& bytes) {
    std::ofstream f(dir / name, std::ios::binary);
    f.put(static_cast<char>(channel));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The result becomes the process's exit status: 1 at the first seed that will not encode, leaving
// the files written before it in place, and 0 once the broken ones are written too.
int write_seeds(const fs::path& dir) {
    using namespace pz;
    fs::create_directories(dir);
    auto p = testing::sample_protocol();
    Value info = Value::map({{"name", "Pipo"}, {"skin", 3}, {"outfit", Value::map({{"hat", "topi"}})}, {"full_time", -1.0}});
    Value result = Value::map({{"id", 2}, {"time", 61.5}, {"name", "A"}});
    struct Seed {
        const char* kind;
        ValueList args;
    };
    // Arguments stand in the order sample_protocol declares them, and some sit on a limit:
    // 4294967295 is the largest seed_value and -1 the smallest holder.
    const Seed seeds[] = {
        {"_hello", {info}},
        {"_roster", {Value::map({{1, info}, {2, info}})}},
        {"_start", {int64_t{4294967295LL}, 3}},
        {"_state", {Vec2{120.5, -40}, Vec2{300, 0}, -1.0, "jump"}},
        {"_ask_key", {}},
        {"_button", {true}},
        {"_key_changed", {-1}},
        {"_emote", {"\xF0\x9F\x90\xB1"}},
        {"_results", {Value::list({result, result})}},
        {"_grid", {Value::list({Value::list({1, 2}), Value::list({})}), Value::map({{"a", true}, {"b", false}})}},
    };
    for (const Seed& s : seeds) {
        // Each name in the table must be declared in sample_protocol, because find's result is
        // dereferenced straight away.
        const KindSpec& k = *p->find(s.kind);
        auto bytes = encode_packet(k, 2, 7, s.args);
        if (!bytes) {
            std::fprintf(stderr, "seed %s does not encode\n", s.kind);
            return 1;
        }
        // Kind names begin with an underscore, so _hello lands in seed_hello. Only _state is
        // unreliable and gets the state channel.
        write_seed(dir, std::string("seed") + s.kind, k.delivery == Delivery::Reliable ? CHANNEL_RELIABLE : CHANNEL_STATE, *bytes);
    }
    write_seed(dir, "seed_welcome", CHANNEL_RELIABLE, encode_welcome(2));
    write_seed(dir, "seed_empty", CHANNEL_RELIABLE, {});
    write_seed(dir, "seed_overlong_varint", CHANNEL_RELIABLE, {1, 0x80, 0x00});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") return write_seeds(argv[2]);
    return pz::testing::replay_corpus(argc, argv);
}
