#pragma once
// The messages a component speaks: each kind is a small number bound to a
// name, with its arguments' schemas, its delivery, who may send it and the
// rate class it is counted in. Both ends of one build declare the same table.
//
// A packet is: kind (1 byte), origin peer id (varint), on the state channel
// a 16-bit sequence number (little endian), then the arguments in order.
// Kind 0 belongs to the transport itself (the welcome that carries a peer's id).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/codec.hpp"

namespace pz {

using PeerId = uint32_t;
constexpr PeerId HOST_ID = 1;    // the host or server, on every protocol
constexpr PeerId ALL_PEERS = 0;  // as a destination: every connected peer

constexpr uint8_t CHANNEL_RELIABLE = 0;  // events and decisions, in order
constexpr uint8_t CHANNEL_STATE = 1;     // states: unsequenced, stale ones dropped
constexpr uint8_t CHANNEL_COUNT = 2;

constexpr uint8_t KIND_WELCOME = 0;

enum class Delivery : uint8_t { Reliable, Unreliable };
enum class From : uint8_t { AnyPeer, HostOnly };

struct ArgSpec {
    std::string name;
    Schema schema;
};

// Refill rate and burst of one class's token bucket, per peer.
struct RateSpec {
    double per_second = 30.0;
    double burst = 60.0;
};

struct KindSpec {
    std::string name;
    std::vector<ArgSpec> args{};
    Delivery delivery = Delivery::Reliable;
    From from = From::AnyPeer;
    // Empty: "event" for reliable kinds, "state" for unreliable ones.
    std::string rate_class{};
    // 0: the number after the highest one declared so far.
    uint8_t id = 0;
    // A state passed on for many senders by one host names its sender in an
    // integer argument; the stale check then keys by that argument instead
    // of the packet's origin. Empty: by the origin.
    std::string stale_key{};
    // Set by declare(): the index of `stale_key` among the arguments, or -1.
    int stale_arg = -1;
};

class Protocol {
public:
    // Starts with the classes "event" (30/s, burst 60) and "state" (30/s, burst 15).
    Protocol();

    // Throws std::logic_error on a name or number used twice, an unknown rate
    // class or a full table: declarations are the program's own, checked at start.
    const KindSpec& declare(KindSpec def);
    // Adds a class or changes one.
    void set_rate(const std::string& rate_class, RateSpec def);

    const KindSpec* find(uint8_t id) const;
    const KindSpec* find(std::string_view name) const;
    const std::vector<const KindSpec*>& kinds() const { return order_; }
    size_t rate_class_count() const { return rates_.size(); }
    const RateSpec& rate(size_t index) const { return rates_[index].second; }
    size_t rate_index(const KindSpec& kind) const { return rate_of_[kind.id]; }
    // A 16-bit digest of every declaration, usable as the protocol version.
    uint16_t fingerprint() const;

private:
    std::array<std::unique_ptr<KindSpec>, 256> by_id_;
    std::array<size_t, 256> rate_of_{};
    std::vector<const KindSpec*> order_;
    std::vector<std::pair<std::string, RateSpec>> rates_;
};

// One received message, as a handler sees it.
struct Message {
    const KindSpec* def = nullptr;
    PeerId from = 0;   // the peer that sent it (the origin of a forwarded message)
    uint16_t seq = 0;  // state channel only
    ValueList args;

    const std::string& kind() const;
    const Value& arg(size_t index) const;
    // By the argument's declared name; nil when there is none.
    const Value& arg(std::string_view name) const;
};

struct PacketHeader {
    uint8_t kind = 0;
    PeerId origin = 0;
    uint16_t seq = 0;
};

// The packet for `kind` with these arguments, or nothing (and `why`) when the
// arguments do not fit its schema.
std::optional<std::vector<uint8_t>> encode_packet(const KindSpec& kind, PeerId origin, uint16_t seq,
                                                  const ValueList& args, std::string* why = nullptr);
// The transport's own welcome, carrying the id given to the peer.
std::vector<uint8_t> encode_welcome(PeerId id);

// Reads the header of a packet that came on `channel`. Kind 0 is returned
// with a null def; any other kind must be declared and match the channel.
DecodeError read_header(const Protocol& protocol, uint8_t channel, ByteReader& in, PacketHeader& header,
                        const KindSpec*& def);
// Reads exactly the kind's arguments: bytes left over are an error.
DecodeError read_args(const KindSpec& kind, ByteReader& in, ValueList& args);

struct DecodedPacket {
    DecodeError error = DecodeError::None;
    PacketHeader header;
    const KindSpec* def = nullptr;
    ValueList args;
};
// Header and arguments together (kind 0 gives BadHeader here).
DecodedPacket decode_packet(const Protocol& protocol, uint8_t channel, std::span<const uint8_t> bytes);

}  // namespace pz
