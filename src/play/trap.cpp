// The common life of a trap (configure, reset, springing, pickup triggers,
// the tick's shared steps) and the rules of the platform, zone, mover, timed
// hazard and pop-up spike kinds. The enemies and the boss are in
// trap_fight.cpp, every look in trap_look.cpp.
#include "play/trap.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/physics/overlap.hpp"
#include "play/player.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

// Built on the first call and shared by known_kind and rule_for. Several kinds may share one rule;
// where they still differ, as in sound, zone effect or spike margin, the code compares the kind
// text itself, so a new kind may need more than an entry here.
const std::unordered_map<std::string, Trap::Rule>& rules() {
    using R = Trap::Rule;
    static const std::unordered_map<std::string, Trap::Rule> table = {
        {"fake_platform", R::Collapsing}, {"disappearing_bridge", R::Collapsing},
        {"reveal_platform", R::Reveal}, {"moving_block", R::MovingBlock},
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

constexpr const char* REVEAL_TOAST = "Diam sebentar… pijakan rahasianya muncul!";
constexpr const char* CHALLENGE_TOAST = "Gerbang palsu! Duri baru menyala setelah kilatan merah.";
constexpr const char* STAR_WALL_TOAST = "Bintangnya membangunkan dinding. Terus maju!";
constexpr const char* COIN_TOAST = "Koinnya ternyata sakelar duri. Lihat kilatan di depan!";
constexpr const char* SECRET_TELEPORT_TOAST = "Lorong rahasia! Koin bonus menunggu di atas.";
constexpr const char* TELEPORT_TOAST = "Jalan pintas… atau jalan pulang?";
constexpr const char* SAW_REASON = "Gergajinya punya jadwal sendiri.";
constexpr const char* CEILING_REASON = "Langit-langit juga ingin ikut bermain.";
constexpr const char* WALL_REASON = "Jangan menunggu dinding menyusul.";
constexpr const char* DOOR_REASON = "Amati ritme pintu: hijau berarti aman.";
constexpr const char* SPIKE_REASON = "Terlihat aman bukan berarti aman.";

// Moves every edge outward by the given amount: a 40 px wide box grown by 10 is 60 px wide. A
// negative amount shrinks it, which tick_saw relies on.
Rect2 grown(Rect2 r, double by) { return {r.position.x - by, r.position.y - by, r.size.x + 2 * by, r.size.y + 2 * by}; }

// The other pop-up spike kinds, fake_checkpoint and fake_finish, are left out and get the general
// trap sound in activate.
bool is_spike_sound_kind(const std::string& kind) {
    return kind == "hidden_spike" || kind == "bait_coin" || kind == "trap_button" || kind == "fake_safe_zone";
}

}  // namespace

// Asks the table without the warning and the fallback that rule_for brings.
bool Trap::known_kind(const std::string& kind) { return rules().count(kind) != 0; }

Trap::Rule Trap::rule_for(const std::string& kind) {
    auto it = rules().find(kind);
    if (it != rules().end()) return it->second;
    log::warn_once("trap kind \"" + kind.substr(0, 60) + "\" is unknown: it acts as a pop-up spike");
    return Rule::PopUpSpike;
}

Trap::Mode Trap::mode_for(const std::string& mode) {
    if (mode == "chase") return Mode::Chase;
    if (mode == "fly") return Mode::Fly;
    if (mode == "rhythm") return Mode::Rhythm;
    if (mode == "sleep") return Mode::Sleep;
    if (mode == "shooter") return Mode::Shooter;
    return Mode::Ambush;  // "ambush", "patrol" and any other text
}

// Returns false only when x or y is missing, not a number or not finite; position, size and
// physics processing are then left untouched. The kind and rule are set first because the warnings
// name the kind and the record readers choose their defaults by rule.
bool Trap::configure(const Json& data, Game* owner) {
    info = data.is_object() ? data : Json::object();
    game = owner;
    kind = json_str(info, "kind");
    rule = rule_for(kind);
    const Json* x = info.contains("x") ? &info["x"] : nullptr;
    const Json* y = info.contains("y") ? &info["y"] : nullptr;
    if (!x || !y || !is_number(*x) || !is_number(*y) || !std::isfinite(as_num(*x)) || !std::isfinite(as_num(*y))) {
        log::warn("trap \"" + kind.substr(0, 60) + "\" has no numeric x and y: left out");
        return false;
    }
    origin = {as_num(*x), as_num(*y)};
    const double w = json_num(info, "w", DEFAULT_W), h = json_num(info, "h", DEFAULT_H);
    // Each side falls back by itself: a record with w 0 and h 40 gives DEFAULT_W by 40.
    size = {std::isfinite(w) && w > 0 ? w : DEFAULT_W, std::isfinite(h) && h > 0 ? h : DEFAULT_H};
    set_position(origin);
    hp = BOSS_HP;
    set_physics_process(true);
    return true;
}

// ---- record values -------------------------------------------------------------------------------

double Trap::record_number(const char* key, double fallback) const {
    if (!info.contains(key)) return fallback;
    const Json& v = info[key];
    // A value that is not a number becomes -1 and so is refused together with negative ones. Zero
    // passes, so a delay of 0 is honoured, and a missing key takes the fallback without a warning.
    const double n = is_number(v) ? v.get<double>() : -1.0;
    if (std::isfinite(n) && n >= 0) return n;
    log::warn_once("trap \"" + kind.substr(0, 60) + "\": " + key + " is not a number of 0 or more; " +
                   strf("%g", fallback) + " is used");
    return fallback;
}

double Trap::delay() const {
    switch (rule) {
        case Rule::Reveal: return record_number("delay", REVEAL_DELAY);
        case Rule::Collapsing: return record_number("delay", COLLAPSE_DELAY);
        case Rule::FallingCeiling: return record_number("delay", CEILING_DELAY);
        case Rule::ChasingWall: return record_number("delay", WALL_DELAY);
        default: return record_number("delay", SPIKE_DELAY);
    }
}

// The unit depends on the rule: the moving block and the chasing wall read it as pixels per
// second, the saw as radians per second inside its sine.
double Trap::speed() const {
    switch (rule) {
        case Rule::MovingBlock: return record_number("speed", BLOCK_SPEED);
        case Rule::Saw: return record_number("speed", SAW_RATE);
        default: return record_number("speed", WALL_SPEED);
    }
}

double Trap::range() const {
    switch (rule) {
        case Rule::Saw: return record_number("range", SAW_RANGE);
        case Rule::ChasingWall: return record_number("range", WALL_RANGE);
        default: return record_number("range", ENEMY_RANGE);
    }
}

Vec2 Trap::target() const {
    // Counted from the origin and not from the present position, so the goal of a moving block
    // stays put while the block travels.
    const Vec2 fallback = origin + Vec2{rule == Rule::Teleport ? TELEPORT_TRAVEL : BLOCK_TRAVEL, 0};
    Vec2 at;
    if (Game::record_point(info, "target", at)) return at;
    if (info.contains("target")) log::warn_once("trap \"" + kind.substr(0, 60) + "\": target is not [x, y]; the default is used");
    return fallback;
}

// The boss is placed by its centre, the other rules by their top left corner. A boss of 40 x 60 at
// (100, 100) covers x 80 to 120 and y 70 to 130.
Rect2 Trap::rect() const {
    if (rule == Rule::Boss) return {position() - size * 0.5, size};
    return {position(), size};
}

bool Trap::door_open() const { return std::fmod(t, DOOR_CYCLE) < DOOR_OPEN; }

// ---- life ----------------------------------------------------------------------------------------

void Trap::_enter_tree() {
    // The solid_ test keeps a trap to one shape. The moving block needs an animatable shape, since
    // tick_moving_block moves it and its rider; the others get a static one.
    if (!has_solid() || !physics || solid_) return;
    const SolidId id = rule == Rule::MovingBlock ? physics->add_animatable(rect(), 1, 0) : physics->add_static(rect(), 1, 0);
    solid_ = SolidHandle(physics, id);
    // A secret platform is not there until it is revealed (in force at once: the level is being built).
    if (rule == Rule::Reveal) {
        physics->set_enabled(id, false);
        physics->end_tick();
    }
}

void Trap::_exit_tree() { solid_.reset(); }

void Trap::set_solid_enabled(bool on) {
    if (PhysicsWorld* w = solid_.world()) w->set_enabled(solid_.id(), on);
}

// Puts the trap back to its unsprung state. Several tick rules call it as their last step when
// their cycle is over, which lets the trap spring again; since it clears armed and phase, nothing
// that reads them should follow it there.
void Trap::reset() {
    set_position(origin);
    t = phase = still_time = 0.0;
    armed = spent = warning = challenge_sent = false;
    invincible = 0.0;
    bullets.clear();
    shots = 0;
    if (rule == Rule::Boss) hp = BOSS_HP;
    if (PhysicsWorld* w = solid_.world()) {
        w->place(solid_.id(), origin);  // back at once, carrying nobody
        w->set_enabled(solid_.id(), rule != Rule::Reveal);
    }
    queue_redraw();
}

void Trap::activate() {
    // Makes repeated calls harmless, so a trap springs once per cycle whether the player, a pickup
    // or another trap sets it off.
    if (armed || spent) return;
    armed = true;
    phase = 0.0;
    // A revealed platform stands, however it was sprung.
    if (rule == Rule::Reveal) set_solid_enabled(true);
    if (!game) return;
    if (kind == "moving_saw") game->sound("saw");
    else if (is_spike_sound_kind(kind)) game->sound("spike");
    else game->sound("trap");
    if (game->player) game->player->surprise();
    if (kind == "fake_finish" && json_bool(info, "challenge") && !challenge_sent) {
        challenge_sent = true;
        game->toast(CHALLENGE_TOAST);
        // Springs the traps that wait for this false finish. As armed is already set here, a trap
        // in the loop that calls back into this one is turned away at the top of activate.
        for (Node* n : game->trap_nodes) {
            auto* other = dynamic_cast<Trap*>(n);
            if (other && other != this && other->trigger() == "fake_finish") other->activate();
        }
    }
}

void Trap::on_collect(const std::string& collected_kind, int index) {
    // A record without collect_index reads as -1, which matches no pickup counted from 0.
    if (trigger() != collected_kind || json_int(info, "collect_index", -1) != index) return;
    activate();
    if (!game) return;
    // The hint comes even when the trap had sprung already.
    if (collected_kind == "star" && kind == "chasing_wall") game->toast(STAR_WALL_TOAST);
    else if (collected_kind == "coin") game->toast(COIN_TOAST);
}

void Trap::kill(const char* reason) {
    if (game) game->kill_player(reason);
}

// ---- the tick ------------------------------------------------------------------------------------

void Trap::_physics_process(double dt) {
    // While the game is paused or not playing, or the player is frozen, t and phase stand still
    // too, so a warning or a door cycle resumes where it stopped.
    if (!game || !game->player || !game->playing || game->paused) return;
    ZempPlayer& pl = *game->player;
    if (pl.frozen) return;
    t += dt;
    invincible = std::max(0.0, invincible - dt);
    const Vec2 p = pl.position();
    // Nearness is sideways only and measured from the resting place, so height does not matter and
    // a trap that moves keeps the same trigger spot.
    const Tick k{pl, p, pl.body_box(), std::abs(p.x - (origin.x + size.x / 2)) < NEAR_DISTANCE, dt};
    switch (rule) {
        case Rule::Reveal: tick_reveal(k); break;
        case Rule::MovingBlock: tick_moving_block(k); break;
        case Rule::Collapsing: tick_collapsing(k); break;
        case Rule::Zone: tick_zone(k); break;
        case Rule::Teleport: tick_teleport(k); break;
        case Rule::Spring: tick_spring(k); break;
        case Rule::Saw: tick_saw(k); break;
        case Rule::FallingCeiling: tick_ceiling(k); break;
        case Rule::ChasingWall: tick_wall(k); break;
        case Rule::TimedDoor: tick_door(k); break;
        case Rule::PopUpSpike: tick_spikes(k); break;
        case Rule::Arrow: break;
        case Rule::Enemy: tick_enemy(k); break;
        case Rule::Boss: tick_boss(k); break;
    }
    const Rect2 r = rect();
    // The sideways gap to the player, negative while the player is within the trap's width. For a
    // trap from 100 to 180, a player at 250 gives 70 and one at 120 gives -20.
    if (std::max(r.left() - p.x, p.x - r.right()) < REDRAW_RANGE) queue_redraw();
}

void Trap::tick_reveal(const Tick& k) {
    // The stillness must be unbroken: with a delay of 2, standing for 1.9 s and then taking a step
    // starts the count again from 0.
    if (k.near && std::abs(k.player.velocity.x) < REVEAL_STILL_SPEED && k.player.is_on_floor()) still_time += k.dt;
    else still_time = 0.0;
    if (!armed && still_time >= delay()) {
        activate();  // switches the shape on
        if (game) game->toast(REVEAL_TOAST);
    }
}

void Trap::tick_moving_block(const Tick& k) {
    if (k.near && !armed) activate();
    if (!armed) return;
    const Vec2 goal = target();
    const Vec2 at = position().move_toward(goal, speed() * k.dt);
    // At the goal the block stays armed but sends no more moves to the physics world.
    if (at == position()) return;
    set_position(at);
    // The engine carries a rider by the same travel at the end of the tick.
    if (PhysicsWorld* w = solid_.world()) w->move_to(solid_.id(), at);
}

void Trap::tick_collapsing(const Tick& k) {
    const Vec2 at = position();
    // Springs without activate, which would also make the player act surprised. The player's
    // position is compared with the platform's top edge, so passing well above or below it does
    // not count.
    if (!armed && !spent && k.p.x > at.x - COLLAPSE_REACH_X && k.p.x < at.x + size.x + COLLAPSE_REACH_X &&
        std::abs(k.p.y - at.y) < COLLAPSE_REACH_Y) {
        armed = true;
        phase = 0.0;
        if (game) game->sound("trap");  // a creak, no surprise
    }
    if (!armed) return;
    phase += k.dt;
    // Armed stays true after the drop, so phase keeps counting towards the return; spent makes the
    // shape switch off just once.
    if (phase > delay() && !spent) {
        spent = true;
        set_solid_enabled(false);
    }
    if (phase > COLLAPSE_BACK) reset();
}

void Trap::tick_zone(const Tick& k) {
    // The hub applies the same test before the player moves; this repeats it.
    if (!rects_overlap(rect(), k.box)) return;
    // The table gives this rule to two kinds, so the second branch means gravity_zone; a further
    // zone kind would halve gravity as well unless it gets its own branch.
    if (kind == "reverse_control") k.player.reverse_controls = true;
    else k.player.gravity_scale = 0.5;
}

void Trap::tick_teleport(const Tick& k) {
    // Here t is the time since the last jump or reset. Setting it to 0 below keeps a player who
    // lands in reach of the trap from being sent off again at once.
    if (t <= TELEPORT_REST || !rects_overlap(grown(rect(), TELEPORT_GROW), k.box)) return;
    k.player.teleport(target());
    k.player.velocity = {};
    t = 0.0;
    if (!game) return;
    game->toast(json_bool(info, "secret") ? SECRET_TELEPORT_TOAST : TELEPORT_TOAST);
    game->sound("trap");
}

void Trap::tick_spring(const Tick& k) {
    // Negative y is upward, so a player already rising passes through. The launch speed replaces
    // the old one, so a long fall gives no higher or lower bounce.
    if (t <= SPRING_REST || k.player.velocity.y < 0 || !rects_overlap(grown(rect(), SPRING_GROW), k.box)) return;
    k.player.velocity.y = SPRING_SPEED;
    t = 0.0;
    if (game) game->sound("jump");
}

void Trap::tick_saw(const Tick& k) {
    if (k.near && !armed) activate();
    // It swings from the level start, sprung or not.
    set_position({origin.x + std::sin(t * speed()) * range(), origin.y});
    if (rects_overlap(grown(rect(), -SAW_SHRINK), k.box)) kill(SAW_REASON);
}

void Trap::tick_ceiling(const Tick& k) {
    if (k.near && !armed) {
        armed = true;  // silently: the falling block is the surprise
        phase = 0.0;
    }
    if (!armed) return;
    phase += k.dt;
    const double wait = delay();
    warning = phase < wait;
    if (!warning) {
        // The limit is on the top edge, so the bottom edge comes to rest CEILING_DROP below the
        // origin. The block still kills on touch while it lies there, until the reset.
        set_position({origin.x, std::min(origin.y + (phase - wait) * CEILING_FALL_SPEED, origin.y + CEILING_DROP - size.y)});
        if (rects_overlap(rect(), k.box)) kill(CEILING_REASON);
    }
    if (phase > CEILING_BACK) reset();
}

void Trap::tick_wall(const Tick& k) {
    // With another trigger, nearness does nothing and the wall waits for a pickup or another trap
    // to call activate.
    if (k.near && !armed && trigger() == "near") activate();
    if (!armed) return;
    phase += k.dt;
    const double wait = delay();
    warning = phase < wait;
    // With delay 1, speed 100 and range 300, the wall is still at its origin at phase 1, 150 px
    // along at 2.5, and stops at 300 from phase 4 on.
    set_position({origin.x + std::min(std::max(phase - wait, 0.0) * speed(), range()), origin.y});
    if (phase > wait && rects_overlap(rect(), k.box)) kill(WALL_REASON);
    if (phase > WALL_BACK) reset();
}

void Trap::tick_door(const Tick& k) {
    const double c = std::fmod(t, DOOR_CYCLE);
    // For a door, spent means open and is rewritten every tick from the clock alone; armed plays
    // no part. The warning covers the last stretch of the open time, and a player still in the
    // doorway when it shuts is killed.
    spent = c < DOOR_OPEN;
    warning = c > DOOR_WARN_FROM && c < DOOR_OPEN;
    if (!spent && rects_overlap(rect(), k.box)) kill(DOOR_REASON);
}

void Trap::tick_spikes(const Tick& k) {
    const bool touch = kind == "trap_button" || kind == "fake_safe_zone" || kind == "fake_finish";
    if (trigger() == "near" && !armed && rects_overlap(grown(rect(), touch ? SPIKE_ZONE_TOUCH : SPIKE_ZONE), k.box))
        activate();  // refused while spent
    if (!armed) return;
    phase += k.dt;
    const double wait = delay();
    warning = phase < wait;
    // With a delay of 0.5 and SPIKE_HOT at 1, the spikes kill from phase 0.5 up to but not
    // including 1.5. The warning ends on the very tick the danger begins.
    const bool hot = phase >= wait && phase < wait + SPIKE_HOT;
    // Only the lowest part of the box hurts. The cap keeps the strip of a very flat trap from
    // reaching above its own box.
    const double strip = std::min(SPIKE_STRIP, size.y);
    if (hot && rects_overlap({position().x, position().y + size.y - strip, size.x, strip}, k.box)) kill(SPIKE_REASON);
    spent = !hot;
    if (phase > SPIKE_BACK) reset();
}

}  // namespace pz
