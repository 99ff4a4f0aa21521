#include "play/level_objective.hpp"

#include <algorithm>
#include <array>

#include "engine/core/log.hpp"

namespace pz {

namespace {
constexpr std::array<const char*, 5> COLORS = {"a6e1d1", "f5cb85", "c5c5ff", "8fdedb", "f4cf83"};
// Bounds what a level file may ask the game to track and draw.
constexpr size_t MAX_POINTS = 64;
}  // namespace

void LevelObjective::configure(const Json& objective, Game* owner, int level_world) {
    game = owner;
    data = objective.is_object() ? objective : Json::object();
    world = std::clamp(level_world, 0, 4);
    points.clear();
    for (const Json& p : json_arr(data, "points")) {
        if (points.size() >= MAX_POINTS) break;
        if (!p.is_array() || p.size() < 2 || !is_number(p[0]) || !is_number(p[1])) continue;
        points.push_back({as_num(p[0]), as_num(p[1])});
    }
    activated.assign(points.size(), false);
    charge.assign(points.size(), 0.0);
    clock = 0.0;
}

double LevelObjective::hold() const {
    double h = json_num(data, "hold", is_pad() ? 0.0 : DEFAULT_HOLD);
    return h > 0.0 ? h : DEFAULT_HOLD;
}

int LevelObjective::active_count() const {
    return static_cast<int>(std::count(activated.begin(), activated.end(), true));
}

bool LevelObjective::is_open() const { return active_count() == static_cast<int>(activated.size()); }

std::string LevelObjective::status() const {
    return strf("%s %d/%d", json_str(data, "label").c_str(), active_count(), static_cast<int>(points.size()));
}

void LevelObjective::_draw() {
    const Color base = Color::hex(COLORS[static_cast<size_t>(world)]);
    for (size_t i = 0; i < points.size(); ++i) {
        const Color c = activated[i] ? base : base.darkened(0.25f);
        if (is_pad()) {
            draw_rect({points[i] + Vec2{-33, -6}, {66, 10}}, Color::hex("263b4a"));
            draw_rect({points[i] + Vec2{-28, -13}, {56, 8}}, c);
        } else {
            draw_circle(points[i], 18, c.with_alpha(0.14f));
            draw_circle_outline(points[i], 13, c, 2);
        }
    }
}

}  // namespace pz
