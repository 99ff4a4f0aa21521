// One phone of a two-phone online race, for the race LAN test: the program's
// App and Game on ENet against the real server program at 127.0.0.1, driven
// through the race page (the address typed, CARI LAWAN tapped); in the race
// the hero is set down along the level's floors at running speed.
//
//   race_peer first OUT_DIR    races straight to the finish
//   race_peer second OUT_DIR   first claims a finish from the start, then
//                              races, waiting whenever it is less than 300 px
//                              behind the other one's body, until that body
//                              stands at the finish
//
// Every frame steps 1/60 s of play, never ahead of the real time: under load
// the race runs slower, never coarser, and its clock stays within the match's.
// The waits are generous for that reason: they only catch a phone that hangs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/net/protocol.hpp"
#include "interface/gacha_reel.hpp"
#include "multiplayer/net_online.hpp"
#include "multiplayer/program_peer.hpp"
#include "multiplayer/remote_player.hpp"
#include "play/player.hpp"

namespace pz {
namespace {

using testing::fail;
using testing::PeerDriver;
using testing::say;

template <class T>
T* find_node(Node* n) {
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (const auto& c : n->children())
        if (T* t = find_node<T>(c.get())) return t;
    return nullptr;
}

// The first text the interface shows that starts with one of `starts`.
std::string shown_starting(Game* g, std::initializer_list<const char*> starts) {
    for (const std::string& t : g->ui->shown_texts())
        for (const char* s : starts)
            if (t.rfind(s, 0) == 0) return t;
    return "";
}

Json saved_record() {
    auto j = io::read_json_file(io::user_dir() / "progress.json");
    if (!j) fail("no progress file");
    return *j;
}

int run(const std::string& role, const std::filesystem::path& out) {
    // Half the usual window: two phones draw in software on one machine.
    testing::PhoneApp phone(640, 360);
    App& app = phone.app;
    Game* g = phone.g;
    PeerDriver p{app, g, out, {}, 1.0 / 60.0};
    const bool first = role == "first";
    g->store.data.profile_name = first ? "Pipo" : "Zan";
    NetOnline& net = *g->online;
    // Two phones draw with software GL on one shared machine: the plainest
    // look, as a player on a weak phone would pick.
    for (const auto& [key, value] : {std::pair{"graphics_quality", "low"}, std::pair{"graphics_effects", "off"},
                                     std::pair{"graphics_shadows", "off"}, std::pair{"graphics_outline", "off"},
                                     std::pair{"graphics_background", "low"}})
        g->set_graphics_option(key, value);

    p.need([&] { return g->page == "menu"; }, 120, "the lobby");
    const int64_t diamonds0 = g->store.data.diamonds, races0 = g->store.data.races, wins0 = g->store.data.race_wins;
    g->show_online();
    p.wait(0.5);
    p.type_into("online_address", "127.0.0.1");
    if (g->store.data.server_addr != "127.0.0.1") fail("typed address reads \"" + g->store.data.server_addr + "\"");
    p.tap("CARI LAWAN");
    p.need([&] { return net.in_queue; }, 60, "the queue");
    say("queued " + net.status);
    // Two racers are matched once the older has waited 10 s.
    p.need([&] { return net.in_match; }, 120, "the match");
    say("myid " + std::to_string(net.my_id()));
    say("status " + net.status);

    // The reel over the page: it lands on the drawn map, then the race starts.
    GachaReel* reel = nullptr;
    p.need([&] { return (reel = find_node<GachaReel>(g->ui)) != nullptr; }, 60, "the map reel");
    p.need([&] { return reel->has_landed(); }, 120, "the reel's landing");
    const auto slot = reel->centre_slot();
    if (!slot) fail("no card under the pointers");
    char centre[32];
    std::snprintf(centre, sizeof centre, "LEVEL %02d", reel->index_of(*slot) + 1);
    say(std::string("reel ") + centre);
    p.need([&] { return !shown_starting(g, {"MAP: "}).empty(); }, 60, "the drawn map's name");
    say("reel_line " + shown_starting(g, {"MAP: "}));
    app.backend().save_screenshot(out / "reel_landed.png");
    p.need([&] { return g->playing && g->race_mode && g->player; }, 120, "the race level");
    say("level " + std::to_string(g->level_index));

    // The level's traps would end a run at random (a saw's phase, a spike
    // under a waiting hero): each phone takes them out of its own world,
    // which the server never builds.
    for (Node* trap : g->trap_nodes) trap->queue_free();
    g->trap_nodes.clear();
    int other = 0;
    for (int id : net.roster_order)
        if (id != net.my_id()) other = id;
    RemotePlayer* body = nullptr;
    p.need([&] {
        auto it = net.remote_nodes.find(other);
        return it != net.remote_nodes.end() && (body = dynamic_cast<RemotePlayer*>(it->second)) != nullptr;
    }, 60, "the other's body");
    Vec2 finish;
    if (!Game::record_point(*g->current, "finish", finish)) fail("no finish in the level");
    // The other's body, where it first stood, and how far it went from there.
    const Vec2 body0 = body->position();
    double body_went = 0;
    p.each_frame = [&] {
        if (net.remote_nodes.count(other)) body_went = std::max(body_went, body->position().distance_to(body0));
        // Another window on the shared display takes the focus now and then,
        // which pauses play as a phone sent to the background does: the
        // player comes straight back.
        if (g->paused && g->playing && !g->exhausted) g->resume_game();
    };

    if (!first) {
        // A finish claimed at the start, once the server follows this racer:
        // it must be refused, and the earned one later still counts.
        p.wait(0.5);
        net.transport()->send(HOST_ID, "_s_finish", {Value(1.0)});
        say("claimed_early at the start");
    }
    // The hero runs along the tops of the level's platforms at full speed,
    // set down there frame by frame (over the gaps at once), so that no
    // jump timing on a loaded machine decides the order. The second one
    // keeps 300 px behind the other's body until that body is at the finish.
    std::vector<Rect2> floors;
    for (const Json& f : json_arr(*g->current, "platforms"))
        if (f.is_array() && f.size() >= 4) floors.push_back({as_num(f[0]), as_num(f[1]), as_num(f[2]), as_num(f[3])});
    auto top_at = [&](double x) -> std::optional<double> {
        std::optional<double> top;
        for (const Rect2& r : floors)
            if (x >= r.left() + 12 && x <= r.right() - 12 && (!top || r.top() < *top)) top = r.top();
        return top;
    };
    auto next_floor = [&](double x) {
        double best = 1e18;
        for (const Rect2& r : floors)
            if (r.left() + 12 > x) best = std::min(best, r.left() + 12);
        return best;
    };
    const double step = ZempPlayer::SPEED / 60.0;
    double x = g->player->position().x, held = 0;
    const double real0 = testing::now_s();
    int frames = 0;
    for (; g->playing && frames < 60 * 120; ++frames) {
        double want = std::min(x + step, finish.x);
        if (!first && body->position().distance_to(finish) >= 200) want = std::min(want, body->position().x - 300);
        const bool moves = want > x;
        if (moves) {
            x = want;
            if (!top_at(x)) x = std::min(next_floor(x), finish.x);
        } else {
            held += 1.0 / 60.0;
        }
        if (auto top = top_at(x)) {
            g->player->teleport({x, *top});
            g->player->velocity = {moves ? ZempPlayer::SPEED : 0.0, 0};
        }
        p.frame();
    }
    char ran[128];
    std::snprintf(ran, sizeof ran, "ran %.1f s of play in %.1f s, %.1f s held back, %d deaths, to x %.0f", frames / 60.0,
                  testing::now_s() - real0, held, g->run_deaths, g->player ? g->player->position().x : -1.0);
    say(ran);
    if (g->page != "complete") fail("the race ended on page " + g->page);
    say("waiting " + shown_starting(g, {"FINIS"}));
    p.need([&] { return !net.results.empty(); }, 240, "the results");
    p.frame();
    char went[48];
    std::snprintf(went, sizeof went, "body_went %.0f", body_went);
    say(went);
    say("title " + shown_starting(g, {"JUARA", "BELUM FINIS"}));
    say("place " + std::to_string(net.my_place) + " reward " + std::to_string(g->last_reward));
    p.wait(0.5);
    app.backend().save_screenshot(out / "results.png");
    g->store.wait_for_saves();
    const Json saved = saved_record();
    say("saved races " + std::to_string(json_int(saved, "races") - races0) + " race_wins " +
        std::to_string(json_int(saved, "race_wins") - wins0) + " diamonds " +
        std::to_string(json_int(saved, "diamonds") - diamonds0) + " unsaved_coins " +
        std::to_string(g->store.data.coins - json_int(saved, "coins")));
    // Back to the lobby, leaving the server.
    p.tap("KE LOBI");
    p.need([&] { return g->page == "menu" && !net.connected; }, 60, "the lobby again");
    p.wait(0.3);
    return p.done();
}

}  // namespace
}  // namespace pz

int main(int argc, char** argv) { return pz::testing::peer_main(argc, argv, "race_peer", "first|second", pz::run); }
