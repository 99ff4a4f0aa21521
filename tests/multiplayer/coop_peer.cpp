// One phone of a two-phone co-op run, for the LAN test: the program's App and
// Game on ENet, driven through the room page's buttons (pointer events) and
// held actions. The LAN test starts a host and a guest inside a network
// namespace it made itself, with an X server of its own.
//
//   coop_peer host OUT_DIR     creates the room and starts the stage
//   coop_peer guest OUT_DIR    finds the room, joins 127.0.0.1, carries the key
//
// Every fact the test checks is printed as a line "WORD ...". Times are the
// monotonic clock's seconds, shared by both processes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "multiplayer/coop_objects.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/program_peer.hpp"
#include "multiplayer/remote_player.hpp"
#include "play/player.hpp"

namespace pz {
namespace {

using testing::fail;
using testing::now_s;
using testing::say;

struct Peer : testing::PeerDriver {
    CoopObjects* objects() const { return dynamic_cast<CoopObjects*>(g->coop_objects); }
    RemotePlayer* body_of(int peer) const {
        auto it = g->net->remote_nodes.find(peer);
        return it == g->net->remote_nodes.end() ? nullptr : dynamic_cast<RemotePlayer*>(it->second);
    }
    int other_id() const {
        for (int id : g->net->ids())
            if (id != g->net->my_id()) return id;
        return 0;
    }
    // The hero set down at a spot, at rest.
    void place(Vec2 feet) {
        g->player->teleport(feet);
        g->player->velocity = {};
    }
    // Down at the door: the finish less (10, 4) (or beside it), a second, and again.
    void to_door(Vec2 offset) {
        const Vec2 spot = objects()->finish + offset;
        place(spot);
        wait(1.0);
        place(spot);
    }
    void stage_started() {
        need([&] { return g->page == "game" && g->player && objects() && g->playing; }, 30, "the co-op stage");
        say("record " + std::to_string(std::hash<std::string>{}(io::dump_json(*g->current))));
        say(std::string("myid ") + std::to_string(g->net->my_id()));
    }
    void finish_stage(int64_t tokens0, int64_t clears0) {
        // The coins picked up in the stage are counted as they are picked up
        // (or held until the clear); what the clear itself paid is beyond them.
        int64_t held = 0;
        need([&] {
            if (g->playing) held = static_cast<int64_t>(g->replay_coins.size());
            return g->page == "complete";
        }, 30, "the stage's completion");
        if (CoopObjects* co = objects()) say("count " + co->count_text);
        wait(0.5);
        auto saved = io::read_json_file(io::user_dir() / "progress.json");
        if (!saved) fail("no progress file");
        say("gain tokens " + std::to_string(json_int(*saved, "tokens") - tokens0) + " coop_clears " +
            std::to_string(json_int(*saved, "coop_clears") - clears0) + " coins_beyond " +
            std::to_string(g->last_reward - held) + " unsaved_coins " +
            std::to_string(g->store.data.coins - json_int(*saved, "coins")));
    }
};

// Runs `each_tick` once every physics tick, after the bodies have moved: a
// record of a walk that does not thin out when a loaded machine draws few
// frames.
class TickProbe : public Node {
public:
    std::function<void()> each_tick;
    TickProbe() : Node("TickProbe") { set_physics_process(true); }
    void _physics_process(double) override {
        if (each_tick) each_tick();
    }
};

// The other player's body on screen: its fur and its tag where they are projected.
void look_at_body(Peer& p, RemotePlayer* body, const std::string& name) {
    p.frame();
    Image with = p.app.backend().screenshot();
    io::save_png(with, p.out / (name + ".png"));
    body->set_visible(false);
    p.frame();
    Image without = p.app.backend().screenshot();
    body->set_visible(true);
    // Pixels that the body alone changes, in a box in viewport units.
    auto changed = [&](Vec2 a, Vec2 b) {
        int n = 0;
        for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
                if (x < 0 || y < 0 || x >= with.width || y >= with.height) continue;
                const uint32_t u = with.pixel(x, y), v = without.pixel(x, y);
                int d = 0;
                for (int s = 8; s <= 24; s += 8) d += std::abs(static_cast<int>((u >> s) & 0xff) - static_cast<int>((v >> s) & 0xff));
                n += d > 40 ? 1 : 0;
            }
        return n;
    };
    // Pixels of the tag's dark outline (2b2f58) in a box of one picture.
    auto outline = [&](const Image& img, Vec2 a, Vec2 b) {
        int n = 0;
        for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
                const uint32_t u = img.pixel(x, y);
                n += std::abs(static_cast<int>(u >> 24) - 0x2b) < 12 && std::abs(static_cast<int>((u >> 16) & 0xff) - 0x2f) < 12 &&
                             std::abs(static_cast<int>((u >> 8) & 0xff) - 0x58) < 12
                         ? 1
                         : 0;
            }
        return n;
    };
    const Vec2 fur_a = body->to_viewport({-12, -40}), fur_b = body->to_viewport({12, -4});
    const Vec2 tag_a = body->to_viewport({-40, -98}), tag_b = body->to_viewport({40, -78});
    say(name + " fur " + std::to_string(changed(fur_a, fur_b)) + " tag " + std::to_string(changed(tag_a, tag_b)) +
        " outline " + std::to_string(outline(with, tag_a, tag_b)) + " " + std::to_string(outline(without, tag_a, tag_b)));
}

int run(const std::string& role, const std::filesystem::path& out) {
    testing::PhoneApp phone(1280, 720);
    App& app = phone.app;
    Game* g = phone.g;
    Peer p{{app, g, out, {}}};
    const bool hosting = role == "host";
    g->store.data.profile_name = hosting ? "Pipo" : "Zan";

    p.need([&] { return g->page == "menu"; }, 30, "the lobby");
    const int64_t tokens0 = g->store.data.tokens, clears0 = g->store.data.coop_clears;
    g->show_coop();
    p.wait(0.7);

    if (hosting) {
        p.tap("BUAT ROOM");
        p.need([&] { return g->net->active; }, 5, "the room");
        say("status " + g->net->status);
        p.need([&] { return g->net->players.size() == 2; }, 60, "the guest's hello");
        p.need([&] { return g->ui->find_button("MULAI (2 pemain)") != nullptr; }, 5, "the start button");
        say("start_button MULAI (2 pemain)");
        p.tap("MULAI (2 pemain)");
    } else {
        p.tap("CARI ROOM");
        const double asked = now_s();
        p.need([&] { return !g->net->rooms.empty(); }, 5, "a room on the list");
        p.need([&] {
            for (const auto& [address, room] : g->net->rooms)
                if (g->ui->find_button(room.name + "  \u2022  " + std::to_string(room.count) + " pemain")) return true;
            return false;
        }, 2, "the room's button");
        char listed[96];
        std::snprintf(listed, sizeof listed, "listed %.2f %s", now_s() - asked, g->net->rooms.begin()->first.c_str());
        say(listed);
        // The address typed into the field, then GABUNG.
        p.type_into("coop_address", "127.0.0.1");
        if (g->ui->coop_ip != "127.0.0.1") fail("typed address reads \"" + g->ui->coop_ip + "\"");
        p.tap("GABUNG");
        p.need([&] { return g->net->status == "Terhubung! Menunggu host memulai..."; }, 15, "the connection");
    }

    p.stage_started();
    // The stage's traps would end a placed hero's run at random; both phones
    // take them out of their own world (nothing of them is shared).
    for (Node* trap : g->trap_nodes) trap->queue_free();
    g->trap_nodes.clear();
    // Both heroes start on the same spot, where each one's body of the other
    // would push it: the guest goes for the key at once, out of the way.
    const Vec2 spawn = g->player->position();
    CoopObjects* co = p.objects();
    const Rect2 b = co->button_rect;
    if (!hosting) p.place(co->key_home + Vec2{0, 20});
    const int other = p.other_id();
    p.need([&] { return p.body_of(other) != nullptr; }, 5, "the other's body");

    // The host walks from the start; the guest watches its body of the walker.
    if (hosting) {
        p.wait(1.5);  // both stages are up and states flow
        p.place(spawn);
        p.wait(0.6);
        const uint64_t frames0 = app.tree().frame_count();
        const double t0 = now_s();
        say("walk_start " + std::to_string(now_s()));
        auto* probe = g->world->add<TickProbe>();
        probe->each_tick = [&] {
            const Vec2 at = g->player->position();
            char line[96];
            std::snprintf(line, sizeof line, "walker %.4f %.2f %.2f", now_s(), at.x, at.y);
            say(line);
        };
        // The start platform ends at x 440: the hero stops short of its edge.
        Input::main().press_action("right");
        p.wait(0.8);
        Input::main().release_action("right");
        p.wait(0.5);
        probe->each_tick = {};
        say("walk_end " + std::to_string(now_s()));
        char fps[64];
        std::snprintf(fps, sizeof fps, "walk_fps %.2f", (app.tree().frame_count() - frames0) / (now_s() - t0));
        say(fps);
    } else {
        p.need([&] { return g->net->key_holder == g->net->my_id(); }, 10, "the key");
        say("carrier " + std::to_string(g->net->my_id()));
        RemotePlayer* body = p.body_of(other);
        const int renders0 = body->renders;
        const uint64_t frames0 = app.tree().frame_count();
        const double t0 = now_s();
        auto* probe = g->world->add<TickProbe>();
        probe->each_tick = [body] {
            char line[128];
            std::snprintf(line, sizeof line, "body %.4f %.2f %.2f %d", now_s(), body->position().x,
                          body->position().y, body->renders);
            say(line);
        };
        p.wait(6.0);  // the host's walk falls in it
        probe->each_tick = {};
        // Renders a second, then frames a second.
        char rate[96];
        std::snprintf(rate, sizeof rate, "renders %.2f %.2f", (body->renders - renders0) / (now_s() - t0),
                      (app.tree().frame_count() - frames0) / (now_s() - t0));
        say(rate);
    }

    // The guest has the key, and the host sees its mark; both go onto the button.
    if (hosting) {
        p.need([&] { return g->net->key_holder == other; }, 40, "the guest's key");
        RemotePlayer* body = p.body_of(other);
        p.need([&] { return body->tag_text().find("[KUNCI]") != std::string::npos; }, 5, "the key mark");
        say("host_tag " + body->tag_text());
        p.place({b.position.x + 22, b.end().y});
    } else {
        // A carrier that lost its hero meanwhile dropped the key: it fetches it again.
        for (int tries = 0; tries < 5 && g->net->key_holder != g->net->my_id(); ++tries) {
            p.place(co->key_home + Vec2{0, 20});
            p.until([&] { return g->net->key_holder == g->net->my_id(); }, 3);
        }
        if (g->net->key_holder != g->net->my_id()) fail("the key is lost");
        // Beside the host, clear of the gate that may stand close to the button's right end.
        p.place({b.position.x + 66, b.end().y});
    }
    const Vec2 on_button = hosting ? Vec2{b.position.x + 22, b.end().y} : Vec2{b.position.x + 66, b.end().y};
    bool opened = false;
    for (int tries = 0; tries < 4 && !opened; ++tries) {
        opened = p.until([&] { return g->net->gate_open && p.objects()->gate_open; }, 5);
        if (!opened && !p.objects()->my_button) p.place(on_button);
    }
    if (!opened) {
        std::string seen;
        for (const auto& [id, on] : g->net->on_button) seen += " " + std::to_string(id) + (on ? ":on" : ":off");
        const Vec2 at = g->player->position();
        char line[256];
        std::snprintf(line, sizeof line, "gate_closed feet %.1f,%.1f floor %d mine %d button %.0f,%.0f %.0fx%.0f gate %.0f,%.0f reports%s",
                      at.x, at.y, g->player->is_on_floor(), p.objects()->my_button, b.position.x, b.position.y,
                      b.size.x, b.size.y, co->gate_rect.position.x, co->gate_rect.position.y, seen.c_str());
        say(line);
        fail("timed out: the gate");
    }
    say("gate open");
    // Side by side on the button, each looks at the other's body.
    p.wait(1.0);
    look_at_body(p, p.body_of(other), hosting ? "host_sees_carrier" : "guest_sees_host");
    if (!hosting) p.wait(1.5);

    if (hosting) {
        p.need([&] { return g->net->key_holder == -1; }, 20, "the key at the door");
        p.to_door({20, -4});
    } else {
        p.to_door({-10, -4});
    }
    p.finish_stage(tokens0, clears0);
    p.wait(1.0);  // the other phone completes too before this one goes
    return p.done();
}

}  // namespace
}  // namespace pz

int main(int argc, char** argv) { return pz::testing::peer_main(argc, argv, "coop_peer", "host|guest", pz::run); }
