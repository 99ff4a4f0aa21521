// Runs one beacon operation inside whatever network namespace it was started
// in (the beacon test starts it with `ip netns exec`):
//   beacon_probe listen BIND TIMEOUT_MS       prints "ready PORT", then "got FROM PAYLOAD" or "none"
//   beacon_probe send BIND ADDRESS PORT TEXT  sends one datagram
//   beacon_probe addrs                        prints "addr NAME ADDRESS BROADCAST" per interface
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/net/beacon.hpp"

int main(int argc, char** argv) {
    using namespace pz;
    std::string op = argc > 1 ? argv[1] : "";
    if (op == "listen" && argc == 4) {
        BeaconListener l;
        if (!l.open(0, argv[2])) {
            std::printf("error %d\n", l.error_code());
            return 1;
        }
        std::printf("ready %u\n", l.port());
        std::fflush(stdout);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[3]));
        while (std::chrono::steady_clock::now() < until) {
            for (const Datagram& d : l.receive()) {
                std::printf("got %s %s\n", d.from_address.c_str(), d.payload.c_str());
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::printf("none\n");
        return 2;
    }
    if (op == "send" && argc == 6) {
        BeaconSender s;
        if (!s.open(argv[3], static_cast<uint16_t>(std::atoi(argv[4])), argv[2])) {
            std::printf("error %d\n", s.error_code());
            return 1;
        }
        if (!s.send(argv[5])) {
            std::printf("error %d\n", s.error_code());
            return 1;
        }
        std::printf("sent\n");
        return 0;
    }
    if (op == "addrs" && argc == 2) {
        for (const Ipv4Interface& i : local_ipv4_interfaces())
            std::printf("addr %s %s %s\n", i.name.c_str(), i.address.c_str(), i.broadcast.empty() ? "-" : i.broadcast.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: beacon_probe listen BIND TIMEOUT_MS | send BIND ADDRESS PORT TEXT | addrs\n");
    return 64;
}
