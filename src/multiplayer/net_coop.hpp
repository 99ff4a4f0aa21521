#pragma once
// The co-op room node "Net": one phone hosts, up to three join over ENet.
// The host alone decides what the players share (the key, the gate, who is
// at the door, completion); every phone sends its own hero's state and
// builds the same stage from the host's seed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/beacon.hpp"
#include "engine/net/transport.hpp"
#include "multiplayer/net_links.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "shell/progress_record.hpp"

namespace pz {

class Game;
class NameLookup;

// The first private IPv4 address among `addresses`, "?" when none fits.
std::string pick_local_ip(const std::vector<std::string>& addresses);
// The pose a hero's state carries.
std::string coop_pose(bool frozen, bool on_floor, Vec2 velocity);

// What the room needs of the phone around it; the hub fills these, tests fake them.
struct CoopHooks {
    std::function<PlayerInfo()> my_info;
    std::function<void(const PlayerInfo&)> remember_friend;
    std::function<void(int64_t seed, int stage)> start_coop;
    std::function<void()> complete_level;
    std::function<void()> host_went_away;   // back to the room page from a stage
    std::function<void(int peer, const std::string& id)> show_emote;
    std::function<void()> leave_race;
    // The stage objects' side of the shared state.
    std::function<void(int holder)> key_changed;
    std::function<void(bool open)> gate_changed;
    std::function<void(int count, int total)> reached_changed;
    // The other players' bodies in the stage.
    std::function<void(int peer, const PlayerInfo& info, int index)> spawn_body;
    std::function<void(int peer)> free_body;
    std::function<void(int peer, Vec2 pos, Vec2 vel, double face, const std::string& st, bool key)> body_state;
    // The own hero, when a stage is being played: false when there is none.
    OwnStateHook own_state;
};

using CoopLinks = NetLinks;
inline CoopLinks enet_coop_links() { return enet_links(coop_protocol()); }

class NetCoop : public Node {
public:
    static constexpr uint16_t PORT = 47110;
    static constexpr uint16_t DISC_PORT = 47111;
    static constexpr int MAX_CLIENTS = 3;
    static constexpr size_t MAX_ROOMS = 16;
    static constexpr size_t MAX_DATAGRAMS_PER_FRAME = 32;

    NetCoop();
    ~NetCoop() override;

    Game* game = nullptr;
    CoopHooks hooks;
    CoopLinks links;
    Clock* clock = nullptr;  // the transport's clock; the system one when null
    // Where announcements go and rooms are searched; tests point them at loopback.
    std::string beacon_address = "255.255.255.255";
    std::string beacon_bind = "0.0.0.0";
    uint16_t port = PORT;
    uint16_t disc_port = DISC_PORT;

    bool is_host = false;
    bool active = false;
    bool in_game = false;
    std::map<int, PlayerInfo> players;  // id order; the host first on the host
    std::vector<int> player_order;      // insertion order of `players`
    std::map<std::string, CoopRoom> rooms;
    std::map<int, Node*> remote_nodes;
    std::set<int> reached;
    std::map<int, bool> on_button;
    int key_holder = 0;
    bool gate_open = false;
    int reached_count = 0, reached_total = 0;
    int64_t run_seed = 0;
    int stage = 0;
    std::string status;
    // Messages the host passed on in another player's name that were dropped:
    // not a state or an emote, or naming this phone or nobody of the room.
    uint64_t refused_relays = 0;

    Signal<> rooms_changed;
    Signal<> peers_changed;
    Signal<std::string> status_changed;

    int my_id() const;
    PlayerInfo my_info() const;
    std::string local_ip() const;
    bool host();
    void search();
    void join(const std::string& ip);
    void leave(bool notify = true);
    void start_game();
    void next_stage();
    void spawn_remotes();
    void request_key();
    void drop_key();
    void deliver_key();
    void report_button(bool pressed);
    void report_reached();
    void emote(const std::string& id);

    // The players in insertion order.
    std::vector<int> ids() const { return player_order; }
    // A room announcement heard from `address`; rooms_changed follows once at the frame's end.
    void hear_room(const std::string& address, const CoopRoom& room);
    // The found rooms' addresses in the order they were first heard.
    const std::vector<std::string>& room_order() const { return room_order_; }
    Transport* transport() const { return link_.get(); }

    void _process(double dt) override;
    // Reads the search listener, sends the announcement and the own state.
    void step(double dt);

private:
    void set_status(const std::string& text);
    void wire();
    void drop_link();
    void add_player(int id, const PlayerInfo& info);
    void remove_player(int id);
    void send_roster();
    // Runs here at once under the own id, and goes to the others.
    void broadcast(const std::string& kind, const ValueList& args = {});
    void ask(const std::string& kind, const ValueList& args = {});
    void handle(const std::string& kind, int from, const Message* m, const ValueList& args);
    void host_start(int64_t seed, int stage_value);
    void peer_left(int id);
    void read_beacons();
    // Connects to a numeric address; false (with the status) when it cannot be used.
    bool open_join(const std::string& address);

    std::unique_ptr<Transport> link_;
    std::unique_ptr<NameLookup> lookup_;  // a typed name being looked up
    std::vector<std::shared_ptr<Transport>> graveyard_;  // closed in a handler, freed next step
    BeaconSender sender_;
    BeaconListener listener_;
    bool listen_failed_ = false;
    double announce_t_ = 0.0;
    double state_t_ = 0.0;
    bool rooms_dirty_ = false;
    std::vector<std::string> room_order_;
};

}  // namespace pz
