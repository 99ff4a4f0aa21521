// The transport's rules (ids, refusals, who may send what, rates, stale
// states) over the in-memory transport, with a fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/net/memory_transport.hpp"
#include "engine/net/rate_limit.hpp"
#include "engine/net/transport_node.hpp"
#include "engine/core/scene_tree.hpp"
#include "sample_protocol.hpp"

namespace pz {
namespace {

constexpr uint16_t PORT = 47110;

// What one end heard, in order.
struct Ear {
    std::vector<std::string> events;
    std::vector<Message> messages;
    // The handlers capture this, so an Ear must stay at one address, and alive, for as long as the
    // transport may raise events. A departure reads like "left 3 closed": the id, then the
    // reason's name.
    void attach(Transport& t) {
        t.peer_connected.connect([this](PeerId id) { events.push_back("joined " + std::to_string(id)); });
        t.peer_disconnected.connect([this](PeerId id, CloseReason r) {
            events.push_back("left " + std::to_string(id) + " " + close_reason_name(r));
        });
        t.connect_failed.connect([this](CloseReason r) { events.push_back(std::string("failed ") + close_reason_name(r)); });
    }
    void hear(Transport& t, const char* kind) {
        t.on(kind, [this](const Message& m) { messages.push_back(m); });
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.kind() + " from " + std::to_string(m.from));
        return out;
    }
};

class Room : public ::testing::Test {
protected:
    // The settings given to the transports point at this clock, so it is declared ahead of them
    // and outlives them. Timeouts and rates move on when a test advances it.
    FakeClock clock;
    MemoryNetwork net;
    std::shared_ptr<Protocol> proto = testing::sample_protocol();
    std::unique_ptr<MemoryTransport> host;
    Ear host_ear;
    std::vector<std::unique_ptr<MemoryTransport>> guests;
    // Held by pointer because handlers remember an Ear's address, which growth of the vector would
    // otherwise change. An ear has the same index as its guest in guests.
    std::vector<std::unique_ptr<Ear>> guest_ears;

    NetSettings settings(Role role = Role::Coop, uint16_t version = 1) {
        NetSettings s;
        s.role = role;
        s.version = version;
        s.clock = &clock;
        return s;
    }

    // The host gets no handler for _results or _key_changed here, and some tests count on that
    // gap. ASSERT_TRUE returns from this function only, not from the test that called it.
    void open_host(NetSettings s) {
        host = std::make_unique<MemoryTransport>(net, proto, s);
        ASSERT_TRUE(host->listen("10.0.0.1", PORT));
        host_ear.attach(*host);
        for (const char* k : {"_hello", "_state", "_ask_key", "_button", "_emote", "_grid", "_start"}) host_ear.hear(*host, k);
    }
    void SetUp() override { open_host(settings()); }

    // Only places the request: the guest has no id until the host has polled and the guest has
    // polled after it, as pump does. connect reports true even where nobody listens; the failure
    // comes later as an event. The reference stays good as guests grows, since the vector holds
    // pointers.
    MemoryTransport& add_guest(NetSettings s, const char* address = "10.0.0.1", std::optional<uint32_t> word = {}) {
        guests.push_back(std::make_unique<MemoryTransport>(net, proto, s));
        guest_ears.push_back(std::make_unique<Ear>());
        MemoryTransport& g = *guests.back();
        Ear& e = *guest_ears.back();
        e.attach(g);
        for (const char* k : {"_roster", "_start", "_state", "_emote", "_key_changed"}) e.hear(g, k);
        EXPECT_TRUE(word ? g.connect_with_word(address, PORT, *word) : g.connect(address, PORT));
        return g;
    }
    MemoryTransport& add_guest() { return add_guest(settings()); }

    // The host polls first, so within one round it can admit a guest and the guest can read its
    // welcome. host is tested each round because a handler may have reset it during a poll.
    void pump(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            if (host) host->poll();
            for (auto& g : guests)
                if (g) g->poll();
        }
    }

    // A hand-made state packet from a guest, speaking for `origin`.
    void raw_state(MemoryTransport& from, PeerId origin, uint16_t seq, double x) {
        auto bytes = encode_packet(*proto->find("_state"), origin, seq, {Vec2{x, 0}, Vec2{}, 1.0, "run"});
        ASSERT_TRUE(bytes);
        from.send_raw(HOST_ID, CHANNEL_STATE, *bytes);
    }
};

// ---- ids and admission ----------------------------------------------------------

TEST_F(Room, HostIsOneAndEveryGuestGetsAFreshIdAsItsFirstMessage) {
    // Ids follow the order of connecting, from 2 up, because 1 is the host's. Zero means not yet
    // welcomed.
    MemoryTransport& a = add_guest();
    MemoryTransport& b = add_guest();
    MemoryTransport& c = add_guest();
    // The welcome must be there before any other message: the host greets at once.
    host->peer_connected.connect([&](PeerId id) { host->send(id, "_emote", {"halo"}); });
    EXPECT_EQ(a.my_id(), 0u);
    EXPECT_FALSE(a.send(HOST_ID, "_ask_key"));  // not welcomed yet
    pump();
    EXPECT_EQ(host->my_id(), HOST_ID);
    EXPECT_EQ(a.my_id(), 2u);
    EXPECT_EQ(b.my_id(), 3u);
    EXPECT_EQ(c.my_id(), 4u);
    EXPECT_EQ(host->peers(), (std::vector<PeerId>{2, 3, 4}));
    EXPECT_EQ(guest_ears[0]->events, (std::vector<std::string>{"joined 1"}));
    EXPECT_EQ(guest_ears[0]->kinds(), (std::vector<std::string>{"_emote from 1"}));

    // Leaving and coming back never brings an old id back.
    b.close();
    pump();
    EXPECT_EQ(host->peers(), (std::vector<PeerId>{2, 4}));
    // The same transport object connects again with its handlers still attached. It held 3, but 4
    // was the last id given out, so it returns as 5.
    ASSERT_TRUE(b.connect("10.0.0.1", PORT));
    pump();
    EXPECT_EQ(b.my_id(), 5u);
    EXPECT_EQ(host_ear.events, (std::vector<std::string>{"joined 2", "joined 3", "joined 4", "left 3 closed", "joined 5"}));
}

// Three guests fill the room under the default settings, and it stays full for every case. The
// version and role cases still hear their own reason instead of "full", so those checks must come
// before the head count.
TEST_F(Room, RefusalsCarryTheirReason) {
    for (int i = 0; i < 3; ++i) add_guest();
    pump();
    struct Case {
        const char* what;
        NetSettings settings;
        std::string heard;
    };
    const Case cases[] = {
        {"a fourth guest", settings(), "failed full"},
        {"another version", settings(Role::Coop, 2), "failed wrong version"},
        {"the race role", settings(Role::Race, 1), "failed wrong role"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryTransport& g = add_guest(c.settings);
        pump();
        EXPECT_FALSE(g.is_open());
        EXPECT_EQ(g.my_id(), 0u);
        EXPECT_EQ(guest_ears.back()->events, (std::vector<std::string>{c.heard}));
    }
    // Another program's request altogether.
    add_guest(settings(), "10.0.0.1", 0x12345678u);
    pump();
    EXPECT_EQ(guest_ears.back()->events, (std::vector<std::string>{"failed wrong role"}));
    EXPECT_EQ(host->peers().size(), 3u);
    EXPECT_EQ(host_ear.events.size(), 3u);  // refused ones never joined
}

// An address without a listener fails while the clock stands still, a silent host only after a
// wait that ends between 4.9 s and 4.9 + 0.2 = 5.1 s. The second half polls the guest alone,
// because pump would let the host answer.
TEST_F(Room, ConnectingToNobodyOrToASilentHostFails) {
    add_guest(settings(), "10.0.0.9");
    pump();
    EXPECT_EQ(guest_ears[0]->events, (std::vector<std::string>{"failed lost"}));

    // A host that never answers: the wait for the welcome runs out.
    MemoryTransport& waiting = add_guest();
    waiting.poll();
    clock.advance(4.9);
    waiting.poll();
    EXPECT_TRUE(guest_ears[1]->events.empty());
    clock.advance(0.2);
    waiting.poll();
    EXPECT_EQ(guest_ears[1]->events, (std::vector<std::string>{"failed lost"}));
    EXPECT_FALSE(waiting.is_open());
}

// close tells the other end and raises no event at the end that called it, so a keeps only its
// earlier "joined 1".
TEST_F(Room, GracefulCloseReachesTheOtherEnd) {
    MemoryTransport& a = add_guest();
    add_guest();
    pump();
    a.close();
    pump();
    EXPECT_EQ(host_ear.events.back(), "left 2 closed");
    host->close();
    pump();
    EXPECT_EQ(guest_ears[1]->events.back(), "left 1 closed");
    EXPECT_FALSE(guests[1]->is_connected());
    EXPECT_TRUE(guest_ears[0]->events.size() == 1);  // a's own close tells a nothing
}

TEST_F(Room, APeerWithoutItsGreetingIsRefusedThenSentAway) {
    // Replaces the host SetUp opened with one that demands a greeting. open_host attaches host_ear
    // afresh, as its old connections went with the old transport.
    host.reset();
    NetSettings s = settings();
    s.greeting_kind = "_hello";
    s.greeting_timeout_ms = 3000;
    open_host(s);
    MemoryTransport& polite = add_guest();
    MemoryTransport& mute = add_guest();
    pump();
    mute.send(HOST_ID, "_ask_key");  // before any greeting: refused
    // The greeting counts from the moment it is handled, so polite's _ask_key passes in the same
    // batch. Mute's is dropped and counted as early, but mute stays connected until the 3000 ms
    // are over.
    polite.send(HOST_ID, "_hello", {Value::map({{"name", "Pipo"}})});
    polite.send(HOST_ID, "_ask_key");
    pump();
    EXPECT_EQ(host_ear.kinds(), (std::vector<std::string>{"_hello from 2", "_ask_key from 2"}));
    EXPECT_EQ(host->stats().early, 1u);
    clock.advance(3.1);
    pump();
    EXPECT_EQ(host->peers(), (std::vector<PeerId>{2}));
    EXPECT_EQ(host_ear.events.back(), "left 3 no hello in time");
    EXPECT_EQ(guest_ears[1]->events.back(), "left 1 no hello in time");
}

// ---- who may send what --------------------------------------------------------------

TEST_F(Room, HostOnlyKindsComeOnlyFromTheHost) {
    MemoryTransport& a = add_guest();
    add_guest();
    pump();
    // _start already has a handler from open_host and _key_changed gets one here, so both refusals
    // come from the sender not being the host, not from a missing handler.
    host->on("_key_changed", [&](const Message&) { ADD_FAILURE() << "the host's handler ran for a guest"; });
    a.send(HOST_ID, "_start", {7, 0});        // a guest claiming to start the stage
    a.send(HOST_ID, "_key_changed", {2});
    pump();
    EXPECT_TRUE(host_ear.messages.empty());
    EXPECT_EQ(host->stats().not_allowed, 2u);

    host->send(ALL_PEERS, "_start", {7, 3});
    pump();
    for (auto& ear : guest_ears) EXPECT_EQ(ear->kinds(), (std::vector<std::string>{"_start from 1"}));

    // Forwarded, a guest's message still counts as the guest's: a host-only
    // kind cannot be laundered through the host.
    Message laundered;
    // Built by hand with guest 2 as its sender. forward returns true because the host does send
    // it; guest 3 makes the check, so its count rises and its ear still holds just the earlier
    // _start.
    laundered.def = proto->find("_key_changed");
    laundered.from = 2;
    laundered.args = {2};
    EXPECT_TRUE(host->forward(laundered, 3));
    pump();
    EXPECT_EQ(guest_ears[1]->kinds().size(), 1u);
    EXPECT_EQ(guests[1]->stats().not_allowed, 1u);
}

TEST_F(Room, ForwardedMessagesCarryTheirSenderAndSkipIt) {
    MemoryTransport& a = add_guest();
    add_guest();
    add_guest();
    pump();
    // on replaces the handler open_host set for this kind: had both run, the list would hold the
    // emote twice. Without a target, forward goes to every peer but the message's sender.
    host->on("_emote", [&](const Message& m) {
        host_ear.messages.push_back(m);
        host->forward(m);
    });
    a.send(HOST_ID, "_emote", {"wave"});
    pump();
    EXPECT_EQ(host_ear.kinds(), (std::vector<std::string>{"_emote from 2"}));
    EXPECT_TRUE(guest_ears[0]->messages.empty());
    for (int i : {1, 2}) {
        ASSERT_EQ(guest_ears[i]->kinds(), (std::vector<std::string>{"_emote from 2"}));
        EXPECT_EQ(guest_ears[i]->messages[0].arg("id").as_text(), "wave");
    }
}

// Two counters are told apart here. A packet whose origin is not its connection's id, and a
// welcome sent by a guest, count as malformed; a well-formed message the host does not accept
// counts as not_allowed.
TEST_F(Room, ForgedOriginsStrayWelcomesAndUnhandledKindsAreRefused) {
    MemoryTransport& a = add_guest();
    MemoryTransport& b = add_guest();
    pump();
    host->on("_ask_key", [&](const Message& m) { host_ear.messages.push_back(m); });
    a.send_raw(HOST_ID, CHANNEL_RELIABLE, *encode_packet(*proto->find("_ask_key"), 3, 0, {}));  // speaks for b
    a.send_raw(HOST_ID, CHANNEL_RELIABLE, encode_welcome(9));
    a.send(HOST_ID, "_results", {Value::list({})});  // declared, but nobody handles it on the host
    pump();
    EXPECT_TRUE(host_ear.messages.empty());
    EXPECT_EQ(host->stats().malformed, 2u);
    EXPECT_EQ(host->stats().not_allowed, 1u);

    // A second welcome cannot change a guest's id.
    host->send_raw(3, CHANNEL_RELIABLE, encode_welcome(9));
    b.poll();
    EXPECT_EQ(b.my_id(), 3u);
    EXPECT_EQ(b.stats().malformed, 1u);
}

TEST_F(Room, AMalformedMessageIsNeverHalfApplied) {
    MemoryTransport& a = add_guest();
    pump();
    const KindSpec& grid = *proto->find("_grid");
    auto good = *encode_packet(grid, 2, 0, {Value::list({Value::list({1, 2})}), Value::map({{"a", true}})});
    // The first argument is whole; the second breaks at its last byte.
    std::vector<uint8_t> bad(good.begin(), good.end() - 1);
    // 7 takes the last byte's place, so the length and everything before it match the good packet.
    // That one follows at once and still arrives: a bad packet costs itself, not the connection.
    bad.push_back(7);
    a.send_raw(HOST_ID, CHANNEL_RELIABLE, bad);
    a.send_raw(HOST_ID, CHANNEL_RELIABLE, good);
    pump();
    ASSERT_EQ(host_ear.messages.size(), 1u);
    EXPECT_EQ(host_ear.messages[0].arg("rows")[0][1].as_int(), 2);
    EXPECT_EQ(host->stats().malformed, 1u);
    EXPECT_EQ(host->stats().delivered, 1u);
}

// ---- stale states ------------------------------------------------------------------

TEST_F(Room, StaleStatesAreDroppedPerSenderNeverAcrossSenders) {
    MemoryTransport& a = add_guest();
    MemoryTransport& b = add_guest();
    pump();
    struct Step {
        int guest;
        uint16_t seq;
        bool delivered;
    };
    // Numbers are 16 bits wide and compared round the circle. Each accepted jump is at most 30000
    // ahead (30000 to 60000), under half of 65536; from 65535 to 0 is one step on, while 65534
    // after 0 is two steps back and dropped.
    const Step steps[] = {
        {0, 10, true},    {0, 9, false},  // older than a's last
        {0, 10, false},                   // a duplicate
        {1, 1, true},                     // b's own count starts anywhere
        {0, 11, true},    {1, 2, true},
        {0, 30000, true}, {0, 60000, true}, {0, 65535, true},
        {0, 0, true},                     // the count wraps
        {0, 65534, false},
    };
    MemoryTransport* who[] = {&a, &b};
    size_t expected = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.guest) + " seq " + std::to_string(s.seq));
        // One round a step lets each packet be judged before the next is sent. The clock stands
        // still, so guest a's nine packets have to fit in its burst.
        raw_state(*who[s.guest], who[s.guest]->my_id(), s.seq, s.seq);
        pump(1);
        if (s.delivered) ++expected;
        EXPECT_EQ(host_ear.messages.size(), expected);
    }
    EXPECT_EQ(host->stats().stale, 3u);
}

TEST_F(Room, GuestsDropStaleForwardedStatesPerOrigin) {
    add_guest();
    add_guest();
    add_guest();
    pump();
    // The host passes on states of guests 2 and 3 to guest 4, the newest of 2 first.
    auto forward = [&](PeerId origin, uint16_t seq) {
        Message m;
        m.def = proto->find("_state");
        m.from = origin;
        m.seq = seq;
        m.args = {Vec2{double(seq), 0}, Vec2{}, 1.0, "idle"};
        // forward keeps the number in the message; with a fresh one drawn for each send, 40 after
        // 50 could not be stale. The host's own states, under id 1, are counted apart too.
        host->forward(m, 4);
    };
    forward(2, 50);
    forward(2, 40);  // stale for 2
    forward(3, 40);  // fresh for 3
    forward(HOST_ID, 1);
    pump();
    EXPECT_EQ(guest_ears[2]->kinds(), (std::vector<std::string>{"_state from 2", "_state from 3", "_state from 1"}));
    EXPECT_EQ(guests[2]->stats().stale, 1u);
}

TEST_F(Room, SendingStatesNumbersThemSoTheNewestWins) {
    MemoryTransport& a = add_guest();
    pump();
    for (int i = 0; i < 3; ++i) a.send(HOST_ID, "_state", {Vec2{double(i), 0}, Vec2{}, 1.0, "run"});
    pump();
    ASSERT_EQ(host_ear.messages.size(), 3u);
    EXPECT_EQ(host_ear.messages[0].seq + 1, host_ear.messages[1].seq);
    EXPECT_EQ(host_ear.messages[2].arg("pos").as_vec2().x, 2.0);
}

// ---- rates and abuse -----------------------------------------------------------------

TEST_F(Room, AFloodIsThrottledAndTheFlooderSentAwayWhileOthersGoOn) {
    MemoryTransport& flooder = add_guest();
    MemoryTransport& calm = add_guest();
    pump();
    // 5,000 states a second, in bursts of 84 per frame; the calm guest sends 20 a second.
    int calm_sent = 0;
    // 60 frames of 1/60 s make one second: up to 60 * 84 = 5040 states from the flooder, 20 from
    // the calm guest and 60 messages from the host. The clock moves after the poll, so each burst
    // of 84 is judged at a single instant with no refill in between.
    for (int frame = 0; frame < 60; ++frame) {
        if (flooder.is_connected())
            for (int i = 0; i < 84; ++i) flooder.send(HOST_ID, "_state", {Vec2{1, 1}, Vec2{}, 1.0, "run"});
        if (frame % 3 == 0 && calm.send(HOST_ID, "_state", {Vec2{2, 2}, Vec2{}, 1.0, "idle"})) ++calm_sent;
        host->send(ALL_PEERS, "_key_changed", {frame});
        pump(1);
        clock.advance(1.0 / 60);
    }
    pump();
    size_t from_flooder = 0, from_calm = 0;
    for (const auto& m : host_ear.messages) (m.from == 2 ? from_flooder : from_calm)++;
    EXPECT_LE(from_flooder, 20u);  // its burst, no more
    EXPECT_EQ(from_calm, static_cast<size_t>(calm_sent));
    EXPECT_EQ(host->stats().abuse_kicks, 1u);
    EXPECT_EQ(host->peers(), (std::vector<PeerId>{3}));
    EXPECT_EQ(guest_ears[0]->events.back(), "left 1 abuse");
    EXPECT_EQ(guest_ears[1]->messages.size(), 60u);  // the calm guest heard every decision
}

// At 40 a second against 30 a quarter of the states is over the rate, yet the strikes stay below
// the level that gets a peer sent away. In 400 * 0.025 = 10 s about 15 + 30 * 10 = 315 get
// through, burst plus refill, and some 85 are throttled.
TEST_F(Room, APeerSlightlyOverItsRateIsThrottledButKept) {
    MemoryTransport& eager = add_guest();
    pump();
    // 40 states a second for ten seconds against a rate of 30.
    for (int i = 0; i < 400; ++i) {
        eager.send(HOST_ID, "_state", {Vec2{}, Vec2{}, 1.0, "run"});
        pump(1);
        clock.advance(0.025);
    }
    EXPECT_TRUE(host->has_peer(2));
    EXPECT_GT(host->stats().throttled, 50u);
    EXPECT_NEAR(static_cast<double>(host_ear.messages.size()), 15 + 30 * 10.0, 10.0);
}

// At 50 ms there is half a token, too little to take but kept, so at 100 ms the halves make one.
// By 10000 ms the refill would be 99 tokens, yet the cap of 3 holds and the fourth take fails.
TEST(TokenBucket, RefillsAtItsRateUpToItsBurst) {
    TokenBucket b(10.0, 3.0, 0);  // 10 a second, 3 at once
    struct Step {
        int64_t at_ms;
        bool taken;
    };
    const Step steps[] = {
        {0, true}, {0, true}, {0, true}, {0, false},  // the burst, then empty
        {50, false}, {100, true},                      // one token per 100 ms
        {100, false}, {10000, true}, {10000, true}, {10000, true}, {10000, false},  // never more than the burst
        {5000, false},                                  // a clock stepping back gives nothing
        {10100, true},
    };
    for (const Step& s : steps) EXPECT_EQ(b.take(s.at_ms), s.taken) << "at " << s.at_ms;
}

// Strikes drain by 10 a second: 30 at the start, 20 after one second, 30 - 20 + 5 = 15 after two.
// By ten seconds 80 could have drained, and the level stops at 0 instead of going negative.
TEST(StrikeMeter, DrainsOverTime) {
    StrikeMeter m(10.0, 0);
    EXPECT_EQ(m.add(30, 0), 30);
    EXPECT_NEAR(m.level(1000), 20, 1e-9);
    EXPECT_NEAR(m.add(5, 2000), 15, 1e-9);
    EXPECT_EQ(m.level(10000), 0);
}

// ---- handlers that end things ------------------------------------------------------------

TEST_F(Room, AHandlerMayDestroyItsTransportMidPoll) {
    MemoryTransport& a = add_guest();
    pump();
    int seen = 0;
    host->on("_ask_key", [&](const Message&) {
        ++seen;
        // reset comes last because it destroys the transport whose poll is still running and may
        // take this lambda with it, so no captured name may be used afterwards. The four messages
        // still queued must not be delivered.
        host.reset();
    });
    for (int i = 0; i < 5; ++i) a.send(HOST_ID, "_ask_key");
    pump();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(guest_ears[0]->events.back(), "left 1 closed");
}

// Kicking leaves the host alive, but the sender's four remaining messages must be dropped with it.
// Unlike close, kick raises the event on the side that called it as well.
TEST_F(Room, AHandlerMayKickTheSenderMidPoll) {
    MemoryTransport& a = add_guest();
    pump();
    host->on("_ask_key", [&](const Message& m) {
        host_ear.messages.push_back(m);
        host->kick(m.from);
    });
    for (int i = 0; i < 5; ++i) a.send(HOST_ID, "_ask_key");
    pump();
    EXPECT_EQ(host_ear.messages.size(), 1u);
    EXPECT_EQ(host_ear.events.back(), "left 2 kicked");
    EXPECT_EQ(guest_ears[0]->events.back(), "left 1 kicked");
}

// ---- servicing from the frame step -----------------------------------------------------

TEST(TransportNodeTest, TheFrameStepServicesTheTransportEvenWhilePaused) {
    FakeClock clock;
    MemoryNetwork net;
    auto proto = testing::sample_protocol();
    NetSettings s;
    s.clock = &clock;
    SceneTree tree(clock);
    auto* node = tree.root()->add<TransportNode>("Net");
    auto host = std::make_unique<MemoryTransport>(net, proto, s);
    ASSERT_TRUE(host->listen("room", 1));
    std::vector<PeerId> joined;
    host->peer_connected.connect([&](PeerId id) { joined.push_back(id); });
    // The handler is connected first, because the node takes ownership here and host is null
    // afterwards.
    node->set_transport(std::move(host));

    MemoryTransport guest(net, proto, s);
    ASSERT_TRUE(guest.connect("room", 1));
    tree.set_paused(true);
    // This step polls the host, which admits the guest although the tree is paused. The guest
    // belongs to no node and has to be polled by hand.
    tree.step(1.0 / 60);
    EXPECT_EQ(joined, (std::vector<PeerId>{2}));
    guest.poll();
    EXPECT_EQ(guest.my_id(), 2u);

    // Dropping the transport closes it: the guest hears the goodbye.
    std::vector<CloseReason> left;
    guest.peer_disconnected.connect([&](PeerId, CloseReason r) { left.push_back(r); });
    node->set_transport(nullptr);
    guest.poll();
    EXPECT_EQ(left, (std::vector<CloseReason>{CloseReason::Closed}));
    tree.step(1.0 / 60);  // nothing to service, nothing breaks
}

}  // namespace
}  // namespace pz
