// The network codec and the gate: encoding and decoding the largest message
// of a protocol shaped like the game's (a full roster of four player cards),
// and state packets through a host's gate (header, sender, rate, freshness,
// arguments) over the in-memory transport.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/net/memory_transport.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/sample_protocol.hpp"

namespace {

using namespace pz;

// Four cards with every text at its longest and a full outfit each.
ValueList full_roster() {
    ValueMap roster;
    for (int p = 0; p < 4; ++p) {
        ValueMap outfit;
        for (int s = 0; s < 8; ++s)
            outfit.push_back({Value(std::string(15, char('a' + s)) + std::to_string(p)), Value(std::string(32, 'x'))});
        ValueMap card{{"name", std::string(24, 'N')}, {"skin", 200},          {"outfit", outfit},
                      {"border", 60},                 {"level", 99999},        {"stars", 999},
                      {"wealth", int64_t(1) << 50},   {"full_time", 123456.75}, {"cleared", 30},
                      {"endless", 999999}};
        roster.push_back({Value(p + 1), Value(card)});
    }
    return {Value(roster)};
}

void BM_codec_encode_roster(benchmark::State& state) {
    auto proto = testing::sample_protocol();
    const KindSpec& kind = *proto->find("_roster");
    const ValueList args = full_roster();
    size_t bytes = 0;
    for (auto _ : state) {
        auto packet = encode_packet(kind, 1, 0, args);
        bytes = packet ? packet->size() : 0;
        benchmark::DoNotOptimize(packet);
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_codec_decode_roster(benchmark::State& state) {
    auto proto = testing::sample_protocol();
    const KindSpec& kind = *proto->find("_roster");
    const auto packet = encode_packet(kind, 1, 0, full_roster());
    if (!packet) {
        state.SkipWithError("the roster does not fit its schema");
        return;
    }
    for (auto _ : state) {
        DecodedPacket d = decode_packet(*proto, CHANNEL_RELIABLE, *packet);
        if (d.error != DecodeError::None) state.SkipWithError("the roster does not decode");
        benchmark::DoNotOptimize(d);
    }
    state.counters["bytes"] = double(packet->size());
    state.SetBytesProcessed(int64_t(packet->size()) * state.iterations());
}

// A host and one guest; the guest's packets and states are under no rate limit here, so
// every packet takes the whole way through the gate to its handler.
void BM_gate_state_packets(benchmark::State& state) {
    constexpr int BATCH = 256;
    FakeClock clock;
    MemoryNetwork net;
    auto proto = testing::sample_protocol();
    proto->set_rate("state", {1e12, 1e12});
    NetSettings s;
    s.role = Role::Coop;
    s.version = 1;
    s.clock = &clock;
    s.packet_rate = {1e12, 1e12};
    MemoryTransport host(net, proto, s), guest(net, proto, s);
    if (!host.listen("10.0.0.1", 47110) || !guest.connect("10.0.0.1", 47110)) {
        state.SkipWithError("no memory link");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        host.poll();
        guest.poll();
    }
    int64_t heard = 0;
    host.on("_state", [&](const Message&) { ++heard; });
    const KindSpec& kind = *proto->find("_state");
    uint16_t seq = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < BATCH; ++i) {
            auto bytes = encode_packet(kind, guest.my_id(), ++seq, {Vec2{double(seq), 4}, Vec2{120, -40}, 1.0, "run"});
            guest.send_raw(HOST_ID, CHANNEL_STATE, std::move(*bytes));
        }
        state.ResumeTiming();
        host.poll();
    }
    state.counters["packets_per_s"] = benchmark::Counter(double(state.iterations()) * BATCH, benchmark::Counter::kIsRate);
    state.counters["heard_share"] = double(heard) / (double(state.iterations()) * BATCH);
    state.counters["cores"] = std::thread::hardware_concurrency();
}

BENCHMARK(BM_codec_encode_roster);
BENCHMARK(BM_codec_decode_roster);
BENCHMARK(BM_gate_state_packets);

}  // namespace

BENCHMARK_MAIN();
