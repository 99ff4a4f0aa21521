#pragma once
// Room announcements over plain UDP: a non-blocking sender that may reach a
// broadcast address, a listener that several programs on one machine can
// bind to the same port, and the machine's own IPv4 addresses. Addresses and
// ports are the caller's: nothing here names a destination of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pz {

class BeaconSender {
public:
    BeaconSender() = default;
    ~BeaconSender();
    BeaconSender(const BeaconSender&) = delete;
    BeaconSender& operator=(const BeaconSender&) = delete;

    // Prepares datagrams to `address`:`port` (a dotted IPv4 address, which
    // may be a broadcast one). `bind_address` picks the local interface;
    // empty means any. False with error_code() when the socket cannot be made.
    bool open(std::string_view address, uint16_t port, std::string_view bind_address = {});
    // Sends one datagram without waiting; false when it could not go now
    // (the socket is busy, the payload is above max_payload, or not open).
    bool send(std::string_view payload);
    void close();
    bool is_open() const { return fd_ >= 0; }
    int error_code() const { return error_; }

    static constexpr size_t MAX_PAYLOAD = 1024;

private:
    int fd_ = -1;
    int error_ = 0;
    uint32_t to_addr_ = 0;  // network order
    uint16_t to_port_ = 0;
};

struct Datagram {
    std::string from_address;  // dotted IPv4
    uint16_t from_port = 0;
    std::string payload;
};

class BeaconListener {
public:
    BeaconListener() = default;
    ~BeaconListener();
    BeaconListener(const BeaconListener&) = delete;
    BeaconListener& operator=(const BeaconListener&) = delete;

    // Binds with SO_REUSEADDR to `bind_address` ("0.0.0.0" for every
    // interface) and `port` (0: a free one, see port()).
    bool open(uint16_t port, std::string_view bind_address = "0.0.0.0");
    void close();
    bool is_open() const { return fd_ >= 0; }
    uint16_t port() const { return port_; }
    int error_code() const { return error_; }

    // The datagrams waiting now, at most `max_count`, without blocking.
    // Ones longer than max_payload are dropped and counted.
    std::vector<Datagram> receive(size_t max_count = 64);
    size_t dropped() const { return dropped_; }

    static constexpr size_t MAX_PAYLOAD = 1024;

private:
    int fd_ = -1;
    int error_ = 0;
    uint16_t port_ = 0;
    size_t dropped_ = 0;
};

struct Ipv4Interface {
    std::string name;
    std::string address;
    std::string netmask;
    std::string broadcast;  // empty when the interface has none
    bool up = false;
    bool loopback = false;
};

// The machine's IPv4 interfaces that are up, in the system's order.
std::vector<Ipv4Interface> local_ipv4_interfaces();
// Their addresses alone (loopback included).
std::vector<std::string> local_ipv4_addresses();

}  // namespace pz
