/*
 * Carries the base Transport's links over one ENet host, which is either a listening host with
 * many peers or a client with a single link. poll_wait() pulls ENet events, and handle_event()
 * turns them into base class calls such as admit, joined, receive and link_lost; link_send,
 * link_send_many and link_close work in the outgoing direction. On a host, a peer's id sits in
 * ENetPeer::data and its pointer in Impl::peers, and both must agree before an event counts.
 * listen() and connect() start with close(), so one object can be reopened in either mode.
 */
#include "engine/net/enet_transport.hpp"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "engine/net/beacon.hpp"

namespace pz {

namespace {

constexpr size_t SPARE_SLOTS = 2;           // room to refuse a full room's extra guests with a reason
constexpr int MAX_EVENTS_PER_POLL = 2048;   // a flood cannot hold a frame for longer than this

// The first result is kept for the whole process: after a failed enet_initialize(), each later
// listen() or connect() ends with EIO and does not try again.
bool enet_ready() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

void apply_limits(ENetHost* host, const NetSettings& s, size_t slots) {
    host->maximumPacketSize = s.max_packet_bytes;
    host->maximumWaitingData = s.max_waiting_bytes;
    // ENet's cap on peers sharing one IP address; at the slot count, several guests behind one
    // router can all join.
    host->duplicatePeers = slots;
}

// Whether an address reaches a single machine: a connect request to a
// broadcast or multicast address would go to every machine on the network.
bool single_machine(uint32_t host_network_order) {
    uint32_t h = ntohl(host_network_order);
    if (h == 0 || h == 0xffffffffu || (h >> 28) >= 0xe) return false;
    in_addr a{};
    a.s_addr = host_network_order;
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    for (const Ipv4Interface& i : local_ipv4_interfaces())
        if (!i.broadcast.empty() && i.broadcast == buf) return false;
    return true;
}

// A received packet belongs to whoever took the event. The destructor frees it on each way out of
// the receive case, an exception included.
struct PacketGuard {
    ENetPacket* packet;
    ~PacketGuard() { enet_packet_destroy(packet); }
};

}  // namespace

struct EnetTransport::Impl {
    ENetHost* host = nullptr;
    ENetPeer* server = nullptr;  // a client's link to its host
    bool client = false;
    std::unordered_map<PeerId, ENetPeer*> peers;

    // Returns 0 for a peer without a link: one that was refused, closed or already reported lost.
    // data holds the id itself as a number, so it must not be followed as a pointer.
    PeerId id_of(ENetPeer* p) const {
        auto id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(p->data));
        auto it = peers.find(id);
        return (id && it != peers.end() && it->second == p) ? id : 0;
    }
};

EnetTransport::EnetTransport(std::shared_ptr<const Protocol> protocol, NetSettings settings)
    : Transport(std::move(protocol), std::move(settings)), impl_(std::make_unique<Impl>()) {}

EnetTransport::~EnetTransport() { close(); }

bool EnetTransport::listen(std::string_view bind_address, uint16_t port) {
    close();
    if (!enet_ready()) {
        error_ = EIO;
        return false;
    }
    ENetAddress addr{};
    std::string bind(bind_address);
    if (enet_address_set_host_ip(&addr, bind.c_str()) != 0) {
        error_ = EINVAL;
        return false;
    }
    addr.port = port;
    size_t slots = static_cast<size_t>(settings().max_peers) + SPARE_SLOTS;
    // Cleared first so that an error left by some earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    impl_->host = enet_host_create(&addr, slots, CHANNEL_COUNT, 0, 0);
    if (!impl_->host) {
        error_ = errno ? errno : EADDRINUSE;
        return false;
    }
    apply_limits(impl_->host, settings(), slots);
    impl_->client = false;
    error_ = 0;
    begin_host();
    return true;
}

bool EnetTransport::connect(std::string_view address, uint16_t port) {
    close();
    if (!enet_ready()) {
        error_ = EIO;
        return false;
    }
    std::string a(address);
    ENetAddress addr{};
    // The numeric form is tried first, so only real names reach the system's resolver, which
    // blocks until it answers. single_machine() then tests the resolved address, so a name that
    // leads to a broadcast address is refused too.
    if (a.empty() || (enet_address_set_host_ip(&addr, a.c_str()) != 0 && enet_address_set_host(&addr, a.c_str()) != 0) ||
        !single_machine(addr.host) || port == 0) {
        error_ = EINVAL;
        return false;
    }
    addr.port = port;
    errno = 0;
    impl_->host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
    if (!impl_->host) {
        error_ = errno ? errno : EIO;
        return false;
    }
    apply_limits(impl_->host, settings(), 1);
    impl_->client = true;
    // The connect word travels with the request and reaches the host as ev.data, where admit()
    // judges it.
    impl_->server = enet_host_connect(impl_->host, &addr, CHANNEL_COUNT, connect_word(settings().role, settings().version));
    if (!impl_->server) {
        enet_host_destroy(impl_->host);
        impl_->host = nullptr;
        error_ = EIO;
        return false;
    }
    // ENet reads 0 as "use the default", hence the floor of 1. Equal lower and upper bounds make
    // this the single deadline for an unacknowledged reliable packet, however many resends were
    // tried.
    auto t = static_cast<enet_uint32>(std::max(settings().peer_timeout_ms, 1));
    enet_peer_timeout(impl_->server, 0, t, t);
    error_ = 0;
    begin_client();
    enet_host_flush(impl_->host);
    return true;
}

uint16_t EnetTransport::port() const {
    if (!impl_->host) return 0;
    ENetAddress a{};
    if (enet_socket_get_address(impl_->host->socket, &a) != 0) return 0;
    return a.port;
}

void EnetTransport::poll() { poll_wait(0); }

void EnetTransport::poll_wait(int max_wait_ms) {
    if (!impl_->host) return;
    // The calls below can lead to this object being destroyed or closed. The local token shows the
    // first without touching a member, so it must be tested before impl_ is read again.
    auto alive = life();
    ENetEvent ev;
    for (int i = 0; i < MAX_EVENTS_PER_POLL && impl_->host; ++i) {
        // Only the first round may wait: with max_wait_ms 10, it blocks for up to 10 ms and the
        // rest just collect what is there. A negative wait becomes 0, since the unsigned cast
        // would make it huge.
        const auto wait = static_cast<enet_uint32>(i == 0 ? std::max(max_wait_ms, 0) : 0);
        if (enet_host_service(impl_->host, &ev, wait) <= 0) break;
        handle_event(&ev);
        if (alive.expired()) return;
    }
    if (!impl_->host) return;
    check_deadlines();
    if (alive.expired() || !impl_->host) return;
    // Sends what was queued during this poll now, not at the next one.
    enet_host_flush(impl_->host);
}

void EnetTransport::handle_event(void* event) {
    ENetEvent& ev = *static_cast<ENetEvent*>(event);
    switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        if (impl_->client) return;  // the welcome, not the link, makes a client connected
        CloseReason reason;
        PeerId id = admit(ev.data, reason);
        if (!id) {
            // With no id stored, later events from the refused peer map to 0 and are ignored. The
            // reason goes out as the disconnect's data.
            ev.peer->data = nullptr;
            enet_peer_disconnect(ev.peer, static_cast<enet_uint32>(reason));
            return;
        }
        ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        // Must be in the map before joined(), because link_send() finds its peer there.
        impl_->peers[id] = ev.peer;
        auto t = static_cast<enet_uint32>(std::max(settings().peer_timeout_ms, 1));
        enet_peer_timeout(ev.peer, 0, t, t);
        joined(id);
        return;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
        PacketGuard guard{ev.packet};
        PeerId id = impl_->client ? (ev.peer == impl_->server ? HOST_ID : 0) : impl_->id_of(ev.peer);
        if (id) receive(id, ev.channelID, std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
        return;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
        CloseReason reason = close_reason_from(ev.data);
        if (impl_->client) {
            if (ev.peer != impl_->server) return;
            // Cleared before link_lost(), so code called from there already sees the link as gone.
            impl_->server = nullptr;
            link_lost(HOST_ID, reason);
            return;
        }
        PeerId id = impl_->id_of(ev.peer);
        ev.peer->data = nullptr;
        if (!id) return;
        impl_->peers.erase(id);
        link_lost(id, reason);
        return;
    }
    case ENET_EVENT_TYPE_NONE: return;
    }
}

bool EnetTransport::link_send(PeerId link, uint8_t channel, std::span<const uint8_t> bytes) {
    ENetPeer* p = nullptr;
    if (impl_->client) {
        p = link == HOST_ID ? impl_->server : nullptr;
    } else if (auto it = impl_->peers.find(link); it != impl_->peers.end()) {
        p = it->second;
    }
    if (!p || p->state != ENET_PEER_STATE_CONNECTED || channel >= CHANNEL_COUNT) return false;
    enet_uint32 flags = channel == CHANNEL_RELIABLE ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return false;
    // ENet owns the packet only once a send has taken it; a count of 0 means it is still ours to
    // free.
    if (enet_peer_send(p, channel, packet) < 0) {
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
        return false;
    }
    return true;
}

size_t EnetTransport::link_send_many(std::span<const PeerId> links, uint8_t channel, std::span<const uint8_t> bytes) {
    if (impl_->client || channel >= CHANNEL_COUNT || links.empty()) return Transport::link_send_many(links, channel, bytes);
    // One packet, counted by reference, for every receiver.
    enet_uint32 flags = channel == CHANNEL_RELIABLE ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return 0;
    size_t sent = 0;
    for (PeerId id : links) {
        auto it = impl_->peers.find(id);
        if (it == impl_->peers.end() || it->second->state != ENET_PEER_STATE_CONNECTED) continue;
        if (enet_peer_send(it->second, channel, packet) == 0) ++sent;
    }
    // ENet frees the packet after its last receiver is done. With three links, one of them still
    // connecting, sent is 2 and the packet is left to ENet; it is freed here only if nobody took
    // it.
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
    return sent;
}

// Forgets the link at once and lets ENet finish the goodbye later. The disconnect event that
// follows finds no id or server, so link_lost() is not called for a link closed here.
void EnetTransport::link_close(PeerId link, CloseReason reason) {
    ENetPeer* p = nullptr;
    if (impl_->client) {
        if (link == HOST_ID) std::swap(p, impl_->server);
    } else if (auto it = impl_->peers.find(link); it != impl_->peers.end()) {
        p = it->second;
        impl_->peers.erase(it);
    }
    if (!p) return;
    p->data = nullptr;
    enet_peer_disconnect(p, static_cast<enet_uint32>(reason));
}

void EnetTransport::close() {
    if (!impl_->host) {
        reset_state();
        return;
    }
    ENetHost* host = impl_->host;
    if (impl_->server) enet_peer_disconnect(impl_->server, static_cast<enet_uint32>(CloseReason::Closed));
    for (auto& [id, p] : impl_->peers) {
        p->data = nullptr;
        enet_peer_disconnect(p, static_cast<enet_uint32>(CloseReason::Closed));
    }
    impl_->peers.clear();
    impl_->server = nullptr;
    enet_host_flush(host);
    // Wait briefly for the goodbyes to be acknowledged, so the other ends
    // learn at once that this end closed rather than timing out later.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(settings().close_linger_ms, 0));
    auto pending = [host] {
        // Looks at ENet's own slots because the peers map is already empty and did not hold
        // refused guests. A zombie has finished disconnecting and only awaits its event.
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeerState st = host->peers[i].state;
            if (st != ENET_PEER_STATE_DISCONNECTED && st != ENET_PEER_STATE_ZOMBIE) return true;
        }
        return false;
    };
    ENetEvent ev;
    while (pending() && std::chrono::steady_clock::now() < until) {
        // Events bypass handle_event() here, so packets arriving during the wait are dropped and
        // must be freed by hand.
        if (enet_host_service(host, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    enet_host_destroy(host);
    impl_->host = nullptr;
    reset_state();
}

}  // namespace pz
