// Load on the race server: 64 racers, each its own ENet host, in a network
// namespace this program makes itself, against the real program's --server
// and against a bare ENet echo that passes each state to the other three of
// its group (the floor any relay costs), twice each, alternating.
//
//   race_load PROGRAM [SECONDS]   the whole comparison (root, iproute2)
//   race_load --drive SECONDS     the 64 racers (run inside the namespace)
//   race_load --echo              the bare echo on port 47120 (inside it too)
//   race_load --soak PROGRAM [MINUTES]   churn and abuse against --server for
//                                 MINUTES (10 by default), for a sanitizer build
//   race_load --soak-drive SECONDS X Y   the soak's racers (inside the namespace)
//
// Each racer queues within the first second; once the 16 matches have formed
// every racer sends 20 states a second, and an emote every 5 s, for SECONDS
// (60 by default). A state carries its send time, so its receivers measure
// the relay. Figures per run: CPU (user + system) of the relaying process
// per state received, relay p50 and p99, state loss, reliable loss, and the
// relaying process's peak RSS.
#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/json.hpp"
#include "engine/net/enet_transport.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/race_protocol.hpp"
#include "play/endless_gen.hpp"
#include "shell/level_catalog.hpp"
#include "shell/main.hpp"

namespace {

using namespace pz;
using SteadyClock = std::chrono::steady_clock;

// Racers are matched in fours, so 64 of them make 16 matches. The echo also sizes its peer table
// from this number.
constexpr int RACERS = 64;
// The echo listens here and every client in this program connects here. It sits inside the private
// namespace, so it can't collide with a port in use outside.
constexpr uint16_t PORT = 47120;

// Whole milliseconds on the monotonic clock, used for deadlines. The epoch is arbitrary, so only
// differences mean anything.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}
// The same clock in fractional microseconds, for send schedules and latency stamps. Sender and
// receivers live in one process, so they share this clock and a one-way delay can be measured
// directly.
double now_us() {
    return std::chrono::duration<double, std::micro>(SteadyClock::now().time_since_epoch()).count();
}

// ---- the racers -------------------------------------------------------------------------------

struct Racer {
    // Owned here. The handlers set up in drive() keep a raw pointer to it and a reference to this
    // Racer, so neither may move while the run lasts.
    std::unique_ptr<EnetTransport> t;
    bool welcomed = false;
    // 0 means no match yet; drive() waits until this is non-zero for all racers.
    int match = 0;
    int group = 0;  // racers in its match
};

// Runs all racers on one thread: connect, queue, wait for the matches, race for the given time,
// drain, then print one line of figures. The printed lines are a protocol with compare(), which
// looks for "race_start", "race_end", "states_expected" and "FAIL" at the start of a line.
// Changing their wording breaks the parent.
int drive(double seconds) {
    NetSettings s;
    s.role = Role::Race;
    s.version = race_protocol()->fingerprint();
    s.max_packet_bytes = 8192;
    s.peer_timeout_ms = 30000;
    // Sized once and never resized, because the handlers below capture references to its elements.
    std::vector<Racer> racers(RACERS);
    std::vector<double> latencies;
    // Room for each expected delivery: 64 racers x 3 receivers x 20 per second, so 230,400 entries
    // for 60 s, plus some slack. Growing the vector in the middle of a race would copy it and
    // delay the polling that times the packets.
    latencies.reserve(static_cast<size_t>(RACERS * 3 * 20 * seconds) + 1024);
    uint64_t states_sent_expect = 0, states_got = 0, emotes_expect = 0, emotes_got = 0;
    // Gates the counters. Anything that arrives outside the race and its drain is left out of the
    // figures.
    bool racing = false;
    const double t0 = now_us();
    for (int i = 0; i < RACERS; ++i) {
        Racer& r = racers[static_cast<size_t>(i)];
        r.t = std::make_unique<EnetTransport>(race_protocol(), s);
        EnetTransport* t = r.t.get();
        // Queueing happens from the connect handler, so a racer enters the queue as soon as its
        // connection is up.
        t->peer_connected.connect([&r, t](PeerId) {
            r.welcomed = true;
            PlayerInfo info;
            info.name = "Bot";
            t->send(HOST_ID, "_s_queue", {player_info_to_value(info)});
        });
        // The size of the roster tells how many receivers a state or emote of this racer should
        // reach; the expected counts below are built from it.
        t->on("_c_match", [&r](const Message& m) {
            r.match = static_cast<int>(m.arg("_mid").as_int());
            r.group = static_cast<int>(m.arg("ros").as_map().size());
        });
        t->on("_c_queue_count", [](const Message&) {});
        t->on("_c_state", [&](const Message& m) {
            if (!racing) return;
            ++states_got;
            // The send time travels in the position: milliseconds modulo 100 s, inside the position's bounds.
            const double sent_ms = m.arg("pos").as_vec2().x;
            // Both stamps are taken modulo 100,000 ms, so a packet that crosses the wrap gives a
            // negative difference. Sent at 99,990 and received at 15 gives -99,975, and adding
            // 100,000 gives the true 25 ms. This holds as long as no packet takes 100 s.
            double now = std::fmod((now_us() - t0) / 1000.0, 100000.0);
            double d = now - sent_ms;
            if (d < 0) d += 100000.0;
            latencies.push_back(d);
        });
        t->on("_c_emote", [&](const Message&) {
            if (racing) ++emotes_got;
        });
        if (!t->connect("127.0.0.1", PORT)) {
            std::printf("FAIL connect\n");
            return 1;
        }
    }
    auto poll_all = [&] {
        for (Racer& r : racers) r.t->poll();
    };
    // Queue, then wait for every match.
    const int64_t until_matched = now_ms() + 30000;
    // Set once, on the first pass where all racers are connected; -1 until then.
    int64_t queued_by = -1;
    // Polls until each racer holds a match id, or gives up 30 s after the wait began. The set
    // counts distinct ids, so the printed number shows how the racers were grouped.
    for (;;) {
        poll_all();
        const int welcomed = static_cast<int>(std::count_if(racers.begin(), racers.end(), [](const Racer& r) { return r.welcomed; }));
        if (welcomed == RACERS && queued_by < 0) queued_by = now_ms();
        std::set<int> matches;
        bool all = true;
        for (const Racer& r : racers) {
            if (r.match) matches.insert(r.match);
            all = all && r.match;
        }
        if (all) {
            std::printf("matches %zu\n", matches.size());
            break;
        }
        if (now_ms() > until_matched) {
            std::printf("FAIL only %zu matches, %d welcomed\n", matches.size(), welcomed);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("queued_ms %lld\n", static_cast<long long>(queued_by < 0 ? -1 : queued_by));
    // Stdout is a pipe when compare() runs this, and a pipe is fully buffered; without a flush the
    // parent would see nothing until much later.
    std::fflush(stdout);
    // Drain anything left of the queue phase, then race.
    for (int i = 0; i < 50; ++i) {
        poll_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("race_start\n");
    // The parent samples the relay's CPU time when it reads this line, so it must leave before the
    // first state does. Held in the buffer, it would move the start of the measured span.
    std::fflush(stdout);
    racing = true;
    const double start = now_us();
    std::vector<double> next_state(RACERS), next_emote(RACERS);
    for (int i = 0; i < RACERS; ++i) {
        // Spreads the first sends evenly over one 50 ms period, 781.25 us apart, so the relay gets
        // a steady stream and not 64 states at once.
        next_state[static_cast<size_t>(i)] = start + i * (50000.0 / RACERS);
        // Emotes start one second in and are spread over their 5 s period, 78.125 ms apart.
        next_emote[static_cast<size_t>(i)] = start + 1e6 + i * (5e6 / RACERS);
    }
    const double end = start + seconds * 1e6;
    const std::string emote(Emotes::EMOTES[0].id);
    // Packets are read once per pass, so each latency includes up to one pass of waiting: the 500
    // us sleep plus the work of the loop. Both relays are measured with the same loop, so the
    // share is alike in both.
    while (now_us() < end) {
        const double now = now_us();
        for (int i = 0; i < RACERS; ++i) {
            Racer& r = racers[static_cast<size_t>(i)];
            if (now >= next_state[static_cast<size_t>(i)]) {
                // Advances from the planned time and not from now, so a late pass doesn't lower
                // the rate: a racer that fell behind sends one state per pass until it has caught
                // up.
                next_state[static_cast<size_t>(i)] += 50000.0;
                // Taken right before the send, and not from the pass's earlier `now`, so that time
                // spent on other racers in this pass isn't counted as relay delay. The racer's
                // index rides along as the y coordinate.
                const double stamp = std::fmod((now_us() - t0) / 1000.0, 100000.0);
                if (r.t->send(HOST_ID, "_s_state", {Value(Vec2{stamp, double(i)}), Value(Vec2{0, 0}), Value(1.0), Value("run")}))
                    states_sent_expect += static_cast<uint64_t>(r.group - 1);
            }
            if (now >= next_emote[static_cast<size_t>(i)]) {
                next_emote[static_cast<size_t>(i)] += 5e6;
                // An emote goes back to its sender too, so a match of four expects 4 deliveries,
                // where a state expects 3. Sends that return false add nothing to the expected
                // count.
                if (r.t->send(HOST_ID, "_s_emote", {Value(emote)})) emotes_expect += static_cast<uint64_t>(r.group);
            }
        }
        poll_all();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // What is still on its way.
    const int64_t drain_until = now_ms() + 1500;
    // `racing` stays true here, so late packets still count as received and aren't reported as
    // lost. The relay's CPU span includes this drain as well, since "race_end" is printed after
    // it.
    while (now_ms() < drain_until) {
        poll_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    racing = false;
    std::printf("race_end\n");
    std::sort(latencies.begin(), latencies.end());
    // Picks the sample at index p x (count - 1), rounded down, from the sorted list: with 5
    // samples p50 is index 2, the middle one. Gives -1 when nothing was received. The list must be
    // sorted first.
    auto pct = [&](double p) { return latencies.empty() ? -1.0 : latencies[static_cast<size_t>(p * (latencies.size() - 1))]; };
    std::printf("states_expected %llu states_got %llu emotes_expected %llu emotes_got %llu p50_ms %.3f p99_ms %.3f\n",
                static_cast<unsigned long long>(states_sent_expect), static_cast<unsigned long long>(states_got),
                static_cast<unsigned long long>(emotes_expect), static_cast<unsigned long long>(emotes_got), pct(0.5), pct(0.99));
    std::fflush(stdout);
    for (Racer& r : racers) r.t->close();
    return 0;
}

// ---- the bare echo ----------------------------------------------------------------------------------

void put_zigzag(std::vector<uint8_t>& out, int64_t v) {
    uint64_t z = (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
    do {
        uint8_t b = z & 0x7f;
        z >>= 7;
        out.push_back(z ? (b | 0x80) : b);
    } while (z);
}

// Bytes past the kind and the origin varint (and on the state channel the sequence number).
size_t skip_header(const uint8_t* d, size_t n) {
    // Starts behind the kind byte and walks over bytes with the high bit set; the first one
    // without it ends the varint. For kind, 0x84, 0x01 the result is 3.
    size_t at = 1;
    while (at < n && (d[at] & 0x80)) ++at;
    return at + 1;
}

// Set by the signal handlers and read by the echo's loop. This type is what a handler may portably
// write, and volatile makes the loop read it again on each pass.
volatile sig_atomic_t g_stop = 0;

// The smallest relay that speaks enough of the race protocol for drive(): it welcomes peers,
// groups them in fours in the order they queue, and passes states and emotes on by rewriting the
// packet header, without decoding the arguments. Its cost is therefore mostly ENet's own. It runs
// until SIGTERM or SIGINT.
int echo() {
    signal(SIGTERM, [](int) { g_stop = 1; });
    signal(SIGINT, [](int) { g_stop = 1; });
    if (enet_initialize() != 0) return 1;
    ENetAddress addr{};
    addr.host = ENET_HOST_ANY;
    addr.port = PORT;
    // Two slots more than there are racers; the zeros leave the bandwidth unlimited in both
    // directions.
    ENetHost* host = enet_host_create(&addr, RACERS + 2, CHANNEL_COUNT, 0, 0);
    if (!host) {
        std::printf("echo: cannot open the port\n");
        return 1;
    }
    // compare() waits for the word "ready" before it starts the racers, and the port is already
    // open at this point.
    std::printf("echo ready\n");
    std::fflush(stdout);
    const auto proto = race_protocol();
    const uint8_t s_queue = proto->find("_s_queue")->id, s_state = proto->find("_s_state")->id,
                  s_emote = proto->find("_s_emote")->id, c_state = proto->find("_c_state")->id,
                  c_emote = proto->find("_c_emote")->id;
    // Two maps for the two directions: an incoming event carries an ENet peer and needs the id,
    // while a relay holds ids and needs the peers.
    std::map<ENetPeer*, PeerId> ids;
    std::map<PeerId, ENetPeer*> peers;
    std::vector<PeerId> waiting;
    // Holds the whole match under each member's id, the member itself included, so one lookup
    // gives all receivers.
    std::map<PeerId, std::vector<PeerId>> group;
    // Ids begin at 2, which leaves 0 free to mean "no id" in the receive branch below.
    PeerId next = 2;
    int next_match = 1;
    ENetEvent ev;
    while (!g_stop) {
        // Waits up to 4 ms for an event, which also bounds how long a stop signal goes unnoticed.
        // The inner loop then takes whatever else is pending without waiting.
        if (enet_host_service(host, &ev, 4) <= 0) continue;
        do {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                const PeerId id = next++;
                ids[ev.peer] = id;
                peers[id] = ev.peer;
                // The welcome tells the client its id. It goes on the reliable channel because a
                // client that missed it would never queue.
                auto w = encode_welcome(id);
                enet_peer_send(ev.peer, CHANNEL_RELIABLE, enet_packet_create(w.data(), w.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                ids.erase(ev.peer);
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                const uint8_t* d = ev.packet->data;
                const size_t n = ev.packet->dataLength;
                // Looked up with count() first, since indexing alone would insert an entry for an
                // unknown peer.
                const PeerId from = ids.count(ev.peer) ? ids[ev.peer] : 0;
                if (from && n > 2 && d[0] == s_queue) {
                    waiting.push_back(from);
                    // The fourth racer to queue completes a match. One roster is encoded once and
                    // sent to all four, then the waiting list starts empty for the next group.
                    if (waiting.size() == 4) {
                        ValueMap ros;
                        // Only the number of entries matters to drive(), which reads it as the
                        // group size, so the player details stay at their defaults.
                        for (PeerId p : waiting) ros.emplace_back(Value(static_cast<int64_t>(p)), player_info_to_value(PlayerInfo{}));
                        auto bytes = encode_packet(*proto->find("_c_match"), HOST_ID, 0,
                                                   {Value(next_match++), Value(0), Value(std::move(ros))});
                        for (PeerId p : waiting) {
                            group[p] = waiting;
                            enet_peer_send(peers[p], CHANNEL_RELIABLE,
                                           enet_packet_create(bytes->data(), bytes->size(), ENET_PACKET_FLAG_RELIABLE));
                        }
                        waiting.clear();
                    }
                } else if (from && n > 3 && (d[0] == s_state || d[0] == s_emote)) {
                    // A state skips its sender and goes out unsequenced on the state channel; an
                    // emote goes to the whole match, reliably. The two also differ in the header,
                    // where only a state carries a sequence number.
                    const bool state = d[0] == s_state;
                    size_t at = skip_header(d, n);
                    std::vector<uint8_t> out;
                    out.reserve(n + 8);
                    out.push_back(state ? c_state : c_emote);
                    // Stands where the incoming packet had its origin varint.
                    out.push_back(1);
                    if (state) {
                        // The two bytes of the sequence number are copied unchanged, so receivers
                        // see the sender's own numbering.
                        out.push_back(d[at]);
                        out.push_back(d[at + 1]);
                        at += 2;
                    }
                    // The sender's id goes in front of the copied arguments, so that receivers can
                    // tell whose state or emote it is. Id 2 becomes the byte 0x04.
                    put_zigzag(out, from);
                    out.insert(out.end(), d + at, d + n);
                    // One packet for all its receivers, as the server encodes a relay once.
                    ENetPacket* p = enet_packet_create(out.data(), out.size(),
                                                       state ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
                    // Each successful enet_peer_send adds a reference to the shared packet, and
                    // ENet frees it once the last peer is done with it.
                    for (PeerId to : group[from])
                        if ((!state || to != from) && peers.count(to))
                            enet_peer_send(peers[to], state ? CHANNEL_STATE : CHANNEL_RELIABLE, p);
                    // With no receiver queued, ENet never took ownership, so the packet has to be
                    // freed here.
                    if (p->referenceCount == 0) enet_packet_destroy(p);
                }
                // A received packet belongs to the application, and its data was copied into `out`
                // above.
                enet_packet_destroy(ev.packet);
            }
        } while (enet_host_service(host, &ev, 0) > 0);
        // Sends what was just queued now. Otherwise it would wait for the next service call, and
        // the relay time would grow by the loop's own delay.
        enet_host_flush(host);
    }
    enet_host_destroy(host);
    return 0;
}

// ---- the soak ------------------------------------------------------------------------------------

// Racers that connect, queue, race a track from 1,200 px before the finish
// of the only map to the finish, take their results and come again; now and
// then one cancels in the queue, leaves in the middle of a race, claims a
// finish from far away first, claims twice, or queues again inside its
// match. Beside them one abuser: raw ENet peers with wrong connect words,
// peers that never greet, malformed and oversized packets, the server's own
// kinds, and floods of states.
constexpr int CHURNERS = 40;
// Seconds taken for the 1,200 px, which makes 150 px a second.
constexpr double TRACK_S = 8.0;

// One simulated player and the state of its current round. The transport's handlers only change
// the phase and the times; step() acts on them, and each round gets a new transport.
struct Churner {
    std::unique_ptr<EnetTransport> t;
    enum class Phase { Away, Connecting, Queued, Racing, Done } phase = Phase::Away;
    double next_us = 0;       // when it acts next
    double match_us = 0;      // when its match came
    double last_state_us = 0;
    // Keeps the finish claim from being repeated on each pass while the results are awaited.
    bool finished = false;
    // 1 cancels in the queue, 2 leaves halfway, 3 claims a finish too early, 4 claims it twice, 5
    // queues again inside the match.
    int quirk = 0;            // what it does wrong this round, 0 nothing
};

// A raw ENet client without the transport's checks, so it can send bytes the transport would never
// produce. A null host means the slot is free, and the next step fills it.
struct Rogue {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    // What this peer does while it lives, 0 to 5; rogue_step() has a case for each kind.
    int act = 0;
    double end_us = 0;
    bool up = false;
    // 0 until the welcome has been read; the flood of states needs it as its origin.
    PeerId id = 0;  // from the welcome
};

struct SoakCounts {
    uint64_t rounds = 0, matches = 0, results = 0, cancels = 0, quits = 0, junk = 0, rogues = 0;
};

// Drives the churners and the rogues from one loop on one thread. Each pass steps and polls each
// churner and then steps each rogue. When the time is up it closes everything, gives the goodbyes
// a second to leave and prints the totals.
int soak_drive(double seconds, Vec2 finish) {
    if (enet_initialize() != 0) return 1;
    // The rogues call ENet directly, with no transport to set the library up for them.
    std::mt19937 rng(12345);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    NetSettings s;
    s.role = Role::Race;
    s.version = race_protocol()->fingerprint();
    s.max_packet_bytes = 8192;
    // Never resized while in use: the handlers hold pointers to the elements.
    std::vector<Churner> churners(CHURNERS);
    SoakCounts n;
    const Vec2 start = finish - Vec2{1200, 0};
    const double t0 = now_us();
    for (int i = 0; i < CHURNERS; ++i) churners[static_cast<size_t>(i)].next_us = t0 + i * 50000.0;

    // Starts a round with a fresh connection. A failed connect only sets the phase to Done, so the
    // next step() ends the round like any other and the racer tries again after its pause.
    auto begin = [&](Churner& c) {
        c.t = std::make_unique<EnetTransport>(race_protocol(), s);
        EnetTransport* t = c.t.get();
        Churner* cp = &c;
        c.phase = Churner::Phase::Connecting;
        c.finished = false;
        // Three rounds in ten go wrong somehow, split evenly over the five quirks, so about 6 %
        // each.
        c.quirk = chance(0.3) ? 1 + static_cast<int>(rng() % 5) : 0;
        ++n.rounds;
        t->peer_connected.connect([cp, t](PeerId) {
            PlayerInfo info;
            info.name = "Soak";
            t->send(HOST_ID, "_s_queue", {player_info_to_value(info)});
            cp->phase = Churner::Phase::Queued;
        });
        // The handlers mark the phase and leave the transport alone. Destroying it here would free
        // the object whose handler is still running; step() does it later, outside poll().
        t->peer_disconnected.connect([cp](PeerId, CloseReason) { cp->phase = Churner::Phase::Done; });
        t->connect_failed.connect([cp](CloseReason) { cp->phase = Churner::Phase::Done; });
        t->on("_c_queue_count", [](const Message&) {});
        t->on("_c_state", [](const Message&) {});
        t->on("_c_emote", [](const Message&) {});
        t->on("_c_placed", [](const Message&) {});
        t->on("_c_left", [](const Message&) {});
        t->on("_c_match", [cp, &n](const Message&) {
            cp->phase = Churner::Phase::Racing;
            cp->match_us = now_us();
            cp->last_state_us = 0;
            ++n.matches;
        });
        t->on("_c_results", [cp, &n](const Message&) {
            ++n.results;
            cp->phase = Churner::Phase::Done;
        });
        if (!t->connect("127.0.0.1", PORT)) c.phase = Churner::Phase::Done;
    };
    // Drops the connection and schedules the next round 0.1 to 1.5 s ahead. Afterwards `c.t` is
    // null, which is why the main loop tests it before polling.
    auto end_round = [&](Churner& c, double now) {
        if (c.t) c.t->close();
        c.t.reset();
        c.phase = Churner::Phase::Away;
        c.next_us = now + between(0.1e6, 1.5e6);
    };
    // Moves one racer on by at most one action per pass. Connecting has nothing to do here,
    // because the handlers set in begin() move it on.
    auto step = [&](Churner& c, double now) {
        switch (c.phase) {
        case Churner::Phase::Away:
            if (now >= c.next_us) begin(c);
            break;
        case Churner::Phase::Connecting:
            break;
        case Churner::Phase::Queued:
            // Cancels now and then, before a match comes.
            if (c.quirk == 1 && chance(0.002)) {
                c.t->send(HOST_ID, "_s_cancel");
                ++n.cancels;
                end_round(c, now);
            }
            break;
        case Churner::Phase::Racing: {
            const double age = (now - c.match_us) / 1e6;
            // The map reel and the countdown, then the track.
            const double run = age - 5.5;
            if (run < 0) break;
            if (c.quirk == 2 && run > TRACK_S / 2) {
                ++n.quits;
                end_round(c, now);
                break;
            }
            if (now - c.last_state_us >= 50000.0) {
                c.last_state_us = now;
                // Clamped, so a racer that has arrived keeps reporting the finish itself until its
                // results come.
                const double f = std::clamp(run / TRACK_S, 0.0, 1.0);
                const Vec2 at = start + (finish - start) * f;
                c.t->send(HOST_ID, "_s_state", {Value(at), Value(Vec2{300, 0}), Value(1.0), Value("run")});
                // At this moment the racer is 75 to 150 px into the track. Clearing the quirk
                // makes this a single claim, and the regular one still follows at the end.
                if (c.quirk == 3 && run < 1.0 && run > 0.5) {
                    c.t->send(HOST_ID, "_s_finish", {Value(run)});  // far from the finish: refused
                    c.quirk = 0;
                }
                if (c.quirk == 5 && run > 1.0) {
                    PlayerInfo info;
                    c.t->send(HOST_ID, "_s_queue", {player_info_to_value(info)});  // inside a match: ignored
                    c.quirk = 0;
                }
            }
            // Claims 0.2 s after reaching the finish, so states that place the racer there have
            // gone out before the claim.
            if (run >= TRACK_S + 0.2 && !c.finished) {
                c.finished = true;
                c.t->send(HOST_ID, "_s_finish", {Value(run)});
                if (c.quirk == 4) c.t->send(HOST_ID, "_s_finish", {Value(run * 0.5)});  // twice: refused
            }
            break;
        }
        case Churner::Phase::Done:
            end_round(c, now);
            break;
        }
    };

    // The abuser's peers: each lives a second or two.
    const auto proto = race_protocol();
    std::vector<Rogue> rogues(6);
    // Opens a client host with one peer and starts connecting. If the host can't be made, the slot
    // stays empty and the next pass tries again.
    auto rogue_begin = [&](Rogue& r, double now) {
        r.host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
        if (!r.host) return;
        ENetAddress addr{};
        enet_address_set_host(&addr, "127.0.0.1");
        addr.port = PORT;
        r.act = static_cast<int>(rng() % 6);
        const uint32_t right = connect_word(Role::Race, proto->fingerprint());
        // Act 0: wrong words (another role, another version, noise).
        uint32_t word = right;
        if (r.act == 0) {
            const uint32_t wrongs[] = {connect_word(Role::Coop, proto->fingerprint()),
                                       connect_word(Role::Race, static_cast<uint16_t>(proto->fingerprint() + 1)),
                                       static_cast<uint32_t>(rng())};
            word = wrongs[rng() % 3];
        }
        // The word travels in ENet's connect request, so the server can judge it before any packet
        // arrives.
        r.peer = enet_host_connect(r.host, &addr, CHANNEL_COUNT, word);
        r.end_us = now + between(0.5e6, 2.5e6);
        r.up = false;
        ++n.rogues;
    };
    auto rogue_send = [&](Rogue& r, uint8_t channel, const std::vector<uint8_t>& bytes, bool reliable) {
        // ENet copies the bytes into the packet, so the caller's buffer may go away right after.
        enet_peer_send(r.peer, channel, enet_packet_create(bytes.data(), bytes.size(),
                                                           reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED));
        ++n.junk;
    };
    // Takes the pending events without waiting, then acts once if connected. A misbehaving peer
    // therefore sends again on each pass of the 2 ms loop until its time is up.
    auto rogue_step = [&](Rogue& r, double now) {
        if (!r.host) {
            rogue_begin(r, now);
            return;
        }
        ENetEvent ev;
        while (enet_host_service(r.host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) r.up = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) r.up = false, r.peer = nullptr;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                // The welcome names the id a greeted peer sends as: kind 0, the host's id, then its own.
                const uint8_t* d = ev.packet->data;
                const size_t len = ev.packet->dataLength;
                if (len >= 3 && d[0] == KIND_WELCOME && r.id == 0) {
                    // Steps over the host's id, then reads its own as an unsigned varint, low 7
                    // bits first: 0x84 0x01 gives 4 + 128 = 132. Both loops stop at the end of the
                    // packet.
                    size_t at = 1;
                    while (at < len && (d[at] & 0x80)) ++at;
                    ++at;
                    uint64_t id = 0;
                    for (int shift = 0; at < len; shift += 7) {
                        id |= static_cast<uint64_t>(d[at] & 0x7f) << shift;
                        if (!(d[at++] & 0x80)) break;
                    }
                    r.id = static_cast<PeerId>(id);
                }
                enet_packet_destroy(ev.packet);
            }
        }
        if (r.up && r.peer) {
            std::vector<uint8_t> bytes;
            switch (r.act) {
            case 1: {  // malformed: random bytes on either channel
                bytes.resize(1 + rng() % 64);
                for (auto& b : bytes) b = static_cast<uint8_t>(rng());
                rogue_send(r, static_cast<uint8_t>(rng() % 2), bytes, true);
                break;
            }
            case 2: {  // oversized
                // More than twice the 8,192 bytes this program allows its own transports, with a
                // real kind in the first byte.
                bytes.assign(20000, 0x41);
                bytes[0] = proto->find("_s_queue")->id;
                rogue_send(r, CHANNEL_RELIABLE, bytes, true);
                break;
            }
            case 3: {  // the server's own kinds
                ValueMap ros;
                ros.emplace_back(Value(static_cast<int64_t>(2)), player_info_to_value(PlayerInfo{}));
                if (auto b = encode_packet(*proto->find("_c_match"), HOST_ID, 0, {Value(1), Value(0), Value(std::move(ros))}))
                    rogue_send(r, CHANNEL_RELIABLE, *b, true);
                if (auto b = encode_packet(*proto->find("_c_queue_count"), HOST_ID, 0, {Value(3)}))
                    rogue_send(r, CHANNEL_RELIABLE, *b, true);
                break;
            }
            case 4: {  // a flood of states, greeted first
                // Waits for the welcome, since the packets carry the peer's own id as their
                // origin.
                if (r.id == 0) break;
                PlayerInfo info;
                if (auto b = encode_packet(*proto->find("_s_queue"), r.id, 0, {player_info_to_value(info)}))
                    rogue_send(r, CHANNEL_RELIABLE, *b, true);
                for (int i = 0; i < 40; ++i)
                    if (auto b = encode_packet(*proto->find("_s_state"), r.id, static_cast<uint16_t>(rng()),
                                               {Value(Vec2{1, 2}), Value(Vec2{0, 0}), Value(1.0), Value("run")}))
                        rogue_send(r, CHANNEL_STATE, *b, false);
                break;
            }
            default:  // 0 is refused at once; 5 never greets
                break;
            }
        }
        if (now >= r.end_us) {
            // A reset tells the other side nothing, so the server sees this peer go silent rather
            // than leave. The peer is null if the server disconnected it first.
            if (r.peer) enet_peer_reset(r.peer);
            enet_host_destroy(r.host);
            r = Rogue{};
        } else if (r.host) {
            enet_host_flush(r.host);
        }
    };

    const double end = t0 + seconds * 1e6;
    double next_report = t0 + 60e6;
    while (now_us() < end) {
        const double now = now_us();
        for (Churner& c : churners) {
            step(c, now);
            if (c.t) c.t->poll();
        }
        for (Rogue& r : rogues) rogue_step(r, now);
        if (now >= next_report) {
            next_report += 60e6;
            std::printf("soak %.0f s: rounds %llu matches %llu results %llu cancels %llu quits %llu rogues %llu junk %llu\n",
                        (now - t0) / 1e6, static_cast<unsigned long long>(n.rounds), static_cast<unsigned long long>(n.matches),
                        static_cast<unsigned long long>(n.results), static_cast<unsigned long long>(n.cancels),
                        static_cast<unsigned long long>(n.quits), static_cast<unsigned long long>(n.rogues),
                        static_cast<unsigned long long>(n.junk));
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (Churner& c : churners)
        if (c.t) c.t->close();
    for (Rogue& r : rogues)
        if (r.host) {
            if (r.peer) enet_peer_reset(r.peer);
            enet_host_destroy(r.host);
        }
    // The goodbyes go out.
    const double drain = now_us() + 1e6;
    // Closed transports still need polling for their disconnect messages to leave.
    while (now_us() < drain) {
        for (Churner& c : churners)
            if (c.t) c.t->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Destroys the transports while ENet is still initialized.
    churners.clear();
    std::printf("soak_end rounds %llu matches %llu results %llu cancels %llu quits %llu rogues %llu junk %llu\n",
                static_cast<unsigned long long>(n.rounds), static_cast<unsigned long long>(n.matches),
                static_cast<unsigned long long>(n.results), static_cast<unsigned long long>(n.cancels),
                static_cast<unsigned long long>(n.quits), static_cast<unsigned long long>(n.rogues),
                static_cast<unsigned long long>(n.junk));
    std::fflush(stdout);
    enet_deinitialize();
    return 0;
}

// ---- the comparison ---------------------------------------------------------------------------------

int run(const std::vector<std::string>& argv, std::string* out = nullptr) {
    std::string cmd;
    for (const auto& a : argv) cmd += "'" + a + "' ";
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::string all;
    while (fgets(buf, sizeof buf, p)) all += buf;
    if (out) *out = all;
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A child process and the read end of the pipe that carries its stdout and stderr. Whoever spawned
// it must read the pipe and wait for the pid.
struct Proc {
    pid_t pid = -1;
    int out = -1;
};

// Starts a child without waiting for it. execv searches no PATH, so the first argument must be a
// path to the program.
Proc spawn(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        // Reached only if execv failed. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which would otherwise print twice.
        _exit(127);
    }
    // While the parent held this end open, reading the pipe would never reach its end after the
    // child exits.
    close(fds[1]);
    return {pid, fds[0]};
}

// Reads byte by byte so that nothing behind the newline is taken from the pipe; the next reader of
// the descriptor gets it. An empty result means either a blank line or the end of the output.
std::string read_line(int fd) {
    std::string l;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') l += c;
    return l;
}

// User plus system CPU seconds of a process.
double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts behind the last one. The first field there is number 3.
    const auto close_paren = s.rfind(')');
    if (close_paren == std::string::npos) return -1;
    std::istringstream in(s.substr(close_paren + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    // The kernel counts in clock ticks: at 100 ticks a second, 250 + 50 ticks are 3.0 s.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads one value in KiB, such as VmRSS; stol skips the padding and stops before the unit. Gives
// -1 if the process or the key is gone.
long status_kb(pid_t pid, const std::string& key) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Makes the namespace, runs four rounds of relay plus driver, prints one line for each and removes
// the namespace. CPU and memory are read from /proc while the relay is still alive.
int compare(const std::string& self, const std::string& program, double seconds) {
    std::string ip = "/usr/sbin/ip";
    if (access(ip.c_str(), X_OK) != 0) ip = "/sbin/ip";
    const std::string ns = "pzload-" + std::to_string(getpid());
    std::string out;
    if (run({ip, "netns", "add", ns}, &out) != 0) {
        std::printf("cannot make a network namespace: %s", out.c_str());
        return 1;
    }
    run({ip, "-n", ns, "link", "set", "lo", "up"});
    const auto home = std::filesystem::temp_directory_path() / ns;
    std::filesystem::create_directories(home);
    std::printf("cores %u, %d racers, %.0f s of racing per run\n", std::thread::hardware_concurrency(), RACERS, seconds);
    for (int round = 0; round < 4; ++round) {
        const bool real = round % 2 == 0;
        std::vector<std::string> target = {ip, "netns", "exec", ns};
        if (real) {
            const char* root = std::getenv("PZ_DATA_ROOT");
            for (const std::string& a : {std::string("/usr/bin/env"), std::string("-u"), std::string("DISPLAY"),
                                         "XDG_DATA_HOME=" + home.string(),
                                         "PZ_DATA_ROOT=" + std::string(root ? root : ""), program, std::string("--server")})
                target.push_back(a);
        } else {
            target.push_back(self);
            target.push_back("--echo");
        }
        // Both `ip netns exec` and `env` replace themselves with the command they run, so this pid
        // is the relay's own and the /proc figures are for it.
        Proc t = spawn(target);
        std::string ready;
        // Reads up to 50 lines for one that says the relay is listening. Starting the racers
        // earlier would let their connects fail.
        for (int i = 0; i < 50 && ready.find("siap") == std::string::npos && ready.find("ready") == std::string::npos; ++i)
            ready = read_line(t.out);
        if (ready.find("siap") == std::string::npos && ready.find("ready") == std::string::npos) {
            std::printf("the relay did not start: %s\n", ready.c_str());
            kill(t.pid, SIGKILL);
            break;
        }
        Proc d = spawn({ip, "netns", "exec", ns, self, "--drive", std::to_string(seconds)});
        std::string line, figures;
        double cpu0 = -1, cpu1 = -1;
        long hwm = -1, rss = -1;
        while (!(line = read_line(d.out)).empty() || cpu1 < 0) {
            // Sampling from this line on keeps the relay's startup, the connects and the queueing
            // out of the CPU figure.
            if (line == "race_start") cpu0 = cpu_seconds(t.pid);
            else if (line == "race_end") {
                cpu1 = cpu_seconds(t.pid);
                rss = status_kb(t.pid, "VmRSS");
                hwm = status_kb(t.pid, "VmHWM");
            } else if (line.rfind("states_expected", 0) == 0) {
                figures = line;
                break;
            } else if (line.rfind("FAIL", 0) == 0) {
                figures = line;
                break;
            } else if (line.empty()) {
                break;
            }
        }
        waitpid(d.pid, nullptr, 0);
        kill(t.pid, SIGTERM);
        // Drain the relay's output so its last lines do not block it.
        std::thread([fd = t.out] {
            char buf[4096];
            while (read(fd, buf, sizeof buf) > 0) {
            }
        }).detach();
        int st = 0;
        waitpid(t.pid, &st, 0);
        unsigned long long se = 0, sg = 0, ee = 0, eg = 0;
        double p50 = -1, p99 = -1;
        std::sscanf(figures.c_str(), "states_expected %llu states_got %llu emotes_expected %llu emotes_got %llu p50_ms %lf p99_ms %lf",
                    &se, &sg, &ee, &eg, &p50, &p99);
        // The divisor below is the number of deliveries, not of sends: 1,280 states a second for
        // 60 s are 76,800 sent and 230,400 delivered. A CPU time of 1.152 s would then print as
        // 5.00 us.
        const double cpu = cpu1 - cpu0;
        std::printf("%-6s cpu %.3f s, %.2f us per received state, p50 %.2f ms, p99 %.2f ms, state loss %.4f %%, "
                    "reliable loss %lld, RSS %ld KiB (peak %ld), exit %d\n",
                    real ? "server" : "echo", cpu, sg ? cpu * 1e6 / static_cast<double>(sg) : -1.0, p50, p99,
                    se ? 100.0 * (1.0 - static_cast<double>(sg) / static_cast<double>(se)) : -1.0,
                    static_cast<long long>(ee) - static_cast<long long>(eg), rss, hwm, WIFEXITED(st) ? WEXITSTATUS(st) : -1);
        if (figures.rfind("FAIL", 0) == 0) std::printf("  driver: %s\n", figures.c_str());
        std::fflush(stdout);
    }
    run({ip, "netns", "del", ns});
    std::filesystem::remove_all(home);
    return 0;
}

// The soak: the real --server (built with the sanitizers, for a memory
// check) under soak_drive for MINUTES, its RSS sampled every 10 s; then
// SIGTERM. Prints the server's exit status, its sanitizer reports, its RSS
// from minute 2 to the end and its last departure line.
int soak(const std::string& self, const std::string& program, double minutes) {
    std::string ip = "/usr/sbin/ip";
    if (access(ip.c_str(), X_OK) != 0) ip = "/sbin/ip";
    const std::string ns = "pzsoak-" + std::to_string(getpid());
    std::string out;
    if (run({ip, "netns", "add", ns}, &out) != 0) {
        std::printf("cannot make a network namespace: %s", out.c_str());
        return 1;
    }
    run({ip, "-n", ns, "link", "set", "lo", "up"});
    const auto home = std::filesystem::temp_directory_path() / ns;
    std::filesystem::create_directories(home / "root" / "data");
    // A data root whose only map is level 1, and where its finish stands as the server builds it.
    const char* root = std::getenv("PZ_DATA_ROOT");
    auto levels = io::read_json_file(std::filesystem::path(root ? root : ".") / "data" / "levels.json");
    if (!levels || !levels->is_array() || levels->empty()) {
        std::printf("no packaged level list under PZ_DATA_ROOT\n");
        return 1;
    }
    Json only = Json::array();
    only.push_back((*levels)[0]);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // server starts.
    std::ofstream(home / "root" / "data" / "levels.json") << io::dump_json(only);
    Json rec = (*levels)[0];
    EndlessGen::sanitize_world(rec, "level 1");
    clamp_level_record(rec, "level 1");
    const Json built = EndlessGen::extend(rec, 0);
    Vec2 finish;
    if (!Game::record_point(built, "finish", finish)) {
        std::printf("level 1 has no finish\n");
        return 1;
    }
    std::printf("cores %u, %d churning racers and one abuser for %.1f min; finish at %.0f,%.0f\n",
                std::thread::hardware_concurrency(), CHURNERS, minutes, finish.x, finish.y);
    std::fflush(stdout);

    Proc server = spawn({ip, "netns", "exec", ns, "/usr/bin/env", "-u", "DISPLAY", "XDG_DATA_HOME=" + home.string(),
                         "PZ_DATA_ROOT=" + (home / "root").string(), program, "--server"});
    // Everything the server says, kept in a file; a full pipe would stall it.
    const auto log_path = home.parent_path() / (ns + ".log");
    // Counted by the drain thread while the main thread prints them.
    std::atomic<long> lines{0}, refused{0}, sanitizer{0};
    std::string last_leave, first_line;
    std::mutex m;
    std::thread drain([&, fd = server.out] {
        std::ofstream log(log_path);
        std::string line;
        char c;
        while (read(fd, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            log << line << "\n";
            ++lines;
            if (line.find("finis ditolak") != std::string::npos) ++refused;
            if (line.find("Sanitizer") != std::string::npos || line.find("runtime error") != std::string::npos) ++sanitizer;
            {
                std::lock_guard<std::mutex> lock(m);
                if (first_line.empty()) first_line = line;
                if (line.rfind("[server] keluar", 0) == 0) last_leave = line;
            }
            line.clear();
        }
    });
    // Waits up to 10 s for the server's first line, then starts the racers either way.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (!first_line.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("server: %s\n", first_line.c_str());
    char fx[32], fy[32];
    std::snprintf(fx, sizeof fx, "%.1f", finish.x);
    std::snprintf(fy, sizeof fy, "%.1f", finish.y);
    Proc d = spawn({ip, "netns", "exec", ns, self, "--soak-drive", std::to_string(minutes * 60.0), fx, fy});
    std::thread driver_out([fd = d.out] {
        char buf[4096];
        ssize_t k;
        while ((k = read(fd, buf, sizeof buf)) > 0) fwrite(buf, 1, static_cast<size_t>(k), stdout), fflush(stdout);
    });
    const double t0 = now_us();
    long rss_at_2 = -1, rss_last = -1, rss_max = -1;
    double cpu0 = cpu_seconds(server.pid);
    for (;;) {
        int st = 0;
        if (waitpid(d.pid, &st, WNOHANG) == d.pid) break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double t = (now_us() - t0) / 1e6;
        if (static_cast<long>(t) % 10 == 0) {
            const long rss = status_kb(server.pid, "VmRSS");
            if (rss > 0) {
                rss_last = rss;
                rss_max = std::max(rss_max, rss);
                // The first sample at two minutes or later is the baseline for growth, past the
                // server's warm-up. A shorter run has none and reports a growth of 0.
                if (t >= 120 && rss_at_2 < 0) rss_at_2 = rss;
                if (static_cast<long>(t) % 60 == 0)
                    std::printf("minute %.0f: server RSS %ld KiB, %ld log lines\n", t / 60, rss, lines.load());
                std::fflush(stdout);
            }
        }
    }
    driver_out.join();
    // Read before the server is waited for, since its /proc entry disappears then.
    const double cpu1 = cpu_seconds(server.pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(server.pid, SIGTERM);
    int st = 0;
    waitpid(server.pid, &st, 0);
    // The thread ends when the server's side of the pipe closes. After the join the counters and
    // the last line are final.
    drain.join();
    std::printf("server exit %d after SIGTERM; CPU %.1f s over %.1f min; RSS at minute 2 %ld KiB, at the end %ld KiB "
                "(growth %ld KiB), peak %ld KiB; %ld log lines, %ld refused finishes, %ld sanitizer lines; last: %s\n",
                WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), cpu1 - cpu0, minutes, rss_at_2, rss_last,
                rss_at_2 > 0 ? rss_last - rss_at_2 : 0, rss_max, lines.load(), refused.load(), sanitizer.load(),
                last_leave.c_str());
    std::printf("server log: %s\n", log_path.c_str());
    run({ip, "netns", "del", ns});
    std::filesystem::remove_all(home);
    // Passes only if the server exited with 0 on its own and logged no sanitizer line.
    return WIFEXITED(st) && WEXITSTATUS(st) == 0 && sanitizer == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The driver and echo modes are started by this same program inside the namespace, so they are
    // handled before the public forms.
    if (!args.empty() && args[0] == "--drive") return drive(args.size() > 1 ? std::stod(args[1]) : 60.0);
    if (!args.empty() && args[0] == "--echo") return echo();
    if (args.size() == 4 && args[0] == "--soak-drive") return soak_drive(std::stod(args[1]), Vec2{std::stod(args[2]), std::stod(args[3])});
    if (args.empty()) {
        std::fprintf(stderr, "usage: race_load PROGRAM [SECONDS]\n");
        return 2;
    }
    // An absolute path, because this program starts itself again through execv and `ip netns
    // exec`, whatever name it was called by.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    if (args[0] == "--soak") {
        if (args.size() < 2) {
            std::fprintf(stderr, "usage: race_load --soak PROGRAM [MINUTES]\n");
            return 2;
        }
        return soak(self, args[1], args.size() > 2 ? std::stod(args[2]) : 10.0);
    }
    return compare(self, args[0], args.size() > 1 ? std::stod(args[1]) : 60.0);
}
