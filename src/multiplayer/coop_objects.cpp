/*
 * Keeps a local picture of the shared key, button, gate and door, and draws it. step() compares
 * the hero's feet with the objects and sends requests through the hooks; the answers come back
 * through key_changed(), gate_changed() and reached_changed(), which alone change the shared state
 * once the stage is running. `holder` is 0 for a key nobody carries, a player's id while carried
 * and -1 once delivered. The layout and `physics` must be set before the node enters the tree,
 * because the gate's wall is made there.
 */
#include "multiplayer/coop_objects.hpp"

#include <cmath>

#include "engine/canvas/font.hpp"
#include "engine/core/log.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/remote_player.hpp"
#include "play/player.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr double BUTTON_HEIGHT = 14.0;

// n finite numbers from a list; false (and nothing read) otherwise.
bool read_numbers(const Json& record, const char* key, size_t n, double* out) {
    auto it = record.find(key);
    // An absent entry is an ordinary stage without that object, so it is not logged.
    if (it == record.end()) return false;
    const Json& v = *it;
    bool ok = v.is_array() && v.size() >= n;
    // `ok` is tested before each index, so a short list or a non-list is never indexed. Extra
    // entries are ignored.
    for (size_t i = 0; ok && i < n; ++i) ok = is_number(v[i]) && std::isfinite(as_num(v[i]));
    if (!ok) {
        log::warn(strf("co-op stage: \"%s\" of coop_data is malformed and left out", key));
        return false;
    }
    for (size_t i = 0; i < n; ++i) out[i] = as_num(v[i]);
    return true;
}

Color hex(const char* h) { return Color::hex(h); }

}  // namespace

void CoopObjects::configure(const Json& coop_data, Vec2 finish_point) {
    finish = finish_point;
    // Anything but an object counts as an empty one, which turns all three objects off and leaves
    // just the door.
    const Json data = coop_data.is_object() ? coop_data : Json::object();
    double k[2], b[3], g[4];
    if ((has_key = read_numbers(data, "key", 2, k))) key_home = key_pos = {k[0], k[1]};
    // The && is evaluated before the assignment, so a width of 0 also clears has_button. The y in
    // the record is the button's bottom: {100, 300, 60} becomes a rect from y 286 to 300.
    if ((has_button = read_numbers(data, "button", 3, b) && b[2] > 0))
        button_rect = {b[0], b[1] - BUTTON_HEIGHT, b[2], BUTTON_HEIGHT};
    if ((has_gate = read_numbers(data, "gate", 4, g) && g[2] > 0 && g[3] > 0)) gate_rect = {g[0], g[1], g[2], g[3]};
}

void CoopObjects::configure(Game* game, NetCoop* net, const Json& coop_data) {
    Vec2 door;
    if (game && game->current && game->current->is_object()) {
        double f[2];
        if (read_numbers(*game->current, "finish", 2, f)) door = {f[0], f[1]};
    }
    configure(coop_data, door);
    // The hooks below hold plain pointers to the room and the hub, so both must live as long as
    // the hooks can be called.
    if (net) {
        hooks.my_id = [net] { return net->my_id(); };
        hooks.request_key = [net] { net->request_key(); };
        hooks.drop_key = [net] { net->drop_key(); };
        hooks.deliver_key = [net] { net->deliver_key(); };
        hooks.report_reached = [net] { net->report_reached(); };
        hooks.report_button = [net](bool on) { net->report_button(on); };
        hooks.body_position = [net](int peer, Vec2& feet) {
            auto it = net->remote_nodes.find(peer);
            // A peer with no node, or with a node of another type, gives false and leaves `feet`
            // as it was.
            auto* body = it == net->remote_nodes.end() ? nullptr : dynamic_cast<RemotePlayer*>(it->second);
            if (!body) return false;
            feet = body->position();
            return true;
        };
        // A stage built again on this phone (a restart) meets the room where it stands.
        if (net->active && net->in_game) {
            // Set directly rather than through key_changed() and gate_changed(), so a restart
            // repeats no toast or sound.
            holder = net->key_holder;
            gate_open = net->gate_open;
            if (net->reached_count > 0) count_text = strf("%d / %d di pintu", net->reached_count, net->reached_total);
        }
    }
    if (game) {
        hooks.hero = [game](Vec2& feet, bool& on_floor) {
            // False here stops step() from asking for the key or reporting the button outside
            // play.
            if (!game->player || !game->playing) return false;
            feet = game->player->position();
            on_floor = game->player->is_on_floor();
            return true;
        };
        hooks.toast = [game](const std::string& text, double seconds) { game->toast(text, seconds); };
        hooks.toast_left = [game] { return game->toast_time; };
        hooks.sound = [game](const std::string& name) { game->sound(name); };
    }
}

void CoopObjects::_enter_tree() {
    // The handle test prevents a second wall when one is already in place.
    if (physics && has_gate && !gate_solid_) {
        gate_solid_ = SolidHandle(physics, physics->add_static(gate_rect, 1, 0));
        // A restarted stage whose gate is open already: no wall from the start.
        if (gate_open) {
            physics->set_enabled(gate_solid_.id(), false);
            physics->end_tick();
        }
    }
}

// Emptying the handle lets a later _enter_tree() build the wall anew.
void CoopObjects::_exit_tree() { gate_solid_.reset(); }

void CoopObjects::apply_gate() {
    // With no wall in a world only the flag changes; _enter_tree() reads it when the wall is made.
    if (PhysicsWorld* w = gate_solid_.world()) w->set_enabled(gate_solid_.id(), !gate_open);
}

void CoopObjects::key_changed(int h) {
    holder = h;
    // Far in the past, so the next request need not wait out RESEND.
    key_asked_ = deliver_asked_ = -1e9;  // answered
    // A key let go returns to its starting place, not to where the carrier stood.
    if (h == 0) key_pos = key_home;
    if (h == -1) {
        if (hooks.toast) hooks.toast("Pintu terbuka! Semua masuk ke pintu bareng-bareng!", 3.0);
        if (hooks.sound) hooks.sound("checkpoint");
    } else if (h > 0 && h == my_id()) {
        if (hooks.toast) hooks.toast("Kamu bawa KUNCI! Antar ke pintu.", 2.5);
        if (hooks.sound) hooks.sound("star");
    }
    queue_redraw();
}

void CoopObjects::gate_changed(bool open) {
    // The toast and sound belong to the change from closed to open; a repeated message only
    // applies the same state again.
    const bool opening = open && !gate_open;
    gate_open = open;
    apply_gate();
    if (opening) {
        if (hooks.toast) hooks.toast("Gerbang terbuka!", 2.0);
        if (hooks.sound) hooks.sound("checkpoint");
    }
    queue_redraw();
}

void CoopObjects::reached_changed(int count, int total) {
    count_text = strf("%d / %d di pintu", count, total);
    queue_redraw();
}

void CoopObjects::on_finish() {
    // Three cases: the own hero brings the key, the door is still locked, or it is open and the
    // arrival is reported. The sign test keeps 0 and -1 from being taken for a player id.
    if (holder > 0 && holder == my_id()) {
        // Asked again only while unanswered, and not every tick.
        if (t - deliver_asked_ >= RESEND) {
            deliver_asked_ = t;
            if (hooks.deliver_key) hooks.deliver_key();
        }
    } else if (holder != -1) {
        // This runs every tick at the door, so the hint waits until the toast on screen has under
        // half a second left.
        if (hooks.toast && (!hooks.toast_left || hooks.toast_left() < 0.5))
            hooks.toast("Pintu terkunci. Bawa KUNCI emas ke sini!", 2.5);
    } else if (!reached_local) {
        // Set first so that one arrival is reported once. Walking farther than AWAY or dying
        // clears it, and the next arrival reports again.
        reached_local = true;
        if (hooks.report_reached) hooks.report_reached();
        if (hooks.toast) hooks.toast("Tunggu teman masuk pintu...", 2.5);
    }
}

void CoopObjects::on_player_died() {
    // Only a request: `holder` stays as it is until key_changed() brings the answer.
    if (holder > 0 && holder == my_id() && hooks.drop_key) hooks.drop_key();
    reached_local = false;
}

void CoopObjects::step(double dt) {
    // A NaN added to the clock would make every later time comparison false and stop all requests;
    // a negative step would turn it back.
    t += std::isfinite(dt) ? std::max(dt, 0.0) : 0.0;
    Vec2 feet;
    bool on_floor = false;
    if (hooks.hero && hooks.hero(feet, on_floor)) {
        // With the key at (100, 200) and the feet at (100, 250), the distance to (100, 220) is 30,
        // within KEY_REACH.
        if (has_key && holder == 0 && feet.distance_to(key_pos + Vec2{0, 20}) < KEY_REACH &&
            t - key_asked_ >= RESEND) {
            key_asked_ = t;
            if (hooks.request_key) hooks.request_key();
        }
        if (has_button) {
            // The feet may be 10 above the top or 4 below the bottom: for a button from 286 to 300
            // that is 276 to 304.
            const bool inside = feet.x >= button_rect.position.x && feet.x <= button_rect.end().x &&
                                feet.y >= button_rect.position.y - 10 && feet.y <= button_rect.end().y + 4;
            const bool standing = inside && on_floor;
            // my_button holds the last reported value, not the present one. A change inside the
            // gap therefore stays a difference and goes out later, while a press and release
            // within one gap sends nothing.
            if (standing != my_button && t - button_sent_ >= BUTTON_GAP) {
                my_button = standing;
                button_sent_ = t;
                if (hooks.report_button) hooks.report_button(standing);
            }
        }
        if (reached_local && feet.distance_to(finish) > AWAY) reached_local = false;
    }
    // If the carrier's place can't be had, the key stays where it was last seen.
    if (holder > 0) {
        Vec2 carrier;
        if (holder == my_id() && hooks.hero && hooks.hero(carrier, on_floor)) key_pos = carrier - Vec2{0, KEY_RAISE};
        else if (holder != my_id() && hooks.body_position && hooks.body_position(holder, carrier))
            key_pos = carrier - Vec2{0, KEY_RAISE};
    }
}

void CoopObjects::_process(double dt) {
    step(dt);
    queue_redraw();
}

// The bob of 4 px either way is for drawing only, so the reach test in step() uses a steady point.
Vec2 CoopObjects::key_drawn() const { return key_pos + Vec2{0, std::sin(3 * t) * 4}; }

void CoopObjects::_draw() {
    static const Font font = Font::default_font();
    const Color white(1, 1, 1, 1);
    if (has_button) {
        const Rect2& r = button_rect;
        const double floor_y = r.end().y;
        // The cap's height follows the gate, not my_button: it stays raised under a single player
        // until the gate opens.
        const double cap = gate_open ? 4.0 : 10.0;
        draw_rect({{r.position.x + 8, floor_y - 6 - cap}, {std::max(0.0, r.size.x - 16), cap}},
                  hex(gate_open ? "1fc99a" : "ff5c8a"));
        draw_rect({{r.position.x, floor_y - 6}, {r.size.x, 6}}, hex("5a3e8a"));
        draw_string(font, {r.position.x, r.position.y - 14}, "BUTUH 2 PEMAIN", 12, white);
    }
    if (has_gate) {
        const Rect2& g = gate_rect;
        if (!gate_open) {
            draw_rect(g, hex("4b3c8f"));
            // A height of 100 gives five bars, the last from 86 to 94. Under 20 there are none.
            const int bars = static_cast<int>(std::floor(g.size.y / 20.0));
            for (int i = 0; i < bars; ++i)
                draw_rect({{g.position.x + 4, g.position.y + 6 + 20.0 * i}, {std::max(0.0, g.size.x - 8), 8}},
                          hex("ffc93c"));
        } else {
            draw_rect({g.position, {g.size.x, 10}}, hex("4b3c8f").with_alpha(0.6f));
        }
    }
    if (has_key && holder != -1) {
        const Color gold = hex("ffc93c");
        const Vec2 k = key_drawn();
        draw_circle(k, 15, gold.with_alpha(0.25f));
        draw_circle_outline(k + Vec2{0, -6}, 8, gold, 4);
        draw_rect({k + Vec2{-2, 0}, {4, 16}}, gold);
        draw_rect({k + Vec2{2, 8}, {5, 3}}, gold);
        draw_rect({k + Vec2{2, 13}, {5, 3}}, gold);
    }
    // The door stands on the finish point.
    const bool open = holder == -1;
    draw_rect({finish + Vec2{-30, -86}, {60, 86}}, hex(open ? "1fc99a" : "8a5a32"));
    draw_rect({finish + Vec2{-24, -80}, {48, 80}}, hex(open ? "e9fff6" : "5c3a1e"));
    if (!open) {
        const Color gold = hex("ffc93c");
        draw_circle(finish + Vec2{0, -44}, 9, gold);
        draw_rect({finish + Vec2{-3, -44}, {6, 14}}, gold);
    }
    if (!count_text.empty()) {
        const double w = font.string_width(count_text, 14);
        draw_string(font, finish + Vec2{-w / 2, -100}, count_text, 14, white);
    }
}

}  // namespace pz
