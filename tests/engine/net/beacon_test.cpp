// Beacon sockets: on loopback with unicast only, then a real broadcast
// between two network namespaces that the test makes and removes itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "child_process.hpp"
#include "engine/net/beacon.hpp"

namespace pz {
namespace {

using testing::Ms;
using testing::SteadyClock;

// Since receive returns at once, this polls it about every millisecond until enough datagrams have
// come or the time is up. It may return fewer than wanted, or more when one batch overshoots, so
// callers check the size.
std::vector<Datagram> receive_within(BeaconListener& l, int ms, size_t want = 1) {
    std::vector<Datagram> got;
    auto until = SteadyClock::now() + Ms(ms);
    while (got.size() < want && SteadyClock::now() < until) {
        for (auto& d : l.receive()) got.push_back(std::move(d));
        std::this_thread::sleep_for(Ms(1));
    }
    return got;
}

// ---- loopback ------------------------------------------------------------------

TEST(Beacon, ADatagramReachesTheListenerOnLoopback) {
    BeaconListener l;
    // Port 0 lets the system choose a free port, which port() then reports; a fixed number could
    // clash with another program.
    ASSERT_TRUE(l.open(0, "127.0.0.1")) << l.error_code();
    ASSERT_NE(l.port(), 0);
    BeaconSender s;
    ASSERT_TRUE(s.open("127.0.0.1", l.port()));
    const std::string room = R"({"g":"pipolozan","n":"Pipo","c":2})";
    ASSERT_TRUE(s.send(room));
    auto got = receive_within(l, 2000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from_address, "127.0.0.1");
    // The sender was given no port of its own, so the system picked one; only that it is known can
    // be checked.
    EXPECT_NE(got[0].from_port, 0);
    EXPECT_EQ(got[0].payload, room);
}

TEST(Beacon, TheListenerNeverWaitsAndReadsAtMostWhatItIsAsked) {
    BeaconListener l;
    ASSERT_TRUE(l.open(0, "127.0.0.1"));
    auto t0 = SteadyClock::now();
    EXPECT_TRUE(l.receive().empty());
    // An empty socket must give an empty list at once, because a game loop calling this cannot
    // afford to wait.
    EXPECT_LT(SteadyClock::now() - t0, Ms(50));

    BeaconSender s;
    ASSERT_TRUE(s.open("127.0.0.1", l.port()));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(s.send(std::to_string(i)));
    // The pause lets all ten datagrams queue up, since the next call is made once and must find
    // four.
    std::this_thread::sleep_for(Ms(50));
    auto first = l.receive(4);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].payload, "0");
    // The six left over must still be waiting in the socket: the limit delays datagrams and does
    // not discard them.
    auto rest = receive_within(l, 1000, 6);
    ASSERT_EQ(rest.size(), 6u);
    EXPECT_EQ(rest.back().payload, "9");
}

TEST(Beacon, OversizedDatagramsAreDroppedAndCounted) {
    BeaconListener l;
    ASSERT_TRUE(l.open(0, "127.0.0.1"));
    BeaconSender s;
    ASSERT_TRUE(s.open("127.0.0.1", l.port()));
    // One byte over the limit is refused by the sender itself, so it does not add to the
    // listener's count of drops.
    EXPECT_FALSE(s.send(std::string(BeaconSender::MAX_PAYLOAD + 1, 'x')));  // never sent

    // Another program may send anything: a raw socket sends what our sender would not.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Socket addresses hold the port in network byte order.
    to.sin_port = htons(l.port());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    std::string big(4000, 'y');
    ASSERT_EQ(sendto(fd, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4000);
    ::close(fd);
    // Sent after the big one, so its arrival shows that the listener got past the oversized
    // datagram instead of stopping at it.
    ASSERT_TRUE(s.send("small"));
    auto got = receive_within(l, 2000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, "small");
    EXPECT_EQ(l.dropped(), 1u);
}

TEST(Beacon, SeveralProgramsCanListenOnOnePort) {
    BeaconListener a, b;
    ASSERT_TRUE(a.open(0, "127.0.0.1"));
    // The first listener is still open, so this succeeds only if both sockets agree to share the
    // port.
    EXPECT_TRUE(b.open(a.port(), "127.0.0.1")) << b.error_code();
    EXPECT_EQ(b.port(), a.port());
}

TEST(Beacon, BadSettingsAreRefused) {
    BeaconSender s;
    // In turn: a destination that is no address, a port of 0, and a local address that cannot be
    // parsed.
    EXPECT_FALSE(s.open("not an address", 47111));
    EXPECT_FALSE(s.open("127.0.0.1", 0));
    EXPECT_FALSE(s.open("127.0.0.1", 47111, "nowhere"));
    EXPECT_FALSE(s.send("x"));  // not open
    BeaconListener l;
    EXPECT_FALSE(l.open(0, "300.1.2.3"));
    // A listener that failed to open can still be polled and simply has nothing.
    EXPECT_TRUE(l.receive().empty());
}

TEST(LocalAddresses, ListLoopbackWithItsFlags) {
    bool found = false;
    for (const Ipv4Interface& i : local_ipv4_interfaces())
        if (i.address == "127.0.0.1") {
            found = true;
            EXPECT_TRUE(i.loopback);
            EXPECT_TRUE(i.up);
        }
    EXPECT_TRUE(found);
    auto addrs = local_ipv4_addresses();
    EXPECT_NE(std::find(addrs.begin(), addrs.end(), "127.0.0.1"), addrs.end());
    // A colon appears in the text of IPv6 addresses and not in IPv4 ones.
    for (const std::string& a : addrs) EXPECT_EQ(a.find(':'), std::string::npos);  // IPv4 only
}

// ---- two namespaces joined by a veth pair ---------------------------------------------

using testing::Child;
using testing::run;

// Full paths are tried because the sbin folders are often not in PATH. SetUp takes an empty result
// to mean that the command is not installed.
std::string find_ip() { return testing::find_program({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}); }

// The sweep recognises its own namespaces by this prefix followed by a process id, as in
// "pznet-1234-a", so names made in SetUp must keep that shape.
constexpr const char* NS_PREFIX = "pznet-";

// Gives each test two network namespaces. Where they cannot be made, for lack of root, of the tool
// or of kernel support, the test is skipped and not failed.
class TwoNamespaces : public ::testing::Test {
protected:
    std::string ip, ns_a, ns_b, veth_a, veth_b;
    // Holds just the namespaces that were really created. TearDown also runs after a skip in
    // SetUp, and then removes only these.
    std::vector<std::string> made;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
        ip = find_ip();
        if (ip.empty()) GTEST_SKIP() << "no ip command (iproute2) on this machine";
        sweep_leftovers();
        const std::string pid = std::to_string(getpid());
        ns_a = NS_PREFIX + pid + "-a";
        ns_b = NS_PREFIX + pid + "-b";
        // Linux allows 15 characters for an interface name, so the prefix has to stay short to
        // leave room for the process id.
        veth_a = "pzv" + pid + "a";
        veth_b = "pzv" + pid + "b";
        for (const std::string& ns : {ns_a, ns_b}) {
            std::string out;
            if (run({ip, "netns", "add", ns}, &out) != 0) GTEST_SKIP() << "cannot make network namespaces here: " << out;
            made.push_back(ns);
        }
    }
    // Removing a namespace removes its end of the veth pair, and so the pair.
    void TearDown() override {
        for (const std::string& ns : made) run({ip, "netns", "del", ns});
    }

    // Namespaces left by a run that was killed before its clean-up: only
    // ours, by name, and only when the process that made them is gone.
    void sweep_leftovers() {
        std::string list;
        run({ip, "netns", "list"}, &list);
        size_t at = 0;
        while ((at = list.find(NS_PREFIX, at)) != std::string::npos) {
            // For the line "pznet-1234-a (id: 0)" the name ends at the space, and the steps below
            // cut "1234" out of it. On a last line without an end mark the rest of the text is
            // taken and the search then stops.
            size_t end = list.find_first_of(" \n", at);
            std::string name = list.substr(at, end - at);
            at = end;
            std::string pid = name.substr(std::string(NS_PREFIX).size());
            pid = pid.substr(0, pid.find('-'));
            // stoi throws on text without digits, so names that merely share the prefix are passed
            // over here.
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            // Signal 0 sends nothing and only tests whether the process exists. ESRCH means it is
            // gone; another error, such as missing permission, means it may be alive, so its
            // namespace is kept.
            if (kill(std::stoi(pid), 0) != 0 && errno == ESRCH) run({ip, "netns", "del", name});
        }
    }

    // A failing ASSERT ends only this helper: the test is marked as failed but its next line still
    // runs.
    void sh(const std::vector<std::string>& argv) {
        std::string out;
        ASSERT_EQ(run(argv, &out), 0) << out;
    }
};

TEST_F(TwoNamespaces, ABroadcastOnTheLinkArrivesAtTheOtherSideWithinTwoSeconds) {
    std::string out;
    // Both ends are made in one command, the second directly inside the other namespace.
    if (run({ip, "-n", ns_a, "link", "add", veth_a, "type", "veth", "peer", "name", veth_b, "netns", ns_b}, &out) != 0)
        GTEST_SKIP() << "cannot make a veth pair here: " << out;
    sh({ip, "-n", ns_a, "addr", "add", "10.201.0.1/24", "broadcast", "10.201.0.255", "dev", veth_a});
    sh({ip, "-n", ns_b, "addr", "add", "10.201.0.2/24", "broadcast", "10.201.0.255", "dev", veth_b});
    // Both ends must be up before the link carries anything.
    sh({ip, "-n", ns_a, "link", "set", veth_a, "up"});
    sh({ip, "-n", ns_b, "link", "set", veth_b, "up"});

    Child listener({ip, "netns", "exec", ns_b, PZ_BEACON_PROBE, "listen", "0.0.0.0", "3000"});
    auto ready = listener.line(5000);
    // The probe prints this line once its socket is bound. A datagram sent earlier would be lost,
    // as UDP does not repeat it.
    ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << ready.value_or("(nothing)");
    const std::string port = ready->substr(6);

    const std::string room = R"({"g":"pipolozan","n":"Pipo Zan","c":3})";
    auto t0 = SteadyClock::now();
    std::string sent;
    ASSERT_EQ(run({ip, "netns", "exec", ns_a, PZ_BEACON_PROBE, "send", "10.201.0.1", "10.201.0.255", port, room}, &sent), 0) << sent;
    // The wait is longer than the two seconds allowed, so a late datagram is reported as slow and
    // not as missing.
    auto got = listener.line(2500);
    auto took = SteadyClock::now() - t0;
    ASSERT_TRUE(got) << "nothing arrived";
    EXPECT_EQ(*got, "got 10.201.0.1 " + room);
    EXPECT_LT(took, Ms(2000));
    // The probe exits with 0 after printing a datagram and with 2 when its time runs out.
    EXPECT_EQ(listener.wait(2000), 0);

    std::string addrs;
    ASSERT_EQ(run({ip, "netns", "exec", ns_a, PZ_BEACON_PROBE, "addrs"}, &addrs), 0);
    EXPECT_NE(addrs.find("addr " + veth_a + " 10.201.0.1 10.201.0.255\n"), std::string::npos) << addrs;
    EXPECT_EQ(addrs.find(" 10.201.0.2 "), std::string::npos) << "the other side's address is not ours";
}

}  // namespace
}  // namespace pz
