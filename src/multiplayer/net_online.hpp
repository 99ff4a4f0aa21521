#pragma once
// The online race node "Online". One class, two roles:
// - server (`start_server`, the program's --server mode): a queue, matches of
//   up to four, the map draw, the relay of states and emotes inside a match,
//   the finish order and the results; it never touches the hub;
// - client (every phone): connects to the server the player typed, queues,
//   enters a match, sends the own hero's state, reports the own finish and
//   pays the race rewards once the results arrive.
//
// The phone side talks to the hub only through RaceHooks, so tests run it
// with a fake hub over the in-memory transport. The race page reads the
// client fields below and listens to `changed`.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/io/json.hpp"
#include "engine/net/transport.hpp"
#include "multiplayer/net_links.hpp"
#include "multiplayer/race_protocol.hpp"
#include "shell/progress_record.hpp"

namespace pz {

class Game;
class NameLookup;

// What a race pays for one result (place 1..4, 0 for no finish).
struct RaceReward {
    int64_t coins = 10;
    int64_t diamonds = 0;
    int64_t races = 1;
    int64_t race_wins = 0;
    int64_t xp = 40;
};
RaceReward race_reward(int place);

// The pose a racer's state carries: unlike co-op, a frozen hero is reported
// by its movement.
std::string race_pose(bool on_floor, Vec2 velocity);

// The host part of a typed server address: blanks trimmed, and for
// "host:port" the part before the first ":" unless it begins with "[".
std::string race_server_host(const std::string& typed);

// What the client needs of the phone around it; the hub fills these
// (Game::_wire_online), tests fake them. Unset hooks do nothing.
struct RaceHooks {
    std::function<PlayerInfo()> my_info;
    std::function<void(const PlayerInfo&)> remember_friend;
    // Whether a drawn map can be raced here: inside the level index, not the boss level.
    std::function<bool(int map_index)> map_ok;
    // A match was formed: the interface's map reel (which then starts the race).
    std::function<void(int map_index)> open_gacha;
    // The server went away: back to the race page from a race level or its results.
    std::function<void()> server_went_away;
    // Creating or joining a co-op room first makes the race client leave;
    // connecting to the race server first makes the phone leave its room.
    std::function<void()> leave_coop;
    // The opponents' bodies in the race level.
    std::function<void(int peer, const PlayerInfo& info, int index)> spawn_body;
    std::function<void(int peer)> free_body;
    std::function<void(int peer, Vec2 pos, Vec2 vel, double face, const std::string& st)> body_state;
    // The own hero while the race level is playing: false when there is none.
    OwnStateHook own_state;
    // Seconds of play since the race level started.
    std::function<double()> race_clock;
    // The own finish: the hero celebrates (before the report goes out) ...
    std::function<void()> celebrate;
    // ... then "win", play stops and the results page shows in its waiting form.
    std::function<void()> show_waiting;
    // The own place arrived first: rebuild the waiting page if it is showing.
    std::function<void()> place_known;
    std::function<void(const std::string& text, double seconds)> toast;
    // The results arrived: pay and save at once.
    std::function<void(const RaceReward&)> pay;
    // Then `last_reward` = coins, play stops, page "complete", rebuild.
    std::function<void(int64_t coins)> show_results;
    std::function<void(int peer, const std::string& id)> show_emote;
    // Server role: how the program ends when the port cannot be opened.
    std::function<void(int code)> quit;
};

using RaceLinks = NetLinks;
inline RaceLinks enet_race_links() { return enet_links(race_protocol()); }

// The server's record of one running match.
struct MatchRecord {
    std::vector<int> players;                   // queue order; a player who leaves is removed
    int map = 0;
    std::vector<std::pair<int, double>> finish;  // [peer, time] in order of arrival
    int64_t started = 0;                        // ms since start
    int64_t first = -1;                         // first finish report, -1 before
};

class NetOnline : public Node {
public:
    static constexpr uint16_t PORT = 47120;
    static constexpr int MAX_PEERS = 64;
    static constexpr int MATCH_SIZE = RACE_MATCH_SIZE;
    // Matchmaking and match times, in ms.
    static constexpr int64_t GROUP_WAIT_MS = 10'000;
    static constexpr int64_t ALONE_WAIT_MS = 22'000;
    static constexpr int64_t AFTER_FIRST_MS = 45'000;
    static constexpr int64_t MATCH_MAX_MS = 600'000;
    // A finish counts only from near the finish, soon after a state, in time.
    static constexpr double FINISH_RADIUS = 160.0;
    static constexpr int64_t FINISH_STATE_AGE_MS = 1000;
    static constexpr double FINISH_TIME_SLACK = 0.5;

    NetOnline();
    ~NetOnline() override;

    Game* game = nullptr;
    RaceHooks hooks;
    RaceLinks links;
    Clock* clock = nullptr;  // the transport's and the server's clock; the system one when null
    uint16_t port = PORT;    // tests point both roles elsewhere
    // Server role: the level list, and where the log lines go (standard
    // output, line by line, when unset).
    std::string levels_path;  // io::packaged("data/levels.json") when empty
    std::function<void(const std::string&)> log_line;
    uint64_t seed = 0;        // the map draw's generator; random when 0

    // ---- server fields ----
    bool server_mode = false;
    std::vector<int> queue;
    std::map<int, int64_t> queued_at;
    std::map<int, PlayerInfo> infos;
    std::map<int, MatchRecord> matches;
    std::map<int, int> peer_match;
    std::vector<int> map_pool;
    int _next_match = 1;

    // ---- client fields ----
    bool connected = false;
    std::string status;
    bool in_queue = false;
    bool in_match = false;
    std::map<int, PlayerInfo> roster;
    std::vector<int> roster_order;  // the server's order of `roster`
    std::map<int, Node*> remote_nodes;
    int my_place = 0;
    std::vector<RaceResult> results;
    bool finished_local = false;
    int match_id = 0;   // of the current or last match
    int map_index = -1; // its map
    // Messages from the server that were refused: a bad match, results
    // outside a match or repeated, a racer who is not in the roster.
    uint64_t refused = 0;

    Signal<> changed;  // the status line changed

    // ---- server ----
    // Opens the port, reads the level list, logs the ready line. False (after
    // the failure line and hooks.quit(1)) when the port cannot be opened or
    // the level list yields no map.
    bool start_server();
    // Disconnects every peer through the usual departure and closes the port.
    void stop_server();
    // One pass: a matchmaking step and each match's time test (the frame step calls it).
    void server_pass();
    // Milliseconds since the server started.
    int64_t now_ms() const;

    // ---- client ----
    void connect_to(const std::string& address);
    void find_match(const std::string& address);
    void cancel();
    void leave();
    void spawn_remotes();
    void emote(const std::string& e);
    void on_finish();
    // Own id on the server, 0 when not connected.
    int my_id() const;

    Transport* transport() const { return link_.get(); }
    // Sends the own state, services the connection (the frame step calls it).
    void step(double dt);
    void _process(double dt) override;

private:
    // server
    struct Follow {
        Vec2 pos;
        int64_t at = -1;  // ms of the last state
    };
    void log_out(const std::string& line);
    void server_wire();
    void server_handle(const Message& m);
    void matchmaking_step();
    void end_match(int mid);
    void peer_gone(int id);
    bool finish_earned(int peer, const MatchRecord& match, double time, std::string& rule);
    const Json* map_record(int map);
    // client
    void set_status(const std::string& text);
    void client_wire();
    void client_handle(const Message& m);
    void open_link(const std::string& address);
    void drop_link();
    void lost_server();

    std::unique_ptr<Transport> link_;
    std::vector<std::shared_ptr<Transport>> graveyard_;  // closed in a handler, freed next step
    std::unique_ptr<NameLookup> lookup_;
    int64_t started_ms_ = 0;
    std::mt19937_64 rng_;
    std::vector<Json> levels_;                  // server: the level list as read
    std::map<int, std::shared_ptr<Json>> built_;  // server: maps built as the phones build them
    std::map<int, Follow> follow_;
    std::set<int> claimed_;                     // server: racers whose finish counted in their match
    double state_t_ = 0.0;
    bool paid_ = false;                         // client: this match's results were paid
    bool client_wired_ = false;
};

}  // namespace pz
