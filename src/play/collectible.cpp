/*
 * Runs one pickup, a coin or a star, that bobs, can be taken by touch and paints itself from plain
 * shapes. setup() has to come first, because _process() does nothing without a game. In unpaused
 * play the clock t advances, then a coin may flee, then reach is tested against its new place. The
 * same t drives the bob and the coin's spin, so both stand still during a pause.
 */
#include "play/collectible.hpp"

#include <algorithm>
#include <cmath>

#include "play/player.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

const Color COIN = Color::hex("f6cd79");
const Color STAR = Color::hex("ffe6a5");

// A meta number: the default when it is missing, mistyped or not finite, else bounded.
double meta_num(const Json& info, const char* key, double fallback, double lo, double hi) {
    const double v = json_num(info, key, fallback);
    // Finiteness is tested first because clamp would let a NaN through.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

}  // namespace

Collectible::Collectible() : CanvasItem("Collectible") { set_process(true); }

// Any kind but "star" becomes a coin, and meta that is not an object becomes an empty one, which
// leaves the flee defaults.
void Collectible::setup(const std::string& pickup_kind, int pickup_index, Game* owner, const Json& meta, Vec2 at) {
    kind = pickup_kind == "star" ? "star" : "coin";
    index = pickup_index;
    game = owner;
    info = meta.is_object() ? meta : Json::object();
    origin = at;
    set_position(at);
}

Vec2 Collectible::centre() const { return position() + Vec2{0, BOB * std::sin(BOB_RATE * t)}; }

void Collectible::flee(double player_x, double dt) {
    const double notice = meta_num(info, "notice", FLEE_NOTICE, 0.0, FLEE_LIMIT);
    if (std::abs(player_x - position().x) >= notice) return;
    fleeing = true;
    // Measured from origin, not the current place, so the run ends: origin 500 with distance 200
    // stops at 700, and a negative distance runs left.
    const double goal = origin.x + meta_num(info, "distance", FLEE_DISTANCE, -FLEE_LIMIT, FLEE_LIMIT);
    const double speed = meta_num(info, "speed", FLEE_SPEED, 0.0, FLEE_LIMIT);
    set_position({move_toward(position().x, goal, speed * dt), position().y});
}

void Collectible::_process(double dt) {
    if (!game) return;
    if (game->playing && !game->paused) {
        t += dt;
        ZempPlayer* p = game->player;
        if (!collected && p && !p->frozen) {
            if (!is_star() && json_bool(info, "flee")) flee(p->position().x, dt);
            const Vec2 probe = p->position() - Vec2{0, PROBE_HEIGHT};
            if (probe.distance_to(centre()) < REACH) {
                // Set before the game is told, so later frames cannot report the same pickup
                // again.
                collected = true;
                hide();
                game->pickup(kind, index, position());
                return;
            }
        }
    }
    if (!collected) queue_redraw();
}

void Collectible::_draw() {
    // The same offset as centre(), so the drawn shape and the reach test agree.
    const Vec2 c{0, BOB * std::sin(BOB_RATE * t)};
    const Color colour = is_star() ? STAR : COIN;
    draw_circle(c, is_star() ? 23 : 18, colour.with_alpha(0.09f));
    if (is_star()) {
        std::vector<Vec2> pts;
        for (int i = 0; i < 10; ++i) {
            // Ten points 36 degrees apart, starting straight up; alternating radii make five tips.
            const double a = -PI / 2 + i * PI / 5;
            const double r = (i % 2 == 0) ? 17 : 7.5;
            pts.push_back(c + Vec2{std::cos(a) * r, std::sin(a) * r});
        }
        draw_colored_polygon(pts, colour, true);
        draw_polyline(pts, Color::hex("b99354"), 1.5, true, LineJoint::Round, true);
        draw_circle(c + Vec2{-4, -5}, 2, Color::white());
        return;
    }
    if (fleeing) {
        const Color dash = Color::hex("ffd369");
        draw_line(c + Vec2{-21, -3}, c + Vec2{-14, -3}, dash, 2);
        draw_line(c + Vec2{-23, 3}, c + Vec2{-15, 3}, dash, 2);
    }
    // Squeezed across to look like it spins, neighbours out of step.
    const double squeeze = std::max(0.28, std::abs(std::cos(2.2 * t + 0.4 * index)));
    // At the 0.28 floor the rim of radius 10 is still 2.8 wide each side.
    draw_set_transform(c, 0.0, {squeeze, 1.0});
    draw_circle({0, 0}, 10, Color::hex("a77535"));
    draw_circle({0, -1}, 8.5, colour);
    draw_line({0, -5}, {0, 4}, Color::hex("ad792d"), 2.5);
    draw_set_transform(Transform2D());
}

}  // namespace pz
