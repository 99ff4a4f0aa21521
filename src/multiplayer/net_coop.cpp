/*
 * Runs a co-op room in which the host judges the shared state and the guests mirror it. host() and
 * join() open a transport, and wire() routes its messages into handle(), which the phone's own
 * actions also enter, with a null message. A guest's request goes to the host through ask(); what
 * the host decides goes out through broadcast() and changes each phone by the same branch. step()
 * drives it each frame: finish a name lookup, poll, free closed transports, read room
 * announcements, then announce or send the own state. Stage and menus are reached through hooks.
 */
#include "multiplayer/net_coop.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.hpp"
#include "engine/io/json.hpp"
#include "engine/net/enet_transport.hpp"
#include "engine/net/name_lookup.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {
constexpr double ANNOUNCE_EVERY = 1.0;
constexpr double STATE_EVERY = 0.05;
}  // namespace

// Loopback and anything with a colon, as IPv6 has, are passed over. The prefixes are not ranked:
// when several addresses fit, the earlier one wins.
std::string pick_local_ip(const std::vector<std::string>& addresses) {
    for (const auto& a : addresses) {
        if (a.find(':') != std::string::npos || a.starts_with("127.")) continue;
        if (a.starts_with("192.168.") || a.starts_with("10.") || a.starts_with("172.")) return a;
    }
    return "?";
}

std::string coop_pose(bool frozen, bool on_floor, Vec2 velocity) {
    if (frozen) return "idle";
    // y grows downward, so a positive velocity.y is a fall. Up to 90 the pose stays a jump: 60
    // gives "jump", 120 gives "fall".
    if (!on_floor) return velocity.y > 90.0 ? "fall" : "jump";
    return std::abs(velocity.x) > 20.0 ? "run" : "idle";
}

NetCoop::NetCoop() : Node("Net"), links(enet_coop_links()) {
    // A paused player still sends its frozen state and hears the room.
    set_process_mode(ProcessMode::Always);
    set_process(true);
}
// Defined here because the header only declares NameLookup, and destroying the unique_ptr needs
// the full type.
NetCoop::~NetCoop() = default;

// 1 is the host's number and also the answer while a guest has no number yet, so ask is_host and
// not this to tell who hosts.
int NetCoop::my_id() const {
    if (active && link_ && link_->my_id() != 0) return static_cast<int>(link_->my_id());
    return 1;
}

PlayerInfo NetCoop::my_info() const {
    if (hooks.my_info) return hooks.my_info();
    PlayerInfo info;
    if (!game) return info;
    const auto& d = game->store.data;
    info.name = game->store.profile_name();
    info.skin = d.skin;
    info.outfit = d.outfit;
    info.border = d.border;
    info.level = static_cast<int>(game->store.player_level());
    info.stars = game->store.total_stars();
    info.wealth = game->store.wealth();
    info.full_time = game->store.full_run_time();
    info.cleared = d.completed;
    info.endless = d.endless_best;
    return info;
}

std::string NetCoop::local_ip() const { return pick_local_ip(local_ipv4_addresses()); }

void NetCoop::set_status(const std::string& text) {
    status = text;
    status_changed.emit(text);
}

// Leaves the race and any earlier room first, so an old link is closed before the port is opened
// again. The host enters its own card as player 1; guests are added when their _hello arrives, not
// when they connect.
bool NetCoop::host() {
    if (hooks.leave_race) hooks.leave_race();
    leave(false);
    NetSettings s;
    s.role = Role::Coop;
    s.version = coop_protocol()->fingerprint();
    s.max_peers = MAX_CLIENTS;
    s.greeting_kind = "_hello";
    s.clock = clock;
    int error = 0;
    link_ = links.host ? links.host(s, port, error) : nullptr;
    if (!link_) {
        set_status(strf("Gagal membuat room (kode %d).", error));
        return false;
    }
    wire();
    is_host = true;
    active = true;
    in_game = false;
    players.clear();
    player_order.clear();
    add_player(1, my_info());
    announce_t_ = 0.0;
    if (!sender_.open(beacon_address, disc_port)) log::warn(strf("room announcements cannot be sent (error %d)", sender_.error_code()));
    set_status(strf("Room dibuat! IP kamu: %s  \u2022  Minta teman tekan CARI ROOM.", local_ip().c_str()));
    peers_changed.emit();
    return true;
}

void NetCoop::search() {
    if (!listener_.is_open()) {
        // A failed open is remembered: later searches report it at once and do not try again.
        if (listen_failed_ || !listener_.open(disc_port, beacon_bind)) {
            listen_failed_ = true;
            set_status("Tidak bisa mencari room otomatis. Ketik IP host saja.");
            return;
        }
    }
    rooms.clear();
    room_order_.clear();
    rooms_changed.emit();
    set_status("Mencari room di WiFi yang sama...");
}

void NetCoop::join(const std::string& ip) {
    if (hooks.leave_race) hooks.leave_race();
    leave(false);
    std::string address = ip;
    const auto b = address.find_first_not_of(" \t\r\n");
    const auto e = address.find_last_not_of(" \t\r\n");
    address = b == std::string::npos ? "" : address.substr(b, e - b + 1);
    if (address.empty()) {
        set_status("Alamat tidak valid.");
        return;
    }
    if (links.lookup) {
        // A name the system must look up may take long: the frame step picks the answer up.
        lookup_ = links.lookup(address);
        if (lookup_ && lookup_->state() == NameLookup::State::Pending) {
            is_host = false;
            // Active before there is a link: link_ is null until step() gets the answer, so
            // senders must test it. A leave() in between drops the lookup.
            active = true;
            in_game = false;
            set_status(strf("Menghubungkan ke %s...", ip.c_str()));
            return;
        }
        auto found = lookup_ ? lookup_->address() : std::nullopt;
        lookup_.reset();
        if (!found) {
            set_status("Alamat tidak valid.");
            return;
        }
        address = *found;
    }
    if (!open_join(address)) return;
    set_status(strf("Menghubungkan ke %s...", ip.c_str()));
}

bool NetCoop::open_join(const std::string& address) {
    NetSettings s;
    s.role = Role::Coop;
    s.version = coop_protocol()->fingerprint();
    s.clock = clock;
    link_ = address.empty() || !links.join ? nullptr : links.join(s, address, port);
    if (!link_) {
        active = false;
        set_status("Alamat tidak valid.");
        return false;
    }
    wire();
    is_host = false;
    active = true;
    in_game = false;
    return true;
}

void NetCoop::drop_link() {
    // An answer still pending must not open a link after the room was left.
    lookup_.reset();
    if (!link_) return;
    link_->close();
    // A handler may be running on this transport: it dies at the end of the frame step.
    Transport* dying = link_.release();
    std::shared_ptr<Transport> hold(dying);
    graveyard_.push_back(std::move(hold));
}

// Clears the room but not the search: found rooms and the listener stay. The key and the gate keep
// their values until the next _start resets them. With notify false the status text survives,
// which callers that have just set one rely on.
void NetCoop::leave(bool notify) {
    drop_link();
    active = false;
    is_host = false;
    in_game = false;
    players.clear();
    player_order.clear();
    remote_nodes.clear();
    reached.clear();
    on_button.clear();
    sender_.close();
    if (notify) set_status("");
    peers_changed.emit();
}

void NetCoop::wire() {
    Transport& t = *link_;
    t.peer_connected.connect([this](PeerId id) {
        // Only a guest greets, and only the host. The card in _hello is what makes the host list
        // this phone as a player.
        if (is_host || id != HOST_ID) return;
        set_status("Terhubung! Menunggu host memulai...");
        link_->send(HOST_ID, "_hello", {player_info_to_value(my_info())});
    });
    t.connect_failed.connect([this](CloseReason) {
        set_status("Gagal terhubung. Pastikan satu WiFi/hotspot dan IP benar.");
        leave(false);
    });
    t.peer_disconnected.connect([this](PeerId id, CloseReason) {
        if (!active) return;
        if (!is_host) {
            // The status comes first since leave(false) keeps it, and the hook last so that it
            // finds the room already empty.
            set_status("Host keluar dari room.");
            leave(false);
            if (hooks.host_went_away) hooks.host_went_away();
            return;
        }
        peer_left(static_cast<int>(id));
    });
    for (const KindSpec* k : t.protocol().kinds()) {
        const std::string kind = k->name;
        t.on(kind, [this, kind](const Message& m) { handle(kind, static_cast<int>(m.from), &m, m.args); });
    }
}

void NetCoop::add_player(int id, const PlayerInfo& info) {
    if (!players.count(id)) player_order.push_back(id);
    players[id] = info;
}

void NetCoop::remove_player(int id) {
    players.erase(id);
    player_order.erase(std::remove(player_order.begin(), player_order.end(), id), player_order.end());
    reached.erase(id);
    on_button.erase(id);
    auto it = remote_nodes.find(id);
    if (it != remote_nodes.end()) {
        remote_nodes.erase(it);
        if (hooks.free_body) hooks.free_body(id);
    }
}

// A peer that connected without a _hello was not listed, so nobody needs telling. If the leaver
// carried the key it goes back to 0, free to take; a delivered key (-1) stays delivered.
void NetCoop::peer_left(int id) {
    const bool known = players.count(id) > 0;
    remove_player(id);
    if (!known) return;
    if (key_holder == id) broadcast("_key_changed", {Value(0)});
    send_roster();
    peers_changed.emit();
}

void NetCoop::send_roster() {
    if (!is_host || !link_) return;
    ValueMap roster;
    for (int id : player_order) roster.emplace_back(Value(id), player_info_to_value(players[id]));
    link_->send(ALL_PEERS, "_roster", {Value(std::move(roster))});
}

// Sends before handling here, so anything the local handling sends goes out after this one.
void NetCoop::broadcast(const std::string& kind, const ValueList& args) {
    if (link_) link_->send(ALL_PEERS, kind, args);
    handle(kind, my_id(), nullptr, args);
}

// On the host the request is judged at once. On a guest the local call changes nothing, as
// handle() acts on these kinds only on the host; the effect comes back as a broadcast.
void NetCoop::ask(const std::string& kind, const ValueList& args) {
    if (!active) return;
    if (is_host) handle(kind, 1, nullptr, args);
    else {
        if (link_) link_->send(HOST_ID, kind, args);
        handle(kind, my_id(), nullptr, args);
    }
}

void NetCoop::host_start(int64_t seed, int stage_value) { broadcast("_start", {Value(seed), Value(stage_value)}); }

void NetCoop::start_game() {
    if (!active || !is_host) return;
    std::random_device rd;
    // 32 random bits widened without sign, so the seed is not negative. It is kept for the run:
    // next_stage() sends it again with the next stage number.
    run_seed = static_cast<int64_t>(static_cast<uint32_t>(rd()));
    host_start(run_seed, 0);
}

void NetCoop::next_stage() {
    if (!active || !is_host) return;
    host_start(run_seed, stage + 1);
}

// index counts only the others: with players 1, 2, 3 and own number 2, bodies 1 and 3 get 0 and 1.
// This class reads and erases remote_nodes but does not fill it, so spawn_body must enter the body
// there or its _state is ignored.
void NetCoop::spawn_remotes() {
    remote_nodes.clear();
    if (!active || !hooks.spawn_body) return;
    int index = 0;
    for (int id : player_order) {
        if (id == my_id()) continue;
        hooks.spawn_body(id, players[id], index++);
    }
}

void NetCoop::request_key() { ask("_ask_key"); }
void NetCoop::drop_key() { ask("_ask_drop"); }
void NetCoop::deliver_key() { ask("_ask_deliver"); }
void NetCoop::report_button(bool pressed) { ask("_button", {Value(pressed)}); }
void NetCoop::report_reached() { ask("_reached"); }

void NetCoop::emote(const std::string& id) {
    if (!active || !is_known_emote_id(id)) return;
    // ask() would not do here: on the host it stays local, while an emote must reach all the
    // guests. A guest sends to the host, which forwards it.
    if (link_) link_->send(is_host ? ALL_PEERS : HOST_ID, "_emote", {Value(id)});
    handle("_emote", my_id(), nullptr, {Value(id)});
}

// m is null for a call from this phone and set for a message off the wire; from is the sender
// either way. Kinds that ask for a decision return early unless this phone is the host.
void NetCoop::handle(const std::string& kind, int from, const Message* m, const ValueList& args) {
    if (m && !is_host && from != HOST_ID) {
        // On a guest the host's connection may speak for another player, but
        // only to pass on its state or emote, and only for a player of the
        // room other than this phone.
        const bool relayed = kind == "_state" || kind == "_emote";
        if (!relayed || from == my_id() || !players.count(from)) {
            ++refused_relays;
            log::warn_once("co-op: a message the host passed on for an unknown or wrong sender was dropped");
            return;
        }
    }
    const bool own = from == my_id();
    auto arg = [&](size_t i) -> const Value& { return i < args.size() ? args[i] : nil_value(); };
    if (kind == "_hello") {
        if (!is_host || own) return;
        PlayerInfo info = player_info_from_value(arg(0));
        add_player(from, info);
        if (hooks.remember_friend) hooks.remember_friend(info);
        // The roster goes before the stage messages, because a guest refuses a key holder it does
        // not know. _start goes before the key and the gate, because it resets both.
        send_roster();
        peers_changed.emit();
        if (in_game && link_) {
            // A late joiner gets the stage, then the room's shared state so its door can open.
            link_->send(from, "_start", {Value(run_seed), Value(stage)});
            link_->send(from, "_key_changed", {Value(key_holder)});
            link_->send(from, "_gate", {Value(gate_open)});
            if (reached_count > 0) link_->send(from, "_reached_count", {Value(reached_count), Value(reached_total)});
        }
    } else if (kind == "_roster") {
        if (is_host) return;
        std::map<int, PlayerInfo> next;
        std::vector<int> order;
        for (const auto& [k, v] : arg(0).as_map()) {
            const int id = static_cast<int>(k.as_int());
            if (!next.count(id)) order.push_back(id);
            next[id] = player_info_from_value(v);
        }
        players = std::move(next);
        player_order = std::move(order);
        for (int id : player_order)
            if (id != my_id() && hooks.remember_friend) hooks.remember_friend(players[id]);
        // Bodies for players who came in mid-stage.
        if (in_game && hooks.spawn_body) {
            int index = static_cast<int>(remote_nodes.size());
            for (int id : player_order)
                if (id != my_id() && !remote_nodes.count(id)) hooks.spawn_body(id, players[id], index++);
        }
        for (auto it = remote_nodes.begin(); it != remote_nodes.end();) {
            if (players.count(it->first)) { ++it; continue; }
            const int gone = it->first;
            it = remote_nodes.erase(it);
            if (hooks.free_body) hooks.free_body(gone);
        }
        peers_changed.emit();
    } else if (kind == "_start") {
        run_seed = arg(0).as_int();
        stage = static_cast<int>(arg(1).as_int());
        // The shared state is reset before start_coop, so the new stage begins with a free key, a
        // closed gate and nobody at the door.
        reached.clear();
        on_button.clear();
        key_holder = 0;
        gate_open = false;
        reached_count = 0;
        reached_total = static_cast<int>(players.size());
        in_game = true;
        if (hooks.start_coop) hooks.start_coop(run_seed, stage);
    } else if (kind == "_state") {
        if (!m) return;
        // Passed on before the body check, so guests see the motion even when the host has no body
        // for that player.
        if (is_host) link_->forward(*m);
        if (!remote_nodes.count(from) || !hooks.body_state) return;
        hooks.body_state(from, arg(0).as_vec2(), arg(1).as_vec2(), arg(2).as_float(1.0), arg(3).as_text("idle"),
                         key_holder == from);
    } else if (kind == "_ask_key" || kind == "_ask_drop" || kind == "_ask_deliver") {
        if (!is_host) return;
        // key_holder is 0 when free, a player's number when carried and -1 once delivered. The
        // first request wins: while 2 holds it, 3's request is ignored, and only 2 can drop or
        // deliver it. After -1 nothing but _start frees it again.
        if (kind == "_ask_key" && key_holder == 0 && players.count(from)) broadcast("_key_changed", {Value(from)});
        else if (kind == "_ask_drop" && key_holder == from) broadcast("_key_changed", {Value(0)});
        else if (kind == "_ask_deliver" && key_holder == from) broadcast("_key_changed", {Value(-1)});
    } else if (kind == "_key_changed") {
        const int holder = static_cast<int>(arg(0).as_int());
        if (holder != -1 && holder != 0 && !players.count(holder)) {
            log::warn_once("co-op: a key holder that is not in the room was refused");
            return;
        }
        key_holder = holder;
        if (hooks.key_changed) hooks.key_changed(holder);
    } else if (kind == "_button") {
        if (!is_host || !players.count(from)) return;
        on_button[from] = arg(0).as_bool();
        int count = 0;
        for (const auto& [id, pressed] : on_button) count += pressed && players.count(id) ? 1 : 0;
        // One player alone needs one button, two to four players need two. Once open, the gate
        // stays open until the next _start, whoever steps off.
        const int needed = std::min(2, std::max(1, static_cast<int>(players.size())));
        if (!gate_open && count >= needed) broadcast("_gate", {Value(true)});
    } else if (kind == "_gate") {
        gate_open = arg(0).as_bool();
        if (hooks.gate_changed) hooks.gate_changed(gate_open);
    } else if (kind == "_reached") {
        if (!is_host || !players.count(from)) return;
        reached.insert(from);
        broadcast("_reached_count", {Value(static_cast<int>(reached.size())), Value(static_cast<int>(players.size()))});
        // Every player in the room must be at the door, not merely as many.
        bool all = key_holder == -1;
        for (int id : player_order) all = all && reached.count(id);
        // _complete clears in_game, so a further _reached can't finish the stage twice.
        if (all && in_game) broadcast("_complete");
    } else if (kind == "_reached_count") {
        reached_count = static_cast<int>(arg(0).as_int());
        reached_total = static_cast<int>(arg(1).as_int());
        if (hooks.reached_changed) hooks.reached_changed(reached_count, reached_total);
    } else if (kind == "_complete") {
        if (!in_game) return;
        in_game = false;
        // The room is announced again after a stage, the first time a full second later.
        announce_t_ = 0.0;
        if (hooks.complete_level) hooks.complete_level();
    } else if (kind == "_emote") {
        if (m && is_host) link_->forward(*m);
        if (hooks.show_emote) hooks.show_emote(own ? 0 : from, arg(0).as_text());
    }
}

void NetCoop::hear_room(const std::string& address, const CoopRoom& room) {
    // When 16 rooms are listed a new address is refused, but a listed one still gets its new name
    // and count.
    if (!rooms.count(address)) {
        if (rooms.size() >= MAX_ROOMS) return;
        room_order_.push_back(address);
    }
    rooms[address] = room;
    rooms_dirty_ = true;
}

void NetCoop::read_beacons() {
    if (listener_.is_open()) {
        for (const Datagram& d : listener_.receive(MAX_DATAGRAMS_PER_FRAME)) {
            CoopRoom room;
            if (parse_room_beacon(d.payload, room)) hear_room(d.from_address, room);
        }
    }
    if (rooms_dirty_) {
        rooms_dirty_ = false;
        rooms_changed.emit();
    }
}

void NetCoop::step(double dt) {
    if (lookup_ && lookup_->state() != NameLookup::State::Pending) {
        auto found = lookup_->address();
        lookup_.reset();
        if (!found || !open_join(*found)) {
            set_status("Alamat tidak valid.");
            leave(false);
        }
    }
    if (link_) link_->poll();
    // After poll(), because its handlers may have closed the transport that was still calling
    // them.
    graveyard_.clear();
    read_beacons();
    if (active && is_host && !in_game && sender_.is_open()) {
        announce_t_ += dt;
        if (announce_t_ >= ANNOUNCE_EVERY) {
            announce_t_ = 0.0;
            sender_.send(room_beacon_payload(my_info().name, static_cast<int>(players.size())));
        }
    }
    // link_ is tested again because a handler run by poll() may have left the room.
    if (active && in_game && link_)
        send_own_state(*link_, ALL_PEERS, "_state", hooks.own_state, dt, STATE_EVERY, state_t_);
}

void NetCoop::_process(double dt) { step(dt); }

}  // namespace pz
