#pragma once
// The transport over ENet (UDP): channel 0 reliable and ordered, channel 1
// unsequenced. Packet size and per-peer queued data are kept small instead
// of ENet's large defaults, and a host keeps a spare slot or two so that a
// full room refuses with a reason rather than staying silent.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/transport.hpp"

namespace pz {

class EnetTransport final : public Transport {
public:
    EnetTransport(std::shared_ptr<const Protocol> protocol, NetSettings settings);
    ~EnetTransport() override;

    // Opens a host on `bind_address` ("0.0.0.0" for every interface) and
    // `port` (0: a free one, read back with port()). False when it cannot be
    // opened; error_code() then holds the system's error number.
    bool listen(std::string_view bind_address, uint16_t port);
    // Starts connecting to a host at an IPv4 address or a name the system
    // resolves. False when the address cannot be used: empty, unresolvable,
    // or one that reaches many machines (any, broadcast, multicast).
    bool connect(std::string_view address, uint16_t port);
    // The local port of the open host or client socket, 0 when closed.
    uint16_t port() const;
    int error_code() const { return error_; }

    void poll() override;
    void poll_wait(int max_wait_ms) override;
    void close() override;

protected:
    bool link_send(PeerId link, uint8_t channel, std::span<const uint8_t> bytes) override;
    size_t link_send_many(std::span<const PeerId> links, uint8_t channel, std::span<const uint8_t> bytes) override;
    void link_close(PeerId link, CloseReason reason) override;

private:
    struct Impl;
    void handle_event(void* event);
    std::unique_ptr<Impl> impl_;
    int error_ = 0;
};

}  // namespace pz
