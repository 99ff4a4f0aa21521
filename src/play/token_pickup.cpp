/*
 * Runs one bonus coin from waiting to gone. Until setup has supplied a game, _process does
 * nothing; after that, the clock t drives the bob, the turning, the glow and the twinkle, and
 * _draw only reads it. Once the player is in reach, the collected flag ends the per-frame work and
 * a tween takes over until the node frees itself.
 */
#include "play/token_pickup.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/tween.hpp"
#include "play/player.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {
constexpr double TWINKLE_EVERY = 1.6, TWINKLE_FOR = 0.4;
}  // namespace

TokenPickup::TokenPickup() : CanvasItem("TokenPickup") {
    set_z_index(Z);
    set_process(true);
}

void TokenPickup::setup(Game* owner, int piece_index, Vec2 at) {
    game = owner;
    index = piece_index;
    // Neighbouring pieces bob out of step.
    t = 1.3 * piece_index;
    origin = at;
    set_position(at);
}

void TokenPickup::_process(double dt) {
    if (collected || !game) return;
    t += dt;
    set_position({origin.x, origin.y + 4 * std::sin(3 * t)});
    queue_redraw();
    ZempPlayer* p = game->player;
    if (!game->playing || game->paused || !p || p->frozen) return;
    if ((p->position() - Vec2{0, PROBE_HEIGHT}).distance_to(position()) >= REACH) return;
    // Set before the payout and the tween, so later frames return at the top of _process and the
    // coin pays once.
    collected = true;
    game->pickup_token(index, position());
    auto tw = create_tween();
    tw->set_parallel();
    tw->tween_property<Vec2>([this](Vec2 s) { set_scale(s); }, scale(), scale() * VANISH_SCALE, VANISH_SECONDS);
    tw->tween_property<Color>([this](Color c) { set_modulate(c); }, modulate(), modulate().with_alpha(0.0f),
                              VANISH_SECONDS);
    // The chained step waits for both parallel tweens, so the node outlives its own fade.
    tw->chain().tween_callback([this] { queue_free(); });
}

void TokenPickup::_draw() {
    draw_circle({0, 0}, 24, Color(1.0f, 0.82f, 0.3f, static_cast<float>(0.18 + 0.08 * std::sin(5 * t))));
    // The floor stops the turning coin from thinning to nothing: edge-on the cosine is 0 and the
    // width stays at 0.18, too narrow for the number below.
    const double squeeze = std::max(0.18, std::abs(std::cos(2.2 * t)));
    draw_set_transform({0, 0}, 0.0, {squeeze, 1.0});
    draw_circle({0, 2}, 16, Color::hex("a8753f"));
    draw_circle({0, 0}, 16, Color::hex("ffd45c"));
    draw_circle({0, 0}, 12, Color::hex("ffe596"));
    if (squeeze > 0.45) {
        static const Font font = Font::default_font();
        const std::string value = std::to_string(Game::BONUS_COIN);  // what the piece pays
        const double w = font.string_width(value, 14);
        const FontMetrics m = font.metrics(14);
        draw_string(font, {-w / 2, (m.ascent - m.descent) / 2}, value, 14, Color::hex("b47d3a"));
    }
    draw_set_transform(Transform2D());
    // The twinkle: every 1.6 s for 0.4 s, a cross whose arms grow and shrink.
    const double phase = std::fmod(t, TWINKLE_EVERY);
    if (phase < TWINKLE_FOR) {
        // The arm is 0 at phase 0, 5 px at 0.2 s and 0 again at 0.4 s, so the cross neither pops
        // in nor out.
        const double arm = 5 * std::sin(PI * phase / TWINKLE_FOR);
        const Vec2 at{9, -9};
        const Color white(1, 1, 1, 0.9f);
        draw_line(at - Vec2{arm, 0}, at + Vec2{arm, 0}, white, 1.6, true);
        draw_line(at - Vec2{0, arm}, at + Vec2{0, arm}, white, 1.6, true);
    }
}

}  // namespace pz
