// libFuzzer entry for incoming packets. The first byte picks the channel
// (values past the two real ones test the refusal of a channel that does
// not exist); the rest is the packet. Whatever decodes must encode back to
// the very same bytes, and the transport's gate must take anything without
// a fault and hand handlers only whole messages.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/net/memory_transport.hpp"
#include "engine/net/protocol.hpp"
#include "sample_protocol.hpp"

namespace {

void check_decoder(const pz::Protocol& proto, uint8_t channel, std::span<const uint8_t> bytes) {
    pz::DecodedPacket d = pz::decode_packet(proto, channel, bytes);
    if (d.error != pz::DecodeError::None) {
        if (d.def || !d.args.empty()) std::abort();  // a refused packet leaves nothing behind
        return;
    }
    if (!d.def || d.args.size() != d.def->args.size()) std::abort();
    auto again = pz::encode_packet(*d.def, d.header.origin, d.header.seq, d.args);
    if (!again || again->size() != bytes.size() || !std::equal(again->begin(), again->end(), bytes.begin())) std::abort();
}

void check_gate(const std::shared_ptr<pz::Protocol>& proto, uint8_t channel, std::span<const uint8_t> bytes) {
    pz::FakeClock clock;
    pz::NetSettings s;
    s.clock = &clock;
    pz::MemoryNetwork net;
    pz::MemoryTransport host(net, proto, s);
    pz::MemoryTransport guest(net, proto, s);
    host.listen("fuzz", 1);
    guest.connect("fuzz", 1);
    host.poll();
    guest.poll();
    for (const pz::KindSpec* k : proto->kinds()) {
        host.on(k->name, [](const pz::Message& m) {
            if (!m.def || m.args.size() != m.def->args.size() || m.from != 2) std::abort();
        });
    }
    guest.send_raw(pz::HOST_ID, channel, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    host.poll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<pz::Protocol> proto = [] {
        pz::log::set_sink([](pz::log::Level, std::string_view) {});
        return pz::testing::sample_protocol();
    }();
    if (size == 0) return 0;
    uint8_t channel = data[0] % 3;
    std::span<const uint8_t> bytes(data + 1, size - 1);
    check_decoder(*proto, channel, bytes);
    check_gate(proto, channel, bytes);
    return 0;
}
