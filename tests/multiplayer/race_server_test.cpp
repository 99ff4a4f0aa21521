// The race server over the in-memory transport with a fake clock: racers
// are bare transports that speak the race table, so a test sends exactly
// what a phone (or a hostile peer) would and reads what came back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/net/enet_transport.hpp"
#include "engine/net/memory_transport.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/net_online.hpp"
#include "multiplayer/race_protocol.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

// Maps 0 and 3 finish at (1000, 500); map 1 is the boss; entry 2 is no record.
const char* LEVELS = R"([
  {"name": "Satu", "world": 0, "spawn": [100, 500], "finish": [1000, 500]},
  {"name": "Bos", "world": 0, "boss": true, "finish": [10, 10]},
  7,
  {"name": "Tiga", "world": 1, "spawn": [100, 500], "finish": [1000, 500]}
])";

fs::path write_file(const std::string& name, const std::string& text) {
    fs::path p = fs::path(::testing::TempDir()) / name;
    std::ofstream(p) << text;
    return p;
}

// One racer: a bare transport, with every message it received kept.
struct Racer {
    std::unique_ptr<MemoryTransport> t;
    std::vector<Message> got;
    bool failed = false;
    CloseReason why = CloseReason::Lost;

    int id() const { return static_cast<int>(t->my_id()); }
    std::vector<Message> of(const std::string& kind) const {
        std::vector<Message> out;
        for (const Message& m : got)
            if (m.kind() == kind) out.push_back(m);
        return out;
    }
    void send(const std::string& kind, const ValueList& args = {}) { ASSERT_TRUE(t->send(HOST_ID, kind, args)) << kind; }
    void state(Vec2 pos) { send("_s_state", {Value(pos), Value(Vec2{0, 0}), Value(1.0), Value("run")}); }
};

class RaceServerTest : public ::testing::Test {
protected:
    FakeClock clock;
    MemoryNetwork network;
    NetOnline server;
    std::vector<std::string> lines;
    std::vector<std::unique_ptr<Racer>> racers;
    int quit_code = -1;

    void SetUp() override { open(LEVELS); }

    void open(const std::string& levels) {
        server.clock = &clock;
        server.seed = 7;
        server.levels_path = write_file("race_levels.json", levels).string();
        server.log_line = [this](const std::string& l) { lines.push_back(l); };
        server.hooks.quit = [this](int code) { quit_code = code; };
        server.links.host = [this](const NetSettings& s, uint16_t port, int& error) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
            if (!t->listen("10.0.0.1", port)) {
                error = 98;
                return nullptr;
            }
            return t;
        };
    }

    Racer& connect(const std::string& name = "R", bool greet = true) {
        racers.push_back(std::make_unique<Racer>());
        Racer& r = *racers.back();
        NetSettings s;
        s.role = Role::Race;
        s.version = race_protocol()->fingerprint();
        s.max_packet_bytes = 8192;
        s.clock = &clock;
        r.t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
        for (const KindSpec* k : race_protocol()->kinds())
            if (k->name.starts_with("_c_")) r.t->on(k->name, [&r](const Message& m) { r.got.push_back(m); });
        r.t->connect_failed.connect([&r](CloseReason why) { r.failed = true; r.why = why; });
        r.t->peer_disconnected.connect([&r](PeerId, CloseReason why) { r.failed = true; r.why = why; });
        EXPECT_TRUE(r.t->connect("10.0.0.1", NetOnline::PORT));
        pump(0);
        if (greet) queue(r, name);
        return r;
    }
    void queue(Racer& r, const std::string& name = "R") {
        PlayerInfo info;
        info.name = name;
        info.skin = 3;
        info.border = 2;
        r.send("_s_queue", {player_info_to_value(info)});
        pump(0);
    }

    // Moves the clock on by `ms` and lets every end handle what arrived.
    void pump(int64_t ms) {
        // A quarter millisecond more, so the clock's truncation lands on `ms` exactly.
        clock.advance((static_cast<double>(ms) + 0.25) / 1000.0);
        for (int i = 0; i < 3; ++i) {
            for (auto& r : racers) r->t->poll();
            server.step(0.0);
        }
        for (auto& r : racers) r->t->poll();
    }
    // The server's clock reads `at_ms` since it started.
    void at(int64_t at_ms) { pump(at_ms - server.now_ms()); }

    // Queues `n` racers and forms their match at once (four or fewer after the wait).
    std::vector<Racer*> match_of(int n) {
        std::vector<Racer*> out;
        for (int i = 0; i < n; ++i) out.push_back(&connect("P" + std::to_string(i + 1)));
        if (n < 4) pump(n == 1 ? 22'001 : 10'001);
        pump(0);
        for (Racer* r : out) EXPECT_EQ(r->of("_c_match").size(), 1u);
        return out;
    }
    // A finish that passes every check: a state at the finish, then the report.
    void finish(Racer& r, double time, Vec2 at = {1000, 500}) {
        r.state(at);
        r.send("_s_finish", {Value(time)});
        pump(0);
    }
    int running() const { return static_cast<int>(server.matches.size()); }
};

TEST_F(RaceServerTest, StartsWithItsMapsAndLogsTheReadyLine) {
    ASSERT_TRUE(server.start_server());
    EXPECT_EQ(server.map_pool, (std::vector<int>{0, 3}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[server] Pipolo Zan server siap di port 47120, 2 map");
}

TEST_F(RaceServerTest, NoMapOrNoPortEndsWithCodeOne) {
    struct Case {
        const char* levels;
        const char* line_start;
    };
    const Case cases[] = {
        {"{\"a\": 1}", "[server] daftar level "},
        {"[{\"boss\": true}, 3]", "[server] daftar level "},
        {"not json", "[server] daftar level "},
    };
    for (const Case& c : cases) {
        NetOnline s;
        s.clock = &clock;
        s.levels_path = write_file("bad_levels.json", c.levels).string();
        std::vector<std::string> out;
        int code = -1;
        s.log_line = [&](const std::string& l) { out.push_back(l); };
        s.hooks.quit = [&](int q) { code = q; };
        s.links = server.links;
        EXPECT_FALSE(s.start_server()) << c.levels;
        EXPECT_EQ(code, 1) << c.levels;
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(out.back().starts_with(c.line_start)) << out.back();
        EXPECT_NE(out.back().find("bad_levels.json"), std::string::npos) << out.back();
    }
    // The port taken by a first server.
    ASSERT_TRUE(server.start_server());
    NetOnline second;
    second.clock = &clock;
    second.levels_path = server.levels_path;
    second.links = server.links;
    std::vector<std::string> out;
    int code = -1;
    second.log_line = [&](const std::string& l) { out.push_back(l); };
    second.hooks.quit = [&](int q) { code = q; };
    EXPECT_FALSE(second.start_server());
    EXPECT_EQ(code, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "[server] gagal membuka port 47120 (kode 98)");
}

TEST_F(RaceServerTest, QueueCountGoesToEveryQueuedPlayer) {
    ASSERT_TRUE(server.start_server());
    Racer& a = connect("A");
    Racer& b = connect("B");
    ASSERT_EQ(a.of("_c_queue_count").size(), 2u);
    EXPECT_EQ(a.of("_c_queue_count")[1].arg("n").as_int(), 2);
    EXPECT_EQ(b.of("_c_queue_count").back().arg("n").as_int(), 2);
    // Repeating the request counts again but queues once; a cancel sends nothing.
    queue(a, "A2");
    EXPECT_EQ(server.queue, (std::vector<int>{a.id(), b.id()}));
    EXPECT_EQ(server.infos[a.id()].name, "A2");
    b.send("_s_cancel");
    pump(0);
    EXPECT_EQ(server.queue, (std::vector<int>{a.id()}));
    EXPECT_EQ(a.of("_c_queue_count").size(), 3u);
}

TEST_F(RaceServerTest, MatchmakingFollowsTheWaits) {
    ASSERT_TRUE(server.start_server());
    // Three queued: no match at 9,999 ms of waiting, one at 10,001.
    Racer& a = connect("A");
    connect("B");
    connect("C");
    at(9'999);
    EXPECT_EQ(running(), 0);
    at(10'001);
    ASSERT_EQ(running(), 1);
    const MatchRecord& m = server.matches.begin()->second;
    EXPECT_EQ(m.players.size(), 3u);
    EXPECT_EQ(m.players.front(), a.id());
    EXPECT_TRUE(m.map == 0 || m.map == 3);
    const Message match = a.of("_c_match").at(0);
    EXPECT_EQ(match.arg("_mid").as_int(), 1);
    EXPECT_EQ(match.arg("ros").as_map().size(), 3u);
    EXPECT_EQ(player_info_from_value(match.arg("ros").get(a.id())).name, "A");
    EXPECT_EQ(lines.back(), "[server] match 1: 3 pemain, map " + std::to_string(m.map));

    // One alone races after 22,001 ms, not at 21,999.
    Racer& lone = connect("L");
    pump(21'999);
    EXPECT_EQ(running(), 1);
    pump(2);
    EXPECT_EQ(running(), 2);
    EXPECT_EQ(lone.of("_c_match").at(0).arg("ros").as_map().size(), 1u);
}

TEST_F(RaceServerTest, FourAtOnceAndOneMatchPerPass) {
    ASSERT_TRUE(server.start_server());
    std::vector<Racer*> rs;
    for (int i = 0; i < 9; ++i) rs.push_back(&connect("P" + std::to_string(i)));
    // The queue steps ran while they queued: two matches of four, oldest first, one per pass.
    EXPECT_EQ(running(), 2);
    EXPECT_EQ(server.matches.at(1).players.front(), rs[0]->id());
    EXPECT_EQ(server.matches.at(2).players.front(), rs[4]->id());
    ASSERT_EQ(server.queue.size(), 1u);
    // The ninth: another comes after 10 s of its wait, and both go as soon as it has waited more than 10 s.
    pump(9'000);
    Racer& late = connect("Late");
    pump(999);
    EXPECT_EQ(running(), 2);
    pump(2);
    EXPECT_EQ(running(), 3);
    EXPECT_EQ(late.of("_c_match").size(), 1u);
    EXPECT_EQ(server.matches.at(3).players.size(), 2u);
}

TEST_F(RaceServerTest, OneMatchPerPassWhenMoreWait) {
    ASSERT_TRUE(server.start_server());
    std::vector<Racer*> rs;
    for (int i = 0; i < 8; ++i) rs.push_back(&connect("P" + std::to_string(i), false));
    // All eight requests reach the server between two passes.
    for (Racer* r : rs) {
        r->send("_s_queue", {player_info_to_value(PlayerInfo{})});
        r->t->poll();
    }
    server.step(0.0);
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(server.queue.size(), 4u);
    server.step(0.0);
    EXPECT_EQ(running(), 2);
    EXPECT_TRUE(server.queue.empty());
}

TEST_F(RaceServerTest, RelaysStatesAndEmotesWithinTheMatch) {
    ASSERT_TRUE(server.start_server());
    auto m = match_of(2);
    Racer& outsider = connect("O");
    m[0]->state({300, 400});
    m[0]->send("_s_emote", {Value(std::string(Emotes::EMOTES[0].id))});
    outsider.state({1, 1});
    pump(0);
    auto states = m[1]->of("_c_state");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].arg("id").as_int(), m[0]->id());
    EXPECT_EQ(states[0].arg("pos").as_vec2().x, 300.0);
    EXPECT_EQ(states[0].from, HOST_ID);
    EXPECT_TRUE(m[0]->of("_c_state").empty());  // never back to its sender
    // The emote goes to every player of the match, its sender too.
    EXPECT_EQ(m[0]->of("_c_emote").size(), 1u);
    EXPECT_EQ(m[1]->of("_c_emote").at(0).arg("id").as_int(), m[0]->id());
    EXPECT_TRUE(outsider.of("_c_state").empty());
    EXPECT_TRUE(outsider.of("_c_emote").empty());
}

TEST_F(RaceServerTest, PlacesFollowArrivalAndTheLastFinishEndsTheMatch) {
    ASSERT_TRUE(server.start_server());
    auto m = match_of(3);
    pump(30'000);
    finish(*m[1], 29.0);
    finish(*m[0], 20.0);  // faster, but later
    ASSERT_EQ(m[2]->of("_c_placed").size(), 2u);
    EXPECT_EQ(m[2]->of("_c_placed")[0].arg("id").as_int(), m[1]->id());
    EXPECT_EQ(m[2]->of("_c_placed")[1].arg("place").as_int(), 2);
    EXPECT_TRUE(m[2]->of("_c_results").empty());
    finish(*m[2], 30.0);
    // The last finish sends the results at once, long before 45 s.
    ASSERT_EQ(m[0]->of("_c_results").size(), 1u);
    std::vector<RaceResult> rows;
    ASSERT_TRUE(race_results_from_value(m[0]->of("_c_results")[0].arg("res"), rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, m[1]->id());
    EXPECT_EQ(rows[0].time, 29.0);
    EXPECT_EQ(rows[0].name, "P2");
    EXPECT_EQ(rows[0].skin, 3);
    EXPECT_EQ(rows[1].id, m[0]->id());
    EXPECT_EQ(running(), 0);
    EXPECT_TRUE(server.peer_match.empty());
    // After the results a racer may queue again.
    queue(*m[0]);
    EXPECT_EQ(server.queue.size(), 1u);
}

TEST_F(RaceServerTest, MatchesEndByTheirClocks) {
    ASSERT_TRUE(server.start_server());
    // Nobody finishes: 600 s, every row at -1.
    auto slow = match_of(2);
    pump(599'000);
    EXPECT_EQ(running(), 1);
    pump(1'001);
    ASSERT_EQ(running(), 0);
    std::vector<RaceResult> rows;
    ASSERT_TRUE(race_results_from_value(slow[0]->of("_c_results").at(0).arg("res"), rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].time, -1.0);
    EXPECT_EQ(rows[1].time, -1.0);
    EXPECT_EQ(rows[0].id, slow[0]->id());

    // One finishes and leaves; the other has left too: still the match waits
    // its 45 s, and the finisher's row reads "?" with skin and border 0.
    auto m = match_of(3);
    pump(20'000);
    finish(*m[0], 19.0);
    const int finisher = m[0]->id();
    m[0]->t->close();
    m[1]->t->close();
    pump(0);
    ASSERT_EQ(running(), 1);
    EXPECT_EQ(m[2]->of("_c_left").size(), 2u);
    pump(44'000);
    EXPECT_EQ(running(), 1);
    pump(1'001);
    EXPECT_EQ(running(), 0);
    ASSERT_TRUE(race_results_from_value(m[2]->of("_c_results").at(0).arg("res"), rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (RaceResult{finisher, 19.0, "?", 0, 0}));
    EXPECT_EQ(rows[1].id, m[2]->id());
    EXPECT_EQ(rows[1].time, -1.0);
    EXPECT_EQ(lines.back().substr(0, 16), "[server] keluar:");

    // A match whose last player leaves goes without results.
    auto gone = match_of(1);
    const int lone = gone[0]->id();
    gone[0]->t->close();
    pump(0);
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(lines.back(), "[server] keluar: " + std::to_string(lone) + "  (antre 0, match 0)");
}

TEST_F(RaceServerTest, AFinishMustBeEarned) {
    ASSERT_TRUE(server.start_server());
    struct Case {
        const char* what;
        std::vector<Vec2> states;  // sent in order before the report
        int64_t state_age_ms;      // how long before the report the last one went
        double time;
        bool counted;
        const char* rule;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"no states", {}, 0, 20.0, false, "tanpa posisi"},
        {"500 px away", {{500, 500}}, 0, 20.0, false, "jauh dari finis"},
        {"a stale state", {{1000, 500}}, 1'100, 20.0, false, "posisi basi"},
        {"a negative time", {{1000, 500}}, 0, -1.0, false, "waktu tidak sah"},
        {"more than the match's age", {{1000, 500}}, 0, 30.6, false, "waktu melebihi umur match"},
        {"NaN", {{1000, 500}}, 0, nan, false, nullptr},
        {"within the slack", {{1000, 500}}, 0, 30.4, true, nullptr},
        {"a respawn on the way", {{900, 500}, {100, 500}, {1100, 560}}, 900, 25.0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = match_of(2);
        ASSERT_EQ(server.matches.size(), 1u);
        pump(30'000 - static_cast<int64_t>(c.state_age_ms) - (c.states.empty() ? 0 : 1));
        for (Vec2 p : c.states) {
            m[0]->state(p);
            pump(0);
        }
        pump(c.state_age_ms);
        const size_t before = lines.size();
        if (std::isnan(c.time)) {
            // The codec refuses a NaN: it cannot even be sent.
            EXPECT_FALSE(m[0]->t->send(HOST_ID, "_s_finish", {Value(c.time)}));
        } else {
            m[0]->send("_s_finish", {Value(c.time)});
        }
        pump(0);
        EXPECT_EQ(m[1]->of("_c_placed").size(), c.counted ? 1u : 0u);
        EXPECT_EQ(server.matches.begin()->second.finish.size(), c.counted ? 1u : 0u);
        if (c.rule) {
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ(lines.back(), "[server] finis ditolak: " + std::to_string(m[0]->id()) + " (" + c.rule + ")");
        }
        // An earned report after a refused one counts; after a counted one, nothing more does.
        finish(*m[0], 29.0);
        EXPECT_EQ(m[1]->of("_c_placed").size(), 1u);
        EXPECT_EQ(server.matches.begin()->second.finish.size(), 1u);
        for (Racer* r : m) r->t->close();
        pump(0);
        ASSERT_EQ(running(), 0);
    }
}

TEST_F(RaceServerTest, RefusedMessagesChangeNoMatch) {
    ASSERT_TRUE(server.start_server());
    auto m = match_of(2);
    const MatchRecord before = server.matches.begin()->second;
    // A queue request from a racer in a match would match it twice.
    queue(*m[0], "Again");
    EXPECT_TRUE(server.queue.empty());
    EXPECT_EQ(server.infos[m[0]->id()].name, "P1");
    EXPECT_EQ(m[0]->of("_c_queue_count").size(), 2u);
    // The server's own kinds from a racer are refused at the gate.
    const uint64_t refused = server.transport()->stats().not_allowed;
    m[0]->send("_c_left", {Value(m[1]->id())});
    m[0]->send("_c_results", {race_results_to_value({})});
    m[0]->send("_c_placed", {Value(m[0]->id()), Value(1), Value(5.0)});
    pump(0);
    EXPECT_EQ(server.transport()->stats().not_allowed, refused + 3);
    EXPECT_TRUE(m[1]->of("_c_left").empty());
    EXPECT_TRUE(m[1]->of("_c_results").empty());
    EXPECT_TRUE(m[1]->of("_c_placed").empty());
    EXPECT_EQ(server.matches.begin()->second.players, before.players);
    // A peer that never greets is refused everything, then sent away.
    Racer& mute = connect("M", false);
    mute.state({1, 1});
    pump(0);
    EXPECT_FALSE(server.infos.count(mute.id()));
    pump(5'001);
    EXPECT_TRUE(mute.failed);
    EXPECT_EQ(mute.why, CloseReason::NoHello);
}

TEST_F(RaceServerTest, RatesPerPeer) {
    ASSERT_TRUE(server.start_server());
    auto m = match_of(2);
    // States: a burst of 10, then 30 a second.
    for (int i = 0; i < 15; ++i) m[0]->state({float(i), 0});
    pump(0);
    EXPECT_EQ(m[1]->of("_c_state").size(), 10u);
    // Emotes and queue requests: a burst of 3, then one a second.
    for (int i = 0; i < 5; ++i) m[0]->send("_s_emote", {Value(std::string(Emotes::EMOTES[0].id))});
    pump(0);
    EXPECT_EQ(m[1]->of("_c_emote").size(), 3u);
    pump(1'000);
    m[0]->send("_s_emote", {Value(std::string(Emotes::EMOTES[1].id))});
    pump(0);
    EXPECT_EQ(m[1]->of("_c_emote").size(), 4u);
}

TEST_F(RaceServerTest, StopLetsEveryRacerGo) {
    ASSERT_TRUE(server.start_server());
    match_of(2);
    connect("Q");
    server.stop_server();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines.back().ends_with("(antre 0, match 0)")) << lines.back();
    EXPECT_EQ(server.transport(), nullptr);
}

// Over ENet on loopback: 64 racers fill the server and a 65th is refused as full.
TEST(RaceServerEnet, TheSixtyFifthPeerIsRefusedAsFull) {
    NetOnline server;
    std::vector<std::string> lines;
    server.log_line = [&](const std::string& l) { lines.push_back(l); };
    server.levels_path = write_file("race_levels_enet.json", LEVELS).string();
    uint16_t bound = 0;
    server.port = 0;
    server.links.host = [&bound](const NetSettings& s, uint16_t port, int& error) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<EnetTransport>(race_protocol(), s);
        if (!t->listen("127.0.0.1", port)) {
            error = t->error_code();
            return nullptr;
        }
        bound = t->port();
        return t;
    };
    ASSERT_TRUE(server.start_server());
    ASSERT_NE(bound, 0);
    NetSettings s;
    s.role = Role::Race;
    s.version = race_protocol()->fingerprint();
    s.max_packet_bytes = 8192;
    s.close_linger_ms = 0;  // 65 goodbyes need not wait for their answers
    std::vector<std::unique_ptr<EnetTransport>> peers;
    int welcomed = 0;
    CloseReason refused_as = CloseReason::Lost;
    bool refused = false;
    auto add = [&](bool last) {
        auto t = std::make_unique<EnetTransport>(race_protocol(), s);
        EnetTransport* raw = t.get();
        raw->peer_connected.connect([&welcomed, raw](PeerId) {
            ++welcomed;
            raw->send(HOST_ID, "_s_queue", {player_info_to_value(PlayerInfo{})});
        });
        if (last) raw->connect_failed.connect([&](CloseReason why) { refused = true; refused_as = why; });
        ASSERT_TRUE(raw->connect("127.0.0.1", bound));
        peers.push_back(std::move(t));
    };
    auto spin = [&](auto done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            server.step(0.0);
            for (auto& p : peers) p->poll();
        }
    };
    for (int i = 0; i < NetOnline::MAX_PEERS; ++i) add(false);
    spin([&] { return welcomed == NetOnline::MAX_PEERS; });
    ASSERT_EQ(welcomed, NetOnline::MAX_PEERS);
    add(true);
    spin([&] { return refused; });
    EXPECT_TRUE(refused);
    EXPECT_EQ(refused_as, CloseReason::Full);
    EXPECT_EQ(welcomed, NetOnline::MAX_PEERS);
    for (auto& p : peers) p->close();
}

}  // namespace
}  // namespace pz
