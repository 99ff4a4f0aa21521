/*
 * Keeps three parallel lists (points, activated flags and contact time) that `configure` fills
 * together and the physics tick advances. A point whose contact time reaches the hold passes once
 * through `activate`, which gives the feedback through the hub. Whether the gate is open is not
 * stored but counted from the flags each time, so drawing, the toast and the hub's questions
 * agree. Until `configure` has run there is no hub, and the tick does nothing.
 */
#include "play/level_objective.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/font.hpp"
#include "engine/core/log.hpp"
#include "play/player.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {
// Bounds what a level file may ask the game to track and draw.
constexpr size_t MAX_POINTS = 64;
// Sums of 1/60 s ticks fall a hair short of whole holds.
constexpr double HOLD_SLACK = 1e-9;

void draw_check(CanvasItem& item, Vec2 at) {
    item.draw_polyline({at + Vec2{-5, 0}, at + Vec2{-1.5, 4}, at + Vec2{5.5, -4.5}}, Color::white(), 2, true);
}
}  // namespace

// Starts over: a second call drops all progress. A record that is not an object becomes an empty
// one, which leaves no points and therefore an open gate. The hub is kept as a plain pointer and
// must outlive its use here.
void LevelObjective::configure(const Json& objective, Game* owner, int level_world) {
    game = owner;
    data = objective.is_object() ? objective : Json::object();
    world = std::clamp(level_world, 0, 4);
    points.clear();
    for (const Json& p : json_arr(data, "points")) {
        // The limit counts accepted points; malformed entries are skipped without using up a
        // place.
        if (points.size() >= MAX_POINTS) break;
        if (!p.is_array() || p.size() < 2 || !is_number(p[0]) || !is_number(p[1])) continue;
        const Vec2 v{as_num(p[0]), as_num(p[1])};
        if (std::isfinite(v.x) && std::isfinite(v.y)) points.push_back(v);
    }
    // Both lists must keep the length of `points`, since one index is used for all three without a
    // bounds check.
    activated.assign(points.size(), false);
    charge.assign(points.size(), 0.0);
    clock = 0.0;

    // A plate without a usable hold would fill at once and divide the
    // drawing by nothing: it takes the touch points' hold instead.
    const Json& h = data.contains("hold") ? data["hold"] : Json();
    // NAN sends a missing or non-numeric hold down the same path as an infinite one. A hold of 1.5
    // is kept; 0 and -1 both become 0.02.
    const double given = is_number(h) ? as_num(h) : NAN;
    const bool usable = std::isfinite(given) && given > 0.0;
    hold_ = usable ? given : DEFAULT_HOLD;
    if (is_pad() && !usable)
        log::warn_once("objective: a \"pad\" objective without a positive `hold` holds for 0.02 s");

    // Needs `world` already clamped, because it indexes the five colours directly.
    const Color c = world_color();
    for (int lit = 0; lit < 2; ++lit) {
        plate_styles[lit] = StyleBoxFlat(lit ? c : c.darkened(0.25f));
        plate_styles[lit].set_corner_radius_all(3);
    }
    queue_redraw();
}

int LevelObjective::active_count() const {
    return static_cast<int>(std::count(activated.begin(), activated.end(), true));
}

bool LevelObjective::is_open() const { return active_count() == static_cast<int>(activated.size()); }

std::string LevelObjective::status() const {
    return strf("%s %d/%d", json_str(data, "label").c_str(), active_count(), static_cast<int>(points.size()));
}

Color LevelObjective::world_color() const { return Color::hex(COLORS[static_cast<size_t>(world)]); }

// y grows downwards, so the touch test is centred 23 px above the feet. A point 60 px above the
// feet is 37 away and counts; one 62 px above is exactly 39 away and does not. The caller must
// pass a valid index.
bool LevelObjective::near_point(size_t i, Vec2 feet, bool on_floor) const {
    const Vec2 p = points[i];
    if (is_pad())
        return on_floor && std::abs(feet.x - p.x) <= PLATE_REACH_X && std::abs(feet.y - p.y) <= PLATE_REACH_Y;
    return (feet - Vec2{0, TOUCH_LIFT}).distance_to(p) < TOUCH_RADIUS;
}

void LevelObjective::_physics_process(double dt) {
    // The hub is tested first because the other tests read through it. While any of these holds,
    // charge neither grows nor drains and the animation clock stands still.
    if (!game || !game->playing || game->paused || !game->player || game->player->frozen) return;
    clock += dt;
    const ZempPlayer& body = *game->player;
    const Vec2 feet = body.position();
    const bool on_floor = body.is_on_floor();
    for (size_t i = 0; i < points.size(); ++i) {
        if (activated[i]) continue;
        if (near_point(i, feet, on_floor)) {
            // Touch points never drain, so separate contacts add up. At 60 ticks a second the
            // default hold of 0.02 s takes two ticks: 0.0167, then 0.0333.
            charge[i] += dt;
            if (charge[i] >= hold_ - HOLD_SLACK) activate(i);
        } else if (is_pad()) {
            // A plate charged for 0.5 s is empty again 0.25 s after the player steps off, and
            // stays at 0.
            charge[i] = std::max(0.0, charge[i] - PLATE_DRAIN * dt);
        }
    }
    queue_redraw();
}

// The flag is set before the toast is chosen, so the last point already counts and shows the
// opening text instead of a progress line such as 3/3.
void LevelObjective::activate(size_t i) {
    activated[i] = true;
    // HOLD_SLACK can let a point through just under its hold; this lifts the stored charge to the
    // full value.
    charge[i] = std::max(charge[i], hold_);
    game->sound("checkpoint");
    game->burst(points[i], world_color());
    if (game->player) game->player->surprise();
    game->toast(is_open() ? OPEN_TOAST : status(), TOAST_SECONDS);
}

// ---- drawing ----------------------------------------------------------------------------------

void LevelObjective::_draw() {
    const Color base = world_color();
    for (size_t i = 0; i < points.size(); ++i) {
        const Color c = activated[i] ? base : base.darkened(0.25f);
        if (is_pad()) draw_plate(i, c);
        else draw_touch_point(i, c);
    }
    draw_gate();
}

void LevelObjective::draw_plate(size_t i, Color c) {
    const Vec2 p = points[i];
    // The division relies on `hold_` being positive, which its default and `configure` ensure. At
    // half charge the plate sinks 2 of its 4 px.
    const double share = activated[i] ? 1.0 : std::min(charge[i] / hold_, 1.0);
    const double sink = 4.0 * share;
    draw_rect({p + Vec2{-33, -6}, {66, 10}}, Color::hex(DARK));
    plate_styles[activated[i] ? 1 : 0].draw(*this, {p + Vec2{-28, -13 + sink}, {56, 8}});
    // The floor of 0.06 keeps a sliver of about 3.5 px visible on an uncharged plate.
    const double fill = activated[i] ? 1.0 : std::clamp(charge[i] / hold_, 0.06, 1.0);
    draw_rect({p + Vec2{-29, -6}, {58 * fill, 5}}, c);
    if (activated[i]) {
        draw_check(*this, p + Vec2{0, -9 + sink});
    } else {
        const Vec2 tip = p + Vec2{0, -35 + 4 * std::sin(4 * clock)};
        draw_polyline({tip + Vec2{-6, -3.5}, tip + Vec2{0, 3.5}, tip + Vec2{6, -3.5}}, c, 2, true);
    }
}

void LevelObjective::draw_touch_point(size_t i, Color c) {
    // The index shifts the phase so that neighbours do not bob in step. Only the drawing moves, by
    // up to 3 px; `near_point` tests the fixed position.
    const Vec2 p = points[i] + Vec2{0, 3 * std::sin(2 * clock + static_cast<double>(i))};
    draw_circle(p, 18, c.with_alpha(0.14f));
    draw_circle_outline(p, 13, c, 2);
    if (world == 4) {
        // A key: a small ring, its shaft and one tooth.
        draw_circle_outline(p + Vec2{-3.5, 0}, 3, c, 2);
        draw_line(p + Vec2{-0.5, 0}, p + Vec2{7, 0}, c, 2, true);
        draw_line(p + Vec2{5, 0}, p + Vec2{5, 4}, c, 2, true);
    } else {
        draw_colored_polygon({p + Vec2{0, -8}, p + Vec2{7, 0}, p + Vec2{0, 8}, p + Vec2{-7, 0}}, c, true);
    }
    if (activated[i]) draw_check(*this, p);
}

void LevelObjective::draw_gate() {
    Vec2 finish;
    // Without a usable finish in the record there is no place for the indicator, so nothing is
    // drawn.
    if (!game || !game->current || !Game::record_point(*game->current, "finish", finish)) return;
    const Color c = world_color();
    const bool open = is_open();
    if (open) {
        // `g` swings between 0 and 1, so the outer glow breathes from 46 to 58 px and the inner
        // one from 30 to 36.
        const double g = 0.5 + 0.5 * std::sin(4 * clock);
        const Vec2 at = finish - Vec2{0, GLOW_LIFT};
        draw_circle(at, 46 + 12 * g, Color(1.0f, 0.95f, 0.6f, static_cast<float>(0.12 + 0.12 * g)));
        draw_circle(at, 30 + 6 * g, Color(1.0f, 0.97f, 0.75f, static_cast<float>(0.16 + 0.1 * g)));
    }
    const Vec2 at = finish - Vec2{0, GATE_LIFT};
    draw_circle(at, 20, Color::hex(DARK));
    // An objective without points takes a full ring here rather than dividing by zero. One active
    // point out of four gives a quarter turn, starting at the top.
    const double share = points.empty() ? 1.0 : static_cast<double>(active_count()) / points.size();
    if (share > 0) draw_arc(at, 16, -PI / 2, -PI / 2 + TAU * share, 32, c, 3, true);
    static const Font font = Font::default_font();
    const std::string text = open ? std::string("OK") : strf("%d/%d", active_count(), static_cast<int>(points.size()));
    const double w = font.string_width(text, 12);
    const FontMetrics m = font.metrics(12);
    draw_string(font, at + Vec2{-w / 2, (m.ascent - m.descent) / 2}, text, 12, c);
}

}  // namespace pz
