#include "multiplayer/coop_objects.hpp"

#include "shell/main.hpp"

namespace pz {

namespace {
bool read_numbers(const Json& v, size_t n, double* out) {
    if (!v.is_array() || v.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!is_number(v[i])) return false;
        out[i] = as_num(v[i]);
    }
    return true;
}
}  // namespace

void CoopObjects::configure(Game* owner, NetCoop* coop, const Json& coop_data) {
    game = owner;
    net = coop;
    data = coop_data.is_object() ? coop_data : Json::object();
    double k[2] = {0, 0}, b[3] = {0, 0, 0}, g[4] = {0, 0, 0, 0};
    if (read_numbers(json_arr(data, "key"), 2, k)) key_home = {k[0], k[1]};
    if (read_numbers(json_arr(data, "button"), 3, b)) button = {b[0], b[1] - 14, b[2], 14};
    if (read_numbers(json_arr(data, "gate"), 4, g)) gate = {g[0], g[1], g[2], g[3]};
}

void CoopObjects::_enter_tree() {
    if (physics && gate.has_area() && !gate_solid_) gate_solid_ = SolidHandle(physics, physics->add_static(gate, 1, 0));
}

void CoopObjects::_exit_tree() { gate_solid_.reset(); }

void CoopObjects::on_finish() {
    if (!game || key_delivered) return;
    if (game->toast_time < 0.5) game->toast("Pintu terkunci. Bawa KUNCI emas ke sini!", 2.5);
}

void CoopObjects::_draw() {
    draw_circle(key_home, 10, Color::hex("ffd369"));
    draw_rect(button, Color::hex("ff718b"));
    if (!gate_open) draw_rect(gate, Color::hex("5b4a7a"));
}

}  // namespace pz
