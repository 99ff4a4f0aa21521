// The race client against a fake server (a bare host that speaks the race
// table) and, at the end, against the real server role, all over the
// in-memory transport with a fake clock and a fake hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/net/memory_transport.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/net_online.hpp"
#include "multiplayer/race_protocol.hpp"

namespace pz {
namespace {

// What the client asked of its phone.
struct FakePhone {
    std::vector<std::string> log;
    std::vector<int> gacha;
    std::map<int, int> states;  // peer -> states shown
    std::vector<std::string> toasts;
    std::vector<std::string> emotes;
    std::vector<PlayerInfo> friends;
    // Sums what every pay call brought, so a second payment shows up here as well as in pays.
    RaceReward paid_total{0, 0, 0, 0, 0};
    int pays = 0;
    // Starts at -1, which no test expects as a reward, so a results page that never opened can't
    // pass for one that paid.
    int64_t last_reward = -1;
    // Stands for a level being played. own_state answers only while it is true; the waiting and
    // results hooks clear it, and a test has to set it again for states to flow.
    bool playing = false;
    Vec2 hero{100, 500};
    double clock = 0.0;
};

// Points the client's hooks at one fake phone, which records the calls for the tests to compare.
// The hooks hold the phone and the client by reference, so both must stay where they are while the
// client runs. Assigning a fresh FakePhone to the same object is fine and resets the records
// without wiring again.
void wire_phone(NetOnline& c, FakePhone& p, const std::string& name) {
    c.hooks.my_info = [name] {
        PlayerInfo i;
        i.name = name;
        i.skin = 4;
        return i;
    };
    c.hooks.remember_friend = [&p](const PlayerInfo& i) { p.friends.push_back(i); };
    // Accepts 0 to 28. A match on 30 fails the range and one on 29 the extra check, which are the
    // two bad maps the refusal test sends.
    c.hooks.map_ok = [](int map) { return map >= 0 && map < 30 && map != 29; };  // 29: the boss
    c.hooks.open_gacha = [&p](int map) { p.gacha.push_back(map); };
    c.hooks.server_went_away = [&p] { p.log.push_back("show_online"); };
    c.hooks.leave_coop = [&p] { p.log.push_back("leave_coop"); };
    // Logs peer, name and index, so a test can check who got a body and in which place.
    c.hooks.spawn_body = [&p, &c](int peer, const PlayerInfo& info, int index) {
        p.log.push_back("body " + std::to_string(peer) + " " + info.name + " " + std::to_string(index));
        // The entry is made here, with no node behind it. Tests check whether the key is present,
        // not what it points to.
        c.remote_nodes[peer] = nullptr;
    };
    c.hooks.free_body = [&p](int peer) { p.log.push_back("free " + std::to_string(peer)); };
    // Counts the states shown per peer and ignores their content; a dropped state is seen as a
    // count that did not rise.
    c.hooks.body_state = [&p](int peer, Vec2, Vec2, double, const std::string&) { p.states[peer]++; };
    // False means there is no hero to report and leaves the four outputs untouched. With true all
    // four are filled, from the hero position the test chose.
    c.hooks.own_state = [&p](Vec2& pos, Vec2& vel, double& face, std::string& st) {
        if (!p.playing) return false;
        pos = p.hero;
        vel = {0, 0};
        face = 1.0;
        st = "idle";
        return true;
    };
    c.hooks.race_clock = [&p] { return p.clock; };
    c.hooks.celebrate = [&p] { p.log.push_back("celebrate"); };
    // Ends the playing here, so own_state answers false from now on. A finish therefore has to
    // send its last state before it calls this hook.
    c.hooks.show_waiting = [&p] {
        p.playing = false;
        p.log.push_back("waiting");
    };
    c.hooks.place_known = [&p] { p.log.push_back("place_known"); };
    c.hooks.toast = [&p](const std::string& t, double) { p.toasts.push_back(t); };
    c.hooks.pay = [&p](const RaceReward& r) {
        ++p.pays;
        p.paid_total.coins += r.coins;
        p.paid_total.diamonds += r.diamonds;
        p.paid_total.races += r.races;
        p.paid_total.race_wins += r.race_wins;
        p.paid_total.xp += r.xp;
    };
    c.hooks.show_results = [&p](int64_t coins) {
        p.last_reward = coins;
        p.playing = false;
        p.log.push_back("results");
    };
    c.hooks.show_emote = [&p](int peer, const std::string& id) { p.emotes.push_back(std::to_string(peer) + " " + id); };
}

// Settings for a bare host on the race table. The clock is kept as a pointer, so it must outlive
// any transport made with these settings.
NetSettings race_host_settings(Clock* clock) {
    NetSettings s;
    s.role = Role::Race;
    s.version = race_protocol()->fingerprint();
    s.max_packet_bytes = 8192;
    s.max_peers = 64;
    s.greeting_kind = "_s_queue";
    s.clock = clock;
    return s;
}

// Joins one client to a fake server that records what it hears and answers only when a test says
// so. The clock and the network are declared first and so destroyed last, after the server and the
// client built on them.
class RaceClientTest : public ::testing::Test {
protected:
    FakeClock clock;
    MemoryNetwork network;
    std::unique_ptr<MemoryTransport> server;  // the fake server
    std::vector<Message> heard;               // what it received
    NetOnline client;
    FakePhone phone;
    std::string joined_address;
    uint16_t joined_port = 0;

    void SetUp() override {
        server = std::make_unique<MemoryTransport>(network, race_protocol(), race_host_settings(&clock));
        ASSERT_TRUE(server->listen("10.0.0.5", NetOnline::PORT));
        // Every kind named _s_ gets the same handler, so heard keeps the client's messages in
        // order of arrival, and tests can look at the last one or the one before it.
        for (const KindSpec* k : race_protocol()->kinds())
            if (k->name.starts_with("_s_")) server->on(k->name, [this](const Message& m) { heard.push_back(m); });
        client.clock = &clock;
        // No lookup by default: the tests use plain addresses, and the one about names puts a
        // lookup back.
        client.links.lookup = nullptr;
        // Notes where the client wanted to go before trying it, so a test can check the address
        // and port even when the connection fails.
        client.links.join = [this](const NetSettings& s, const std::string& address, uint16_t port) -> std::unique_ptr<Transport> {
            joined_address = address;
            joined_port = port;
            auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
            if (!t->connect(address, port)) return nullptr;
            return t;
        };
        wire_phone(client, phone, "Me");
    }

    // Moves the time on in equal parts, the client stepping before the server reads. pump(1.0, 40)
    // makes 40 steps of 25 ms, while the default lets messages travel without any time passing.
    void pump(double seconds = 0.0, int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            clock.advance(seconds / rounds);
            client.step(seconds / rounds);
            server->poll();
        }
        // One more step without time, so the client also reads what the server sent in the last
        // round.
        client.step(0.0);
    }
    size_t count(const std::string& kind) const {
        size_t n = 0;
        for (const Message& m : heard) n += m.kind() == kind;
        return n;
    }
    int me() const { return client.my_id(); }

    // Connected and queued at the fake server.
    void queued() {
        // heard must hold no earlier _s_queue, because exactly one is expected below. Tests that
        // come here again in a loop clear heard first.
        client.find_match("10.0.0.5");
        pump();
        ASSERT_TRUE(client.in_queue);
        ASSERT_EQ(count("_s_queue"), 1u);
    }
    // Rows are appended in the order given, and that order is what roster_order is compared with.
    ValueMap roster(const std::vector<std::pair<int, std::string>>& rows) {
        ValueMap r;
        for (const auto& [id, name] : rows) {
            PlayerInfo i;
            i.name = name;
            r.emplace_back(Value(id), player_info_to_value(i));
        }
        return r;
    }
    // A match of the own phone and opponents 70 and 80, on map 4.
    void matched(int map = 4) {
        queued();
        // Sent after queued(), when the phone has its id. The own row stands between the two
        // opponents, so a test can tell whether the order is kept and whether the own phone is
        // skipped when bodies are numbered.
        send("_c_match", {Value(1), Value(map), Value(roster({{70, "Bea"}, {me(), "Me"}, {80, "Cy"}}))});
    }
    // Needs a connected client, as the message goes to its current id. It pumps before returning,
    // so the effects can be checked on the next line.
    void send(const std::string& kind, const ValueList& args) {
        const PeerId id = static_cast<PeerId>(me());
        ASSERT_TRUE(server->send(id, kind, args)) << kind;
        pump();
    }
    void results(const std::vector<RaceResult>& rows) { send("_c_results", {race_results_to_value(rows)}); }
};

TEST_F(RaceClientTest, TheAddressIsTrimmedAndThePortIsAlwaysTheRacePort) {
    struct Case {
        const char* typed;
        const char* status;
        const char* joined;
    };
    const Case cases[] = {
        {" 10.0.0.5:9999 ", "Mencari lawan acak...", "10.0.0.5"},
        {"10.0.0.5", "Mencari lawan acak...", "10.0.0.5"},
        {"", "Isi alamat server dulu.", ""},
        {"   ", "Isi alamat server dulu.", ""},
        {"[::1]", "Alamat server tidak valid.", ""},
        {"[::1]:47120", "Alamat server tidak valid.", ""},
        {":47120", "Alamat server tidak valid.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared for each case, or the address joined by an earlier one would still be here when
        // nothing should be joined.
        joined_address.clear();
        joined_port = 0;
        client.cancel();
        client.find_match(c.typed);
        pump();
        EXPECT_EQ(client.status, c.status);
        EXPECT_EQ(joined_address, c.joined);
        if (*c.joined) {
            EXPECT_EQ(joined_port, NetOnline::PORT);
            EXPECT_TRUE(client.connected);
        }
    }
    // Connecting first takes the phone out of a co-op room.
    EXPECT_EQ(phone.log.front(), "leave_coop");
}

// A typed name is looked up off the main loop; the frame step picks the answer up.
TEST_F(RaceClientTest, ANameIsLookedUpWithoutHoldingTheFrame) {
    std::ifstream hosts("/etc/hosts");
    const std::string text((std::istreambuf_iterator<char>(hosts)), std::istreambuf_iterator<char>());
    if (text.find("localhost") == std::string::npos) GTEST_SKIP() << "no localhost in /etc/hosts: it would be asked of a name server";
    // A second host on the loopback address, because localhost leads there and not to the
    // fixture's server.
    MemoryTransport local(network, race_protocol(), race_host_settings(&clock));
    ASSERT_TRUE(local.listen("127.0.0.1", NetOnline::PORT));
    client.links.lookup = enet_race_links().lookup;
    client.find_match(" localhost:5000 ");
    // Still connecting right after the call: find_match returned without waiting for the answer.
    EXPECT_EQ(client.status, "Menghubungkan ke server...");
    // Gives the lookup up to 400 waits of 5 ms, about two seconds of real time. The sleep has to
    // be real, since the lookup does not run on the fake clock, which stands still here.
    for (int i = 0; i < 400 && !client.connected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client.step(0.0);
        local.poll();
    }
    EXPECT_TRUE(client.connected);
    EXPECT_EQ(joined_address, "127.0.0.1");
    EXPECT_EQ(joined_port, NetOnline::PORT);
}

TEST_F(RaceClientTest, StatusFollowsTheConnection) {
    int changes = 0;
    client.changed.connect([&] { ++changes; });
    client.connect_to("10.0.0.9");  // nobody listens there
    EXPECT_EQ(client.status, "Menghubungkan ke server...");
    EXPECT_FALSE(client.connected);
    pump();
    EXPECT_EQ(client.status, "Tidak bisa terhubung ke server. Cek internet & alamat server.");
    EXPECT_EQ(client.transport(), nullptr);
    // At least one change for the connecting and one for the failure. More are allowed, as the
    // exact number is no rule.
    EXPECT_GE(changes, 2);
    // The failed attempt must leave the client able to connect again.
    queued();
    EXPECT_EQ(client.status, "Mencari lawan acak...");
    EXPECT_EQ(player_info_from_value(heard[0].arg("info")).name, "Me");
    send("_c_queue_count", {Value(3)});
    EXPECT_EQ(client.status, "Mencari lawan acak...  (3 di antrean)");
    // Cancelling asks the server to drop the request, then leaves.
    client.cancel();
    pump();
    EXPECT_EQ(count("_s_cancel"), 1u);
    EXPECT_EQ(client.status, "");
    EXPECT_FALSE(client.connected || client.in_queue);
    EXPECT_TRUE(server->peers().empty());
}

TEST_F(RaceClientTest, AMatchOpensTheDrawAndTheRaceSendsStates) {
    matched();
    EXPECT_TRUE(client.in_match);
    EXPECT_FALSE(client.in_queue);
    EXPECT_EQ(client.status, "Lawan ditemukan! 3 pemain.");
    EXPECT_EQ(phone.gacha, (std::vector<int>{4}));
    EXPECT_EQ(client.roster_order, (std::vector<int>{70, me(), 80}));
    // Two, not three: the own card in the roster is not remembered as a friend.
    ASSERT_EQ(phone.friends.size(), 2u);
    EXPECT_EQ(phone.friends[0].name, "Bea");
    client.spawn_remotes();
    // Bodies are numbered among the opponents only. Bea gets 0 and Cy 1, although Cy is third in
    // the roster.
    EXPECT_EQ(phone.log.back(), "body 80 Cy 1");
    // States go 20 times a second only while the level is playing.
    pump(1.0, 40);
    EXPECT_EQ(count("_s_state"), 0u);
    phone.playing = true;
    pump(1.0, 40);
    // 40 steps of 25 ms make one second, so about every second step sends. One more or less is
    // allowed for where the second begins.
    EXPECT_NEAR(static_cast<double>(count("_s_state")), 20.0, 1.0);
}

TEST_F(RaceClientTest, OpponentsStatesAreKeptApartByRacer) {
    matched();
    client.spawn_remotes();
    const int me_id = me();
    // Relays a state as if racer id had sent it with the number seq, which lets a test choose the
    // order the client sees.
    auto state = [&](int id, uint16_t seq) {
        std::vector<PeerId> to{static_cast<PeerId>(me_id)};
        server->relay(to, "_c_state", {Value(id), Value(Vec2{1, 2}), Value(Vec2{0, 0}), Value(1.0), Value("run")}, seq);
    };
    // Racer 70 far ahead in its numbers never hides racer 80's states.
    state(70, 500);
    state(80, 3);
    state(80, 2);  // older than 80's last: dropped
    state(80, 4);
    pump();
    EXPECT_EQ(phone.states[70], 1);
    EXPECT_EQ(phone.states[80], 2);
    // Racer 80 silent for 20 s while 70 goes on: its next state shows at once.
    for (int i = 0; i < 400; ++i) {
        // Numbers 501 to 900, one each 0.05 s, so all are newer than the one before. With the
        // first state, 500, that makes the 401 expected below.
        state(70, static_cast<uint16_t>(501 + i));
        pump(0.05, 1);
    }
    state(80, 5);
    pump();
    EXPECT_EQ(phone.states[80], 3);
    EXPECT_EQ(phone.states[70], 401);
    // A racer outside the roster, or the own id, is no body's.
    const uint64_t refused = client.refused;
    state(99, 1);
    state(me_id, 1);
    pump();
    EXPECT_EQ(client.refused, refused + 2);
    EXPECT_FALSE(phone.states.count(99));
}

TEST_F(RaceClientTest, BadMatchesAreRefusedAndTheClientLeaves) {
    struct Case {
        const char* what;
        int map;
        bool with_me;
    };
    // The first two break the map rule with a good roster; the third has a good map but lacks the
    // own row.
    const Case cases[] = {{"outside the level index", 30, true}, {"the boss level", 29, true}, {"without this phone", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        // Connects anew in each case, since a refused match makes the client leave.
        queued();
        std::vector<std::pair<int, std::string>> rows{{70, "Bea"}};
        if (c.with_me) rows.emplace_back(me(), "Me");
        send("_c_match", {Value(1), Value(c.map), Value(roster(rows))});
        EXPECT_FALSE(client.in_match);
        EXPECT_FALSE(client.connected);
        EXPECT_EQ(client.status, "Koneksi ke server putus.");
        EXPECT_TRUE(phone.gacha.empty());
        pump();
        EXPECT_TRUE(server->peers().empty());
    }
}

TEST_F(RaceClientTest, FinishingReportsOnceAndWaits) {
    matched();
    phone.playing = true;
    phone.hero = {990, 500};
    phone.clock = 42.5;
    client.on_finish();
    // The second call must change nothing: one report, one celebration.
    client.on_finish();
    pump();
    EXPECT_TRUE(client.finished_local);
    ASSERT_EQ(count("_s_finish"), 1u);
    // The state at the finish goes just before the report.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[heard.size() - 2].kind(), "_s_state");
    EXPECT_EQ(heard.back().arg("time").as_float(), 42.5);
    EXPECT_EQ(phone.log.back(), "waiting");
    EXPECT_EQ(std::count(phone.log.begin(), phone.log.end(), "celebrate"), 1);
    // The own place comes first: the waiting page learns it.
    send("_c_placed", {Value(80), Value(1), Value(40.0)});
    send("_c_placed", {Value(me()), Value(2), Value(42.5)});
    // A placing of the own id sets my_place and tells the waiting page, while one of an opponent
    // leads to a toast about them.
    EXPECT_EQ(client.my_place, 2);
    EXPECT_EQ(phone.log.back(), "place_known");
    ASSERT_EQ(phone.toasts.size(), 2u);
    EXPECT_EQ(phone.toasts[0], "Cy finis #1  (00:40)");
    // The time is cut to whole seconds, not rounded up: 42.5 shows as 00:42.
    EXPECT_EQ(phone.toasts[1], "Kamu finis #2  (00:42)");
    // A placing of somebody outside the roster is ignored.
    send("_c_placed", {Value(55), Value(3), Value(50.0)});
    EXPECT_EQ(phone.toasts.size(), 2u);
}

TEST_F(RaceClientTest, ResultsPayByPlaceOnce) {
    struct Case {
        int row;         // the own row, 0-based; -1: not in the results
        double my_time;  // -1: did not finish
        int place;
        int64_t coins, diamonds, wins, xp;
    };
    // A racer without a time gets place 0 and the smallest reward, 10 coins, wherever the row
    // stands, and so does a phone missing from the results. Only first place brings diamonds and a
    // win.
    const Case cases[] = {
        {0, 30.0, 1, 120, 3, 1, 80}, {1, 31.0, 2, 70, 0, 0, 40}, {2, 32.0, 3, 40, 0, 0, 40},
        {3, 33.0, 4, 25, 0, 0, 40},  {3, -1.0, 0, 10, 0, 0, 40}, {-1, 0, 0, 10, 0, 0, 40},
    };
    for (const Case& c : cases) {
        // Tells the cases apart in a failure's trace: row 2 with place 3 gives 23, a phone missing
        // from the results -10.
        SCOPED_TRACE(c.row * 10 + c.place);
        // Resets the records in place; the hooks refer to this same object and stay valid.
        phone = FakePhone{};
        heard.clear();
        matched();
        std::vector<RaceResult> rows;
        // Times rise from 30 by one per row, so row 2 with 32.0 is third. The own id takes the
        // chosen row and the others get ids that are not in the roster.
        for (int i = 0; i < 4; ++i) rows.push_back({i == c.row ? me() : 20 + i, 30.0 + i, "R", 1, 1});
        if (c.row >= 0) rows[static_cast<size_t>(c.row)].time = c.my_time;
        results(rows);
        results(rows);  // repeated: not paid again
        EXPECT_FALSE(client.in_match);
        EXPECT_EQ(client.my_place, c.place);
        EXPECT_EQ(client.results.size(), 4u);
        EXPECT_EQ(phone.pays, 1);
        EXPECT_EQ(phone.paid_total.coins, c.coins);
        EXPECT_EQ(phone.paid_total.diamonds, c.diamonds);
        EXPECT_EQ(phone.paid_total.races, 1);
        EXPECT_EQ(phone.paid_total.race_wins, c.wins);
        EXPECT_EQ(phone.paid_total.xp, c.xp);
        EXPECT_EQ(phone.last_reward, c.coins);
        // "MAIN LAGI": queued again on the same connection.
        client.find_match("ignored");
        pump();
        EXPECT_TRUE(client.in_queue);
        EXPECT_EQ(count("_s_queue"), 2u);
        // Leaves the server, so that the next case starts with a connection of its own.
        client.cancel();
        pump();
    }
}

TEST_F(RaceClientTest, ResultsOutsideAMatchOrMalformedAreNotPaid) {
    queued();
    // Queued but not in a match: the results are neither paid nor kept.
    results({{me(), 20.0, "Me", 0, 0}});
    EXPECT_EQ(phone.pays, 0);
    EXPECT_TRUE(client.results.empty());
    send("_c_match", {Value(1), Value(4), Value(roster({{me(), "Me"}, {70, "Bea"}}))});
    // Two rows of one racer, or a time that is neither -1 nor above 0.
    results({{me(), 20.0, "Me", 0, 0}, {me(), 21.0, "Me", 0, 0}});
    results({{me(), 0.0, "Me", 0, 0}});
    EXPECT_EQ(phone.pays, 0);
    // Refused results must not end the match, or the good ones that follow would go unpaid.
    EXPECT_TRUE(client.in_match);
    results({{70, 20.0, "Bea", 0, 0}, {me(), -1.0, "Me", 0, 0}});
    EXPECT_EQ(phone.pays, 1);
    EXPECT_EQ(phone.last_reward, 10);
}

TEST_F(RaceClientTest, AnOpponentWhoLeavesVanishes) {
    matched();
    client.spawn_remotes();
    send("_c_left", {Value(70)});
    EXPECT_FALSE(client.roster.count(70));
    EXPECT_FALSE(client.remote_nodes.count(70));
    EXPECT_EQ(client.roster_order, (std::vector<int>{me(), 80}));
    EXPECT_NE(std::find(phone.log.begin(), phone.log.end(), "free 70"), phone.log.end());
    // Racers outside the roster (now 70 too) are ignored.
    send("_c_left", {Value(70)});
    EXPECT_EQ(client.roster.size(), 2u);
    send("_c_emote", {Value(70), Value("hi")});
    EXPECT_TRUE(phone.emotes.empty());
    send("_c_emote", {Value(me()), Value("hi")});
    send("_c_emote", {Value(80), Value("gg")});
    // The own emote is shown under peer 0 rather than the own id, and the one from 70, who has
    // left, is missing.
    EXPECT_EQ(phone.emotes, (std::vector<std::string>{"0 hi", "80 gg"}));
}

TEST_F(RaceClientTest, TheServerGoingAwayEndsTheMatch) {
    matched();
    client.emote("hi");
    // An id the client does not know is not sent, so the server hears one emote, not two.
    client.emote("not-an-emote");
    pump();
    EXPECT_EQ(count("_s_emote"), 1u);
    server->close();
    pump();
    EXPECT_FALSE(client.connected || client.in_match || client.in_queue);
    EXPECT_EQ(client.status, "Koneksi ke server putus.");
    EXPECT_EQ(phone.log.back(), "show_online");
    // Not connected: an emote goes nowhere.
    client.emote("hi");
}

// Checks the limits from both sides. Off the ground, 90 downwards is still a jump and 91 a fall;
// on the ground, 21 sideways is a run while 20 to the left is idle.
TEST(RacePose, FrozenHeroesAreReportedByTheirMovement) {
    EXPECT_EQ(race_pose(false, {0, 91}), "fall");
    EXPECT_EQ(race_pose(false, {0, 90}), "jump");
    EXPECT_EQ(race_pose(true, {21, 0}), "run");
    EXPECT_EQ(race_pose(true, {-20, 0}), "idle");
}

// Two phones and the real server role on one in-memory network.
TEST(RaceEndToEnd, TwoPhonesRaceAndArePaidByArrival) {
    FakeClock clock;
    MemoryNetwork network;
    NetOnline server;
    std::vector<std::string> lines;
    server.clock = &clock;
    server.seed = 3;
    const auto levels = std::filesystem::path(::testing::TempDir()) / "race_e2e_levels.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the server starts. It holds a single level, which makes 0 the only map.
    std::ofstream(levels) << R"([{"name": "Satu", "world": 0, "spawn": [100, 500], "finish": [1000, 500]}])";
    server.levels_path = levels.string();
    server.log_line = [&](const std::string& l) { lines.push_back(l); };
    server.links.host = [&](const NetSettings& s, uint16_t port, int&) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
        if (!t->listen("10.0.0.1", port)) return nullptr;
        return t;
    };
    ASSERT_TRUE(server.start_server());
    NetOnline a, b;
    FakePhone pa, pb;
    for (auto [c, p, name] : {std::tuple{&a, &pa, "A"}, std::tuple{&b, &pb, "B"}}) {
        c->clock = &clock;
        c->links.lookup = nullptr;
        c->links.join = [&network](const NetSettings& s, const std::string& address, uint16_t port) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
            if (!t->connect(address, port)) return nullptr;
            return t;
        };
        wire_phone(*c, *p, name);
        // Replaces the rule from wire_phone and so has to come after it.
        c->hooks.map_ok = [](int map) { return map == 0; };
    }
    // Moves the shared clock once per frame, then steps both phones and the server. The server is
    // stepped with zero, so its waits must run on the clock itself.
    auto run = [&](double seconds, int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(seconds / frames);
            a.step(seconds / frames);
            b.step(seconds / frames);
            server.step(0.0);
        }
    };
    a.find_match("10.0.0.1");
    b.find_match("10.0.0.1:1234");
    run(0.1, 5);

    ASSERT_TRUE(a.in_queue && b.in_queue);
    EXPECT_EQ(b.status, "Mencari lawan acak...  (2 di antrean)");
    // Long enough for the server to stop waiting for more players and match the two it has; the
    // short run after it delivers the match.
    run(10.0, 20);
    run(0.1, 3);

    ASSERT_TRUE(a.in_match && b.in_match);
    EXPECT_EQ(a.status, "Lawan ditemukan! 2 pemain.");
    EXPECT_EQ(pa.gacha, (std::vector<int>{0}));
    a.spawn_remotes();
    b.spawn_remotes();
    pa.playing = pb.playing = true;
    run(1.0, 60);
    // One second at 20 states a second brings about 20; 15 leaves room for the start and for
    // states still on their way.
    EXPECT_GE(pb.states[a.my_id()], 15);
    EXPECT_GE(pa.states[b.my_id()], 15);
    // B's finish claimed from the spawn is refused; A finishes at the finish.
    pb.clock = 0.5;
    // B's hero still stands at x 100, the spawn, 900 short of the finish at x 1000.
    b.on_finish();
    run(0.1, 3);
    EXPECT_EQ(lines.back(), "[server] finis ditolak: " + std::to_string(b.my_id()) + " (jauh dari finis)");
    pa.hero = {1000, 500};
    pa.clock = 1.0;
    a.on_finish();
    run(0.1, 3);
    EXPECT_EQ(a.my_place, 1);
    EXPECT_EQ(pb.toasts.back(), "A finis #1  (00:01)");
    // B never counted: the match ends 45 s after A's finish.
    run(46.0, 50);
    EXPECT_EQ(pa.last_reward, 120);
    // B called on_finish, but the refused claim counts for nothing: B is paid like a racer who
    // never arrived, and the race still counts as run.
    EXPECT_EQ(pb.last_reward, 10);
    EXPECT_EQ(pa.paid_total.race_wins, 1);
    EXPECT_EQ(pb.paid_total.races, 1);
    EXPECT_EQ(a.results.size(), 2u);
    // B is listed after A, with -1 in place of a time.
    EXPECT_EQ(a.results[1].time, -1.0);
}

}  // namespace
}  // namespace pz
