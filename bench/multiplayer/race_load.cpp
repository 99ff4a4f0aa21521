// Load on the race server: 64 racers, each its own ENet host, in a network
// namespace this program makes itself, against the real program's --server
// and against a bare ENet echo that passes each state to the other three of
// its group (the floor any relay costs), twice each, alternating.
//
//   race_load PROGRAM [SECONDS]   the whole comparison (root, iproute2)
//   race_load --drive SECONDS     the 64 racers (run inside the namespace)
//   race_load --echo              the bare echo on port 47120 (inside it too)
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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/enet_transport.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/race_protocol.hpp"

namespace {

using namespace pz;
using SteadyClock = std::chrono::steady_clock;

constexpr int RACERS = 64;
constexpr uint16_t PORT = 47120;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}
double now_us() {
    return std::chrono::duration<double, std::micro>(SteadyClock::now().time_since_epoch()).count();
}

// ---- the racers -------------------------------------------------------------------------------

struct Racer {
    std::unique_ptr<EnetTransport> t;
    bool welcomed = false;
    int match = 0;
    int group = 0;  // racers in its match
};

int drive(double seconds) {
    NetSettings s;
    s.role = Role::Race;
    s.version = race_protocol()->fingerprint();
    s.max_packet_bytes = 8192;
    s.peer_timeout_ms = 30000;
    std::vector<Racer> racers(RACERS);
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(RACERS * 3 * 20 * seconds) + 1024);
    uint64_t states_sent_expect = 0, states_got = 0, emotes_expect = 0, emotes_got = 0;
    bool racing = false;
    const double t0 = now_us();
    for (int i = 0; i < RACERS; ++i) {
        Racer& r = racers[static_cast<size_t>(i)];
        r.t = std::make_unique<EnetTransport>(race_protocol(), s);
        EnetTransport* t = r.t.get();
        t->peer_connected.connect([&r, t](PeerId) {
            r.welcomed = true;
            PlayerInfo info;
            info.name = "Bot";
            t->send(HOST_ID, "_s_queue", {player_info_to_value(info)});
        });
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
    int64_t queued_by = -1;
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
    std::fflush(stdout);
    // Drain anything left of the queue phase, then race.
    for (int i = 0; i < 50; ++i) {
        poll_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("race_start\n");
    std::fflush(stdout);
    racing = true;
    const double start = now_us();
    std::vector<double> next_state(RACERS), next_emote(RACERS);
    for (int i = 0; i < RACERS; ++i) {
        next_state[static_cast<size_t>(i)] = start + i * (50000.0 / RACERS);
        next_emote[static_cast<size_t>(i)] = start + 1e6 + i * (5e6 / RACERS);
    }
    const double end = start + seconds * 1e6;
    const std::string emote(Emotes::EMOTES[0].id);
    while (now_us() < end) {
        const double now = now_us();
        for (int i = 0; i < RACERS; ++i) {
            Racer& r = racers[static_cast<size_t>(i)];
            if (now >= next_state[static_cast<size_t>(i)]) {
                next_state[static_cast<size_t>(i)] += 50000.0;
                const double stamp = std::fmod((now_us() - t0) / 1000.0, 100000.0);
                if (r.t->send(HOST_ID, "_s_state", {Value(Vec2{stamp, double(i)}), Value(Vec2{0, 0}), Value(1.0), Value("run")}))
                    states_sent_expect += static_cast<uint64_t>(r.group - 1);
            }
            if (now >= next_emote[static_cast<size_t>(i)]) {
                next_emote[static_cast<size_t>(i)] += 5e6;
                if (r.t->send(HOST_ID, "_s_emote", {Value(emote)})) emotes_expect += static_cast<uint64_t>(r.group);
            }
        }
        poll_all();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // What is still on its way.
    const int64_t drain_until = now_ms() + 1500;
    while (now_ms() < drain_until) {
        poll_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    racing = false;
    std::printf("race_end\n");
    std::sort(latencies.begin(), latencies.end());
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
    size_t at = 1;
    while (at < n && (d[at] & 0x80)) ++at;
    return at + 1;
}

volatile sig_atomic_t g_stop = 0;

int echo() {
    signal(SIGTERM, [](int) { g_stop = 1; });
    signal(SIGINT, [](int) { g_stop = 1; });
    if (enet_initialize() != 0) return 1;
    ENetAddress addr{};
    addr.host = ENET_HOST_ANY;
    addr.port = PORT;
    ENetHost* host = enet_host_create(&addr, RACERS + 2, CHANNEL_COUNT, 0, 0);
    if (!host) {
        std::printf("echo: cannot open the port\n");
        return 1;
    }
    std::printf("echo ready\n");
    std::fflush(stdout);
    const auto proto = race_protocol();
    const uint8_t s_queue = proto->find("_s_queue")->id, s_state = proto->find("_s_state")->id,
                  s_emote = proto->find("_s_emote")->id, c_state = proto->find("_c_state")->id,
                  c_emote = proto->find("_c_emote")->id;
    std::map<ENetPeer*, PeerId> ids;
    std::map<PeerId, ENetPeer*> peers;
    std::vector<PeerId> waiting;
    std::map<PeerId, std::vector<PeerId>> group;
    PeerId next = 2;
    int next_match = 1;
    ENetEvent ev;
    while (!g_stop) {
        if (enet_host_service(host, &ev, 4) <= 0) continue;
        do {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                const PeerId id = next++;
                ids[ev.peer] = id;
                peers[id] = ev.peer;
                auto w = encode_welcome(id);
                enet_peer_send(ev.peer, CHANNEL_RELIABLE, enet_packet_create(w.data(), w.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                ids.erase(ev.peer);
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                const uint8_t* d = ev.packet->data;
                const size_t n = ev.packet->dataLength;
                const PeerId from = ids.count(ev.peer) ? ids[ev.peer] : 0;
                if (from && n > 2 && d[0] == s_queue) {
                    waiting.push_back(from);
                    if (waiting.size() == 4) {
                        ValueMap ros;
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
                    const bool state = d[0] == s_state;
                    size_t at = skip_header(d, n);
                    std::vector<uint8_t> out;
                    out.reserve(n + 8);
                    out.push_back(state ? c_state : c_emote);
                    out.push_back(1);
                    if (state) {
                        out.push_back(d[at]);
                        out.push_back(d[at + 1]);
                        at += 2;
                    }
                    put_zigzag(out, from);
                    out.insert(out.end(), d + at, d + n);
                    // One packet for all its receivers, as the server encodes a relay once.
                    ENetPacket* p = enet_packet_create(out.data(), out.size(),
                                                       state ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
                    for (PeerId to : group[from])
                        if ((!state || to != from) && peers.count(to))
                            enet_peer_send(peers[to], state ? CHANNEL_STATE : CHANNEL_RELIABLE, p);
                    if (p->referenceCount == 0) enet_packet_destroy(p);
                }
                enet_packet_destroy(ev.packet);
            }
        } while (enet_host_service(host, &ev, 0) > 0);
        enet_host_flush(host);
    }
    enet_host_destroy(host);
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

struct Proc {
    pid_t pid = -1;
    int out = -1;
};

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
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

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
    const auto close_paren = s.rfind(')');
    if (close_paren == std::string::npos) return -1;
    std::istringstream in(s.substr(close_paren + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long status_kb(pid_t pid, const std::string& key) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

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
        Proc t = spawn(target);
        std::string ready;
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--drive") return drive(args.size() > 1 ? std::stod(args[1]) : 60.0);
    if (!args.empty() && args[0] == "--echo") return echo();
    if (args.empty()) {
        std::fprintf(stderr, "usage: race_load PROGRAM [SECONDS]\n");
        return 2;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    return compare(self, args[0], args.size() > 1 ? std::stod(args[1]) : 60.0);
}
