/*
 * Keeps the state of one end of a connection and decides what passes in and out, leaving the
 * actual links to a backend that implements link_send and link_close. On a host, admit() creates a
 * slot, joined() welcomes the guest, receive() checks each packet against that slot, and kick() or
 * link_lost() removes it. A client moves from connecting to connected when receive() sees the
 * welcome. Outgoing messages are encoded first and then handed to the links. Signals and handlers
 * may close or destroy the transport, so state is settled before one runs and no member is touched
 * afterwards without testing life().
 */
#include "engine/net/transport.hpp"

#include <stdexcept>

#include "engine/core/log.hpp"

namespace pz {

namespace {
constexpr uint32_t WORD_MAGIC = 0x5a;       // top byte of every connect word of this game
constexpr size_t MAX_TRACKED_ORIGINS = 1024;  // (origin, kind) pairs whose last state is kept
}  // namespace

const char* close_reason_name(CloseReason r) {
    switch (r) {
    case CloseReason::Lost: return "lost";
    case CloseReason::Closed: return "closed";
    case CloseReason::Full: return "full";
    case CloseReason::WrongVersion: return "wrong version";
    case CloseReason::WrongRole: return "wrong role";
    case CloseReason::Abuse: return "abuse";
    case CloseReason::NoHello: return "no hello in time";
    case CloseReason::Kicked: return "kicked";
    }
    return "?";
}

// Relies on the reasons being numbered without gaps and Kicked being the highest; a reason added
// after it would read as Lost until this bound is moved.
CloseReason close_reason_from(uint32_t data) {
    return data <= static_cast<uint32_t>(CloseReason::Kicked) ? static_cast<CloseReason>(data) : CloseReason::Lost;
}

// Layout: magic in bits 24-31, role in 16-23, version in 0-15. Coop with version 3 gives
// 0x5a010003.
uint32_t connect_word(Role role, uint16_t version) {
    return (WORD_MAGIC << 24) | (static_cast<uint32_t>(role) << 16) | version;
}

// Closed doubles as "accepted" here, and admit() compares against it. The role is tested before
// the version, so a word wrong in both is reported as WrongRole.
CloseReason check_connect_word(uint32_t word, Role role, uint16_t version) {
    // Another program's request, or our other role: either way not this host's kind.
    if ((word >> 24) != WORD_MAGIC || ((word >> 16) & 0xff) != static_cast<uint32_t>(role)) return CloseReason::WrongRole;
    if ((word & 0xffff) != version) return CloseReason::WrongVersion;
    return CloseReason::Closed;
}

Transport::Transport(std::shared_ptr<const Protocol> protocol, NetSettings settings)
    : protocol_(std::move(protocol)), settings_(std::move(settings)), life_(std::make_shared<int>(0)) {
    if (!protocol_) throw std::logic_error("net: a transport needs a protocol");
    // The clock is held as a plain pointer and read on every now_ms() call, so one passed in must
    // outlive the transport.
    clock_ = settings_.clock ? settings_.clock : &system_clock();
    // admit() casts this to size_t, where -1 would turn into a huge limit; clamped to 0 it admits
    // nobody.
    settings_.max_peers = std::max(0, settings_.max_peers);
    settings_.max_packet_bytes = std::max<size_t>(settings_.max_packet_bytes, 64);
    if (!settings_.greeting_kind.empty()) {
        // Points into the protocol, which the shared pointer keeps alive. receive() compares kinds
        // with it by address.
        greeting_ = protocol_->find(settings_.greeting_kind);
        if (!greeting_) throw std::logic_error("net: greeting kind not declared: " + settings_.greeting_kind);
    }
}

Transport::~Transport() = default;

// A client still waiting for its welcome reports no peers.
std::vector<PeerId> Transport::peers() const {
    std::vector<PeerId> out;
    if (mode_ == Mode::Hosting)
        for (const auto& [id, slot] : slots_) out.push_back(id);
    else if (mode_ == Mode::Connected)
        out.push_back(HOST_ID);
    return out;
}

bool Transport::has_peer(PeerId id) const {
    if (mode_ == Mode::Hosting) return slots_.count(id) != 0;
    return mode_ == Mode::Connected && id == HOST_ID;
}

// One handler per kind: a second call replaces the first, and an empty handler has the same effect
// as off(), since receive() refuses kinds whose entry is empty.
void Transport::on(std::string_view kind, Handler handler) {
    const KindSpec* def = protocol_->find(kind);
    if (!def) throw std::logic_error("net: no such message kind: " + std::string(kind));
    handlers_[def->id] = std::move(handler);
}

void Transport::off(std::string_view kind) {
    if (const KindSpec* def = protocol_->find(kind)) handlers_[def->id] = nullptr;
}

// ---- sending ------------------------------------------------------------------

bool Transport::send(PeerId to, std::string_view kind, const ValueList& args) {
    if (!is_connected()) return false;
    const KindSpec* def = protocol_->find(kind);
    if (!def) {
        log::warn_once(strf("net: cannot send undeclared kind %.*s", static_cast<int>(kind.size()), kind.data()));
        return false;
    }
    bool state = def->delivery == Delivery::Unreliable;
    // One counter per kind, shared by all destinations. The first state sent is number 1, and
    // 65535 is followed by 0, which fresh_state() accepts as newer. Reliable kinds carry no
    // number.
    uint16_t seq = state ? static_cast<uint16_t>(out_seq_[def->id] + 1) : 0;
    std::string why;
    auto bytes = encode_packet(*def, my_id_, seq, args, &why);
    if (!bytes) {
        log::warn_once(strf("net: %s not sent: %s", def->name.c_str(), why.c_str()));
        return false;
    }
    if (bytes->size() > settings_.max_packet_bytes) {
        log::warn_once(strf("net: %s not sent: larger than a packet may be", def->name.c_str()));
        return false;
    }
    // Stored only once the packet is known to be sendable, so a message that fails to encode or is
    // too large uses up no number.
    if (state) out_seq_[def->id] = seq;
    return send_bytes(to, state ? CHANNEL_STATE : CHANNEL_RELIABLE, *bytes, 0);
}

bool Transport::forward(const Message& message, PeerId to) {
    if (mode_ != Mode::Hosting || !message.def) return false;
    auto bytes = encode_packet(*message.def, message.from, message.seq, message.args);
    if (!bytes || bytes->size() > settings_.max_packet_bytes) return false;
    bool state = message.def->delivery == Delivery::Unreliable;
    // The sender is passed as the one to skip, which matters only for ALL_PEERS; naming the sender
    // itself as `to` still sends the message back to it.
    return send_bytes(to, state ? CHANNEL_STATE : CHANNEL_RELIABLE, *bytes, message.from);
}

size_t Transport::relay(std::span<const PeerId> to, std::string_view kind, const ValueList& args, uint16_t seq) {
    if (mode_ != Mode::Hosting) return 0;
    const KindSpec* def = protocol_->find(kind);
    if (!def) {
        log::warn_once(strf("net: cannot relay undeclared kind %.*s", static_cast<int>(kind.size()), kind.data()));
        return 0;
    }
    const bool state = def->delivery == Delivery::Unreliable;
    std::string why;
    auto bytes = encode_packet(*def, my_id_, state ? seq : 0, args, &why);
    if (!bytes || bytes->size() > settings_.max_packet_bytes) {
        log::warn_once(strf("net: %s not relayed: %s", def->name.c_str(), bytes ? "larger than a packet may be" : why.c_str()));
        return 0;
    }
    // Peers that left since the caller built its list are dropped quietly and just lower the
    // returned count. An id listed twice is sent to twice.
    std::vector<PeerId> links;
    links.reserve(to.size());
    for (PeerId id : to)
        if (slots_.count(id)) links.push_back(id);
    return link_send_many(links, state ? CHANNEL_STATE : CHANNEL_RELIABLE, *bytes);
}

size_t Transport::link_send_many(std::span<const PeerId> links, uint8_t channel, std::span<const uint8_t> bytes) {
    size_t sent = 0;
    for (PeerId id : links) sent += link_send(id, channel, bytes) ? 1 : 0;
    return sent;
}

// `skip` is consulted only when a host sends to ALL_PEERS; 0 skips nobody, because guest ids start
// at 2.
bool Transport::send_bytes(PeerId to, uint8_t channel, std::span<const uint8_t> bytes, PeerId skip) {
    if (mode_ == Mode::Connected) {
        if (to != ALL_PEERS && to != HOST_ID) return false;
        return link_send(HOST_ID, channel, bytes);
    }
    if (to != ALL_PEERS) return slots_.count(to) && link_send(to, channel, bytes);
    // True only if every link took the bytes, and also true with no guests at all. link_send()
    // stands before `&& all` so that one failing link does not stop the remaining ones from being
    // tried.
    bool all = true;
    for (const auto& [id, slot] : slots_)
        if (id != skip) all = link_send(id, channel, bytes) && all;
    return all;
}

// ---- connection life ------------------------------------------------------------

void Transport::begin_host() {
    mode_ = Mode::Hosting;
    my_id_ = HOST_ID;
}

void Transport::begin_client() {
    mode_ = Mode::Connecting;
    my_id_ = 0;
    welcome_deadline_ms_ = now_ms() + settings_.connect_timeout_ms;
}

PeerId Transport::admit(uint32_t word, CloseReason& reason) {
    reason = CloseReason::Closed;
    if (mode_ != Mode::Hosting) return 0;
    // From here on Closed means the word was accepted; any other value is already the refusal to
    // report.
    reason = check_connect_word(word, settings_.role, settings_.version);
    if (reason != CloseReason::Closed) return 0;
    // The id counter reaches 0 only after wrapping past the last 32-bit id. Refusing from then on
    // keeps ids from being reused and 0 from being handed out, which callers read as a refusal.
    if (slots_.size() >= static_cast<size_t>(settings_.max_peers) || next_id_ == 0) {
        reason = CloseReason::Full;
        return 0;
    }
    PeerId id = next_id_++;
    int64_t now = now_ms();
    Slot& s = slots_[id];
    // Without a greeting kind the guest counts as greeted at once, so the deadline below never
    // applies to it.
    s.greeted = greeting_ == nullptr;
    s.greeting_deadline_ms = now + settings_.greeting_timeout_ms;
    s.packets = TokenBucket(settings_.packet_rate.per_second, settings_.packet_rate.burst, now);
    // Built in the protocol's class order, since receive() picks a bucket with rate_index().
    for (size_t i = 0; i < protocol_->rate_class_count(); ++i)
        s.classes.emplace_back(protocol_->rate(i).per_second, protocol_->rate(i).burst, now);
    s.strikes = StrikeMeter(settings_.strike_drain_per_second, now);
    return id;
}

// The welcome goes out before the signal so that it precedes whatever a peer_connected handler
// sends on the reliable channel; a client refuses other messages until it has been welcomed.
void Transport::joined(PeerId id) {
    if (!slots_.count(id)) return;
    std::vector<uint8_t> welcome = encode_welcome(id);
    link_send(id, CHANNEL_RELIABLE, welcome);
    peer_connected.emit(id);
}

void Transport::link_lost(PeerId link, CloseReason reason) {
    if (mode_ == Mode::Hosting) {
        // An unknown link was already dropped, for example by kick(), so the disconnect is not
        // signalled a second time.
        if (!slots_.count(link)) return;
        drop_slot(link);
        peer_disconnected.emit(link, reason);
        return;
    }
    Mode was = mode_;
    if (was != Mode::Connecting && was != Mode::Connected) return;
    mode_ = Mode::Idle;
    my_id_ = 0;
    last_seq_.clear();
    // A client that never got its welcome reports a failed attempt rather than the loss of a host.
    if (was == Mode::Connected)
        peer_disconnected.emit(HOST_ID, reason);
    else
        connect_failed.emit(reason);
}

void Transport::kick(PeerId peer, CloseReason reason) {
    if (mode_ != Mode::Hosting || !slots_.count(peer)) return;
    // The slot goes first, so receive() ignores packets still arriving on the link and handlers of
    // the signal no longer find the peer.
    drop_slot(peer);
    link_close(peer, reason);
    peer_disconnected.emit(peer, reason);
}

void Transport::check_deadlines() {
    // Held in a local because a peer_disconnected handler run by kick() may destroy this object;
    // after that only locals may be read.
    auto alive = life();
    int64_t now = now_ms();
    if (mode_ == Mode::Connecting && now >= welcome_deadline_ms_) {
        link_close(HOST_ID, CloseReason::Closed);
        mode_ = Mode::Idle;
        connect_failed.emit(CloseReason::Lost);
        return;
    }
    if (mode_ != Mode::Hosting) return;
    // Collected first, since kick() erases from slots_ and would invalidate the loop's iterator.
    std::vector<PeerId> late;
    for (const auto& [id, slot] : slots_)
        if (!slot.greeted && now >= slot.greeting_deadline_ms) late.push_back(id);
    for (PeerId id : late) {
        if (alive.expired() || mode_ != Mode::Hosting) return;
        kick(id, CloseReason::NoHello);
    }
}

// Emits no signals. The id counter is left alone, so hosting again on the same object continues
// with unused ids; handlers and outgoing sequence numbers also stay.
void Transport::reset_state() {
    mode_ = Mode::Idle;
    my_id_ = 0;
    slots_.clear();
    last_seq_.clear();
}

void Transport::drop_slot(PeerId id) {
    slots_.erase(id);
    forget_origin(id);
}

// ---- the gate ----------------------------------------------------------------------

void Transport::refuse(PeerId link, uint64_t NetStats::*counter, double strikes, const char* what,
                       const KindSpec* kind) {
    // `counter` is a pointer to a member of NetStats, so each caller names the statistic its
    // refusal belongs to.
    ++(stats_.*counter);
    log::warn_once(strf("net: refused %s: %s", kind ? kind->name.c_str() : "a packet", what));
    // Only a host keeps strikes; a client merely counts and logs what it refuses.
    if (mode_ != Mode::Hosting || strikes <= 0.0) return;
    auto it = slots_.find(link);
    if (it == slots_.end()) return;
    // The level must exceed the limit. With the default limit of 60 and 5 strikes each, twelve
    // malformed packets at one moment reach exactly 60 and are tolerated; the thirteenth makes 65
    // and disconnects the peer. The slot is gone after kick(), so callers must return without
    // using it.
    if (it->second.strikes.add(strikes, now_ms()) > settings_.strike_limit) {
        ++stats_.abuse_kicks;
        log::warn(strf("net: peer %u disconnected for abuse", link));
        kick(link, CloseReason::Abuse);
    }
}

// Cheap checks come first: the packet rate and the size are tested before any byte is read, and
// the arguments are decoded only after the kind has passed its permission and rate checks.
void Transport::receive(PeerId link, uint8_t channel, std::span<const uint8_t> bytes) {
    const bool hosting = mode_ == Mode::Hosting;
    Slot* slot = nullptr;
    if (hosting) {
        auto it = slots_.find(link);
        if (it == slots_.end()) return;  // refused or kicked, still draining
        slot = &it->second;
    } else if (link != HOST_ID || (mode_ != Mode::Connecting && mode_ != Mode::Connected)) {
        return;
    }
    ++stats_.received;
    const int64_t now = now_ms();
    if (slot && !slot->packets.take(now)) return refuse(link, &NetStats::throttled, 1.0, "over the packet rate", nullptr);
    if (bytes.size() > settings_.max_packet_bytes)
        return refuse(link, &NetStats::oversize, settings_.malformed_strikes, "oversized", nullptr);

    ByteReader in(bytes);
    PacketHeader header;
    const KindSpec* def = nullptr;
    DecodeError err = read_header(*protocol_, channel, in, header, def);
    if (err != DecodeError::None) return refuse(link, &NetStats::malformed, settings_.malformed_strikes, decode_error_name(err), def);

    if (header.kind == KIND_WELCOME) {
        // Only a host welcomes, once, and only a client waiting for it.
        PeerId given = static_cast<PeerId>(in.varint());
        if (hosting || mode_ != Mode::Connecting || !in.ok() || in.remaining() != 0 || given < 2 || header.origin != HOST_ID)
            return refuse(link, &NetStats::malformed, settings_.malformed_strikes, "stray welcome", nullptr);
        // Mode and id are set before the signal, so a peer_connected handler can already send.
        mode_ = Mode::Connected;
        my_id_ = given;
        peer_connected.emit(HOST_ID);
        return;
    }
    // No strikes here: an unsequenced state can overtake the reliable welcome without the host
    // doing anything wrong.
    if (!hosting && mode_ != Mode::Connected) return refuse(link, &NetStats::early, 0.0, "before the welcome", def);

    // A guest speaks only for itself; the host may speak for anyone it forwards.
    if (hosting && header.origin != link) return refuse(link, &NetStats::malformed, settings_.malformed_strikes, "forged origin", def);
    const PeerId from = header.origin;
    if (def->from == From::HostOnly && (hosting || from != HOST_ID))
        return refuse(link, &NetStats::not_allowed, 1.0, "host-only kind from a guest", def);
    // Tested before decoding, so a kind this end has no use for costs no argument parsing.
    if (!handlers_[def->id]) return refuse(link, &NetStats::not_allowed, 1.0, "not handled here", def);
    if (slot && !slot->greeted && def != greeting_) return refuse(link, &NetStats::early, 1.0, "before the greeting", def);
    // Taken before the arguments are read, so messages with bad arguments use up the class's
    // allowance too.
    if (slot && !slot->classes[protocol_->rate_index(*def)].take(now))
        return refuse(link, &NetStats::throttled, 1.0, "over its rate", def);

    Message m;
    m.def = def;
    m.from = from;
    m.seq = header.seq;
    // Must come before the stale check, which may need the argument that names the owner.
    err = read_args(*def, in, m.args);
    if (err != DecodeError::None) return refuse(link, &NetStats::malformed, settings_.malformed_strikes, decode_error_name(err), def);
    // Whose state it is: the origin, or the argument the kind names.
    uint64_t owner = (static_cast<uint64_t>(from) << 8) | def->id;
    if (def->stale_arg >= 0) {
        const auto named = static_cast<uint64_t>(m.args[static_cast<size_t>(def->stale_arg)].as_int());
        // The set top bit keeps these keys apart from origin keys, which fill only the low 40
        // bits: origin 2 with kind 7 gives 519. The named value is cut to 48 bits.
        owner = (uint64_t{1} << 63) | ((named & 0xffffffffffffull) << 8) | def->id;
    }
    if (def->delivery == Delivery::Unreliable && !fresh_state(owner, header.seq)) {
        ++stats_.stale;
        return;
    }
    // Set only after every check has passed, so a malformed or throttled greeting leaves the peer
    // ungreeted and its deadline running.
    if (slot) slot->greeted = true;
    ++stats_.delivered;
    // Calling a copy also keeps the callable alive if the handler calls off() or destroys the
    // transport. Nothing may use the slot or a member after the call.
    Handler h = handlers_[def->id];  // the handler may replace itself
    h(m);
}

bool Transport::fresh_state(uint64_t key, uint16_t seq) {
    int64_t now = now_ms();
    auto it = last_seq_.find(key);
    if (it != last_seq_.end()) {
        // The 16-bit difference read as signed handles wrap-around: after 65535, number 2 is 3
        // ahead and fresh. A repeat gives 0 and is stale, and so is anything 32768 or more ahead.
        if (static_cast<int16_t>(static_cast<uint16_t>(seq - it->second.seq)) <= 0) return false;
        it->second = {seq, now};
        return true;
    }
    // Evicts the mark updated longest ago by scanning them all, which happens only when a new key
    // meets a full table. An evicted key starts over: its next state is accepted whatever its
    // number.
    if (last_seq_.size() >= MAX_TRACKED_ORIGINS) {
        auto oldest = last_seq_.begin();
        for (auto i = last_seq_.begin(); i != last_seq_.end(); ++i)
            if (i->second.seen_ms < oldest->second.seen_ms) oldest = i;
        last_seq_.erase(oldest);
    }
    last_seq_.emplace(key, SeqMark{seq, now});
    return true;
}

void Transport::forget_origin(PeerId origin) {
    // Marks keyed by an argument (top bit set) belong to no link.
    std::erase_if(last_seq_, [origin](const auto& e) { return (e.first >> 63) == 0 && (e.first >> 8) == origin; });
}

}  // namespace pz
