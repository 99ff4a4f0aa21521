// Two real phones of one room: two processes of the program on ENet in a
// network namespace this test makes (loopback up, and a veth pair inside it
// with 10.203.0.1/24 and the default route on one end, so that the room's
// broadcasts stay in it), with an X server of its own there. The host
// creates the room, the guest finds it and joins 127.0.0.1, and they play
// the stage through: key, button, gate, door. Without the rights to make a
// namespace the test skips, saying so.
#include <gtest/gtest.h>

#include "multiplayer/peer_lines.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pz::testing::Child;
using pz::testing::find_program;
using pz::testing::run;
using pz::testing::Said;
using pz::testing::TestNamespace;

class TwoPhones : public ::testing::Test {
protected:
    TestNamespace ns{"pzcoop-"};
    std::string xvfb;
    std::unique_ptr<Child> server;
    std::string display;

    void SetUp() override {
        if (std::string why = ns.make(); !why.empty()) GTEST_SKIP() << why;
        xvfb = find_program({"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"});
        if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on this machine";
        const std::string& ip = ns.ip();
        const std::string va = "pzc" + std::to_string(getpid()) + "a", vb = "pzc" + std::to_string(getpid()) + "b";
        std::string out;
        if (run({ip, "-n", ns.name(), "link", "add", va, "type", "veth", "peer", "name", vb}, &out) != 0)
            GTEST_SKIP() << "cannot make a veth pair here: " << out;
        sh({ip, "-n", ns.name(), "addr", "add", "10.203.0.1/24", "broadcast", "10.203.0.255", "dev", va});
        sh({ip, "-n", ns.name(), "link", "set", va, "up"});
        sh({ip, "-n", ns.name(), "link", "set", vb, "up"});
        sh({ip, "-n", ns.name(), "route", "add", "default", "dev", va});

        // An X server inside the namespace. It picks a free display itself and
        // prints its number only once it takes connections: a socket file alone
        // can be a killed server's leftover, or a server still starting. Without
        // -noreset it resets when its last client leaves, refusing the next one.
        server = std::make_unique<Child>(
            ns.inside({xvfb, "-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset"}));
        while (auto l = server->line(20000)) {
            if (!l->empty() && l->find_first_not_of("0123456789") == std::string::npos) {
                display = ":" + *l;
                break;
            }
        }
        ASSERT_FALSE(display.empty()) << "the X server did not start";
    }
    void TearDown() override {
        // Asked to stop, the X server removes its lock and socket; killed, it leaves them behind.
        if (server && server->pid() > 0) {
            kill(server->pid(), SIGTERM);
            server->wait(5000);
        }
        server.reset();
    }
    void sh(const std::vector<std::string>& argv) {
        std::string out;
        ASSERT_EQ(run(argv, &out), 0) << out;
    }
    std::unique_ptr<Child> phone(const std::string& role, const std::filesystem::path& dir) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        return std::make_unique<Child>(ns.inside({"/usr/bin/env", "DISPLAY=" + display,
                                                  "XDG_DATA_HOME=" + (dir / "data").string(), PZ_COOP_PEER, role,
                                                  (dir / "shots").string()}));
    }
};

// The walker's position at time t, from its samples.
std::optional<std::pair<double, double>> walker_at(const std::vector<std::vector<double>>& w, double t) {
    for (size_t i = 1; i < w.size(); ++i)
        if (w[i - 1][0] <= t && t <= w[i][0]) {
            const double f = w[i][0] > w[i - 1][0] ? (t - w[i - 1][0]) / (w[i][0] - w[i - 1][0]) : 0;
            return std::pair{w[i - 1][1] + f * (w[i][1] - w[i - 1][1]), w[i - 1][2] + f * (w[i][2] - w[i - 1][2])};
        }
    return std::nullopt;
}

TEST_F(TwoPhones, FindJoinCarryOpenAndEnterTogether) {
    const std::filesystem::path base = std::filesystem::current_path() / "test-output" / "coop_lan";
    auto host = phone("host", base / "host");
    Said h, g;
    // The guest starts once the room is made, so that its search finds it.
    while (auto l = host->line(60000)) {
        h.lines.push_back(*l);
        if (l->rfind("status ", 0) == 0 || l->rfind("FAIL", 0) == 0) break;
    }
    ASSERT_EQ(h.first("status").value_or(h.all()),
              "Room dibuat! IP kamu: 10.203.0.1  \u2022  Minta teman tekan CARI ROOM.");
    auto guest = phone("guest", base / "guest");
    pz::testing::read_all({{host.get(), &h}, {guest.get(), &g}}, 240);
    const int host_rc = host->wait(10000), guest_rc = guest->wait(10000);
    SCOPED_TRACE("host said:\n" + h.all() + "guest said:\n" + g.all());
    for (const auto& [said, name] : {std::pair{&h, "host.log"}, std::pair{&g, "guest.log"}}) {
        std::ofstream log(base / name);
        for (const std::string& l : said->lines) log << l << "\n";
    }
    EXPECT_EQ(host_rc, 0);
    EXPECT_EQ(guest_rc, 0);

    // Found within 2 s, from the host's own address.
    auto listed = g.numbers("listed");
    ASSERT_FALSE(listed.empty());
    EXPECT_LT(listed[0][0], 2.0);
    EXPECT_NE(g.first("listed")->find("10.203.0.1"), std::string::npos);
    EXPECT_EQ(h.first("start_button").value_or(""), "MULAI (2 pemain)");
    ASSERT_TRUE(h.first("record") && g.first("record"));
    EXPECT_EQ(*h.first("record"), *g.first("record"));

    // The guest carries the key, and the host sees its mark.
    EXPECT_EQ(h.first("host_tag").value_or(""), "Zan  [KUNCI]");
    EXPECT_EQ(g.first("carrier"), g.first("myid"));
    EXPECT_TRUE(h.first("gate") && g.first("gate"));
    EXPECT_EQ(h.first("count").value_or(""), "2 / 2 di pintu");
    EXPECT_EQ(g.first("count").value_or(""), "2 / 2 di pintu");
    for (const Said* s : {&h, &g})
        EXPECT_EQ(s->first("gain").value_or(""), "tokens 5 coop_clears 1 coins_beyond 40 unsaved_coins 0");

    // The host walked; the guest's body of it followed, tick by tick. The
    // figures hold at full speed; a loaded machine's software GL may draw far
    // slower, states then come late and the body lags, so they are shown only.
    const auto walker = h.numbers("walker");
    const auto body = g.numbers("body");
    ASSERT_GT(walker.size(), 20u);
    ASSERT_GT(body.size(), 20u);
    const double start = walker.front()[0], end = walker.back()[0];
    double worst_step = 0, worst_back = 0, worst_gap = 0;
    int samples = 0;
    for (size_t i = 1; i < body.size(); ++i) {
        const double t = body[i][0];
        if (t < start || t > end) continue;
        const double dx = body[i][1] - body[i - 1][1];
        worst_step = std::max(worst_step, std::hypot(dx, body[i][2] - body[i - 1][2]));
        worst_back = std::max(worst_back, -dx);
        if (auto w = walker_at(walker, t)) {
            worst_gap = std::max(worst_gap, std::hypot(w->first - body[i][1], w->second - body[i][2]));
            ++samples;
        }
    }
    auto renders = g.numbers("renders");
    auto walk_fps = h.numbers("walk_fps");
    ASSERT_FALSE(renders.empty());
    ASSERT_EQ(renders[0].size(), 2u);
    ASSERT_FALSE(walk_fps.empty());
    const double guest_fps = renders[0][1], host_fps = walk_fps[0][0];
    std::printf("frames a second: host %.1f, guest %.1f; the body: %d ticks, worst step %.2f px a tick, "
                "worst back %.2f px, worst gap %.1f px, %.1f renders a second\n",
                host_fps, guest_fps, samples, worst_step, worst_back, worst_gap, renders[0][0]);
    EXPECT_GT(samples, 20);
    EXPECT_LE(renders[0][0], 24.0);
    if (host_fps >= 50 && guest_fps >= 50) {
        EXPECT_LE(worst_step, 12.0);
        EXPECT_LE(worst_back, 0.5);
        EXPECT_LE(worst_gap, 60.0);
        EXPECT_GE(renders[0][0], 18.0);
    }

    // The other's fur and tag show where they are projected.
    for (const auto& [said, name] : {std::pair{&g, std::string("guest_sees_host")}, std::pair{&h, std::string("host_sees_carrier")}}) {
        auto line = said->first(name).value_or("");
        int fur = -1, tag = -1, with = -1, without = -1;
        std::sscanf(line.c_str(), "fur %d tag %d outline %d %d", &fur, &tag, &with, &without);
        EXPECT_GT(fur, 150) << name << ": " << line;
        EXPECT_GT(tag, 60) << name << ": " << line;
        // The tag's dark outline is there with the body, and not without it.
        EXPECT_GT(with, 30) << name << ": " << line;
        EXPECT_LT(without, 5) << name << ": " << line;
    }
}

}  // namespace
