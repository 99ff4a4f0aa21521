// The co-op look under Xvfb: the 20 emote icons, a co-op stage before and
// after its opening, the room page and the emote bar, and the cost of three
// remote bodies. PNGs go to test-output/coop/; probes read their pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/render_fixture.hpp"
#include "engine/io/image.hpp"
#include "engine/net/memory_transport.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "engine/ui/ui.hpp"
#include "interface/emote_icon.hpp"
#include "interface/interface.hpp"
#include "multiplayer/coop_objects.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/remote_player.hpp"
#include "play/player.hpp"
#include "shell/backend_host.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using test::px;
using test::Rgba;

std::string show(Rgba p) { return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b); }
// Compares red, green and blue only, each in steps of 0 to 255; alpha is left out. The default
// tolerance of 14 holds for each channel on its own: against ffd84a (255, 216, 74) a pixel of 241,
// 202, 60 still passes, and a red of 240 fails.
bool near(Rgba p, const char* hex, int tol = 14) {
    const Color c = Color::hex(hex);
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    return std::abs(p.r - ch(c.r)) <= tol && std::abs(p.g - ch(c.g)) <= tol && std::abs(p.b - ch(c.b)) <= tol;
}
// Rounds to the nearest pixel instead of cutting off, so a probe at x 10.6 reads column 11.
// Viewport units are taken as picture pixels one to one.
Rgba at(const Image& img, Vec2 p) { return px(img, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))); }

struct Window : testing::ShotWindow {
    Window() : ShotWindow("coop") {}
    Interface& ui() { return *game->ui; }
};

TEST(CoopLook, TheTwentyEmoteIcons) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    w.game->page = "icons";
    w.ui().rebuild();
    auto* grid = w.ui().stack->add<GridContainer>(10);
    grid->set_name("Icons");
    std::vector<EmoteIcon*> icons;
    // The tables are taken as pointers to their first rows, which gives both the same type in the
    // list even if their lengths differ. The pointer then tells which table's size bounds the
    // inner loop.
    for (const auto* table : {&Emotes::EMOTES[0], &Emotes::SOUNDS[0]}) {
        const size_t n = table == &Emotes::EMOTES[0] ? Emotes::EMOTES.size() : Emotes::SOUNDS.size();
        for (size_t i = 0; i < n; ++i) {
            auto* icon = grid->add<EmoteIcon>(std::string(table[i].id));
            icon->set_custom_minimum_size({100, 100});
            icons.push_back(icon);
        }
    }
    // The frames run before the picture let the grid lay its icons out; the probes below read each
    // icon's screen rectangle and would miss if that were not settled.
    w.run(3);
    const Image img = w.shot("emote_icons");
    ASSERT_FALSE(img.empty());
    // Probes in units of r = 0.45 × the side, from each icon's centre.
    struct Probe {
        // Offsets are fractions of r, with y growing downwards. On an icon of 100 by 100, r is 45,
        // so the "gg" probe at 0, -0.8 reads the pixel 36 units above the centre.
        const char* id;
        double x, y;
        const char* colour;
    } probes[] = {
        {"hi", -0.33, -0.18, "4a2a1a"},   {"hi", 0, -0.65, "ffd84a"},     {"laugh", 0, 0.3, "8a2a3a"},
        {"love", 0, 0.1, "ff4f86"},       {"angry", -0.33, -0.18, "4a2a1a"}, {"cool", -0.33, -0.18, "2b2d36"},
        {"cry", -0.33, 0.3, "6fd0ff"},    {"shock", 0, 0.38, "8a2a3a"},   {"shock", -0.33, -0.18, "4a2a1a"},
        {"sleep", 0.75, -0.95, "6a4fd6"}, {"gg", 0, -0.8, "1fc99a"},      {"fire", 0, 0.3, "ffd84a"},
        {"fire", -0.45, 0.35, "ff6a1a"},  {"crown", 0, 0.3, "ffc93c"},    {"poop", 0, 0.5, "8a5a36"},
        {"poop", -0.16, -0.06, "ffffff"},
    };
    auto centre_of = [&](std::string_view id) {
        // The radius comes from the shorter side, so the probes stay on the drawing even if the
        // grid stretches an icon in one direction.
        for (EmoteIcon* i : icons)
            if (i->id() == id) return std::pair{i->screen_rect().center(), 0.45 * std::min(i->size().x, i->size().y)};
        // An id without an icon gives radius 0 at the origin: its probes then all read the
        // picture's corner pixel, and the table of probes goes on.
        return std::pair{Vec2{}, 0.0};
    };
    for (const Probe& p : probes) {
        auto [c, r] = centre_of(p.id);
        const Rgba got = at(img, c + Vec2{p.x * r, p.y * r});
        EXPECT_TRUE(near(got, p.colour)) << p.id << " at " << p.x << "," << p.y << ": " << show(got);
    }
    // Every sound shares the loudspeaker on violet.
    for (const EmoteRow& s : Emotes::SOUNDS) {
        // One probe lies on the backing above the symbol, the other on the white of the
        // loudspeaker, left of the centre.
        auto [c, r] = centre_of(s.id);
        EXPECT_TRUE(near(at(img, c + Vec2{0, -0.8 * r}), "8a6cff")) << s.id;
        EXPECT_TRUE(near(at(img, c + Vec2{-0.45 * r, 0}), "ffffff")) << s.id;
    }
}

TEST(CoopLook, AStageBeforeAndAfterItsOpening) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    Game& g = *w.game;
    g.start_coop(424242, 0);
    w.run(5);
    auto* co = dynamic_cast<CoopObjects*>(g.coop_objects);
    ASSERT_NE(co, nullptr);
    // The probes below read the key's place and both rectangles, so a stage lacking one of the
    // three objects ends the test here.
    ASSERT_TRUE(co->has_key && co->has_button && co->has_gate);
    ASSERT_NE(g.player, nullptr);
    // The hero stands a little left of each object; the camera follows it.
    auto look_at = [&](Vec2 spot, const std::string& name) {
        // The 150 units to the left keep the hero's own body off the pixels that are probed.
        g.player->teleport(spot + Vec2{-150, 0});
        g.player->velocity = {};
        g.player->frozen = true;  // no gravity or input: a still picture
        // The camera needs these frames to come to rest. The callers project their probe points
        // with to_viewport after the picture is taken, so with a camera still moving the point and
        // the picture would not agree.
        w.run(40);
        g.ui->set_visible(true);
        w.shot(name);
        g.ui->set_visible(false);  // the HUD covers parts of the world
        // Two pictures are saved, with and without the HUD, and only the bare one is returned for
        // probing.
        return w.shot(name + "_bare");
    };
    const Rect2 b = co->button_rect, gate = co->gate_rect;
    // The middle of the button's bottom edge; the probes go up from it with negative y.
    const Vec2 button_mid{b.position.x + b.size.x / 2, b.end().y};

    // The hero is placed relative to the key's home, but the probe starts from key_drawn(), the
    // place where the key is drawn at that moment.
    Image img = look_at(co->key_home + Vec2{0, 20}, "stage_key");
    EXPECT_TRUE(near(at(img, co->to_viewport(co->key_drawn() + Vec2{0, 8})), "ffc93c"))
        << show(at(img, co->to_viewport(co->key_drawn() + Vec2{0, 8})));
    img = look_at(button_mid, "stage_button");
    EXPECT_TRUE(near(at(img, co->to_viewport(button_mid + Vec2{0, -11})), "ff5c8a"))
        << show(at(img, co->to_viewport(button_mid + Vec2{0, -11})));
    // The probe lies just inside the gate, 2 units from its left edge and 10 above its bottom.
    img = look_at({gate.position.x, gate.end().y}, "stage_gate");
    EXPECT_TRUE(near(at(img, co->to_viewport(gate.position + Vec2{2, gate.size.y - 10})), "4b3c8f"))
        << show(at(img, co->to_viewport(gate.position + Vec2{2, gate.size.y - 10})));
    img = look_at(co->finish, "stage_door");
    // Two points of the door, one towards its left side and one in the middle. The same two are
    // read again once the door is open, so only the colours may differ.
    EXPECT_TRUE(near(at(img, co->to_viewport(co->finish + Vec2{-27, -40})), "8a5a32"));
    EXPECT_TRUE(near(at(img, co->to_viewport(co->finish + Vec2{0, -20})), "5c3a1e"));

    // The opening is told to the stage objects directly, with no room involved. A key value of -1
    // is what a room holds after the key has been delivered.
    co->gate_changed(true);
    co->key_changed(-1);
    img = look_at(button_mid, "stage_button_open");
    EXPECT_TRUE(near(at(img, co->to_viewport(button_mid + Vec2{0, -8})), "1fc99a"))
        << show(at(img, co->to_viewport(button_mid + Vec2{0, -8})));
    img = look_at(co->finish, "stage_door_open");
    EXPECT_TRUE(near(at(img, co->to_viewport(co->finish + Vec2{-27, -40})), "1fc99a"));
    EXPECT_TRUE(near(at(img, co->to_viewport(co->finish + Vec2{0, -20})), "e9fff6"));
}

// Two rooms in one process on an in-memory network.
void use_memory(NetCoop& n, MemoryNetwork& network, const std::string& address) {
    // The network is captured by reference because both rooms must meet on the same one. The
    // address is captured by value, since the link runs long after this function has returned.
    n.links.host = [&network, address](const NetSettings& s, uint16_t port, int& error) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, coop_protocol(), s);
        if (!t->listen(address, port)) {
            // A failed listen is told in two ways, by a nonzero error and by the null transport.
            error = 98;
            return nullptr;
        }
        return t;
    };
    n.links.join = [&network](const NetSettings& s, const std::string& to, uint16_t port) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, coop_protocol(), s);
        if (!t->connect(to, port)) return nullptr;
        return t;
    };
    // Announcements stay on loopback, and on a port that none of the room tests use, so tests
    // running side by side do not list each other's rooms.
    n.beacon_address = "127.0.0.1";
    n.disc_port = 47395;
}

TEST(CoopLook, TheRoomPageAndTheEmoteBar) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    Game& g = *w.game;
    MemoryNetwork network;
    use_memory(*g.net, network, "10.0.0.1");
    g.show_coop();
    // These rooms are handed to the list directly, so the page has two entries without any
    // announcement being received.
    g.net->hear_room("192.168.43.7", {"Budi", 2});
    g.net->hear_room("192.168.43.9", {"Sari", 1});
    w.run(30);
    w.shot("coop_page_rooms");

    // The friend is a bare room without a game or window, so nothing steps it but the loop below.
    NetCoop friend_phone;
    use_memory(friend_phone, network, "10.0.0.2");
    friend_phone.hooks.my_info = [] {
        PlayerInfo p;
        p.name = "Sari";
        p.skin = 7;
        p.border = 3;
        return p;
    };
    ASSERT_TRUE(g.net->host());
    friend_phone.join("10.0.0.1");
    // One second in frames of 1/60. The friend's step and the game's frame take turns, so each
    // side can answer what the other has sent.
    for (int i = 0; i < 60; ++i) {
        friend_phone.step(1.0 / 60);
        w.run(1);
    }
    // The label carries the number of players, so finding this button also shows that the friend
    // has entered the roster.
    ASSERT_NE(g.ui->find_button("MULAI (2 pemain)"), nullptr);
    w.run(60);  // portraits
    w.shot("coop_page_room");

    // The room is left before the level starts, so the bar is pictured in a stage played alone.
    g.net->leave();
    g.start_level(0);
    w.run(10);
    g.ui->_toggle_emotes();
    w.run(3);
    const Image img = w.shot("emote_bar");
    Control* bar = g.ui->emote_bar.get();
    ASSERT_NE(bar, nullptr);
    const Rect2 r = bar->screen_rect();
    EXPECT_NEAR(r.position.y, g.ui->safe_rect().position.y + 120, 1);
    // The golden edge, and the dark violet fill between the icons.
    EXPECT_TRUE(near(at(img, {r.center().x, r.position.y + 1.5}), "ffc93c", 30)) << show(at(img, {r.center().x, r.position.y + 1.5}));
    EXPECT_TRUE(near(at(img, {r.position.x + 10, r.center().y}), "231c45", 30)) << show(at(img, {r.position.x + 10, r.center().y}));
}

TEST(CoopLook, ThreeRemoteBodiesCostLittle) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    Game& g = *w.game;
    g.start_coop(99, 0);
    w.run(5);
    ASSERT_NE(g.player, nullptr);
    std::vector<RemotePlayer*> bodies;
    for (int i = 0; i < 3; ++i) {
        // The bodies are built without a room: ids 2 to 4, as 1 is the host's, and everything a
        // join would have brought is filled in by hand.
        auto b = std::make_unique<RemotePlayer>();
        b->peer_id = i + 2;
        b->skin_id = 3 * i;
        b->display_name = "Teman " + std::to_string(i + 1);
        b->physics = &g.level_physics->world();
        b->set_position(g.checkpoint + Vec2{40.0 * (i + 1), 0});
        // The world takes ownership of the body; the list keeps plain pointers for pushing states
        // and reading the counters.
        bodies.push_back(static_cast<RemotePlayer*>(g.world->add_child(std::move(b))));
    }
    // These frames pass before the counters are read, so the bodies' first renders do not enter
    // the rate.
    w.run(30);
    std::vector<int> before;
    for (RemotePlayer* b : bodies) before.push_back(b->renders);
    const int frames = 240;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        // Each body gets a state on every third frame, 20 a second at 60 frames. The position
        // moves 1.5 units a frame, which is 90 a second and agrees with the velocity sent along.
        for (size_t i = 0; i < bodies.size(); ++i)
            if (f % 3 == 0)
                bodies[i]->push_state(g.checkpoint + Vec2{40.0 * (i + 1) + f * 1.5, 0}, {90, 0}, 1, "run");
        w.run(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
    w.shot("three_bodies");
    for (size_t i = 0; i < bodies.size(); ++i) {
        // The rate is reckoned in frames, not wall time, so a slow machine does not change it: 240
        // frames count as 4 seconds, and 80 to 96 renders pass. The wall time is only printed.
        const double per_second = (bodies[i]->renders - before[i]) / (frames / 60.0);
        std::printf("body %zu: %.1f renders a second\n", i + 1, per_second);
        EXPECT_LE(per_second, 24.0);
        EXPECT_GE(per_second, 20.0);
    }
    std::printf("three remote bodies: %.2f ms a frame (%.0f fps possible)\n", ms, 1000.0 / ms);
}

}  // namespace
}  // namespace pz
