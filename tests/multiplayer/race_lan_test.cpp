// Two real phones race each other on the real race server: the program with
// --server and two race_peer phones, each with a data folder of its own, in
// a network namespace this test makes (loopback only; the phones connect to
// 127.0.0.1), drawn on the display the test runs under. The server's data
// root lists level 1 alone, so the draw has one map. Both are matched, the
// reel lands on level 1, each sees the other's body move, a finish claimed
// from the start is refused, the first one wins, the second comes second,
// and each one's record holds its race. Without the rights to make a
// namespace, or without a display, the test skips, saying so.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/json.hpp"
#include "multiplayer/peer_lines.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::Said;

class RaceLan : public ::testing::Test {
protected:
    testing::TestNamespace ns{"pzduel-"};
    fs::path base;
    std::string display;

    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "no display (the suite runs this test under its Xvfb)";
        display = d;
        if (std::string why = ns.make(); !why.empty()) GTEST_SKIP() << why;
        base = fs::current_path() / "test-output" / "race_lan";
        fs::remove_all(base);
        fs::create_directories(base);
    }
    // A data root whose level list holds only the packaged level 1.
    fs::path one_map_root() {
        const char* root = std::getenv("PZ_DATA_ROOT");
        auto levels = io::read_json_file(fs::path(root ? root : ".") / "data" / "levels.json");
        if (!levels || !levels->is_array() || levels->size() == 0) return {};
        Json only = Json::array();
        only.push_back((*levels)[0]);
        const fs::path dir = base / "server_root";
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data" / "levels.json") << io::dump_json(only);
        return dir;
    }
    std::unique_ptr<Child> phone(const std::string& role) {
        const fs::path dir = base / role;
        fs::create_directories(dir / "data");
        return std::make_unique<Child>(ns.inside({"/usr/bin/env", "DISPLAY=" + display,
                                                  "XDG_DATA_HOME=" + (dir / "data").string(), PZ_RACE_PEER, role,
                                                  (dir / "shots").string()}));
    }
};

TEST_F(RaceLan, TwoPhonesRaceAndAreRankedInFinishOrder) {
    const fs::path root = one_map_root();
    ASSERT_FALSE(root.empty()) << "no packaged level list";
    fs::create_directories(base / "server_home");
    Child server(ns.inside({"/usr/bin/env", "-u", "DISPLAY", "XDG_DATA_HOME=" + (base / "server_home").string(),
                            "PZ_DATA_ROOT=" + root.string(), PZ_PROGRAM, "--server"}));
    std::vector<std::string> log;
    while (auto l = server.line(20000)) {
        log.push_back(*l);
        if (l->rfind("[server] ", 0) == 0) break;
    }
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.back(), "[server] Pipolo Zan server siap di port 47120, 1 map");

    auto a = phone("first");
    auto b = phone("second");
    Said sa, sb;
    testing::read_all({{a.get(), &sa}, {b.get(), &sb}}, 540, [&] {
        while (auto l = server.line(1)) log.push_back(*l);
    });
    const int a_rc = a->wait(10000), b_rc = b->wait(10000);
    kill(server.pid(), SIGTERM);
    while (auto l = server.line(10000)) log.push_back(*l);
    const int server_rc = server.wait(10000);
    std::string said_server;
    for (const std::string& l : log) said_server += l + "\n";
    SCOPED_TRACE("first said:\n" + sa.all() + "second said:\n" + sb.all() + "the server said:\n" + said_server);
    for (const auto& [said, name] : {std::pair{&sa, "first.log"}, std::pair{&sb, "second.log"}}) {
        std::ofstream out(base / name);
        for (const std::string& l : said->lines) out << l << "\n";
    }
    std::ofstream(base / "server.log") << said_server;
    EXPECT_EQ(a_rc, 0);
    EXPECT_EQ(b_rc, 0);
    EXPECT_EQ(server_rc, 0);
    ASSERT_TRUE(sa.finished() && sb.finished());

    for (const Said* s : {&sa, &sb}) {
        EXPECT_EQ(s->first("status").value_or(""), "Lawan ditemukan! 2 pemain.");
        EXPECT_EQ(s->first("reel").value_or(""), "LEVEL 01");
        EXPECT_EQ(s->first("level").value_or(""), "0");
        // The other racer's body went well away from where it was put down.
        auto went = s->numbers("body_went");
        ASSERT_EQ(went.size(), 1u);
        EXPECT_GT(went[0][0], 300.0);
    }
    EXPECT_NE(sa.first("reel_line").value_or("").rfind("MAP: ", 0), std::string::npos);
    EXPECT_EQ(sa.first("reel_line"), sb.first("reel_line"));

    // The first one placed first; the one who claimed early, second.
    EXPECT_EQ(sa.first("waiting").value_or("").rfind("FINIS", 0), 0u);
    EXPECT_EQ(sa.first("title").value_or(""), "JUARA 1!");
    EXPECT_TRUE(sb.first("claimed_early").has_value());
    EXPECT_EQ(sb.first("title").value_or(""), "JUARA 2!");
    EXPECT_EQ(sa.first("place").value_or(""), "1 reward 120");
    EXPECT_EQ(sb.first("place").value_or(""), "2 reward 70");
    // Paid once, into each one's own record, saved at once.
    EXPECT_EQ(sa.first("saved").value_or(""), "races 1 race_wins 1 diamonds 3 unsaved_coins 0");
    EXPECT_EQ(sb.first("saved").value_or(""), "races 1 race_wins 0 diamonds 0 unsaved_coins 0");

    // The server: one match on the only map, the early claim refused, and nobody left at the end.
    const std::string b_id = sb.first("myid").value_or("?");
    int matches = 0, refused = 0;
    for (const std::string& l : log) {
        matches += l.rfind("[server] match ", 0) == 0;
        if (l.rfind("[server] finis ditolak: ", 0) == 0) {
            ++refused;
            EXPECT_EQ(l, "[server] finis ditolak: " + b_id + " (jauh dari finis)");
        }
    }
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_NE(said_server.find("[server] match 1: 2 pemain, map 0"), std::string::npos);
    std::string last_leave;
    for (const std::string& l : log)
        if (l.rfind("[server] keluar", 0) == 0) last_leave = l;
    EXPECT_NE(last_leave.find("(antre 0, match 0)"), std::string::npos) << last_leave;
}

}  // namespace
}  // namespace pz
