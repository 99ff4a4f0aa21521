// The ENet transport on 127.0.0.1, ephemeral ports only: connections, ids,
// refusals and goodbyes, then hand-made hostile packets from raw ENet clients.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/enet_transport.hpp"
#include "sample_protocol.hpp"

namespace pz {
namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Polls everything given until `done` holds or the time is up.
bool run_until(const std::function<void()>& poll_all, const std::function<bool()>& done, int limit_ms = 2000) {
    // A condition that always returns false turns this into a plain pump: it polls for limit_ms,
    // returns false, and callers that use it so ignore the result.
    auto until = SteadyClock::now() + Ms(limit_ms);
    while (SteadyClock::now() < until) {
        poll_all();
        if (done()) return true;
        // Gives loopback traffic and ENet's timers a moment to move, and caps the loop at about a
        // thousand passes a second.
        std::this_thread::sleep_for(Ms(1));
    }
    // One last poll and check after the deadline, so a slow pass or a condition met during the
    // final sleep still counts. It also means `done` is asked at least once, even with a limit of
    // 0.
    poll_all();
    return done();
}

// A bare ENet client that sends whatever bytes a test makes.
struct RawClient {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool up = false, down = false;
    uint32_t down_reason = 0;
    // Stays 0 until the welcome has been read. Guests are numbered from 2 and the host is 1, so 0
    // can stand for "not let in yet".
    PeerId id = 0;
    int packets = 0;

    RawClient(uint16_t port, uint32_t word) {
        // No address makes it a client that accepts nobody: one peer, two channels, and 0 for both
        // bandwidths, which ENet takes as no limit.
        host = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        // This only starts the handshake. Nothing goes further until service() runs here and the
        // host is polled as well. `word` travels with the connect request, and the host judges
        // role and version from it.
        peer = enet_host_connect(host, &a, 2, word);
    }
    // Destroying the ENet host drops its peer without a goodbye, so the other end is not told.
    ~RawClient() { enet_host_destroy(host); }
    // The destructor frees `host`, so a copy would free it a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void service() {
        ENetEvent ev;
        // A timeout of 0 never waits, so the loop drains what is ready and returns. An error
        // (below 0) ends it just as an empty queue does.
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) up = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                down = true;
                // For a disconnect, ENet hands over the number the other side gave as its reason;
                // the tests compare it with CloseReason values.
                down_reason = ev.data;
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                // The count comes first in the condition, so it rises for every packet, yet only
                // the very first can be taken as the welcome. At least 3 bytes are required
                // because two are skipped below and the id needs one more.
                if (++packets == 1 && ev.packet->dataLength >= 3 && ev.packet->data[0] == KIND_WELCOME) {
                    std::span<const uint8_t> b(ev.packet->data + 2, ev.packet->dataLength - 2);
                    ByteReader r(b);
                    id = static_cast<PeerId>(r.varint());
                }
                // A received packet belongs to the receiver, which must free it whether or not it
                // was read.
                enet_packet_destroy(ev.packet);
            }
        }
    }
    bool send(uint8_t channel, const std::vector<uint8_t>& bytes) {
        // ENet copies the bytes here, so the caller's vector may go at once. The flag follows the
        // channel: reliable packets are resent until they arrive, unsequenced ones may be lost or
        // overtake each other.
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                           channel == CHANNEL_RELIABLE ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        // ENet takes over the packet only when the send succeeds. On failure it is still ours, and
        // without the destroy it would leak.
        if (enet_peer_send(peer, channel, p) < 0) {
            enet_packet_destroy(p);
            return false;
        }
        return true;
    }
};

// The host's own game state, as handlers change it: anything refused must leave it as it was.
struct HostState {
    // 0 means nobody holds the key.
    int64_t key_holder = 0;
    std::map<PeerId, Vec2> positions;
    std::map<PeerId, std::string> names;
    int started = 0;
    // Raised by every handler open_host() installs, so comparing whole states also reveals a
    // handler that ran but changed nothing else.
    int handled = 0;
    bool operator==(const HostState&) const = default;
};

// Each test starts with a listening host whose handlers write to `state` and whose joins and
// leaves are logged in `host_events`. Guests are either full transports, from client() and
// joined_client(), or bare ENet clients from raw(), which can send bytes the transport would not
// build. Everything runs on one thread, so a test must poll both ends for anything to travel. A
// test that needs other host settings resets `host` and calls open_host() again; `state` and
// `host_events` carry over.
class Enet : public ::testing::Test {
protected:
    std::shared_ptr<Protocol> proto = testing::sample_protocol();
    std::unique_ptr<EnetTransport> host;
    HostState state;
    std::vector<std::string> host_events;

    // RawClient calls ENet directly, so the library must be up before any test makes one.
    static void SetUpTestSuite() { ASSERT_EQ(enet_initialize(), 0); }

    NetSettings settings(int max_peers = 8) {
        NetSettings s;
        s.max_peers = max_peers;
        // Shorter than run_until's default 2000 ms, so a connection that times out is reported
        // before the test stops waiting.
        s.connect_timeout_ms = 1500;
        s.close_linger_ms = 50;
        return s;
    }

    void open_host(NetSettings s) {
        host = std::make_unique<EnetTransport>(proto, s);
        // Port 0 lets the system pick a free one, which clients then read from port(). A failed
        // ASSERT leaves only this helper, not the calling test, so the handlers below would then
        // be missing.
        ASSERT_TRUE(host->listen("127.0.0.1", 0)) << host->error_code();
        ASSERT_NE(host->port(), 0);
        // Events are kept as text in one list, so a test can compare the whole history, order
        // included.
        host->peer_connected.connect([this](PeerId id) { host_events.push_back("joined " + std::to_string(id)); });
        host->peer_disconnected.connect([this](PeerId id, CloseReason r) {
            host_events.push_back("left " + std::to_string(id) + " " + close_reason_name(r));
        });
        host->on("_hello", [this](const Message& m) {
            ++state.handled;
            state.names[m.from] = m.arg("info").get("name").as_text();
        });
        host->on("_ask_key", [this](const Message& m) {
            ++state.handled;
            // The first to ask keeps the key; later requests are counted but change nothing.
            if (state.key_holder == 0) state.key_holder = m.from;
        });
        host->on("_key_changed", [this](const Message& m) {  // host-only: a guest's must never land
            ++state.handled;
            state.key_holder = m.arg("holder").as_int();
        });
        host->on("_start", [this](const Message&) {
            ++state.handled;
            ++state.started;
        });
        host->on("_button", [this](const Message&) { ++state.handled; });
        host->on("_grid", [this](const Message&) { ++state.handled; });
        host->on("_state", [this](const Message& m) {
            ++state.handled;
            state.positions[m.from] = m.arg("pos").as_vec2();
        });
    }
    void SetUp() override { open_host(settings()); }

    std::unique_ptr<EnetTransport> client(NetSettings s) {
        auto c = std::make_unique<EnetTransport>(proto, s);
        // True means only that the attempt has begun. The caller must poll both ends to learn
        // whether the guest got in, which lets the refusal tests use this too.
        EXPECT_TRUE(c->connect("127.0.0.1", host->port()));
        return c;
    }
    std::unique_ptr<EnetTransport> joined_client() {
        auto c = client(settings());
        // The host must be polled along with the guest, since it answers the handshake only from
        // its own poll.
        EXPECT_TRUE(run_until([&] { host->poll(); c->poll(); }, [&] { return c->is_connected(); }));
        return c;
    }
    std::unique_ptr<RawClient> raw(uint32_t word = connect_word(Role::Coop, 1)) {
        auto r = std::make_unique<RawClient>(host->port(), word);
        // A refusal ends the wait as well as a welcome, so success here does not mean the guest
        // was let in. Tests check `id` before they rely on it.
        EXPECT_TRUE(run_until([&] { host->poll(); r->service(); }, [&] { return r->id != 0 || r->down; }));
        return r;
    }
};

// ---- connections ----------------------------------------------------------------------

TEST_F(Enet, IdsStartAtTwoAndAreNeverGivenTwice) {
    auto a = joined_client();
    auto b = joined_client();
    EXPECT_EQ(host->my_id(), HOST_ID);
    EXPECT_EQ(a->my_id(), 2u);
    EXPECT_EQ(b->my_id(), 3u);
    a->close();
    // The host must have seen the first guest leave before the next one joins. That fixes the
    // order of the events and frees id 2, so getting 4 proves that a free id is not handed out
    // again.
    ASSERT_TRUE(run_until([&] { host->poll(); }, [&] { return host->peers().size() == 1; }));
    auto c = joined_client();
    EXPECT_EQ(c->my_id(), 4u);
    EXPECT_EQ(host_events, (std::vector<std::string>{"joined 2", "joined 3", "left 2 closed", "joined 4"}));
}

TEST_F(Enet, BothChannelsCarryTheirKinds) {
    auto a = joined_client();
    std::vector<std::string> heard;
    a->on("_start", [&](const Message& m) { heard.push_back("start " + std::to_string(m.arg("stage_value").as_int())); });
    a->on("_state", [&](const Message& m) { heard.push_back("state from " + std::to_string(m.from)); });
    ASSERT_TRUE(a->send(HOST_ID, "_state", {Vec2{12.5, -3}, Vec2{100, 0}, -1.0, "run"}));
    ASSERT_TRUE(a->send(HOST_ID, "_hello", {Value::map({{"name", "Pipo"}})}));
    ASSERT_TRUE(host->send(ALL_PEERS, "_start", {99, 4}));
    ASSERT_TRUE(host->send(2, "_state", {Vec2{}, Vec2{}, 1.0, "idle"}));
    // Waits for two messages at each end. State and event kinds use different channels, with no
    // order between them, so `heard` is checked by size and not by sequence.
    ASSERT_TRUE(run_until([&] { host->poll(); a->poll(); }, [&] { return heard.size() == 2 && state.handled == 2; }));
    EXPECT_EQ(state.positions[2], (Vec2{12.5, -3}));
    EXPECT_EQ(state.names[2], "Pipo");
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(Enet, RefusalsArriveWithTheirReason) {
    // The default host has to go first; the new one has room for a single guest.
    host.reset();
    open_host(settings(1));
    // Takes the only place and keeps it through all the cases. The room is therefore full for the
    // last two as well, which shows that a wrong version or role is reported ahead of Full.
    auto first = joined_client();
    struct Case {
        const char* what;
        Role role;
        uint16_t version;
        CloseReason want;
    };
    const Case cases[] = {
        {"room full", Role::Coop, 1, CloseReason::Full},
        {"other version", Role::Coop, 7, CloseReason::WrongVersion},
        {"race client at a co-op room", Role::Race, 1, CloseReason::WrongRole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetSettings s = settings();
        s.role = c.role;
        s.version = c.version;
        auto g = client(s);
        std::vector<CloseReason> failed;
        // Attached after connect() was called, so the test counts on the refusal being reported
        // from a later poll.
        g->connect_failed.connect([&](CloseReason r) { failed.push_back(r); });
        ASSERT_TRUE(run_until([&] { host->poll(); g->poll(); }, [&] { return !failed.empty(); }));
        EXPECT_EQ(failed, (std::vector<CloseReason>{c.want}));
        EXPECT_FALSE(g->is_open());
    }
    // No refused guest ever stays in the list, and the first one keeps its place.
    EXPECT_EQ(host->peers(), (std::vector<PeerId>{2}));
}

TEST_F(Enet, GoodbyesAreHeardAtOnceEitherWay) {
    auto a = joined_client();
    auto b = joined_client();
    a->close();
    auto t0 = SteadyClock::now();
    // Three events are two joins and one leave. The closed guest is not polled again, so its
    // goodbye must have gone out within close() itself.
    ASSERT_TRUE(run_until([&] { host->poll(); b->poll(); }, [&] { return host_events.size() == 3; }, 1000));
    EXPECT_EQ(host_events.back(), "left 2 closed");

    std::vector<std::string> b_heard;
    b->peer_disconnected.connect([&](PeerId id, CloseReason r) { b_heard.push_back(std::to_string(id) + " " + close_reason_name(r)); });
    host->close();
    // Here too only the listener is polled, and it hears the host leave as peer 1.
    ASSERT_TRUE(run_until([&] { b->poll(); }, [&] { return !b_heard.empty(); }, 1000));
    EXPECT_EQ(b_heard, (std::vector<std::string>{"1 closed"}));
    EXPECT_LT(SteadyClock::now() - t0, Ms(1500));  // far sooner than a time-out
}

TEST_F(Enet, ConnectingToAClosedPortFailsInTime) {
    // The port is noted and then released, which gives an address where nobody listens any more.
    uint16_t port = host->port();
    host.reset();
    NetSettings s = settings();
    s.connect_timeout_ms = 400;
    EnetTransport c(proto, s);
    std::vector<CloseReason> failed;
    c.connect_failed.connect([&](CloseReason r) { failed.push_back(r); });
    // Starting still succeeds: over UDP an unanswered port shows only once the 400 ms have run
    // out, and then as Lost.
    ASSERT_TRUE(c.connect("127.0.0.1", port));
    ASSERT_TRUE(run_until([&] { c.poll(); }, [&] { return !failed.empty(); }, 2000));
    EXPECT_EQ(failed, (std::vector<CloseReason>{CloseReason::Lost}));
}

TEST_F(Enet, AddressesThatCannotBeUsed) {
    EnetTransport c(proto, settings());
    // None of these may even be tried: each would reach many machines, or none.
    for (const char* bad : {"", "0.0.0.0", "255.255.255.255", "224.0.0.1", "239.1.2.3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(c.connect(bad, 47110));
        // A refused address leaves the transport closed, so the same object can try the next one.
        EXPECT_FALSE(c.is_open());
    }
    // Port 0 asks for any free port when listening, but names nothing to connect to.
    EXPECT_FALSE(c.connect("127.0.0.1", 0));
    // A port already taken cannot be hosted on again.
    EnetTransport second(proto, settings());
    EXPECT_FALSE(second.listen("127.0.0.1", host->port()));
    EXPECT_EQ(second.error_code(), EADDRINUSE);
    EXPECT_FALSE(second.listen("not an address", 0));
}

// ---- hostile peers ---------------------------------------------------------------------------

std::vector<uint8_t> packet(const KindSpec& k, PeerId origin, uint16_t seq, const ValueList& args) {
    auto b = encode_packet(k, origin, seq, args);
    EXPECT_TRUE(b.has_value());
    // The expectation above already fails the test; the empty fallback just avoids reading a
    // missing value.
    return b.value_or(std::vector<uint8_t>{});
}

TEST_F(Enet, HostileGuestsChangeNothingAndTheGoodPeerCarriesOn) {
    // Every case is refused on its own merits here; how strikes add up is the next test's.
    host.reset();
    NetSettings s = settings();
    // High enough that no case here can get the guest disconnected, so each packet meets a peer
    // still in the room.
    s.strike_limit = 1e9;
    open_host(s);
    auto good = joined_client();
    std::vector<Vec2> good_heard;
    good->on("_state", [&](const Message& m) { good_heard.push_back(m.arg("pos").as_vec2()); });
    // Joins second, so it is 3 and the good peer is 2. The hand-written packets rely on the id
    // being small enough to fit in one byte.
    auto evil = raw();
    ASSERT_EQ(evil->id, 3u);
    const PeerId me = evil->id;
    const Protocol& p = *proto;
    auto state_args = [](double x) { return ValueList{Vec2{x, 0}, Vec2{}, 1.0, "run"}; };
    // Takes the bytes by value, so each case bends its own copy of the hello and the original
    // stays whole for the next.
    auto with = [](std::vector<uint8_t> b, const std::function<void(std::vector<uint8_t>&)>& edit) { edit(b); return b; };

    struct Case {
        const char* what;
        uint8_t channel;
        std::vector<uint8_t> bytes;
        uint64_t NetStats::*counter;  // the count it must raise (null: refused inside ENet itself)
    };
    std::vector<uint8_t> hello = packet(*p.find("_hello"), me, 0, {Value::map({{"name", "Iblis"}})});
    const std::string name70(70, 'x');
    // Two counters tell the refusals apart: not_allowed for a well-formed packet of a kind guests
    // may not send, malformed for wrong bytes, a wrong channel or a false sender. "bool of 2", for
    // example, is three bytes: the kind, the sender 3, and a 2 where only 0 or 1 is valid.
    const Case cases[] = {
        {"host-only key decision", CHANNEL_RELIABLE, packet(*p.find("_key_changed"), me, 0, {me}), &NetStats::not_allowed},
        {"host-only stage start", CHANNEL_RELIABLE, packet(*p.find("_start"), me, 0, {1, 2}), &NetStats::not_allowed},
        {"speaking for the good peer", CHANNEL_RELIABLE, packet(*p.find("_ask_key"), good->my_id(), 0, {}), &NetStats::malformed},
        {"speaking as the host", CHANNEL_RELIABLE, packet(*p.find("_ask_key"), HOST_ID, 0, {}), &NetStats::malformed},
        {"truncated hello", CHANNEL_RELIABLE, with(hello, [](auto& b) { b.resize(b.size() - 3); }), &NetStats::malformed},
        {"trailing bytes", CHANNEL_RELIABLE, with(hello, [](auto& b) { b.push_back(0); }), &NetStats::malformed},
        {"70-byte name", CHANNEL_RELIABLE,
         [&] { ByteWriter w; w.u8(p.find("_hello")->id); w.varint(me); w.varint(70); w.bytes(name70); return w.take(); }(),
         &NetStats::malformed},
        {"NaN position", CHANNEL_STATE,
         [&] { ByteWriter w; w.u8(p.find("_state")->id); w.varint(me); w.u16(1); w.f32(std::numeric_limits<float>::quiet_NaN()); w.f32(0); return w.take(); }(),
         &NetStats::malformed},
        {"bool of 2", CHANNEL_RELIABLE, {p.find("_button")->id, static_cast<uint8_t>(me), 2}, &NetStats::malformed},
        {"oversized list", CHANNEL_RELIABLE, {p.find("_grid")->id, static_cast<uint8_t>(me), 9}, &NetStats::malformed},
        {"undeclared kind", CHANNEL_RELIABLE, {250, static_cast<uint8_t>(me)}, &NetStats::malformed},
        {"state on the reliable channel", CHANNEL_RELIABLE, packet(*p.find("_state"), me, 1, state_args(5)), &NetStats::malformed},
        {"event on the state channel", CHANNEL_STATE, packet(*p.find("_ask_key"), me, 0, {}), &NetStats::malformed},
        {"a welcome of its own", CHANNEL_RELIABLE, encode_welcome(2), &NetStats::malformed},
        {"3 KB of junk", CHANNEL_STATE, std::vector<uint8_t>(3000, 0xAB), &NetStats::malformed},
        {"oversized packet", CHANNEL_STATE, std::vector<uint8_t>(64 * 1024, 0x01), nullptr},
    };
    const HostState before = state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because the counters keep growing through the loop.
        NetStats was = host->stats();
        ASSERT_TRUE(evil->send(c.channel, c.bytes));
        if (c.counter) {
            // Asks for exactly one more, so a packet counted twice in one poll would overshoot and
            // fail the wait.
            ASSERT_TRUE(run_until([&] { host->poll(); evil->service(); good->poll(); },
                                  [&] { return host->stats().*c.counter == was.*c.counter + 1; }));
        } else {
            // There is no counter to wait for, so this just gives the packet 200 ms to do any harm
            // before the checks below.
            run_until([&] { host->poll(); evil->service(); good->poll(); }, [] { return false; }, 200);
        }
        EXPECT_EQ(host->stats().delivered, was.delivered);
        EXPECT_EQ(state, before);
        EXPECT_FALSE(evil->down) << "not yet past the strike limit";
    }
    // The good peer was never disturbed: it still gets and sends states both ways.
    ASSERT_TRUE(host->send(good->my_id(), "_state", state_args(42)));
    // The key is still free only because the forged requests above were refused; the good peer's
    // own request must now win it.
    ASSERT_TRUE(good->send(HOST_ID, "_ask_key"));
    ASSERT_TRUE(run_until([&] { host->poll(); good->poll(); evil->service(); },
                          [&] { return !good_heard.empty() && state.key_holder == 2; }));
    EXPECT_EQ(good_heard.back(), (Vec2{42, 0}));
    EXPECT_TRUE(host->has_peer(2));
}

TEST_F(Enet, AGuestThatKeepsSendingMalformedPacketsIsDisconnected) {
    auto good = joined_client();
    auto evil = raw();
    ASSERT_NE(evil->id, 0u);
    // Twenty tries leave room above the 12 refusals expected below, and the loop stops as soon as
    // the guest is cut off.
    for (int i = 0; i < 20 && !evil->down; ++i) {
        // The result is ignored, since a send may fail once the connection is closing.
        evil->send(CHANNEL_RELIABLE, {proto->find("_button")->id, static_cast<uint8_t>(evil->id), 2});
        run_until([&] { host->poll(); evil->service(); good->poll(); }, [] { return false; }, 5);
    }
    ASSERT_TRUE(run_until([&] { host->poll(); evil->service(); good->poll(); }, [&] { return evil->down; }));
    EXPECT_EQ(evil->down_reason, static_cast<uint32_t>(CloseReason::Abuse));
    EXPECT_GE(host->stats().malformed, 12u);
    EXPECT_EQ(host->peers(), (std::vector<PeerId>{good->my_id()}));
    // The good peer sent nothing either, so the state must be exactly as it began.
    EXPECT_EQ(state, HostState{});
}

TEST_F(Enet, AFloodOfStatesIsThrottledAndTheFlooderDisconnected) {
    auto good = joined_client();
    int good_heard = 0;
    good->on("_state", [&](const Message&) { ++good_heard; });
    auto flooder = raw();
    ASSERT_NE(flooder->id, 0u);
    const KindSpec& st = *proto->find("_state");

    auto start = SteadyClock::now();
    auto last_tick = start;
    // Cannot wrap here: at 1 ms or more a pass, two seconds allow at most 2000 passes of 5, or
    // 10000 numbers out of 65535.
    uint16_t seq = 0;
    int good_sent = 0, host_sent = 0, flood_sent = 0;
    std::map<PeerId, int> delivered_from;
    host->on("_state", [&](const Message& m) { ++delivered_from[m.from]; });
    // Two seconds at 5 states a millisecond from the flooder, 20 a second from the good peer and the host.
    SteadyClock::duration kicked_after{};
    while (SteadyClock::now() - start < Ms(2000)) {
        // Zero stands for "not seen yet", so only the first sight of the disconnect is timed.
        if (flooder->down && kicked_after == SteadyClock::duration{}) kicked_after = SteadyClock::now() - start;
        if (!flooder->down)
            for (int i = 0; i < 5; ++i)
                if (flooder->send(CHANNEL_STATE, packet(st, flooder->id, ++seq, {Vec2{1, 1}, Vec2{}, 1.0, "run"}))) ++flood_sent;
        // One send each per 50 ms gives at most 40 in the two seconds; the check for more than 20
        // allows for a slow machine.
        if (SteadyClock::now() - last_tick >= Ms(50)) {
            last_tick = SteadyClock::now();
            if (good->send(HOST_ID, "_state", {Vec2{2, 2}, Vec2{}, 1.0, "idle"})) ++good_sent;
            if (host->send(good->my_id(), "_state", {Vec2{3, 3}, Vec2{}, 1.0, "idle"})) ++host_sent;
        }
        flooder->service();
        host->poll();
        good->poll();
        std::this_thread::sleep_for(Ms(1));
    }
    // Lets packets still under way arrive before the totals are compared.
    run_until([&] { host->poll(); good->poll(); flooder->service(); }, [] { return false; }, 200);

    EXPECT_TRUE(flooder->down);
    EXPECT_EQ(flooder->down_reason, static_cast<uint32_t>(CloseReason::Abuse));
    // Exactly one, so the good peer was not kicked along with the flooder.
    EXPECT_EQ(host->stats().abuse_kicks, 1u);
    // Makes sure there was a flood at all: with more than 60 sent, a limit of 30 delivered really
    // shows throttling.
    EXPECT_GT(flood_sent, 60);
    EXPECT_GE(host->stats().throttled, 50u);
    // This would also hold at zero, had no disconnect been seen, so it means something only
    // together with the check on `down` above.
    EXPECT_LT(kicked_after, Ms(1000));
    EXPECT_LE(delivered_from[flooder->id], 30);  // its burst and a trickle, no more
    EXPECT_TRUE(host->has_peer(good->my_id()));
    // Unsequenced on loopback: nearly all of the good traffic gets through.
    EXPECT_GE(delivered_from[good->my_id()], good_sent * 8 / 10);
    EXPECT_GE(good_heard, host_sent * 8 / 10);
    EXPECT_GT(host_sent, 20);
}

TEST_F(Enet, AGuestThatNeverGreetsIsSentAway) {
    host.reset();
    NetSettings s = settings();
    // Names the kind a new guest has to send within the 300 ms set below.
    s.greeting_kind = "_hello";
    s.greeting_timeout_ms = 300;
    open_host(s);
    auto mute = raw();
    // The guest is welcomed and given an id first; the greeting is demanded only after that. It
    // then sends nothing, so time alone gets it removed.
    ASSERT_NE(mute->id, 0u);
    ASSERT_TRUE(run_until([&] { host->poll(); mute->service(); }, [&] { return mute->down; }, 2000));
    EXPECT_EQ(mute->down_reason, static_cast<uint32_t>(CloseReason::NoHello));
    EXPECT_TRUE(host->peers().empty());
}

}  // namespace
}  // namespace pz
