/*
 * Sends and receives small UDP datagrams over IPv4 without blocking, and lists the machine's own
 * IPv4 addresses. Sender and listener both get their socket from open_udp and store it in fd_ only
 * once every step of open() has worked, so a failed open() leaves the object closed with the
 * reason in error_. Opening again closes the old socket first, and the destructors close what is
 * left.
 */
#include "engine/net/beacon.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pz {

namespace {

bool parse_ipv4(std::string_view text, in_addr& out) {
    // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
    std::string s(text);
    return inet_pton(AF_INET, s.c_str(), &out) == 1;
}

std::string dotted(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET) return {};
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
    return buf;
}

// A non-blocking UDP socket with `option` on, bound to `local`:`port` when
// `local` is given; -1 with `error` set when any step fails.
int open_udp(int option, const in_addr* local, uint16_t port, int& error) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    int on = 1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (local) sa.sin_addr = *local;
    if (setsockopt(fd, SOL_SOCKET, option, &on, sizeof on) != 0 ||
        (local && bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)) {
        // errno is saved before close(), which may overwrite it.
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// ---- sender ---------------------------------------------------------------------

BeaconSender::~BeaconSender() { close(); }

bool BeaconSender::open(std::string_view address, uint16_t port, std::string_view bind_address) {
    close();
    in_addr to{};
    if (!parse_ipv4(address, to) || port == 0) {
        error_ = EINVAL;
        return false;
    }
    in_addr local{};
    if (!bind_address.empty() && !parse_ipv4(bind_address, local)) {
        error_ = EINVAL;
        return false;
    }
    // Source port 0 lets the system pick one when binding; SO_BROADCAST is what permits a
    // broadcast destination.
    int fd = open_udp(SO_BROADCAST, bind_address.empty() ? nullptr : &local, 0, error_);
    if (fd < 0) return false;
    fd_ = fd;
    to_addr_ = to.s_addr;
    to_port_ = htons(port);
    error_ = 0;
    return true;
}

bool BeaconSender::send(std::string_view payload) {
    // Being closed or given too long a payload leaves error_ as it was; only a failing sendto sets
    // it.
    if (fd_ < 0 || payload.size() > MAX_PAYLOAD) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = to_addr_;
    sa.sin_port = to_port_;
    ssize_t n = sendto(fd_, payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (n < 0) error_ = errno;
    // An error gives -1, which matches no size; an empty payload goes out as an empty datagram and
    // counts as success.
    return n == static_cast<ssize_t>(payload.size());
}

void BeaconSender::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---- listener -------------------------------------------------------------------

BeaconListener::~BeaconListener() { close(); }

bool BeaconListener::open(uint16_t port, std::string_view bind_address) {
    close();
    in_addr local{};
    if (!parse_ipv4(bind_address, local)) {
        error_ = EINVAL;
        return false;
    }
    int fd = open_udp(SO_REUSEADDR, &local, port, error_);
    if (fd < 0) return false;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Asked of the socket because port 0 makes the system choose; port_ must hold the number
    // really bound.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        error_ = errno;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    port_ = ntohs(sa.sin_port);
    error_ = 0;
    return true;
}

void BeaconListener::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

std::vector<Datagram> BeaconListener::receive(size_t max_count) {
    std::vector<Datagram> out;
    if (fd_ < 0) return out;
    char buf[MAX_PAYLOAD + 1];
    // A flood is read at most max_count deep per call, so it cannot stall a frame.
    for (size_t i = 0; i < max_count; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // MSG_TRUNC makes recvfrom return the datagram's full length even when buf is shorter, so
        // a 3000-byte one gives n = 3000 and is dropped below rather than passed on cut short.
        ssize_t n = recvfrom(fd_, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;  // nothing more waiting (or an error to retry next frame)
        if (static_cast<size_t>(n) > MAX_PAYLOAD) {
            // A dropped datagram uses up a turn of the loop too, so a flood of long ones still
            // ends after max_count reads.
            ++dropped_;
            continue;
        }
        Datagram d;
        d.from_address = dotted(reinterpret_cast<sockaddr*>(&from));
        d.from_port = ntohs(from.sin_port);
        d.payload.assign(buf, static_cast<size_t>(n));
        out.push_back(std::move(d));
    }
    return out;
}

// ---- local addresses ----------------------------------------------------------------

std::vector<Ipv4Interface> local_ipv4_interfaces() {
    std::vector<Ipv4Interface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
        Ipv4Interface i;
        i.name = a->ifa_name ? a->ifa_name : "";
        i.address = dotted(a->ifa_addr);
        i.netmask = dotted(a->ifa_netmask);
        // The broadcast address shares its storage with the peer address of point-to-point links,
        // so the flag must be checked before reading it.
        if (a->ifa_flags & IFF_BROADCAST) i.broadcast = dotted(a->ifa_broadaddr);
        i.up = true;
        i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(std::move(i));
    }
    freeifaddrs(list);
    return out;
}

std::vector<std::string> local_ipv4_addresses() {
    std::vector<std::string> out;
    for (auto& i : local_ipv4_interfaces()) out.push_back(std::move(i.address));
    return out;
}

}  // namespace pz
