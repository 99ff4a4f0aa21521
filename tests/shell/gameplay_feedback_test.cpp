// The feedback bits and the particle pool: what each event emits at each
// tier, how a bit looks as it ages, the caps of bursts and bits, the stamp
// atlas, and the hub's world drawing of the gate and the checkpoint flags.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/image.hpp"
#include "shell/gameplay_feedback.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

// Emits one event at (100, 200) into an empty pool, so the positions in the tests below are
// offsets from that point. The default space of 99 is far above the largest burst of 7 and does
// not cut anything off.
std::vector<WorldParticle> emit(FeedbackEvent e, int tier, int space = 99, bool motion = true) {
    std::vector<WorldParticle> pool;
    Feedback::emit(pool, {100, 200}, e, tier, space, motion);
    return pool;
}

TEST(Feedback, EventsEmitTheirTableCountsAndMinimalOnlyRings) {
    // One row per event in the order of the FeedbackEvent values, one column per tier. Reordering
    // the enum means reordering these rows.
    const std::array<std::array<int, 4>, 7> counts = {{
        // tier -1, 0, 1, 2
        {0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 3, 4}, {1, 2, 4, 6}, {1, 1, 3, 4}, {0, 1, 2, 3}, {0, 2, 5, 7},
    }};
    for (int e = 0; e < Feedback::EVENT_COUNT; ++e)
        for (int tier = -1; tier <= 2; ++tier) {
            auto pool = emit(static_cast<FeedbackEvent>(e), tier);
            // Tiers start at -1, so the column is tier + 1.
            EXPECT_EQ(static_cast<int>(pool.size()), counts[static_cast<size_t>(e)][static_cast<size_t>(tier + 1)])
                << "event " << e << " tier " << tier;
            for (const WorldParticle& b : pool) {
                EXPECT_TRUE(b.is_bit());
                EXPECT_EQ(b.color, Color::hex(Feedback::COLORS[static_cast<size_t>(e)]));
                // A new bit has its whole life left. look() needs duration as the fixed reference,
                // because life counts down.
                EXPECT_DOUBLE_EQ(b.duration, b.life);
                // Tier -1 is the one that emits still bits.
                EXPECT_EQ(b.motion, tier > -1);
            }
        }
    // Minimal: one still ring that stays where it is.
    for (FeedbackEvent e : {FeedbackEvent::STAR, FeedbackEvent::CHECKPOINT}) {
        auto pool = emit(e, -1);
        ASSERT_EQ(pool.size(), 1u);
        EXPECT_EQ(pool[0].shape, Feedback::RING);
        EXPECT_EQ(pool[0].v, Vec2());
        EXPECT_FALSE(pool[0].motion);
    }
    // CLEAR at tier 2 would emit 7 bits, so a room of 3 cuts it to 3. A negative room counts as
    // none and must not wrap into a huge unsigned number.
    EXPECT_EQ(emit(FeedbackEvent::CLEAR, 2, 3).size(), 3u) << "never more than the room";
    EXPECT_TRUE(emit(FeedbackEvent::CLEAR, 2, -4).empty());
}

TEST(Feedback, JumpPuffsStartAtTheFeetAndMoveApart) {
    // A lone puff belongs to neither side, so it starts in the middle, 5 above the event point,
    // and has no sideways speed.
    auto one = emit(FeedbackEvent::JUMP, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].shape, Feedback::PUFF);
    EXPECT_EQ(one[0].p, Vec2(100, 195));
    EXPECT_DOUBLE_EQ(one[0].v.x, 0);
    EXPECT_DOUBLE_EQ(one[0].radius, 8);
    EXPECT_DOUBLE_EQ(one[0].life, 0.25);
    auto three = emit(FeedbackEvent::JUMP, 2);
    ASSERT_EQ(three.size(), 3u);
    // The sides alternate left, right, left. The third puff starts twice as far out as the first,
    // 10 instead of 5, and moves faster, 44 instead of 28.
    const double xs[] = {95, 105, 90}, vs[] = {-28, 28, -44};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(three[i].p.x, xs[i]) << i;
        EXPECT_DOUBLE_EQ(three[i].v.x, vs[i]) << i;
    }
    EXPECT_DOUBLE_EQ(three[1].p.y, 194);
    EXPECT_DOUBLE_EQ(three[1].v.y, -21);
    auto land = emit(FeedbackEvent::LAND, 1);
    EXPECT_DOUBLE_EQ(land[0].radius, 10.5);
    EXPECT_DOUBLE_EQ(land[0].life, 0.31);
}

TEST(Feedback, PickupsHitsAndClearsHaveTheirShapes) {
    auto star = emit(FeedbackEvent::STAR, 2);
    EXPECT_EQ(star[0].shape, Feedback::RING);
    EXPECT_DOUBLE_EQ(star[0].radius, 18);
    // The ring sits exactly on the event point, while the glints start beside it: the first is 5
    // to the right and 3 up.
    EXPECT_EQ(star[0].p, Vec2(100, 200));
    EXPECT_EQ(star[1].shape, Feedback::GLINT);
    EXPECT_EQ(star[1].p, Vec2(105, 197));
    EXPECT_EQ(star[1].v, Vec2(18, -45));
    EXPECT_DOUBLE_EQ(star[1].gravity, 64);
    EXPECT_DOUBLE_EQ(star[2].radius, 6.5);
    EXPECT_DOUBLE_EQ(star[2].life, 0.44);
    EXPECT_DOUBLE_EQ(emit(FeedbackEvent::COIN, 1)[0].radius, 12);
    EXPECT_DOUBLE_EQ(emit(FeedbackEvent::COIN, 1)[1].life, 0.31);
    EXPECT_DOUBLE_EQ(emit(FeedbackEvent::CHECKPOINT, 1)[0].radius, 22);
    auto hit = emit(FeedbackEvent::HIT, 2);
    EXPECT_EQ(hit[0].shape, Feedback::RING);
    EXPECT_DOUBLE_EQ(hit[0].radius, 11);
    EXPECT_EQ(hit[2].shape, Feedback::PUFF);
    // The puff starts 12 to the left of the hit and its speed also points left, so it moves away
    // from the point of impact.
    EXPECT_EQ(hit[2].p, Vec2(88, 200));
    EXPECT_EQ(hit[2].v, Vec2(-44, -24));
    auto clear = emit(FeedbackEvent::CLEAR, 2);
    EXPECT_EQ(clear[0].p, Vec2(90, 186));
    EXPECT_EQ(clear[4].v, Vec2(-61, -101));
    EXPECT_DOUBLE_EQ(clear[4].gravity, 108);
    EXPECT_DOUBLE_EQ(clear[4].radius, 7);
    EXPECT_DOUBLE_EQ(clear[4].life, 0.76);
}

TEST(Feedback, ABitGrowsFadesAndOpensItsRing) {
    auto ring = emit(FeedbackEvent::STAR, 1)[0];
    // Rebuilds the ring at a given share of its age. Life runs down from duration, so q = 0.1
    // leaves 90 % of it and q = 1 leaves nothing.
    auto at = [&](double q) {
        WorldParticle b = ring;
        b.life = b.duration * (1 - q);
        return Feedback::look(b);
    };
    EXPECT_EQ(at(0.1).stamp, Feedback::RING_OPENING);
    EXPECT_EQ(at(0.5).stamp, Feedback::RING);
    // Halfway through, the growth factor is 0.70 + 0.33 = 1.03, so a ring of radius 18 is drawn at
    // 18 * 1.18 * 1.03, about 21.88.
    EXPECT_NEAR(at(0.5).radius, 18 * 1.18 * (0.70 + 0.66 * 0.5), 1e-9);
    EXPECT_DOUBLE_EQ(at(0.2).opacity, 1.0);
    EXPECT_NEAR(at(1.0).opacity, 0.0, 1e-9);
    // This ring is new and would normally use the opening stamp. Without motion it skips both the
    // opening and the growth and is drawn at a constant 18 * 1.18 = 21.24.
    ring.motion = false;
    EXPECT_EQ(Feedback::look(ring).stamp, Feedback::RING);
    EXPECT_NEAR(Feedback::look(ring).radius, 18 * 1.18, 1e-9);
    auto glint = emit(FeedbackEvent::CLEAR, 0)[0];
    glint.life = glint.duration / 2;
    EXPECT_NEAR(Feedback::look(glint).radius, glint.radius * 1.18 * 1.25, 1e-9);
    auto puff = emit(FeedbackEvent::JUMP, 0)[0];
    // A new puff starts at 64 % of its scaled size: 8 * 1.19 * 0.64 is about 6.09.
    EXPECT_NEAR(Feedback::look(puff).radius, 8 * 1.19 * 0.64, 1e-9);
}

TEST(Feedback, TheAtlasHoldsFourStamps) {
    const TexturePtr& atlas = Feedback::atlas();
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->width(), 256);
    ASSERT_EQ(atlas->height(), 64);
    // The stamps lie side by side in cells of 64 pixels, so stamp s starts at x = 64 * s. Every
    // second pixel is sampled in both directions, 1024 per cell, and more than 40 must be clearly
    // covered to rule out an empty cell.
    for (int s = 0; s < 4; ++s) {
        int covered = 0;
        for (int y = 0; y < 64; y += 2)
            for (int x = 0; x < 64; x += 2) covered += (atlas->image().pixel(64 * s + x, y) & 0xff) > 32;
        EXPECT_GT(covered, 40) << "stamp " << s;
    }
    // The bits draw from it, tinted.
    CanvasItem layer;
    Feedback::draw(layer, emit(FeedbackEvent::COIN, 1)[0]);
    auto* tr = layer.draw_list().get<draw::TextureRect>(0);
    ASSERT_TRUE(tr);
    // The first bit of a coin is a ring of age zero, so the opening stamp is chosen. At that age
    // it is also fully opaque, which is why the tint equals the plain event colour.
    EXPECT_EQ(tr->region, Rect2(Feedback::RING_OPENING * 64.0, 0, 64, 64));
    EXPECT_EQ(tr->modulate, Color::hex("ffd16e"));
}

TEST(ParticlePool, BurstsAndBitsKeepToTheirCaps) {
    PlayRig p(Json::array({testing::small_level()}));
    Game& g = *p.g;
    p.start();
    g.particles.clear();
    g.effects_level = 1;
    g.burst({0, 0}, Color::white(), 14);
    // Level 1 halves a burst, so 14 becomes 7.
    EXPECT_EQ(g.particles.size(), 7u);
    g.particles.resize(70);
    g.burst({0, 0}, Color::white(), 14);
    // The pool holds 72 at most for bursts: 70 + 7 would be 77, so 2 are added and 5 dropped.
    EXPECT_EQ(g.particles.size(), 72u);
    EXPECT_EQ(g._particle_space(), 0);
    g.effects_level = 2;
    g.particles.clear();
    g.burst({10, 20}, Color::white(), 4);
    ASSERT_EQ(g.particles.size(), 4u);
    // The second of four particles points a quarter turn round, so its sideways speed is zero but
    // for rounding. Its 95 along y is reduced by a lift of 90, which leaves 5.
    EXPECT_NEAR(g.particles[1].v.x, 0, 1e-9);
    EXPECT_NEAR(g.particles[1].v.y, 95 - 90, 1e-9);
    EXPECT_DOUBLE_EQ(g.particles[0].life, 0.65);
    g.effects_level = 0;
    g.particles.clear();
    g.burst({0, 0}, Color::white(), 14);
    EXPECT_TRUE(g.particles.empty());
    // Bits: 8 entries at tiers -1 and 0, 28 at 1 and 2.
    g.effects_level = 1;
    g.feedback_level = 0;
    // resize() fills the pool with default particles. They take up room like bits do, because the
    // cap looks at the size of the whole pool.
    g.particles.resize(8);
    g._feedback({0, 0}, FeedbackEvent::COIN);
    EXPECT_EQ(g.particles.size(), 8u);
    g.feedback_level = 1;
    g._feedback({0, 0}, FeedbackEvent::COIN);
    // The same coin now fits: 8 entries plus its 3 bits at tier 1.
    EXPECT_EQ(g.particles.size(), 11u);
    g.particles.resize(27);
    g._feedback({0, 0}, FeedbackEvent::CLEAR);
    // CLEAR has 5 bits at tier 1, but with 27 entries there is room for one.
    EXPECT_EQ(g.particles.size(), 28u);
}

TEST(ParticlePool, MotionOffOrEffectsOffEmptiesThePoolAndMinimalFeedbackRemains) {
    PlayRig p(Json::array({testing::small_level()}));
    Game& g = *p.g;
    p.start();
    g.particles.resize(20);
    g.store.data.settings.motion = false;
    g.apply_performance();
    EXPECT_TRUE(g.particles.empty());
    EXPECT_EQ(g.feedback_level, -1);
    g.burst({0, 0}, Color::white());
    // A coin has no minimal form, so at level -1 it adds nothing. The star that follows leaves its
    // still ring.
    g._feedback({0, 0}, FeedbackEvent::COIN);
    EXPECT_TRUE(g.particles.empty());
    g._feedback({0, 0}, FeedbackEvent::STAR);
    ASSERT_EQ(g.particles.size(), 1u);
    EXPECT_FALSE(g.particles[0].motion);
    g.store.data.settings.motion = true;
    // Motion is on again here, so the level of -1 now comes from the effects option alone. The
    // option also empties the pool by itself, without a call to apply_performance().
    g.set_graphics_option("graphics_effects", "off");
    EXPECT_TRUE(g.particles.empty());
    EXPECT_EQ(g.feedback_level, -1);
}

TEST(ParticlePool, AgingMovesFallsAndRemovesInPlace) {
    PlayRig p(Json::array({testing::small_level()}));
    Game& g = *p.g;
    p.start();
    g.particles.clear();
    WorldParticle dot, bit;
    dot.p = {0, 0};
    dot.v = {60, 0};
    dot.life = 0.05;
    bit.p = {0, 0};
    bit.life = 1;
    bit.shape = Feedback::GLINT;
    bit.has_gravity = true;
    bit.gravity = 0;
    // The surviving bit stands between two dots that expire, so the removal has to work both
    // before and after an entry that stays.
    g.particles = {dot, bit, dot};
    // Takes 0.1 from each life: the dots go from 0.05 to below zero and are removed, the bit goes
    // from 1 to 0.9.
    g._age_particles(0.1);
    ASSERT_EQ(g.particles.size(), 1u);
    // has_gravity tells a bit with a gravity of its own, even zero, from a particle that has none
    // set.
    EXPECT_EQ(g.particles[0].v, Vec2(0, 0)) << "a bit with gravity 0 does not fall";
    g.pause_game();
    p.run(10);
    EXPECT_DOUBLE_EQ(g.particles[0].life, 0.9) << "particles stand still in a pause";
}

// ---- the hub's world drawing -------------------------------------------------------------------------

std::vector<const draw::Arc*> arcs(Game& g) {
    // The list is rebuilt first, so it shows the current state. The pointers lead into that list
    // and should not be kept past the next update.
    g.update_draw_list();
    return g.draw_list().all<draw::Arc>();
}

TEST(WorldDrawing, TheGateTurnsGoldWhenTheBossFallsAndItsPostsStayGold) {
    Json l = testing::small_level();
    l["boss"] = true;
    PlayRig p(Json::array({l}));
    Game& g = *p.g;
    p.start();
    auto a = arcs(g);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]->color, Color::hex("b18cf6"));
    EXPECT_EQ(a[0]->center, Vec2(1400, 517));
    EXPECT_DOUBLE_EQ(a[0]->radius, 45);
    EXPECT_EQ(a[0]->segments, 24);
    EXPECT_DOUBLE_EQ(a[0]->width, 5);
    // The posts already have their final colour while the boss is alive; the arc is the part that
    // changes.
    for (const draw::Line* line : g.draw_list().all<draw::Line>()) EXPECT_EQ(line->color, Color::hex(Game::LIME));
    g.boss_defeated = true;
    p.run(1);
    EXPECT_EQ(arcs(g)[0]->color, Color::hex(Game::LIME));
    // Nothing of the level is drawn once it is left.
    g.show_menu();
    p.run(1);
    EXPECT_TRUE(arcs(g).empty());
}

TEST(WorldDrawing, CheckpointFlagsPulseUntilTakenAndThenShowATick) {
    Json l = testing::small_level();
    l["traps"] = Json::array();
    l["checkpoint"] = {600, 560};
    PlayRig p(Json::array({l}));
    Game& g = *p.g;
    p.start();
    auto white_lines = [&] {
        // Counts white lines in a fresh draw list. The tick is made of two, so 0 means not taken
        // and 2 means taken.
        g.update_draw_list();
        int n = 0;
        for (const draw::Line* line : g.draw_list().all<draw::Line>()) n += line->color == Color::white();
        return n;
    };
    auto has_cloth = [&](Color c) {
        // The cloth is recognised by its five corners and by the colour of the first one. Drawing
        // it with another number of points would break this search.
        for (const draw::Polygon* poly : g.draw_list().all<draw::Polygon>())
            if (poly->points.size() == 5 && poly->colors.at(0) == c) return true;
        return false;
    };
    EXPECT_EQ(white_lines(), 0);
    EXPECT_TRUE(has_cloth(Color::hex("ffb43c")));
    // The same point as the checkpoint in the level above, so a single frame is enough to take it.
    p.place({600, 560});
    p.run(1);
    EXPECT_EQ(white_lines(), 2);
    EXPECT_TRUE(has_cloth(Color::hex(Game::LIME)));
}

}  // namespace
}  // namespace pz
