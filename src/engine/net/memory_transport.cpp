/*
 * Moves packets between ends in one process through queues in a shared MemoryNetwork::State. Each
 * end has a numbered inbox: post() appends to another end's, and poll() empties its own while
 * making the base class calls a real network would cause. listen() enters a place that connect()
 * looks up. No lock guards the shared state, so ends on one network must not run on several
 * threads at once.
 */
#include "engine/net/memory_transport.hpp"

namespace pz {

namespace {
enum PacketType : int { CONNECT, DATA, DISCONNECT };
}

struct MemoryNetwork::State {
    struct Packet {
        int type;
        uint64_t from;
        uint32_t word;  // connect word, or the disconnect's reason
        uint8_t channel;
        std::vector<uint8_t> bytes;
    };
    // Counts from 1, so that 0 can stand for "no end" in server_. Numbers are not reused, so a
    // late packet cannot reach a newer end.
    uint64_t next_end = 1;
    std::map<std::string, uint64_t> places;
    std::map<uint64_t, std::deque<Packet>> inbox;
};

MemoryNetwork::MemoryNetwork() : state_(std::make_shared<State>()) {}
MemoryNetwork::~MemoryNetwork() = default;

size_t MemoryNetwork::pending() const {
    size_t n = 0;
    for (const auto& [end, q] : state_->inbox) n += q.size();
    return n;
}

static std::string place_of(std::string_view address, uint16_t port) {
    return std::string(address) + ":" + std::to_string(port);
}

MemoryTransport::MemoryTransport(MemoryNetwork& network, std::shared_ptr<const Protocol> protocol, NetSettings settings)
    : Transport(std::move(protocol), std::move(settings)), net_(network.state_) {
    me_ = net_->next_end++;
    // Creates the empty inbox; without it post() would find no such end and return false.
    net_->inbox[me_];
}

MemoryTransport::~MemoryTransport() {
    // Must come before the erase: close() looks up the inbox by number and would create it again.
    close();
    net_->inbox.erase(me_);
}

bool MemoryTransport::post(uint64_t to, int type, uint32_t word, uint8_t channel, std::vector<uint8_t> bytes) {
    auto it = net_->inbox.find(to);
    if (it == net_->inbox.end()) return false;
    it->second.push_back({type, me_, word, channel, std::move(bytes)});
    return true;
}

bool MemoryTransport::listen(std::string_view address, uint16_t port) {
    close();
    std::string place = place_of(address, port);
    // Checked after close() has given up the old place, so an end can listen again where it
    // already was.
    if (address.empty() || net_->places.count(place)) return false;
    net_->places[place] = me_;
    place_ = place;
    begin_host();
    return true;
}

bool MemoryTransport::connect(std::string_view address, uint16_t port) {
    return connect_with_word(address, port, connect_word(settings().role, settings().version));
}

bool MemoryTransport::connect_with_word(std::string_view address, uint16_t port, uint32_t word) {
    close();
    if (address.empty()) return false;
    begin_client();
    auto it = net_->places.find(place_of(address, port));
    if (it == net_->places.end()) {
        // Nobody there: the attempt fails at the next poll, as a real one would later.
        server_ = 0;
        // The sender 0 equals the cleared server_, which is what lets this packet through the
        // sender test in poll().
        net_->inbox[me_].push_back({DISCONNECT, 0, static_cast<uint32_t>(CloseReason::Lost), 0, {}});
        return true;
    }
    server_ = it->second;
    post(server_, CONNECT, word, 0, {});
    return true;
}

bool MemoryTransport::send_raw(PeerId to, uint8_t channel, std::vector<uint8_t> bytes) {
    if (server_ && to == HOST_ID) return post(server_, DATA, 0, channel, std::move(bytes));
    auto it = links_.find(to);
    return it != links_.end() && post(it->second, DATA, 0, channel, std::move(bytes));
}

void MemoryTransport::poll() {
    auto alive = life();
    // Only what is waiting now: anything sent in reply goes out for the next poll.
    size_t count = net_->inbox[me_].size();
    for (size_t i = 0; i < count; ++i) {
        auto& q = net_->inbox[me_];
        // A handler may have called close(), which empties the inbox, so fewer packets than
        // counted can remain.
        if (q.empty()) break;
        // Taken out of the queue before it is handled, since handling it may change the queue.
        MemoryNetwork::State::Packet p = std::move(q.front());
        q.pop_front();
        if (is_host()) {
            if (p.type == CONNECT) {
                CloseReason reason;
                PeerId id = admit(p.word, reason);
                if (!id) {
                    post(p.from, DISCONNECT, static_cast<uint32_t>(reason), 0, {});
                    continue;
                }
                // The two maps mirror each other and must change together: links_ serves sending,
                // by_end_ serves arriving packets. Both are filled before joined(), so a reply
                // sent from there finds its link.
                links_[id] = p.from;
                by_end_[p.from] = id;
                joined(id);
            } else {
                auto it = by_end_.find(p.from);
                // Packets still queued from a guest that was refused or closed end here.
                if (it == by_end_.end()) continue;
                PeerId id = it->second;
                if (p.type == DATA) {
                    receive(id, p.channel, p.bytes);
                } else {
                    // The link goes before link_lost() is called, so a send to this id from there
                    // returns false.
                    links_.erase(id);
                    by_end_.erase(it);
                    link_lost(id, close_reason_from(p.word));
                }
            }
        } else if (is_open() && p.from == server_) {
            if (p.type == DATA) {
                receive(HOST_ID, p.channel, p.bytes);
            } else if (p.type == DISCONNECT) {
                server_ = 0;
                link_lost(HOST_ID, close_reason_from(p.word));
            }
        }
        if (alive.expired()) return;
    }
    check_deadlines();
}

bool MemoryTransport::link_send(PeerId link, uint8_t channel, std::span<const uint8_t> bytes) {
    // The packet waits in the queue after this call returns, so it needs its own copy of the
    // bytes.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    if (!is_host()) return link == HOST_ID && server_ && post(server_, DATA, 0, channel, std::move(copy));
    auto it = links_.find(link);
    return it != links_.end() && post(it->second, DATA, 0, channel, std::move(copy));
}

void MemoryTransport::link_close(PeerId link, CloseReason reason) {
    if (!is_host()) {
        if (link == HOST_ID && server_) post(server_, DISCONNECT, static_cast<uint32_t>(reason), 0, {});
        server_ = 0;
        return;
    }
    auto it = links_.find(link);
    if (it == links_.end()) return;
    post(it->second, DISCONNECT, static_cast<uint32_t>(reason), 0, {});
    by_end_.erase(it->second);
    links_.erase(it);
}

void MemoryTransport::close() {
    // The goodbyes need the link numbers, so they are posted before the maps are cleared.
    for (const auto& [id, end] : links_) post(end, DISCONNECT, static_cast<uint32_t>(CloseReason::Closed), 0, {});
    if (server_) post(server_, DISCONNECT, static_cast<uint32_t>(CloseReason::Closed), 0, {});
    links_.clear();
    by_end_.clear();
    server_ = 0;
    if (!place_.empty()) net_->places.erase(place_);
    place_.clear();
    // Drops what an earlier session left unread, so that it cannot show up after the next listen()
    // or connect().
    net_->inbox[me_].clear();
    reset_state();
}

}  // namespace pz
