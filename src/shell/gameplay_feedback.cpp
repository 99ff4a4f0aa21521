/*
 * Turns a gameplay event into a few short-lived bits in the hub's shared pool and draws them.
 * `emit` settles each bit's shape, start, velocity and life once, when the event happens. `look`
 * derives the size, opacity and stamp from the share of life used up, so drawing changes nothing
 * in the pool. The layer hands feedback bits to `draw`, which asks `look` first and then uses the
 * atlas, or plain shapes without it. Nothing here ages, moves or removes a bit.
 */
#include "shell/gameplay_feedback.hpp"

#include <algorithm>
#include <cmath>

#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "shell/main.hpp"

namespace pz {

// COUNTS is indexed by the event's number, so its rows must keep the order of the enum. A tier
// above 2 uses the last column: STAR gets 1, 2, 4 and 6 bits at tiers -1, 0, 1 and 2.
int Feedback::count(FeedbackEvent event, int tier) {
    if (tier < 0) return (event == FeedbackEvent::STAR || event == FeedbackEvent::CHECKPOINT) ? 1 : 0;
    return COUNTS[static_cast<size_t>(event)][static_cast<size_t>(std::min(tier, 2))];
}

void Feedback::emit(std::vector<WorldParticle>& pool, Vec2 at, FeedbackEvent event, int tier, int space,
                    bool motion) {
    // Negative room counts as none. Bits are made from index 0 up, so a ring, which comes first,
    // survives a tight limit.
    const int n = std::min(count(event, tier), std::max(space, 0));
    const Color colour = Color::hex(COLORS[static_cast<size_t>(event)]);
    for (int i = 0; i < n; ++i) {
        const double side = i % 2 == 0 ? -1.0 : 1.0;
        // Integer division widens the spread after each left and right pair: indices 0 to 4 give
        // 0, 0, 1, 1, 2.
        const double spread = i / 2;
        WorldParticle b;
        b.shape = GLINT;
        b.p = at;
        b.has_gravity = true;
        b.gravity = 0;
        b.radius = 7;
        b.life = 0.38;
        switch (event) {
            case FeedbackEvent::JUMP:
            case FeedbackEvent::LAND: {
                const bool land = event == FeedbackEvent::LAND;
                b.shape = PUFF;
                // A lone puff stays centred instead of drifting left; three of them start at x
                // offsets -5, +5 and -10.
                b.p += Vec2{n == 1 ? 0.0 : side * (5 + 5 * spread), -5.0 - (i % 2)};
                b.v = {n == 1 ? 0.0 : side * (28 + 16 * spread), -12.0 - 9.0 * (i % 2)};
                b.radius = land ? 10.5 : 8;
                b.life = land ? 0.31 : 0.25;
                break;
            }
            case FeedbackEvent::COIN:
            case FeedbackEvent::STAR:
            case FeedbackEvent::CHECKPOINT:
                // The ring stays where the event happened while the glints fly out. Glint 2 starts
                // at (-11, -8) with velocity (-36, -36) and radius 6.5.
                if (i == 0) {
                    b.shape = RING;
                    b.radius = event == FeedbackEvent::COIN ? 12 : event == FeedbackEvent::STAR ? 18 : 22;
                } else {
                    b.p += Vec2{side * (5 + 6 * spread), -3 - 5 * spread};
                    b.v = {side * (18 + 18 * spread), -54.0 + 9.0 * (i % 3)};
                    b.gravity = 64;
                    b.radius = 7.5 - spread;
                }
                b.life = event == FeedbackEvent::COIN ? 0.31 : 0.44;
                break;
            case FeedbackEvent::HIT:
                b.shape = i == 0 ? RING : PUFF;
                b.radius = i == 0 ? 11 : 7;
                // The factor i is zero for the ring, which keeps it centred; puffs 1 and 2 start
                // at +6 and -12.
                b.p.x += side * i * 6;
                b.v = {side * 22 * i, -12.0 * i};
                b.life = 0.23;
                break;
            case FeedbackEvent::CLEAR:
                b.p += Vec2{side * (10 + 7 * spread), -14 - 8 * spread};
                b.v = {side * (29 + 16 * spread), -89.0 - 12.0 * (i % 3)};
                b.gravity = 108;
                b.radius = 8.0 - (i % 3);
                b.life = 0.64 + 0.06 * spread;
                break;
        }
        // Must follow the switch, which settles the life: `look` measures progress against this
        // value.
        b.duration = b.life;
        b.color = colour;
        b.motion = motion && tier > -1;
        pool.push_back(b);
    }
}

Feedback::Look Feedback::look(const WorldParticle& bit) {
    Look l;
    // Progress from 0 at birth to 1 at the end: 0.11 s left of 0.44 gives 0.75. A bit without a
    // duration counts as finished, which avoids a division by zero.
    const double q = bit.duration > 0 ? clampd(1.0 - bit.life / bit.duration, 0.0, 1.0) : 1.0;
    l.opacity = bit.motion ? 1.0 - smoothstep(0.25, 1.0, q) : 1.0;
    l.stamp = bit.shape;
    switch (bit.shape) {
        case PUFF: l.radius = bit.radius * 1.19 * (0.64 + 0.52 * q); break;
        case RING:
            l.radius = bit.motion ? bit.radius * 1.18 * (0.70 + 0.66 * q) : bit.radius * 1.18;
            if (bit.motion && q < 0.42) l.stamp = RING_OPENING;
            break;
        default: l.stamp = GLINT; l.radius = bit.radius * 1.18 * (0.55 + 0.70 * std::sin(PI * q)); break;
    }
    return l;
}

const TexturePtr& Feedback::atlas() {
    // Runs on the first call only. A failed load is kept as null too, so it is not tried again on
    // later frames.
    static const TexturePtr tex = [] {
        Image img = io::load_svg(io::packaged(ATLAS_PATH), static_cast<int>(STAMP * 4), static_cast<int>(STAMP));
        return img.empty() ? TexturePtr{} : Texture::from_image(std::move(img), TextureFilter::Linear, true);
    }();
    return tex;
}

void Feedback::draw(CanvasItem& layer, const WorldParticle& bit) {
    const Look l = look(bit);
    if (l.radius <= 0 || l.opacity <= 0) return;
    const Color tint = bit.color.with_alpha(bit.color.a * static_cast<float>(l.opacity));
    if (const TexturePtr& tex = atlas()) {
        layer.draw_texture_region(tex, {bit.p - Vec2{l.radius, l.radius}, {2 * l.radius, 2 * l.radius}},
                                  {l.stamp * STAMP, 0, STAMP, STAMP}, tint);
        return;
    }
    // Without the atlas: the same sizes as plain shapes.
    if (l.stamp == RING || l.stamp == RING_OPENING) layer.draw_circle_outline(bit.p, l.radius * 0.8, tint, 2.5);
    else layer.draw_circle(bit.p, l.radius * 0.6, tint);
}

void GameplayFeedback::_draw() {
    if (!game || (game->page != "game" && game->page != "complete")) return;
    for (const WorldParticle& bit : game->particles)
        if (bit.is_bit()) Feedback::draw(*this, bit);
}

}  // namespace pz
