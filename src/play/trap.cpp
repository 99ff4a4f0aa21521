#include "play/trap.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

const std::unordered_map<std::string, Trap::Rule>& rules() {
    using R = Trap::Rule;
    static const std::unordered_map<std::string, Trap::Rule> table = {
        {"fake_platform", R::ActingPlatform}, {"disappearing_bridge", R::ActingPlatform},
        {"reveal_platform", R::ActingPlatform}, {"moving_block", R::ActingPlatform},
        {"reverse_control", R::Zone}, {"gravity_zone", R::Zone},
        {"teleport_trap", R::Teleport}, {"spring_trap", R::Spring},
        {"moving_saw", R::Saw}, {"falling_ceiling", R::FallingCeiling},
        {"chasing_wall", R::ChasingWall}, {"timed_door", R::TimedDoor},
        {"hidden_spike", R::PopUpSpike}, {"bait_coin", R::PopUpSpike},
        {"trap_button", R::PopUpSpike}, {"fake_safe_zone", R::PopUpSpike},
        {"fake_checkpoint", R::PopUpSpike}, {"fake_finish", R::PopUpSpike},
        {"misleading_arrow", R::Arrow},
        {"enemy_ambush", R::Enemy}, {"mimic_block", R::Enemy},
        {"boss", R::Boss},
    };
    return table;
}

const Color DANGER = Color::hex("ff718b");

}  // namespace

bool Trap::known_kind(const std::string& kind) { return rules().count(kind) != 0; }

Trap::Rule Trap::rule_for(const std::string& kind) {
    auto it = rules().find(kind);
    if (it != rules().end()) return it->second;
    log::warn_once("trap kind \"" + kind.substr(0, 60) + "\" is unknown: it acts as a pop-up spike");
    return Rule::PopUpSpike;
}

void Trap::configure(const Json& data, Game* owner) {
    info = data.is_object() ? data : Json::object();
    game = owner;
    kind = json_str(info, "kind");
    rule = rule_for(kind);
    origin = {json_num(info, "x"), json_num(info, "y")};
    size = {json_num(info, "w", 64.0), json_num(info, "h", 32.0)};
    // A side of no length would make a trap nobody can meet: the default size then.
    if (!(size.x > 0)) size.x = 64.0;
    if (!(size.y > 0)) size.y = 32.0;
    set_position(origin);
    hp = BOSS_HP;
}

Rect2 Trap::rect() const {
    if (rule == Rule::Boss) return {position() - size * 0.5, size};
    return {position(), size};
}

void Trap::_enter_tree() {
    if (!has_solid() || !physics || solid_) return;
    solid_ = SolidHandle(physics, physics->add_static(rect(), 1, 0));
    // A secret platform is not there until it is revealed.
    if (kind == "reveal_platform") physics->set_enabled(solid_.id(), false);
}

void Trap::_exit_tree() { solid_.reset(); }

void Trap::reset() {
    set_position(origin);
    t = phase = still_time = 0.0;
    armed = spent = warning = challenge_sent = false;
    invincible = 0.0;
    shots = 0;
    if (rule == Rule::Boss) hp = BOSS_HP;
    if (PhysicsWorld* w = solid_.world()) {
        w->place(solid_.id(), origin);
        w->set_enabled(solid_.id(), kind != "reveal_platform");
    }
    queue_redraw();
}

void Trap::activate() {
    if (armed || spent) return;
    armed = true;
    phase = 0.0;
    if (!game) return;
    if (kind == "moving_saw") game->sound("saw");
    else if (kind == "hidden_spike" || kind == "bait_coin" || kind == "trap_button" || kind == "fake_safe_zone")
        game->sound("spike");
    else game->sound("trap");
    if (kind == "fake_finish" && json_bool(info, "challenge") && !challenge_sent) {
        challenge_sent = true;
        game->toast("Gerbang palsu! Duri baru menyala setelah kilatan merah.");
        for (Node* n : game->trap_nodes) {
            auto* other = dynamic_cast<Trap*>(n);
            if (other && other != this && other->trigger() == "fake_finish") other->activate();
        }
    }
}

void Trap::on_collect(const std::string& collected_kind, int index) {
    if (trigger() != collected_kind || json_int(info, "collect_index", -1) != index) return;
    activate();
    if (!game) return;
    if (collected_kind == "star" && kind == "chasing_wall") game->toast("Bintangnya membangunkan dinding. Terus maju!");
    else if (collected_kind == "coin") game->toast("Koinnya ternyata sakelar duri. Lihat kilatan di depan!");
}

void Trap::_draw() {
    const double w = size.x, h = size.y;
    switch (rule) {
        case Rule::ActingPlatform:
            if (kind == "reveal_platform") draw_rect({{0, 0}, size}, Color(0.3f, 0.8f, 0.8f, 0.13f));
            else draw_rect({{0, 0}, size}, Color::hex(kind == "moving_block" ? "34405c" : "252d43"));
            break;
        case Rule::Zone:
            draw_rect({{0, 0}, size}, Color::hex(kind == "reverse_control" ? "a88bfa" : "5fe1de").with_alpha(0.07f));
            break;
        case Rule::Teleport: draw_ellipse({w / 2, 5}, {w / 2, 17}, Color::hex("a58aff"), false, 3); break;
        case Rule::Spring: draw_rect({{0, 0}, {w, 5}}, Color::hex("b8ff55")); break;
        case Rule::Saw: draw_circle({w / 2, h / 2}, w / 2, Color::hex("b2c2d8")); break;
        case Rule::FallingCeiling: draw_rect({{0, 0}, size}, Color::hex("41445a")); break;
        case Rule::ChasingWall: draw_rect({{0, 0}, size}, Color::hex("3d2845")); break;
        case Rule::TimedDoor: draw_rect({{0, 0}, size}, Color::hex("95ffb7").with_alpha(0.13f)); break;
        case Rule::Arrow: draw_line({5, h / 2}, {w - 5, h / 2}, Color::hex("ffd369"), 5); break;
        case Rule::Enemy: draw_rect({{0, 0}, size}, Color::hex(armed ? "ba85e8" : "414762")); break;
        case Rule::Boss:
            if (hp > 0) draw_rect({{-43, -35}, {86, 75}}, Color::hex("383052"));
            break;
        case Rule::PopUpSpike:
            draw_line({0, h - 2}, {w, h - 2}, Color::hex("8e647e"), 2);
            break;
    }
    if (warning) draw_circle({w / 2, -12}, 10, DANGER);
}

}  // namespace pz
