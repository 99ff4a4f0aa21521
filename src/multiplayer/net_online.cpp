/*
 * Runs either end of an online race in one node, with server_mode choosing the branch that step()
 * takes. On the server, peer messages fill the queue and the match records, and server_pass then
 * forms matches and ends those whose time is up. On the client, a typed address goes through an
 * optional lookup to open_link, after which server messages drive the roster, places, results and
 * hooks. Racers are identified by peer id throughout, and places come from the order in which the
 * server accepts finishes. A client link dropped by one of its own handlers is parked in
 * graveyard_ until step() has finished polling.
 */
#include "multiplayer/net_online.hpp"

#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/net/enet_transport.hpp"
#include "engine/net/name_lookup.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "play/endless_gen.hpp"
#include "shell/level_catalog.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {
constexpr double STATE_EVERY = 0.05;
// Four cards with full outfits fit; ENet's own default would be far larger.
constexpr size_t RACE_PACKET_BYTES = 8192;
// The headless server sleeps in the network wait, never longer than this.
constexpr int SERVER_WAIT_MS = 4;
// 64 MiB, the limit handed to read_json_file when the server loads its levels.
constexpr size_t MAX_LEVEL_LIST_BYTES = 64u << 20;

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks ends here, so the second search below is sure to find a
    // character. For " ab " the bounds are 1 and 2, giving a length of 2.
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Server and client both take their settings from here, so the two ends carry the same protocol
// fingerprint and packet limit. The server adds its own fields afterwards.
NetSettings race_settings(Clock* clock) {
    NetSettings s;
    s.role = Role::Race;
    s.version = race_protocol()->fingerprint();
    s.max_packet_bytes = RACE_PACKET_BYTES;
    s.clock = clock;
    return s;
}

}  // namespace

// Place 0, which client_handle uses for a racer without a finishing time, matches no case and
// returns RaceReward as constructed, as does a place beyond 4.
RaceReward race_reward(int place) {
    RaceReward r;
    switch (place) {
    case 1: r.coins = 120; r.diamonds = 3; r.race_wins = 1; r.xp = 80; break;
    case 2: r.coins = 70; break;
    case 3: r.coins = 40; break;
    case 4: r.coins = 25; break;
    default: break;
    }
    return r;
}

// Positive y is downward speed, and a slow descent still counts as a jump: off the floor, 60 or
// exactly 90 gives "jump" and 91 gives "fall". On the floor the sign of x is ignored, so -25 runs
// while 20 idles.
std::string race_pose(bool on_floor, Vec2 velocity) {
    if (!on_floor) return velocity.y > 90.0 ? "fall" : "jump";
    return std::abs(velocity.x) > 20.0 ? "run" : "idle";
}

// Cuts at the first colon, so "host : 9000" becomes "host". Text that opens with a bracket is
// returned whole, and connect_to then refuses it; text that starts with a colon comes back empty
// and is refused too.
std::string race_server_host(const std::string& typed) {
    std::string a = trim(typed);
    if (!a.starts_with("[")) {
        const auto colon = a.find(':');
        if (colon != std::string::npos) a = trim(a.substr(0, colon));
    }
    return a;
}

NetOnline::NetOnline() : Node("Online"), links(enet_race_links()) {
    // The race goes on while a level is paused.
    set_process_mode(ProcessMode::Always);
    set_process(true);
}

// Defined here because net_links.hpp only forward-declares NameLookup, and destroying a unique_ptr
// to it needs the complete type.
NetOnline::~NetOnline() = default;

// Milliseconds on a monotonic clock, counted from start_server. The server code compares these
// values only with each other, so changes to the wall clock do not move its timeouts.
int64_t NetOnline::now_ms() const {
    const Clock& c = clock ? *clock : system_clock();
    return c.monotonic_ms() - started_ms_;
}

// A pending lookup is cancelled even when there is no link yet, so its answer cannot open a
// connection after the player has left. Releasing link_ also makes it null, which the client
// handlers use to recognise a transport that is no longer current.
void NetOnline::drop_link() {
    lookup_.reset();
    if (!link_) return;
    link_->close();
    // A handler may be running on this transport: it dies at the next step.
    graveyard_.push_back(std::shared_ptr<Transport>(link_.release()));
}

void NetOnline::_process(double dt) { step(dt); }

void NetOnline::step(double dt) {
    if (server_mode) {
        if (link_) link_->poll_wait(SERVER_WAIT_MS);
        // Cleared only once polling has returned, when no handler called from that poll can still
        // be running on a parked transport.
        graveyard_.clear();
        server_pass();
        return;
    }
    if (lookup_ && lookup_->state() != NameLookup::State::Pending) {
        // The address is taken out before the lookup is destroyed. Resetting lookup_ first also
        // means that this result is acted on once, not at each step.
        auto found = lookup_->address();
        lookup_.reset();
        if (found) open_link(*found);
        else set_status("Alamat server tidak valid.");
    }
    if (link_) link_->poll();
    graveyard_.clear();
    // in_match turns false when results arrive or the link is left, and that stops the stream of
    // states.
    if (in_match && link_ && link_->is_connected())
        send_own_state(*link_, HOST_ID, "_s_state", hooks.own_state, dt, STATE_EVERY, state_t_);
}

// ---- server --------------------------------------------------------------------------------------

void NetOnline::log_out(const std::string& line) {
    if (log_line) {
        log_line(line);
        return;
    }
    // Line by line, so a supervisor reading the pipe sees each at once.
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool NetOnline::start_server() {
    server_mode = true;
    const Clock& c = clock ? *clock : system_clock();
    started_ms_ = c.monotonic_ms();
    // A nonzero seed makes the sequence of map draws repeatable; zero takes a fresh one from the
    // system.
    rng_.seed(seed ? seed : std::random_device{}());
    NetSettings s = race_settings(clock);
    s.max_peers = MAX_PEERS;
    s.greeting_kind = "_s_queue";
    int error = 0;
    link_ = links.host ? links.host(s, port, error) : nullptr;
    if (!link_) {
        log_out(strf("[server] gagal membuka port %d (kode %d)", port, error));
        if (hooks.quit) hooks.quit(1);
        return false;
    }
    server_wire();
    // The level list: indices mean the phones' levels, so a record that is
    // not an object is no map but keeps its place.
    const std::string path = levels_path.empty() ? io::packaged("data/levels.json").string() : levels_path;
    levels_.clear();
    map_pool.clear();
    auto parsed = io::read_json_file(path, MAX_LEVEL_LIST_BYTES);
    if (parsed && parsed->is_array()) {
        for (size_t i = 0; i < parsed->size(); ++i) {
            const Json& rec = (*parsed)[i];
            levels_.push_back(rec);
            // The pool stores positions in levels_, not records. A list of a plain level, a null,
            // a boss level and another plain level keeps four entries in levels_ and gives the
            // pool 0 and 3.
            if (rec.is_object() && !json_bool(rec, "boss")) map_pool.push_back(static_cast<int>(i));
        }
    }
    if (map_pool.empty()) {
        // Every match needs a map: without one the draw has nothing to pick from.
        const char* why = !parsed ? "tidak bisa dibaca" : !parsed->is_array() ? "bukan daftar" : "tanpa map selain bos";
        log_out(strf("[server] daftar level %s %s", path.c_str(), why));
        link_->close();
        link_.reset();
        if (hooks.quit) hooks.quit(1);
        return false;
    }
    log_out(strf("[server] Pipolo Zan server siap di port %d, %d map", port, static_cast<int>(map_pool.size())));
    return true;
}

void NetOnline::stop_server() {
    if (!server_mode || !link_) return;
    // Every peer leaves as a departure does, so the log closes with the counts at zero.
    for (PeerId id : link_->peers()) {
        if (!link_) break;
        link_->kick(id, CloseReason::Closed);
    }
    if (link_) link_->close();
    // The transport is destroyed here at once instead of going through graveyard_, so this must
    // not be called from one of that transport's own handlers.
    link_.reset();
}

void NetOnline::server_wire() {
    Transport& t = *link_;
    t.peer_disconnected.connect([this](PeerId id, CloseReason) { peer_gone(static_cast<int>(id)); });
    // Only kinds with the "_s_" prefix get a handler here, and client_wire does the same for
    // "_c_". A new message kind therefore needs the right prefix to be delivered at all.
    for (const KindSpec* k : t.protocol().kinds())
        if (k->name.starts_with("_s_")) t.on(k->name, [this](const Message& m) { server_handle(m); });
}

void NetOnline::server_handle(const Message& m) {
    const int from = static_cast<int>(m.from);
    const std::string& kind = m.kind();
    // Gives null when the sender is in no match, and the race messages below are then ignored
    // without an answer. The pointer refers into matches and is good only until that record is
    // erased.
    auto in_match_of = [&]() -> MatchRecord* {
        auto pm = peer_match.find(from);
        if (pm == peer_match.end()) return nullptr;
        auto it = matches.find(pm->second);
        return it == matches.end() ? nullptr : &it->second;
    };
    auto others = [&](const MatchRecord& match, bool self) {
        std::vector<PeerId> to;
        for (int p : match.players)
            if (self || p != from) to.push_back(static_cast<PeerId>(p));
        return to;
    };
    if (kind == "_s_queue") {
        // A racer already in a match would be matched twice.
        if (peer_match.count(from)) return;
        infos[from] = player_info_from_value(m.arg("info"));
        // Asking again refreshes the player info but keeps the place in the queue and the original
        // waiting time. The new count goes to everyone waiting: when a third racer joins, all
        // three are told 3.
        if (std::find(queue.begin(), queue.end(), from) == queue.end()) {
            queue.push_back(from);
            queued_at[from] = now_ms();
        }
        std::vector<PeerId> to(queue.begin(), queue.end());
        link_->relay(to, "_c_queue_count", {Value(static_cast<int>(queue.size()))});
    } else if (kind == "_s_cancel") {
        queue.erase(std::remove(queue.begin(), queue.end(), from), queue.end());
        queued_at.erase(from);
    } else if (kind == "_s_state") {
        MatchRecord* match = in_match_of();
        if (!match) return;
        // Stamped with the server's time of arrival, which finish_earned later uses to judge how
        // old the position is.
        follow_[from] = Follow{m.arg("pos").as_vec2(), now_ms()};
        const auto to = others(*match, false);
        link_->relay(to, "_c_state", {Value(from), m.arg("pos"), m.arg("vel"), m.arg("face"), m.arg("st")}, m.seq);
    } else if (kind == "_s_emote") {
        MatchRecord* match = in_match_of();
        if (!match) return;
        const auto to = others(*match, true);
        link_->relay(to, "_c_emote", {Value(from), m.arg("e")});
    } else if (kind == "_s_finish") {
        MatchRecord* match = in_match_of();
        if (!match) return;
        // A racer finishes once; a refused claim takes nothing away from a later, earned one.
        if (claimed_.count(from)) return;
        const double time = m.arg("time").as_float(-1.0);
        std::string rule;
        if (!finish_earned(from, *match, time, rule)) {
            log_out(strf("[server] finis ditolak: %d (%s)", from, rule.c_str()));
            return;
        }
        claimed_.insert(from);
        // The order of this list is the ranking, so the place is simply its new size: the second
        // accepted finish gets place 2, whatever time it claims.
        match->finish.emplace_back(from, time);
        if (match->first < 0) match->first = now_ms();
        const int place = static_cast<int>(match->finish.size());
        const auto to = others(*match, true);
        link_->relay(to, "_c_placed", {Value(from), Value(place), Value(time)});
        bool all = true;
        for (int p : match->players) {
            bool done = false;
            for (const auto& f : match->finish) done = done || f.first == p;
            all = all && done;
        }
        // end_match erases the record that match points to, so nothing may use it after this call.
        // If the last unfinished racer leaves instead, server_pass closes the match once
        // AFTER_FIRST_MS has passed.
        if (all) end_match(peer_match[from]);
    }
}

// Builds a level on first use and then answers from built_, which owns the result; callers get a
// borrowed pointer. An index out of range or a record that is not an object gives null, which
// finish_earned reports as a map without a finish.
const Json* NetOnline::map_record(int map) {
    auto it = built_.find(map);
    if (it != built_.end()) return it->second.get();
    if (map < 0 || map >= static_cast<int>(levels_.size()) || !levels_[static_cast<size_t>(map)].is_object()) return nullptr;
    // Built exactly as a phone builds the level it races.
    Json rec = levels_[static_cast<size_t>(map)];
    const std::string label = strf("level list entry %d", map);
    EndlessGen::sanitize_world(rec, label);
    clamp_level_record(rec, label);
    auto built = std::make_shared<Json>(EndlessGen::extend(rec, map));
    return built_.emplace(map, std::move(built)).first->second.get();
}

// Tests run from the claimed time to the match's age, the last reported position and the map. The
// first that fails puts its reason in rule, which stays untouched on success.
bool NetOnline::finish_earned(int peer, const MatchRecord& match, double time, std::string& rule) {
    const int64_t now = now_ms();
    if (!valid_finish_time(time)) {
        rule = "waktu tidak sah";
        return false;
    }
    // The claim is in seconds and the clock in milliseconds: 60000 ms after the start, a time of
    // up to 60 plus FINISH_TIME_SLACK is accepted.
    if (time > static_cast<double>(now - match.started) / 1000.0 + FINISH_TIME_SLACK) {
        rule = "waktu melebihi umur match";
        return false;
    }
    auto f = follow_.find(peer);
    if (f == follow_.end() || f->second.at < match.started) {
        rule = "tanpa posisi";
        return false;
    }
    if (now - f->second.at > FINISH_STATE_AGE_MS) {
        rule = "posisi basi";
        return false;
    }
    const Json* level = map_record(match.map);
    Vec2 finish;
    if (!level || !Game::record_point(*level, "finish", finish)) {
        rule = "map tanpa finis";
        return false;
    }
    if (f->second.pos.distance_to(finish) > FINISH_RADIUS) {
        rule = "jauh dari finis";
        return false;
    }
    return true;
}

// Forms at most one match per call. A full group starts at once, two or more start after the front
// racer has waited longer than GROUP_WAIT_MS, and any number, even one, after ALONE_WAIT_MS.
// Racers beyond MATCH_SIZE stay queued with their own waiting times.
void NetOnline::matchmaking_step() {
    if (queue.empty() || map_pool.empty() || !link_) return;
    const int64_t now = now_ms();
    const int64_t oldest = now - queued_at[queue.front()];
    size_t take = 0;
    if (queue.size() >= static_cast<size_t>(MATCH_SIZE)) take = MATCH_SIZE;
    else if (queue.size() >= 2 && oldest > GROUP_WAIT_MS) take = queue.size();
    else if (oldest > ALONE_WAIT_MS) take = queue.size();
    if (take == 0) return;
    MatchRecord match;
    match.players.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(take));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(take));
    for (int p : match.players) queued_at.erase(p);
    const int mid = _next_match++;
    std::uniform_int_distribution<size_t> pick(0, map_pool.size() - 1);
    match.map = map_pool[pick(rng_)];
    ValueMap roster;
    for (int p : match.players) {
        auto info = infos.find(p);
        roster.emplace_back(Value(p), player_info_to_value(info == infos.end() ? PlayerInfo{} : info->second));
        peer_match[p] = mid;
        // Positions and claims from an earlier race must not count in this one, so both are
        // cleared before the match starts.
        follow_.erase(p);
        claimed_.erase(p);
    }
    match.started = now;
    match.first = -1;
    log_out(strf("[server] match %d: %d pemain, map %d", mid, static_cast<int>(match.players.size()), match.map));
    std::vector<PeerId> to(match.players.begin(), match.players.end());
    // The map and the recipients are copied out first because the record is moved into matches on
    // the next line.
    const int map = match.map;
    matches.emplace(mid, std::move(match));
    link_->relay(to, "_c_match", {Value(mid), Value(map), Value(std::move(roster))});
}

void NetOnline::end_match(int mid) {
    auto it = matches.find(mid);
    if (it == matches.end()) return;
    const MatchRecord& match = it->second;
    std::vector<RaceResult> rows;
    auto row = [&](int id, double time) {
        RaceResult r;
        r.id = id;
        r.time = time;
        auto info = infos.find(id);
        if (info != infos.end()) {
            r.name = info->second.name.empty() ? "?" : info->second.name;
            r.skin = info->second.skin;
            r.border = info->second.border;
        }
        rows.push_back(r);
    };
    // Finishers come first in accepted order, then the rest with -1.0, so a row's position is its
    // place. A finisher who has since left keeps a row, because peer_gone edits only players, and
    // the places behind it do not shift.
    for (const auto& [id, time] : match.finish) row(id, time);
    for (int p : match.players) {
        bool done = false;
        for (const auto& f : match.finish) done = done || f.first == p;
        if (!done) row(p, -1.0);
    }
    std::vector<PeerId> to(match.players.begin(), match.players.end());
    if (link_) link_->relay(to, "_c_results", {race_results_to_value(rows)});
    for (int p : match.players) {
        peer_match.erase(p);
        follow_.erase(p);
        claimed_.erase(p);
    }
    // Erased last, because match is a reference into this entry.
    matches.erase(it);
}

void NetOnline::server_pass() {
    matchmaking_step();
    const int64_t now = now_ms();
    // Ids are collected first because end_match erases from matches, which would invalidate the
    // iterator of this loop. Once someone has finished, only the AFTER_FIRST_MS limit applies, no
    // longer MATCH_MAX_MS.
    std::vector<int> ending;
    for (const auto& [mid, match] : matches) {
        if (match.first >= 0) {
            if (now - match.first > AFTER_FIRST_MS) ending.push_back(mid);
        } else if (now - match.started > MATCH_MAX_MS) {
            ending.push_back(mid);
        }
    }
    for (int mid : ending) end_match(mid);
}

// Removes every per-peer entry, then takes the racer out of its match. A match left without
// players is dropped with no results; otherwise those who remain are told who left.
void NetOnline::peer_gone(int id) {
    queue.erase(std::remove(queue.begin(), queue.end(), id), queue.end());
    infos.erase(id);
    queued_at.erase(id);
    follow_.erase(id);
    claimed_.erase(id);
    auto pm = peer_match.find(id);
    if (pm != peer_match.end()) {
        const int mid = pm->second;
        peer_match.erase(pm);
        auto it = matches.find(mid);
        if (it != matches.end()) {
            MatchRecord& match = it->second;
            match.players.erase(std::remove(match.players.begin(), match.players.end(), id), match.players.end());
            if (match.players.empty()) {
                matches.erase(it);
            } else if (link_) {
                std::vector<PeerId> to(match.players.begin(), match.players.end());
                link_->relay(to, "_c_left", {Value(id)});
            }
        }
    }
    log_out(strf("[server] keluar: %d  (antre %d, match %d)", id, static_cast<int>(queue.size()),
                 static_cast<int>(matches.size())));
}

// ---- client --------------------------------------------------------------------------------------

int NetOnline::my_id() const { return link_ ? static_cast<int>(link_->my_id()) : 0; }

void NetOnline::set_status(const std::string& text) {
    status = text;
    changed.emit();
}

// Ends any co-op session and earlier link before reading the address, so even a refused address
// leaves the player disconnected. With a lookup still pending this returns early, and step() opens
// the link when the answer comes.
void NetOnline::connect_to(const std::string& address) {
    if (hooks.leave_coop) hooks.leave_coop();
    leave();
    const std::string typed = trim(address);
    if (typed.empty()) {
        set_status("Isi alamat server dulu.");
        return;
    }
    // The port is always the race port, whatever was typed after the host.
    const std::string host = race_server_host(typed);
    if (host.empty() || host.starts_with("[")) {
        set_status("Alamat server tidak valid.");
        return;
    }
    if (links.lookup) {
        lookup_ = links.lookup(host);
        if (lookup_ && lookup_->state() == NameLookup::State::Found) {
            auto found = lookup_->address();
            lookup_.reset();
            open_link(*found);
            return;
        }
        if (!lookup_ || lookup_->state() == NameLookup::State::Failed) {
            lookup_.reset();
            set_status("Alamat server tidak valid.");
            return;
        }
        set_status("Menghubungkan ke server...");
        return;
    }
    open_link(host);
}

void NetOnline::open_link(const std::string& address) {
    link_ = links.join ? links.join(race_settings(clock), address, port) : nullptr;
    if (!link_) {
        set_status("Alamat server tidak valid.");
        return;
    }
    client_wire();
    set_status("Menghubungkan ke server...");
}

void NetOnline::client_wire() {
    Transport& t = *link_;
    // Each handler remembers the transport it was wired to and does nothing unless that one is
    // still link_. Late events from a replaced connection thus cannot disturb the new one.
    Transport* mine = link_.get();
    t.peer_connected.connect([this, mine](PeerId id) {
        if (link_.get() != mine || id != HOST_ID) return;
        connected = true;
        in_queue = true;
        link_->send(HOST_ID, "_s_queue", {player_info_to_value(hooks.my_info ? hooks.my_info() : PlayerInfo{})});
        set_status("Mencari lawan acak...");
    });
    t.connect_failed.connect([this, mine](CloseReason) {
        if (link_.get() != mine) return;
        drop_link();
        connected = false;
        set_status("Tidak bisa terhubung ke server. Cek internet & alamat server.");
    });
    t.peer_disconnected.connect([this, mine](PeerId, CloseReason) {
        if (link_.get() != mine) return;
        lost_server();
    });
    for (const KindSpec* k : t.protocol().kinds())
        if (k->name.starts_with("_c_")) t.on(k->name, [this, mine](const Message& m) {
            if (link_.get() == mine) client_handle(m);
        });
}

void NetOnline::lost_server() {
    // State is reset before the hook runs, so the hook already sees a node that is disconnected
    // and out of any match.
    leave();
    set_status("Koneksi ke server putus.");
    // The phone decides: only a race level or its results page goes back to the race page.
    if (hooks.server_went_away) hooks.server_went_away();
}

// Reuses a live connection by queueing on it directly. Otherwise it connects, and the
// peer_connected handler sends the same queue request.
void NetOnline::find_match(const std::string& address) {
    if (!connected || !link_) {
        connect_to(address);
        return;
    }
    in_queue = true;
    link_->send(HOST_ID, "_s_queue", {player_info_to_value(hooks.my_info ? hooks.my_info() : PlayerInfo{})});
    set_status("Mencari lawan acak...");
}

void NetOnline::cancel() {
    // Must be sent before leave(), which closes the link.
    if (connected && in_queue && link_) link_->send(HOST_ID, "_s_cancel");
    in_queue = false;
    leave();
    set_status("");
}

// The roster and results are not cleared here; they last until the next accepted match replaces
// them.
void NetOnline::leave() {
    drop_link();
    connected = false;
    in_match = false;
    in_queue = false;
    remote_nodes.clear();
}

void NetOnline::spawn_remotes() {
    remote_nodes.clear();
    if (!hooks.spawn_body) return;
    int index = 0;
    const int me = my_id();
    for (int id : roster_order) {
        if (id == me) continue;
        // The index counts only the others and has no gaps: with roster order 4, 7, 9 and own id
        // 7, racer 4 gets 0 and racer 9 gets 1.
        hooks.spawn_body(id, roster[id], index++);
    }
}

void NetOnline::emote(const std::string& e) {
    if (!connected || !link_ || !is_known_emote_id(e)) return;
    link_->send(HOST_ID, "_s_emote", {Value(e)});
}

void NetOnline::on_finish() {
    // Lets one finish through per match; an accepted "_c_match" sets the flag back.
    if (finished_local) return;
    finished_local = true;
    if (hooks.celebrate) hooks.celebrate();
    if (link_ && link_->is_connected()) {
        // The server weighs a finish against the last state: send the one at the finish.
        Vec2 pos, vel;
        double face = 1.0;
        std::string st;
        if (hooks.own_state && hooks.own_state(pos, vel, face, st))
            link_->send(HOST_ID, "_s_state", {Value(pos), Value(vel), Value(face), Value(st)});
        link_->send(HOST_ID, "_s_finish", {Value(hooks.race_clock ? hooks.race_clock() : 0.0)});
    }
    if (hooks.show_waiting) hooks.show_waiting();
}

void NetOnline::client_handle(const Message& m) {
    const std::string& kind = m.kind();
    const int me = my_id();
    auto refuse = [&](const char* what) {
        ++refused;
        log::warn_once(strf("race: %s from the server was refused", what));
    };
    // A racer a message names: the own id or one of the match's roster.
    auto known = [&](int id) { return id == me || roster.count(id) > 0; };
    if (kind == "_c_queue_count") {
        set_status(strf("Mencari lawan acak...  (%d di antrean)", static_cast<int>(m.arg("n").as_int())));
    } else if (kind == "_c_match") {
        const int mid = static_cast<int>(m.arg("_mid").as_int());
        const int map = static_cast<int>(m.arg("map_index").as_int());
        std::map<int, PlayerInfo> next;
        std::vector<int> order;
        for (const auto& [k, v] : m.arg("ros").as_map()) {
            const int id = static_cast<int>(k.as_int());
            // A repeated id keeps its first entry and is listed once, so roster and roster_order
            // hold the same racers.
            if (next.emplace(id, player_info_from_value(v)).second) order.push_back(id);
        }
        const bool map_ok = hooks.map_ok ? hooks.map_ok(map) : map >= 0;
        // Checked before any match state is touched, so a refused match leaves no half-written
        // roster behind before the link is dropped.
        if (!map_ok || !next.count(me)) {
            refuse(map_ok ? "a match without this phone" : "a match on a map this phone cannot race");
            leave();
            set_status("Koneksi ke server putus.");
            return;
        }
        in_queue = false;
        in_match = true;
        roster = std::move(next);
        roster_order = std::move(order);
        results.clear();
        my_place = 0;
        finished_local = false;
        paid_ = false;
        match_id = mid;
        map_index = map;
        state_t_ = 0.0;
        for (int id : roster_order)
            if (id != me && hooks.remember_friend) hooks.remember_friend(roster[id]);
        set_status(strf("Lawan ditemukan! %d pemain.", static_cast<int>(roster.size())));
        if (hooks.open_gacha) hooks.open_gacha(map);
    } else if (kind == "_c_state") {
        const int id = static_cast<int>(m.arg("id").as_int());
        if (id == me || !roster.count(id)) return refuse("a state of a racer outside the match");
        if (!remote_nodes.count(id) || !hooks.body_state) return;
        hooks.body_state(id, m.arg("pos").as_vec2(), m.arg("vel").as_vec2(), m.arg("face").as_float(1.0),
                         m.arg("st").as_text("idle"));
    } else if (kind == "_c_emote") {
        const int id = static_cast<int>(m.arg("id").as_int());
        if (!known(id)) return refuse("an emote of a racer outside the match");
        // The server echoes an emote to its sender as well, so the player's own arrives here too
        // and is passed to the hook as 0.
        if (hooks.show_emote) hooks.show_emote(id == me ? 0 : id, m.arg("e").as_text());
    } else if (kind == "_c_placed") {
        const int id = static_cast<int>(m.arg("id").as_int());
        if (!in_match || !known(id)) return refuse("a placing of a racer outside the match");
        const int place = static_cast<int>(m.arg("place").as_int());
        const double time = m.arg("time").as_float();
        std::string name = "Kamu";
        if (id != me) name = roster[id].name.empty() ? "Lawan" : roster[id].name;
        if (id == me) {
            my_place = place;
            if (results.empty() && hooks.place_known) hooks.place_known();
        }
        if (hooks.toast) hooks.toast(strf("%s finis #%d  (%s)", name.c_str(), place, Game::_time(time).c_str()), 2.5);
    } else if (kind == "_c_left") {
        const int id = static_cast<int>(m.arg("id").as_int());
        if (id == me || !roster.count(id)) return refuse("a departure of a racer outside the match");
        if (remote_nodes.erase(id) && hooks.free_body) hooks.free_body(id);
        // From here on, states, emotes and placings that name this racer are refused.
        roster.erase(id);
        roster_order.erase(std::remove(roster_order.begin(), roster_order.end(), id), roster_order.end());
    } else if (kind == "_c_results") {
        // Paid once per match, and only for the match this phone is in.
        if (!in_match || paid_) return refuse("results outside a match");
        std::vector<RaceResult> rows;
        if (!race_results_from_value(m.arg("res"), rows)) return refuse("results with a racer twice or a bad time");
        results = std::move(rows);
        in_match = false;
        paid_ = true;
        my_place = 0;
        // The place is the row's position, counted only with a positive time. With rows (7, 31.2)
        // and (9, -1.0), racer 7 gets place 1 and 120 coins, while racer 9 stays at 0 and gets the
        // default reward.
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i].id == me && results[i].time > 0.0) my_place = static_cast<int>(i + 1);
        const RaceReward reward = race_reward(my_place);
        if (hooks.pay) hooks.pay(reward);
        if (hooks.show_results) hooks.show_results(reward.coins);
    }
}

}  // namespace pz
