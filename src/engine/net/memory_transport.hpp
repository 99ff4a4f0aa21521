#pragma once
// A transport without sockets, for testing game logic: every end made on one
// MemoryNetwork can reach the others by address and port. Packets are still
// encoded and pass the same gate as over ENet; each end sees what was sent
// to it at its next poll(), in order, so a test steps the ends one by one.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/transport.hpp"

namespace pz {

class MemoryTransport;

class MemoryNetwork {
public:
    MemoryNetwork();
    ~MemoryNetwork();
    MemoryNetwork(const MemoryNetwork&) = delete;
    MemoryNetwork& operator=(const MemoryNetwork&) = delete;

    // Packets in flight, over all ends.
    size_t pending() const;

private:
    friend class MemoryTransport;
    struct State;
    std::shared_ptr<State> state_;
};

class MemoryTransport final : public Transport {
public:
    MemoryTransport(MemoryNetwork& network, std::shared_ptr<const Protocol> protocol, NetSettings settings);
    ~MemoryTransport() override;

    // Hosts at `address`:`port`; false when that place is taken.
    bool listen(std::string_view address, uint16_t port);
    // Connects to a host; false for an empty address. A place where nobody
    // listens fails at the next poll.
    bool connect(std::string_view address, uint16_t port);
    // As connect, with a connect word of the caller's choosing (for tests).
    bool connect_with_word(std::string_view address, uint16_t port, uint32_t word);
    // Puts bytes as they stand on a link (for tests of hand-made packets).
    bool send_raw(PeerId to, uint8_t channel, std::vector<uint8_t> bytes);

    void poll() override;
    void close() override;

protected:
    bool link_send(PeerId link, uint8_t channel, std::span<const uint8_t> bytes) override;
    void link_close(PeerId link, CloseReason reason) override;

private:
    bool post(uint64_t to, int type, uint32_t word, uint8_t channel, std::vector<uint8_t> bytes);

    std::shared_ptr<MemoryNetwork::State> net_;
    uint64_t me_ = 0;            // this end's number on the network
    std::string place_;          // where this end listens
    uint64_t server_ = 0;        // a client's host
    std::map<PeerId, uint64_t> links_;    // host: peer id -> end
    std::map<uint64_t, PeerId> by_end_;   // host: end -> peer id
};

}  // namespace pz
