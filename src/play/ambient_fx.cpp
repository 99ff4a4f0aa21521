/*
 * Floats a fixed scatter of particles over the view. Entering the tree fills `parts`, `_process`
 * advances the time and asks for redraws at a limited rate, and `_draw` computes the positions
 * from the scatter and `t` alone. Nothing moves a stored particle, so a skipped redraw loses no
 * motion.
 */
#include "play/ambient_fx.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/math.hpp"
#include "engine/core/rng.hpp"
#include "play/world_art_v126.hpp"
#include "shell/main.hpp"

namespace pz {

std::vector<AmbientFx::Particle> AmbientFx::scatter(int biome) {
    // Worlds 0 to 4 get seeds 23 to 27, and a biome outside that range shares its nearest
    // neighbour's. The order of the draws below is part of the result: swapping two fields changes
    // the scatter.
    Rng rng(SEED + static_cast<uint64_t>(std::clamp(biome, 0, 4)));
    std::vector<Particle> out(COUNT);
    for (Particle& p : out) {
        p.x0 = rng.randf();
        p.y0 = rng.randf();
        p.s = rng.randf_range(0.6, 1.4);
        p.phi = rng.randf() * TAU;
        p.c = static_cast<int>(rng.randi() % 2);
    }
    return out;
}

void AmbientFx::_enter_tree() {
    set_z_index(Z);
    // A filled list is kept on re-entry, so `biome` has to be set before the first one; a later
    // change alters colours and motion but not the scatter.
    if (parts.empty()) parts = scatter(biome);
}

void AmbientFx::_process(double dt) {
    if (!animated || !std::isfinite(dt) || dt <= 0) return;
    t += dt;
    clock += dt;
    // Redraws about 30 times a second for more than 16 particles, otherwise 15. The slack lets two
    // summed 1/60 s frames count as 1/30 s despite rounding.
    if (clock >= (amount > 16 ? 1.0 / 30 : 1.0 / 15) - WorldArt::CADENCE_SLACK) {
        clock = 0.0;
        queue_redraw();
    }
}

void AmbientFx::_draw() {
    drawn_ = 0;
    if (!game || !game->world_camera) return;
    const Camera2D& cam = *game->world_camera;
    Vec2 view{Viewport::DESIGN_WIDTH, Viewport::DESIGN_HEIGHT};
    if (Viewport* vp = viewport()) view = vp->visible_size();
    // The floor keeps the division below away from zero. At zoom 2 a view 1280 wide covers 640
    // level units.
    const double zoom = std::max(0.01, cam.zoom().x);
    const Vec2 v = view / zoom;
    // `o` is the view's top left corner in the level.
    const Vec2 o = cam.screen_center(view) - v / 2;
    const int w = std::clamp(biome, 0, 4);
    const Color cols[2] = {Color::hex(COLORS[static_cast<size_t>(w)][0]), Color::hex(COLORS[static_cast<size_t>(w)][1])};
    const int n = std::min({std::max(amount, 0), COUNT, static_cast<int>(parts.size())});
    for (int i = 0; i < n; ++i) {
        const Particle& p = parts[static_cast<size_t>(i)];
        // Brightness pulses between 0.10 and 1.0, faster for particles with a larger `s`.
        const double g = 0.55 + 0.45 * std::sin(3 * p.s * t + p.phi);
        double fx, fy;
        // World 3 rises with a slight sway, world 4 drifts right and down, and the others circle
        // around their starting place.
        if (w == 3) {
            fx = p.x0 + 0.02 * std::sin(0.7 * t + p.phi);
            fy = p.y0 - 0.06 * p.s * t;
        } else if (w == 4) {
            fx = p.x0 + 0.03 * p.s * t;
            fy = p.y0 + 0.05 * p.s * t;
        } else {
            fx = p.x0 + 0.03 * std::sin(0.4 * p.s * t + p.phi);
            fy = p.y0 + 0.03 * std::cos(0.5 * p.s * t + p.phi);
        }
        // A particle that leaves one edge comes back at the opposite one: a height of -0.1 becomes
        // 0.9.
        fx = fposmod(fx, 1.0);
        fy = fposmod(fy, 1.0);
        const Vec2 at = o + Vec2{fx * v.x, 0.8 * fy * v.y};
        const Color c = cols[p.c & 1];
        const float gf = static_cast<float>(g);
        if (w == 3) {
            draw_circle(at, 5.5 * p.s, c.with_alpha(0.15f * gf));
            draw_circle(at, 2.4 * p.s, c.with_alpha(0.75f * gf));
        } else if (w == 4) {
            // A turning diamond, 4 units to its long corners and 2.4 to its short ones; its
            // opacity does not pulse.
            const double a = 2 * p.s * t + p.phi;
            const Vec2 along{std::cos(a), std::sin(a)}, across{-along.y, along.x};
            draw_colored_polygon({at + along * 4.0, at + across * 2.4, at - along * 4.0, at - across * 2.4},
                                 c.with_alpha(0.7f), true);
        } else {
            draw_circle(at, 6 * p.s, c.with_alpha(0.12f * gf));
            draw_circle(at, 2 * p.s, c.with_alpha(0.85f * gf));
        }
        ++drawn_;
    }
}

}  // namespace pz
