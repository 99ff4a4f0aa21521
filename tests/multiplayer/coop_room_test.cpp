// Four rooms on one in-memory network, each with a fake hub that records
// what the room asked of it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/net/enet_transport.hpp"
#include "engine/net/memory_transport.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/race_protocol.hpp"

namespace pz {
namespace {

// Stands where the game would be, behind a room's hooks. Single values hold the last thing the
// room reported, while the lists and the completes counter gather every call, so tests can tell a
// repeated call from a single one.
struct FakeHub {
    std::vector<std::string> log;
    // 0 while the key is at home, -1 once it is delivered, otherwise the id of the player carrying
    // it.
    int key = 0;
    bool gate = false;
    int count = 0, total = 0;
    int completes = 0;
    std::vector<int> bodies;
    // One entry for each state handed on, holding the id of the player it came from; the state's
    // own values are dropped.
    std::vector<int> body_states;
    // Entries read "id emote"; the phone that sent the emote sees itself as id 0.
    std::vector<std::string> emotes;
};

// Rooms and hubs run in parallel, the same index belonging to one phone. The clock and the network
// are declared first and so destroyed last, because the rooms point to the one and their
// transports refer to the other.
class CoopRoomTest : public ::testing::Test {
protected:
    FakeClock clock;
    MemoryNetwork network;
    // Held through pointers because the hooks keep references to the rooms and hubs themselves;
    // growing the vectors moves only the pointers.
    std::vector<std::unique_ptr<NetCoop>> rooms;
    std::vector<std::unique_ptr<FakeHub>> hubs;

    NetCoop& make(const std::string& name) {
        rooms.push_back(std::make_unique<NetCoop>());
        hubs.push_back(std::make_unique<FakeHub>());
        NetCoop& n = *rooms.back();
        FakeHub& h = *hubs.back();
        // Room timeouts follow this clock, so they pass only when a test advances it, by pump or
        // by hand.
        n.clock = &clock;
        n.port = 47110;
        n.beacon_address = "127.0.0.1";
        n.disc_port = 47391;  // announcements stay on loopback
        // The listening address is fixed, which is why the guests of open_room join 10.0.0.1. A
        // test that needs another address puts in a link of its own after make.
        n.links.host = [this](const NetSettings& s, uint16_t port, int& error) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<MemoryTransport>(network, coop_protocol(), s);
            if (!t->listen("10.0.0.1", port)) {
                error = 98;
                return nullptr;
            }
            return t;
        };
        // A connection that cannot be started gives a null transport, as a failed listen does in
        // the host link.
        n.links.join = [this](const NetSettings& s, const std::string& address, uint16_t port) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<MemoryTransport>(network, coop_protocol(), s);
            if (!t->connect(address, port)) return nullptr;
            return t;
        };
        n.hooks.my_info = [name] {
            PlayerInfo p;
            p.name = name;
            return p;
        };
        n.hooks.start_coop = [&h](int64_t seed, int stage) { h.log.push_back("start " + std::to_string(seed) + " " + std::to_string(stage)); };
        n.hooks.complete_level = [&h] { h.completes++; };
        n.hooks.key_changed = [&h](int k) { h.key = k; };
        n.hooks.gate_changed = [&h](bool g) { h.gate = g; };
        n.hooks.reached_changed = [&h](int c, int t) { h.count = c; h.total = t; };
        // The null entry marks the peer as having a body without any scene node being built, so
        // the room can go on to deliver that peer's states to body_state.
        n.hooks.spawn_body = [&h, &n](int peer, const PlayerInfo&, int) {
            h.bodies.push_back(peer);
            n.remote_nodes[peer] = nullptr;
        };
        n.hooks.free_body = [&h](int peer) { h.log.push_back("free " + std::to_string(peer)); };
        n.hooks.body_state = [&h](int peer, Vec2, Vec2, double, const std::string&, bool) { h.body_states.push_back(peer); };
        n.hooks.show_emote = [&h](int peer, const std::string& id) { h.emotes.push_back(std::to_string(peer) + " " + id); };
        return n;
    }

    // Each round is 10 ms of fake time and steps every room once, in the order they were made. The
    // default of 6 rounds leaves room for a request to reach the host and for its result to come
    // back to the guests.
    void pump(int rounds = 6) {
        for (int i = 0; i < rounds; ++i) {
            clock.advance(0.01);
            for (auto& r : rooms) r->step(0.01);
        }
    }

    // A host and `guests` joined guests, all in the roster.
    void open_room(int guests) {
        // The host must be made first: host() and hub(0) rely on its being at index 0. It also has
        // to listen before the first guest joins.
        NetCoop& h = make("Host");
        ASSERT_TRUE(h.host());
        for (int i = 0; i < guests; ++i) make("Guest" + std::to_string(i + 1)).join("10.0.0.1");
        pump();
        // The host is in its own roster, so open_room(2) must give 3 players.
        ASSERT_EQ(h.players.size(), static_cast<size_t>(guests + 1));
    }
    NetCoop& host() { return *rooms[0]; }
    // Guests count from 1 here, as index 0 is the host; guest(i) and hub(i) belong together.
    NetCoop& guest(int i) { return *rooms[i]; }
    FakeHub& hub(int i) { return *hubs[i]; }
};

TEST_F(CoopRoomTest, RosterAndStatusFollowTheRoom) {
    open_room(2);
    EXPECT_TRUE(host().status.starts_with("Room dibuat! IP kamu: "));
    EXPECT_EQ(guest(1).status, "Terhubung! Menunggu host memulai...");
    for (int i = 1; i <= 2; ++i) {
        // Every guest holds the host's full list of ids, its own and the other guest's included,
        // with the host under id 1.
        EXPECT_EQ(guest(i).ids(), host().ids());
        EXPECT_EQ(guest(i).players.at(1).name, "Host");
        EXPECT_NE(guest(i).my_id(), 1);
    }
}

// A typed name is looked up off the main loop; the frame step picks the answer up.
TEST_F(CoopRoomTest, JoiningByNameDoesNotHoldTheFrame) {
    std::ifstream hosts("/etc/hosts");
    const std::string text((std::istreambuf_iterator<char>(hosts)), std::istreambuf_iterator<char>());
    if (text.find("localhost") == std::string::npos) GTEST_SKIP() << "no localhost in /etc/hosts: it would be asked of a name server";
    NetCoop& h = make("Host");
    h.links.host = [this](const NetSettings& s, uint16_t port, int&) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, coop_protocol(), s);
        if (!t->listen("127.0.0.1", port)) return nullptr;
        return t;
    };
    ASSERT_TRUE(h.host());
    NetCoop& g = make("Guest");
    // The spaces belong to the test: the status repeats the name as it was typed, while the lookup
    // still has to find localhost.
    g.join(" localhost ");
    EXPECT_EQ(g.status, "Menghubungkan ke  localhost ...");
    // The room counts as active from the moment of the call, before the lookup has an answer.
    EXPECT_TRUE(g.active);
    // The lookup takes real time on another thread, so the loop really sleeps as well as moving
    // the fake clock. It gives up after 400 rounds, which is at least 2 seconds of real time.
    for (int i = 0; i < 400 && h.players.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pump(1);
    }
    EXPECT_EQ(h.players.size(), 2u);
    EXPECT_EQ(g.status, "Terhubung! Menunggu host memulai...");
}

TEST_F(CoopRoomTest, HostAloneOpensTheGateAndCompletes) {
    open_room(0);
    // Nothing is pumped from here on: the host's own reports must take effect within the call,
    // without a trip over the network.
    host().start_game();
    EXPECT_EQ(hub(0).log.size(), 1u);
    EXPECT_TRUE(host().in_game);
    // One press is enough here because the host is the only player; with three players in the room
    // a single press leaves the gate shut.
    host().report_button(true);
    EXPECT_TRUE(hub(0).gate);
    host().request_key();
    host().deliver_key();
    EXPECT_EQ(host().key_holder, -1);
    host().report_reached();
    EXPECT_EQ(hub(0).completes, 1);
    // Completing the stage also takes the room out of the game.
    EXPECT_FALSE(host().in_game);
}

TEST_F(CoopRoomTest, FirstKeyRequestWinsAndEveryoneSeesIt) {
    open_room(2);
    host().start_game();
    pump();
    // The later joiner asks first, so the test tells the order of the requests apart from the
    // order of the players.
    guest(2).request_key();
    guest(1).request_key();
    pump();
    const int winner = guest(2).my_id();
    // The holder is stored as the carrier's id, and every phone must hold the same one, the loser
    // of the race included.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rooms[i]->key_holder, winner) << i;
    // The carrier leaves: the key goes home on every phone.
    guest(2).leave();
    // The longer pump leaves time for the host to notice the departure and to tell the remaining
    // guest.
    pump(20);
    EXPECT_EQ(host().key_holder, 0);
    EXPECT_EQ(guest(1).key_holder, 0);
    EXPECT_EQ(guest(1).players.size(), 2u);
}

TEST_F(CoopRoomTest, GateNeedsTwoAndStaysOpen) {
    open_room(2);
    host().start_game();
    pump();
    guest(1).report_button(true);
    pump();
    EXPECT_FALSE(guest(1).gate_open);
    // Two of the three players are enough; the host never steps on its button.
    guest(2).report_button(true);
    pump();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rooms[i]->gate_open) << i;
    // Both step off again, and the gate must not close: once open, it no longer depends on the
    // button.
    guest(1).report_button(false);
    guest(2).report_button(false);
    pump();
    EXPECT_TRUE(host().gate_open);
}

TEST_F(CoopRoomTest, CompletionWaitsForEveryPlayerNotACount) {
    open_room(2);
    host().start_game();
    pump();
    guest(1).request_key();
    pump();
    guest(1).deliver_key();
    pump();
    // The same guest reports twice and must count once. A plain counter would reach 3 of 3 with
    // the host's report and end the stage without guest 2.
    guest(1).report_reached();
    guest(1).report_reached();
    host().report_reached();
    pump();
    EXPECT_EQ(hub(1).count, 2);
    EXPECT_EQ(hub(1).total, 3);
    EXPECT_EQ(hub(0).completes, 0);
    // The last one leaves while the others wait: the next arrival completes.
    guest(2).leave();
    pump(20);
    // Everyone still in the room has arrived by now, yet the departure alone does not complete the
    // stage. It is checked on an arrival, so the repeated report below sets it off.
    EXPECT_EQ(hub(0).completes, 0);
    guest(1).report_reached();
    pump();
    EXPECT_EQ(hub(0).completes, 1);
    EXPECT_EQ(hub(1).completes, 1);
}

TEST_F(CoopRoomTest, LateJoinerGetsTheSharedStateAndCompletes) {
    open_room(1);
    host().start_game();
    pump();
    // With two players both have to be on the button, while one of them can fetch and deliver the
    // key alone. The newcomer must find both results already in place.
    host().report_button(true);
    guest(1).report_button(true);
    host().request_key();
    host().deliver_key();
    pump();
    ASSERT_TRUE(host().gate_open);
    NetCoop& late = make("Late");
    late.join("10.0.0.1");
    pump();
    // The newcomer is put into the running stage without a second start_game, and gets the open
    // gate and the delivered key with it.
    EXPECT_TRUE(late.in_game);
    EXPECT_TRUE(late.gate_open);
    EXPECT_EQ(late.key_holder, -1);
    // The others make a body for the newcomer mid-stage.
    EXPECT_NE(std::find(hub(1).bodies.begin(), hub(1).bodies.end(), late.my_id()), hub(1).bodies.end());
    host().report_reached();
    guest(1).report_reached();
    pump();
    // The two earlier players have arrived, but the newcomer counts among those waited for, so its
    // own report has to be the one that completes.
    EXPECT_EQ(hub(0).completes, 0);
    late.report_reached();
    pump();
    EXPECT_EQ(hubs.back()->completes, 1);
}

TEST_F(CoopRoomTest, StatesReachOnlyBodiesAndEmotesRunOnTheSender) {
    open_room(2);
    host().start_game();
    pump();
    // Bodies are made by hand here, since the fake start_coop hook only writes to the log. Without
    // them the states would have nobody to go to.
    for (auto& r : rooms) r->spawn_remotes();
    // Only the guests are given a hero to report. The host sends no states of its own, so what
    // guest 2 receives can only be guest 1's, passed on by the host.
    for (int i = 1; i <= 2; ++i)
        rooms[i]->hooks.own_state = [](Vec2& p, Vec2& v, double& f, std::string& st) {
            p = {100, 200};
            v = {};
            f = 1.0;
            st = "idle";
            return true;
        };
    pump(12);
    // The host forwards guest 1's states to guest 2.
    EXPECT_FALSE(hub(2).body_states.empty());
    EXPECT_NE(std::find(hub(2).body_states.begin(), hub(2).body_states.end(), guest(1).my_id()), hub(2).body_states.end());
    guest(1).emote("hi");
    pump();
    // The sender shows its own emote under id 0, while the host and the other guest see it under
    // the sender's id.
    EXPECT_EQ(hub(1).emotes, std::vector<std::string>{"0 hi"});
    EXPECT_EQ(hub(2).emotes, std::vector<std::string>{std::to_string(guest(1).my_id()) + " hi"});
    EXPECT_EQ(hub(0).emotes, hub(2).emotes);
    // An unknown emote id must reach nobody, so guest 2 still has the single entry from before.
    guest(1).emote("not-an-emote");
    pump();
    EXPECT_EQ(hub(2).emotes.size(), 1u);
}

TEST_F(CoopRoomTest, HostOnlyKindsFromAGuestAreRefused) {
    open_room(1);
    host().start_game();
    pump();
    // The packets are encoded by hand and handed to the transport as raw bytes, because the point
    // is what the host does with them on arrival.
    auto* t = dynamic_cast<MemoryTransport*>(guest(1).transport());
    ASSERT_NE(t, nullptr);
    const auto before = host().transport()->stats().not_allowed;
    for (const char* kind : {"_roster", "_start", "_key_changed", "_gate", "_reached_count", "_complete"}) {
        const KindSpec* k = coop_protocol()->find(kind);
        // The arguments fit each kind's table entry, so the packets are well formed and are
        // refused for who sent them, not for what they hold. _complete takes none.
        ValueList args;
        if (std::string(kind) == "_start") args = {Value(5), Value(3)};
        if (std::string(kind) == "_key_changed") args = {Value(2)};
        if (std::string(kind) == "_gate") args = {Value(true)};
        if (std::string(kind) == "_reached_count") args = {Value(1), Value(2)};
        if (std::string(kind) == "_roster") args = {Value(ValueMap{})};
        auto bytes = encode_packet(*k, guest(1).my_id(), 0, args);
        ASSERT_TRUE(bytes) << kind;
        t->send_raw(HOST_ID, CHANNEL_RELIABLE, *bytes);
    }
    pump();
    // Six kinds were sent, and each must be counted once as not allowed.
    EXPECT_EQ(host().transport()->stats().not_allowed - before, 6u);
    // Each check answers one of the packets: the key would read 2, the stage 3, and the empty
    // roster would have cleared the players.
    EXPECT_EQ(host().key_holder, 0);
    EXPECT_FALSE(host().gate_open);
    EXPECT_EQ(host().stage, 0);
    EXPECT_EQ(hub(0).completes, 0);
    EXPECT_EQ(host().players.size(), 2u);
}

TEST_F(CoopRoomTest, AGuestTakesPassedOnMessagesOnlyForAnotherPlayerOfTheRoom) {
    open_room(2);
    host().start_game();
    pump();
    for (auto& r : rooms) r->spawn_remotes();
    // Here the host is the one sending by hand, so each packet can name any player as its origin.
    auto* t = dynamic_cast<MemoryTransport*>(host().transport());
    ASSERT_NE(t, nullptr);
    const PeerId me = guest(1).my_id(), other = guest(2).my_id();
    // A packet is taken only when its origin is another player of the room and its kind is one
    // that gets passed on. Each refused case breaks one of these two conditions.
    struct Case {
        const char* kind;
        PeerId origin;
        ValueList args;
        bool taken;
    } cases[] = {
        {"_emote", other, {Value("hi")}, true},
        {"_emote", me, {Value("hi")}, false},        // this phone's own name
        {"_emote", 9, {Value("hi")}, false},         // nobody of the room
        {"_state", 9, {Value(Vec2{1, 2}), Value(Vec2{}), Value(1.0), Value("idle")}, false},
        {"_state", other, {Value(Vec2{1, 2}), Value(Vec2{}), Value(1.0), Value("idle")}, true},
        {"_ask_key", other, {}, false},              // only states and emotes are passed on
        {"_button", other, {Value(true)}, false},
        {"_hello", other, {player_info_to_value(PlayerInfo{})}, false},
    };
    uint16_t seq = 100;
    for (const Case& c : cases) {
        // The lists are cleared for each case, so anything found afterwards came from that case's
        // packet. No own_state hook is set in this test, so no ordinary states mix in.
        hub(1).emotes.clear();
        hub(1).body_states.clear();
        const auto refused = guest(1).refused_relays;
        const KindSpec* k = coop_protocol()->find(c.kind);
        auto bytes = encode_packet(*k, c.origin, seq++, c.args);
        ASSERT_TRUE(bytes) << c.kind;
        // The channel follows the kind's delivery: states travel on the unreliable channel, the
        // rest on the reliable one.
        t->send_raw(me, k->delivery == Delivery::Unreliable ? CHANNEL_STATE : CHANNEL_RELIABLE, *bytes);
        pump();
        const bool taken = !hub(1).emotes.empty() || !hub(1).body_states.empty();
        EXPECT_EQ(taken, c.taken) << c.kind << " from " << c.origin;
        // A refused packet raises the counter by exactly one, and a taken one leaves it alone.
        EXPECT_EQ(guest(1).refused_relays - refused, c.taken ? 0u : 1u) << c.kind << " from " << c.origin;
    }
    EXPECT_EQ(guest(1).key_holder, 0);
    EXPECT_EQ(guest(1).players.size(), 3u);
}

TEST_F(CoopRoomTest, WithoutAHelloRequestsAreRefusedAndThePeerKicked) {
    NetCoop& h = make("Host");
    ASSERT_TRUE(h.host());
    h.start_game();
    NetSettings s;
    s.role = Role::Coop;
    // The fingerprint and the role match the host's, so the connection itself succeeds and only
    // the missing hello is left to be tested.
    s.version = coop_protocol()->fingerprint();
    s.clock = &clock;
    // A bare transport without a room behind it, so nobody sends the hello that a joining room
    // would send.
    MemoryTransport rogue(network, coop_protocol(), s);
    ASSERT_TRUE(rogue.connect("10.0.0.1", 47110));
    // pump steps only the rooms, so this transport has to be polled by hand for the connection to
    // come about.
    for (int i = 0; i < 3; ++i) { rogue.poll(); pump(1); }
    ASSERT_TRUE(rogue.is_connected());
    rogue.send(HOST_ID, "_ask_key");
    rogue.send(HOST_ID, "_button", {Value(true)});
    rogue.send(HOST_ID, "_reached");
    rogue.poll();
    pump();
    // All three requests are counted as early, and none of them changes the key or the gate.
    EXPECT_EQ(h.transport()->stats().early, 3u);
    EXPECT_EQ(h.key_holder, 0);
    EXPECT_FALSE(h.gate_open);
    // One jump of the fake clock takes the peer past the time in which a hello is awaited; no real
    // waiting is needed.
    clock.advance(5.1);
    pump();
    // The peer learns that it was dropped only by polling.
    rogue.poll();
    EXPECT_FALSE(rogue.is_connected());
}

TEST_F(CoopRoomTest, HostGoingAwaySendsGuestsBack) {
    open_room(1);
    bool back = false;
    // The hook is set before the host leaves, as it is called while the guest is being pumped.
    guest(1).hooks.host_went_away = [&back] { back = true; };
    host().leave();
    pump(20);
    EXPECT_EQ(guest(1).status, "Host keluar dari room.");
    EXPECT_FALSE(guest(1).active);
    EXPECT_TRUE(back);
}

// Announcements and the search over loopback: the room is listed, then the
// list keeps it after it stops announcing, until the next search.
TEST_F(CoopRoomTest, SearchListsAnnouncedRoom) {
    NetCoop& h = make("Budi");
    // Both rooms must use the same port to find each other, and it differs from the fixture's, so
    // other rooms' announcements stay out of the list.
    h.disc_port = 47393;
    NetCoop& finder = make("Siti");
    finder.disc_port = 47393;
    finder.beacon_bind = "127.0.0.1";
    int changes = 0;
    finder.rooms_changed.connect([&changes] { changes++; });
    finder.search();
    EXPECT_EQ(finder.status, "Mencari room di WiFi yang sama...");
    ASSERT_TRUE(h.host());
    // Announcements go over real loopback sockets, so a short real sleep lies between sending and
    // reading. The fake clock stands still here; the announcing is driven by the step's own 0.1 s.
    for (int i = 0; i < 30 && finder.rooms.empty(); ++i) {
        h.step(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        finder.step(0.1);
    }
    // The list is keyed by the address the announcement came from, and the count of 1 is the host
    // alone.
    ASSERT_EQ(finder.rooms.count("127.0.0.1"), 1u);
    EXPECT_EQ(finder.rooms["127.0.0.1"].name, "Budi");
    EXPECT_EQ(finder.rooms["127.0.0.1"].count, 1);
    h.leave();
    finder.step(0.1);
    EXPECT_EQ(finder.rooms.size(), 1u);
    finder.search();
    EXPECT_TRUE(finder.rooms.empty());
    EXPECT_GE(changes, 3);
}

TEST(CoopTables, Beacon) {
    struct Case {
        std::string payload;
        bool ok;
        std::string name;
        int count;
    };
    // Only a JSON object with the right "g" is taken. A missing or empty name becomes "Room",
    // control characters are dropped, and the count is held between 1 and 4, so 99 gives 4 and -3
    // gives 1. An overlong payload is refused whole, not shortened.
    const std::vector<Case> cases = {
        {R"({"g":"pipolozan","n":"Budi","c":2})", true, "Budi", 2},
        {R"({"g":"pipolozan"})", true, "Room", 1},
        {R"({"g":"pipolozan","n":"","c":99})", true, "Room", 4},
        {R"({"g":"pipolozan","n":"A\u0007B","c":-3})", true, "AB", 1},
        {R"({"g":"other","n":"X","c":2})", false, "", 0},
        {R"([1,2])", false, "", 0},
        {"not json", false, "", 0},
        {R"({"g":"pipolozan","n":")" + std::string(600, 'x') + R"("})", false, "", 0},
    };
    for (const auto& c : cases) {
        // A fresh room for each case, so nothing read from the case before can make this one pass.
        CoopRoom room;
        ASSERT_EQ(parse_room_beacon(c.payload, room), c.ok) << c.payload.substr(0, 40);
        if (!c.ok) continue;
        EXPECT_EQ(room.name, c.name);
        EXPECT_EQ(room.count, c.count);
    }
    EXPECT_EQ(room_beacon_payload("Budi \"B\"", 3), R"({"g":"pipolozan","n":"Budi \"B\"","c":3})");
}

TEST(CoopTables, LocalIpAndPose) {
    EXPECT_EQ(pick_local_ip({"127.0.0.1", "fe80::1", "8.8.8.8", "172.16.0.4", "10.0.0.2"}), "172.16.0.4");
    EXPECT_EQ(pick_local_ip({"127.0.0.1", "8.8.8.8"}), "?");
    EXPECT_EQ(pick_local_ip({}), "?");
    struct Case {
        bool frozen, floor;
        Vec2 vel;
        const char* pose;
    };
    // The order of the checks shows in the cases. Frozen gives "idle" whatever the speed; in the
    // air a downward speed above 90 is "fall" and the rest "jump"; on the floor more than 20
    // sideways, either way, is "run". Each limit is tried on both sides: 90 and 91, 20 and 21.
    for (const Case& c : std::vector<Case>{{true, false, {300, 500}, "idle"},
                                          {false, false, {0, 91}, "fall"},
                                          {false, false, {0, 90}, "jump"},
                                          {false, true, {21, 0}, "run"},
                                          {false, true, {-21, 0}, "run"},
                                          {false, true, {20, 0}, "idle"}})
        EXPECT_EQ(coop_pose(c.frozen, c.floor, c.vel), c.pose) << c.vel.x << "," << c.vel.y;
}

// The version a phone and its host compare before anything else: a change
// to either table's wire form is made on purpose, and then here as well.
TEST(CoopTables, BothWireTablesKeepTheirVersions) {
    struct Case {
        const char* table;
        std::shared_ptr<const Protocol> proto;
        uint16_t version;
        size_t kinds;
    };
    for (const Case& c : {Case{"co-op", coop_protocol(), 0x7b41, 14}, Case{"race", race_protocol(), 0x03dc, 12}}) {
        // On a mismatch the message prints the actual fingerprint in hex, the form in which the
        // expected value is written above.
        EXPECT_EQ(c.proto->fingerprint(), c.version) << c.table << " " << std::hex << c.proto->fingerprint();
        EXPECT_EQ(c.proto->kinds().size(), c.kinds) << c.table;
    }
}

TEST(CoopTables, StateBoundsAreRefusedAtDecode) {
    auto proto = coop_protocol();
    const KindSpec& state = *proto->find("_state");
    // encode_packet gives no bytes when a value lies outside its kind's bounds. This packet sits
    // on the limits themselves and must pass; each one after it breaks a single bound: position,
    // speed, facing, then the name of the pose.
    EXPECT_TRUE(encode_packet(state, 2, 1, {Value(Vec2{1e5, -1e5}), Value(Vec2{5000, 0}), Value(-1.0), Value("fall")}));
    EXPECT_FALSE(encode_packet(state, 2, 1, {Value(Vec2{1e5 + 10, 0}), Value(Vec2{}), Value(1.0), Value("idle")}));
    EXPECT_FALSE(encode_packet(state, 2, 1, {Value(Vec2{}), Value(Vec2{5001, 0}), Value(1.0), Value("idle")}));
    EXPECT_FALSE(encode_packet(state, 2, 1, {Value(Vec2{}), Value(Vec2{}), Value(1.5), Value("idle")}));
    EXPECT_FALSE(encode_packet(state, 2, 1, {Value(Vec2{}), Value(Vec2{}), Value(1.0), Value("dance")}));
    PlayerInfo p;
    p.name = "Pipo";
    // Skin 54 is the first number refused and 53 the last accepted.
    p.skin = 54;
    EXPECT_FALSE(encode_packet(*proto->find("_hello"), 2, 0, {player_info_to_value(p)}));
    p.skin = 53;
    auto bytes = encode_packet(*proto->find("_hello"), 2, 0, {player_info_to_value(p)});
    ASSERT_TRUE(bytes);
    auto back = decode_packet(*proto, CHANNEL_RELIABLE, *bytes);
    ASSERT_EQ(back.error, DecodeError::None);
    EXPECT_EQ(player_info_from_value(back.args[0]).name, "Pipo");
}

// A full room over real ENet on loopback: the fourth guest is refused quickly.
TEST(CoopEnet, FourthGuestIsRefused) {
    // No links and no clock are set here, so these rooms use real sockets and real time.
    std::vector<std::unique_ptr<NetCoop>> rooms;
    auto add = [&] {
        rooms.push_back(std::make_unique<NetCoop>());
        rooms.back()->disc_port = 47392;
        rooms.back()->beacon_address = "127.0.0.1";
        rooms.back()->port = 47310;
        rooms.back()->hooks.my_info = [] { return PlayerInfo{.name = "P"}; };
        return rooms.back().get();
    };
    NetCoop* h = add();
    ASSERT_TRUE(h->host());
    for (int i = 0; i < 3; ++i) add()->join("127.0.0.1");
    // Stops when the condition holds or the time is up, without saying which, so the check after
    // each call decides. Stepping 5 ms and sleeping 5 ms keeps the rooms' time close to real time.
    auto pump_until = [&](auto done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            for (auto& r : rooms) r->step(0.005);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    pump_until([&] { return h->players.size() == 4; }, 3.0);
    ASSERT_EQ(h->players.size(), 4u);
    NetCoop* fourth = add();
    fourth->join("127.0.0.1");
    const auto t0 = std::chrono::steady_clock::now();
    // The wait allows 2 seconds but the check below only 1, so a refusal that comes late fails on
    // its duration.
    pump_until([&] { return !fourth->active; }, 2.0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0);
    EXPECT_EQ(fourth->status, "Gagal terhubung. Pastikan satu WiFi/hotspot dan IP benar.");
    // The refused guest must not push anyone out: the host and its three guests remain.
    EXPECT_EQ(h->players.size(), 4u);
}

}  // namespace
}  // namespace pz
