#pragma once
// Transport: one end of a host-and-peers connection that speaks a Protocol.
// The host is peer 1; every peer that joins gets the next id from 2 (never
// given twice by one host), sent to it as its first message. Everything a
// peer sends passes the same gate before a handler runs: the packet must
// decode whole, its kind must be declared and handled here, a host-only kind
// must come from the host, the peer must stay within its rates, and a state
// older than the last one from the same sender is dropped. A peer that keeps
// breaking the rules is disconnected.
//
// Nothing happens behind the game's back: connection events and messages are
// handled inside poll(), which the frame step calls. A handler may close or
// even destroy the transport.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/rate_limit.hpp"

namespace pz {

enum class Role : uint8_t { Coop = 1, Race = 2 };

// Why a connection ended or was refused; it travels as the disconnect's data.
enum class CloseReason : uint32_t {
    Lost = 0,          // timed out, or no reason given
    Closed = 1,        // the other end closed on purpose
    Full = 2,
    WrongVersion = 3,
    WrongRole = 4,
    Abuse = 5,         // too many refused messages
    NoHello = 6,       // the greeting did not come in time
    Kicked = 7,        // the host's game sent the peer away
};
const char* close_reason_name(CloseReason r);
// Unknown numbers read as Lost.
CloseReason close_reason_from(uint32_t data);

// The 32-bit word a client sends with its connection request.
uint32_t connect_word(Role role, uint16_t version);
// Closed when the word is acceptable, else the refusal reason.
CloseReason check_connect_word(uint32_t word, Role role, uint16_t version);

struct NetSettings {
    Role role = Role::Coop;
    uint16_t version = 1;
    int max_peers = 3;                   // peers a host accepts besides itself
    size_t max_packet_bytes = 4096;
    size_t max_waiting_bytes = 64 * 1024;  // data a peer may keep queued on the host
    // When set, a peer must send this kind first, within the time-out; it is
    // refused everything else before, and disconnected when it is late.
    std::string greeting_kind;
    int greeting_timeout_ms = 5000;
    int connect_timeout_ms = 5000;       // a client's wait for its welcome
    int peer_timeout_ms = 10000;         // a silent link ends after this long
    int close_linger_ms = 150;           // a graceful close waits this long for goodbyes
    // Packets of every kind, per peer, before they are even read.
    RateSpec packet_rate{200.0, 200.0};
    // Each refused message adds strikes (a malformed one more); the level
    // drains steadily; above the limit the peer is disconnected for abuse.
    double strike_limit = 60.0;
    double strike_drain_per_second = 10.0;
    double malformed_strikes = 5.0;
    Clock* clock = nullptr;              // the system clock when null
};

struct NetStats {
    uint64_t received = 0;      // packets that reached the gate
    uint64_t delivered = 0;     // messages handed to a handler
    uint64_t malformed = 0;     // undecodable, wrong channel, forged origin, unknown kind
    uint64_t not_allowed = 0;   // host-only kind from a guest, or a kind not handled here
    uint64_t early = 0;         // before the greeting
    uint64_t throttled = 0;     // over a rate
    uint64_t stale = 0;         // older than the last state from the same sender
    uint64_t oversize = 0;
    uint64_t abuse_kicks = 0;
};

class Transport {
public:
    using Handler = std::function<void(const Message&)>;

    Transport(std::shared_ptr<const Protocol> protocol, NetSettings settings);
    virtual ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    bool is_host() const { return mode_ == Mode::Hosting; }
    // Hosting, or a client that is connecting or connected.
    bool is_open() const { return mode_ != Mode::Idle; }
    // Hosting, or a client that has its welcome.
    bool is_connected() const { return mode_ == Mode::Hosting || mode_ == Mode::Connected; }
    // 1 on a host, the given id on a welcomed client, 0 otherwise.
    PeerId my_id() const { return my_id_; }
    // Connected peers: the guests on a host, the host on a welcomed client.
    std::vector<PeerId> peers() const;
    bool has_peer(PeerId id) const;

    // The handler of a kind; only kinds with a handler are accepted here.
    // Throws std::logic_error for a kind the protocol does not declare.
    void on(std::string_view kind, Handler handler);
    void off(std::string_view kind);

    // To one peer or ALL_PEERS (a client reaches only the host). False when
    // not connected, the kind is unknown or the arguments do not fit.
    bool send(PeerId to, std::string_view kind, const ValueList& args = {});
    // Sends a received message on with its sender as the origin (and, for a
    // state, its sequence number), so that each receiver knows who sent it.
    // ALL_PEERS skips the sender itself.
    bool forward(const Message& message, PeerId to = ALL_PEERS);
    // Host: one message for several peers, encoded once. A state carries
    // `seq` as it stands (a relay passes on its sender's own number, for a
    // kind whose stale check is keyed by an argument). Returns how many
    // peers it was handed to.
    size_t relay(std::span<const PeerId> to, std::string_view kind, const ValueList& args, uint16_t seq = 0);
    // Host: disconnects a peer with the reason; peer_disconnected follows.
    void kick(PeerId peer, CloseReason reason = CloseReason::Kicked);

    // Handles what arrived and sends what is queued.
    virtual void poll() = 0;
    // As poll(), first waiting up to `max_wait_ms` for something to arrive
    // (a headless server sleeps here instead of between frames).
    virtual void poll_wait(int max_wait_ms) { (void)max_wait_ms; poll(); }
    // Says goodbye to every peer and ends; no signal is emitted for it.
    virtual void close() = 0;

    Signal<PeerId> peer_connected;                   // host: a guest joined; client: welcomed (id 1)
    Signal<PeerId, CloseReason> peer_disconnected;   // host: a guest left; client: the host went away
    Signal<CloseReason> connect_failed;              // client: refused, or no answer in time

    const NetStats& stats() const { return stats_; }
    const Protocol& protocol() const { return *protocol_; }
    const NetSettings& settings() const { return settings_; }

protected:
    // ---- for the backends ----------------------------------------------------
    void begin_host();
    void begin_client();
    // Host: a link asks to join with its connect word. Returns the new id, or
    // 0 with the refusal reason. The backend records the link under the id,
    // then calls joined().
    PeerId admit(uint32_t word, CloseReason& reason);
    void joined(PeerId id);
    // A packet from a link (a client's only link is the host, id 1).
    void receive(PeerId link, uint8_t channel, std::span<const uint8_t> bytes);
    // A link ended by itself (the other end left, or it timed out).
    void link_lost(PeerId link, CloseReason reason);
    // Greeting and welcome time-outs; poll() calls it.
    void check_deadlines();
    // Forgets every peer, after the backend said goodbye to them.
    void reset_state();
    int64_t now_ms() const { return clock_->monotonic_ms(); }
    // Expires when this transport is destroyed.
    std::weak_ptr<const void> life() const { return life_; }

    virtual bool link_send(PeerId link, uint8_t channel, std::span<const uint8_t> bytes) = 0;
    // The same bytes on several links; returns how many took them. A backend
    // may hand every link one shared packet.
    virtual size_t link_send_many(std::span<const PeerId> links, uint8_t channel, std::span<const uint8_t> bytes);
    // Ends a link with a reason; the backend forgets it (no link_lost follows).
    virtual void link_close(PeerId link, CloseReason reason) = 0;

private:
    enum class Mode : uint8_t { Idle, Hosting, Connecting, Connected };
    struct Slot {
        bool greeted = false;
        int64_t greeting_deadline_ms = 0;
        TokenBucket packets;
        std::vector<TokenBucket> classes;
        StrikeMeter strikes;
    };
    bool send_bytes(PeerId to, uint8_t channel, std::span<const uint8_t> bytes, PeerId skip);
    void refuse(PeerId link, uint64_t NetStats::*counter, double strikes, const char* what, const KindSpec* kind);
    bool fresh_state(uint64_t key, uint16_t seq);
    void forget_origin(PeerId origin);
    void drop_slot(PeerId id);

    std::shared_ptr<const Protocol> protocol_;
    NetSettings settings_;
    Clock* clock_;
    std::shared_ptr<const void> life_;
    Mode mode_ = Mode::Idle;
    PeerId my_id_ = 0;
    PeerId next_id_ = 2;
    int64_t welcome_deadline_ms_ = 0;
    std::map<PeerId, Slot> slots_;  // host: connected guests
    std::array<Handler, 256> handlers_;
    std::array<uint16_t, 256> out_seq_{};
    const KindSpec* greeting_ = nullptr;
    // Last state sequence per (origin, kind), with when it was seen, so a
    // client that hears many origins over a long run can drop the oldest.
    struct SeqMark {
        uint16_t seq;
        int64_t seen_ms;
    };
    std::unordered_map<uint64_t, SeqMark> last_seq_;
    NetStats stats_;
};

}  // namespace pz
