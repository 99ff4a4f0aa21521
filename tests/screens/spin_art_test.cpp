// The prize wheel, the prize glyph and the receipt card, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <variant>

#include "engine/audio/audio_player.hpp"
#include "engine/canvas/draw_list.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "screens/premium_spin_wheel.hpp"
#include "screens/spin_prize_art.hpp"
#include "screens/spin_reward_card.hpp"
#include "screens/spin_rewards.hpp"
#include "shell/render_cache.hpp"

namespace pz {
namespace {

// Drives the wheel, the glyph and the card through a scene tree on a fake clock, and reads back
// their state, draw commands and sound instead of pixels. Each test builds its own Rig, which ties
// the shared Input object to its tree for as long as it lives. The wheel tests set the angle
// through advance() and lock_result(), while frames() lets the needle, the sweep and the fades run
// on. The card tests go through CardRig, whose FakeCache holds back portrait renders until a test
// finishes them.
struct Rig {
    FakeClock clock;
    SceneTree tree{clock};
    Rig() { Input::main().attach(tree); }
    ~Rig() {
        // The nodes go while Input is still attached and the tree still exists. The members follow
        // after this body in reverse order, so the tree is gone before the clock it refers to.
        tree.root()->free_children();
        Input::main().detach();
    }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            clock.advance(dt);
            tree.step(dt);
            update_draw_lists(tree.root());
        }
    }
    // The tree owns the wheel, so the pointer is good for as long as the Rig. The draw pass at the
    // end gives the wheel its first picture before a test reads any draw counter.
    PremiumSpinWheel* wheel(int tier = 1, bool effects = true) {
        auto* w = tree.root()->add<PremiumSpinWheel>();
        w->set_size({416, 416});
        w->set_tier(tier);
        w->set_decorative_effects(effects);
        update_draw_lists(tree.root());
        return w;
    }
};

std::vector<draw::TextureRect> textures(CanvasItem* item) {
    // The list is brought up to date first, so a caller may change the item and ask straight away.
    // The commands are copied in drawing order, and the copies outlast the next redraw.
    item->update_draw_list();
    std::vector<draw::TextureRect> out;
    for (const auto& c : item->draw_list().commands())
        if (auto* t = std::get_if<draw::TextureRect>(&c)) out.push_back(*t);
    return out;
}

// ---- the wheel ------------------------------------------------------------------------------------------------

TEST(SpinWheel, LandingAnglesAndThePointer) {
    // A segment is PI/4 wide and lands on its middle, half a segment past its edge: segment i
    // rests at -(2i + 1) * PI/8, which is -PI/8 for 0 and -15 PI/8 for 7.
    EXPECT_DOUBLE_EQ(PremiumSpinWheel::landing_angle(0), -PI / 8);
    EXPECT_DOUBLE_EQ(PremiumSpinWheel::landing_angle(7), -15 * PI / 8);
    Rig rig;
    PremiumSpinWheel* w = rig.wheel();
    for (int i = 0; i < 8; ++i) {
        w->lock_result(i);
        EXPECT_EQ(w->index_at_pointer(), i);
        EXPECT_EQ(w->selected, i);
        EXPECT_NEAR(w->counter_rotation(), -w->rotor_rotation(), 1e-12);
    }
    // Rounding this close to a whole turn could push the quotient up to 8, one past the last
    // segment. The check holds the upper bound and leaves open which segment is read.
    w->angle = -2 * PI + 1e-13;  // a hair short of a whole turn still reads as segment 0... or 7 at most
    EXPECT_LE(w->index_at_pointer(), 7);
}

TEST(SpinWheel, SpinsTurnThreeToFourTimesToTheDrawnSegment) {
    Rig rig;
    PremiumSpinWheel* w = rig.wheel();
    Rng rng(99);
    // Both generators have fixed seeds, so the thousand spins are the same on each run. The starts
    // reach more than six turns to either side of zero, which covers negative angles too.
    SpinRewards rewards(4);
    for (int i = 0; i < 1000; ++i) {
        const double start = rng.randf_range(-40, 40);
        const int index = rewards.draw_index();
        // The target is an absolute angle. From 0 to segment 0, the landing angle -PI/8 comes
        // round again after 3.9375 turns, the one repeat that lies in the range from 3 up to 4.
        const double target = PremiumSpinWheel::spin_target(start, index);
        const double turns = (target - start) / TAU;
        EXPECT_GE(turns, 3.0);
        EXPECT_LT(turns, 4.0);
        // The pointer is read before the lock as well as after it: the turn itself must end in the
        // drawn segment, so that locking does not change the segment shown.
        w->advance(target, false);
        EXPECT_EQ(w->index_at_pointer(), index) << start;
        w->lock_result(index);
        EXPECT_EQ(w->index_at_pointer(), index);
    }
}

TEST(SpinWheel, KicksTicksAndTheSweepByTierAndEffects) {
    // Tier 0 has the weaker kick and neither sweep nor lock kick, even with effects on. Turning
    // effects off at tier 2 takes away the sweep and the lock kick but leaves the crossing kick as
    // strong as before.
    struct Case {
        int tier;
        bool effects;
        double crossing_kick;
        bool sweep;
        double lock_kick;
    };
    for (const Case& c : {Case{0, true, -0.085, false, 0.0}, Case{1, true, -0.14, true, -0.09},
                          Case{2, false, -0.14, false, 0.0}, Case{2, true, -0.14, true, -0.09}}) {
        // Tier and effects become one number in a failure message: 21 is tier 2 with effects, 20
        // is tier 2 without.
        SCOPED_TRACE(c.tier * 10 + c.effects);
        Rig rig;
        PremiumSpinWheel* w = rig.wheel(c.tier, c.effects);
        int ticks = 0;
        w->tick.connect([&] { ++ticks; });
        w->begin();
        EXPECT_EQ(w->sweep_visible(), c.sweep);
        // Within the first 0.25 s a crossing kicks but does not tick.
        w->advance(PremiumSpinWheel::STEP * 1.2, true);
        EXPECT_DOUBLE_EQ(w->needle_kick(), c.crossing_kick);
        EXPECT_EQ(ticks, 0);
        rig.frames(18);  // 0.3 s
        // Two crossings 0.1 s apart: two kicks, one tick.
        w->advance(PremiumSpinWheel::STEP * 2.2, true);
        EXPECT_DOUBLE_EQ(w->needle_kick(), c.crossing_kick);
        rig.frames(6);
        EXPECT_GT(w->needle_kick(), c.crossing_kick);  // swinging back
        // This crossing comes 0.1 s after the one that ticked. The needle is thrown back to its
        // full kick, but the tick count stays at 1, so ticks keep a longer gap than kicks do.
        w->advance(PremiumSpinWheel::STEP * 3.2, true);
        EXPECT_DOUBLE_EQ(w->needle_kick(), c.crossing_kick);
        EXPECT_EQ(ticks, 1);
        // The last stretch is not mechanical: nothing kicks or ticks.
        rig.frames(60);
        // The comparison is exact: after a second the needle must rest at zero itself, not merely
        // near it.
        EXPECT_EQ(w->needle_kick(), 0.0);
        w->advance(PremiumSpinWheel::STEP * 5.2, false);
        EXPECT_EQ(w->needle_kick(), 0.0);
        EXPECT_EQ(ticks, 1);
        w->lock_result(5, true);
        EXPECT_DOUBLE_EQ(w->needle_kick(), c.lock_kick);
        EXPECT_FALSE(w->sweep_visible());
        // The wheel asks for further updates after a lock just when there is a kick to settle.
        // Without one it goes idle at once.
        EXPECT_EQ(w->updating(), c.lock_kick != 0.0);
        rig.frames(30);
        EXPECT_EQ(w->needle_kick(), 0.0);
        EXPECT_FALSE(w->updating());
    }
}

TEST(SpinWheel, TheSweepCirclesAndFadesIn) {
    Rig rig;
    PremiumSpinWheel* w = rig.wheel(2, true);
    w->begin();
    // The sweep starts at -1.55 rad, reported within one turn as TAU - 1.55, about 4.73.
    EXPECT_NEAR(w->sweep_rotation(), TAU - 1.55, 1e-9);
    EXPECT_EQ(w->sweep_alpha(), 0.0);
    rig.frames(30);  // 0.5 s
    EXPECT_NEAR(w->sweep_alpha(), 0.68, 1e-9);
    // At 1.9 rad/s the sweep has moved 0.95 rad in half a second: -1.55 + 0.95 = -0.6, or about
    // 5.68 once wrapped. TAU is added before fmod because fmod keeps the sign of its first
    // argument.
    EXPECT_NEAR(w->sweep_rotation(), std::fmod(0.5 * 1.9 - 1.55 + TAU, TAU), 1e-6);
    w->stop_visuals();
    EXPECT_FALSE(w->rolling());
    EXPECT_FALSE(w->updating());
}

TEST(SpinWheel, FallbacksSwitchSegmentsFiveAndSeven) {
    Rig rig;
    PremiumSpinWheel* w = rig.wheel();
    std::vector<std::string> captions;
    for (int i = 0; i < 8; ++i) captions.push_back(w->caption(i));
    EXPECT_EQ(captions, (std::vector<std::string>{"25", "50", "100", "300", "15", "Kostum", "75", "Skin"}));
    EXPECT_EQ(w->glyph(5)->kind, "costume");
    EXPECT_EQ(w->glyph(7)->kind, "skin_sample");
    // With both fallbacks on, segments 5 and 7 turn into coin prizes of 60 and 250 in caption,
    // glyph and amount. The other six keep their captions.
    w->set_fallbacks(true, true);
    captions.clear();
    for (int i = 0; i < 8; ++i) {
        captions.push_back(w->caption(i));
        EXPECT_EQ(w->glyph(i)->kind, "coins") << i;
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"25", "50", "100", "300", "15", "60", "75", "250"}));
    EXPECT_EQ(w->glyph(7)->amount, 250);
}

TEST(SpinWheel, SoundsAndFocus) {
    Rig rig;
    PremiumSpinWheel* w = rig.wheel();
    w->begin();
    w->play_sound("start", 1.0 * 1.0);
    AudioPlayer* p = w->sound_player();
    ASSERT_TRUE(p->stream()) << "the spin cues are built into the package";
    // Full volume for this cue is a linear gain of about 0.59, since 20 * log10(0.59) is roughly
    // -4.58 dB.
    EXPECT_NEAR(p->volume_db(), -4.58, 0.005);
    EXPECT_TRUE(p->playing());
    w->play_sound("tick", 1.0);  // never cuts the start sound
    EXPECT_EQ(w->playing_cue(), "start");
    Input::main().focus_changed.emit(false);
    EXPECT_FALSE(p->playing());
    EXPECT_TRUE(w->rolling());  // the spin goes on without its sound
    w->advance(PremiumSpinWheel::STEP * 1.5, true);
    EXPECT_EQ(w->angle, PremiumSpinWheel::STEP * 1.5);
    // Losing focus has stopped the start cue, so nothing holds the tick back now. Its gain is 0.5
    // * 0.22 = 0.11, about -19.2 dB.
    w->play_sound("tick", 0.5);
    EXPECT_EQ(w->playing_cue(), "tick");
    EXPECT_DOUBLE_EQ(p->pitch(), 1.12);
    EXPECT_NEAR(p->volume_db(), 20 * std::log10(0.5 * 0.22), 1e-9);
    // The logarithm of a zero gain is minus infinity, so the conversion to decibels needs a lower
    // limit.
    w->play_sound("coins", 0.0);  // silence is a floor, not minus infinity
    EXPECT_TRUE(std::isfinite(p->volume_db()));
}

TEST(SpinWheel, ASpinMovesPiecesWithoutRedrawingThem) {
    Rig rig;
    PremiumSpinWheel* w = rig.wheel(2, true);
    // One frame first lets the opening draws finish, so that later increases in the counters come
    // from the steps below.
    rig.frames(1);
    const int pieces = w->piece_draws();
    const int face = w->face_draws();
    EXPECT_GT(pieces, 0);
    EXPECT_LE(pieces, 5);
    w->lock_result(3);
    rig.frames(1);
    const int face_locked = w->face_draws();
    EXPECT_GT(face_locked, face);  // the arc appears
    w->begin();
    rig.frames(1);
    const int face_begun = w->face_draws();
    EXPECT_GT(face_begun, face_locked);  // the arc goes
    const int shown = w->piece_draws();  // the sweep's first showing draws it once
    // The 120 steps of 0.09 rad add up to 10.8 rad, more than one and a half turns, so many
    // boundaries pass the pointer. Both counters must still stand where they were: turning may
    // move pieces but not rebuild their draw lists.
    for (int i = 0; i < 120; ++i) {
        w->advance(w->angle + 0.09, true);
        rig.frames(1);
    }
    EXPECT_EQ(w->piece_draws(), shown);
    EXPECT_EQ(w->face_draws(), face_begun);
    // A lock brings the arc back, which belongs to the face. The face is therefore drawn again
    // while the pieces are not.
    w->lock_result(6, true);
    rig.frames(1);
    EXPECT_EQ(w->piece_draws(), shown);
    EXPECT_GT(w->face_draws(), face_begun);
}

TEST(SpinWheel, TheAtlasHoldsTheWedgesItsTableNames) {
    std::ifstream in(io::packaged(PremiumSpinWheel::ATLAS_PATH));
    ASSERT_TRUE(in) << "the wheel's atlas is packaged";
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string svg = ss.str();
    for (int i = 0; i < 8; ++i) {
        std::smatch m;
        // The pattern needs the id before the fill within one tag, since [^>]* cannot run past the
        // tag's end, and a fill of six lower-case hex digits. The captured text has no #, and
        // neither have the entries it is compared with.
        const std::regex wedge("id=\"wedge-" + std::to_string(i) + "\"[^>]*fill=\"#([0-9a-f]{6})\"");
        ASSERT_TRUE(std::regex_search(svg, m, wedge)) << i;
        EXPECT_EQ(m[1].str(), PremiumSpinWheel::WEDGE_FILLS[static_cast<size_t>(i)]) << i;
    }
    TexturePtr atlas = PremiumSpinWheel::atlas();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->width(), PremiumSpinWheel::ATLAS_WIDTH * PremiumSpinWheel::ATLAS_SCALE);
    EXPECT_EQ(PremiumSpinWheel::atlas(), atlas);  // one picture for every wheel
}

// ---- the glyph ------------------------------------------------------------------------------------------------

TEST(SpinGlyph, CellsFollowTheCatalogue) {
    struct Case {
        const char* key;
        int cell, column, row;
    };
    // The atlas has six cells of 112 px to a row, so a cell is row * 6 + column: 34 is row 5,
    // column 4. The slot is part of the key, which is why the two kinds of stars have different
    // cells.
    for (const Case& c : {Case{"hat:cap", 0, 0, 0}, Case{"wings:phoenix", 24, 0, 4}, Case{"jump_fx:sparkles", 34, 4, 5},
                          Case{"trail:stars", 28, 4, 4}, Case{"jump_fx:stars", 32, 2, 5}}) {
        EXPECT_EQ(SpinPrizeArt::cell_of(c.key), c.cell) << c.key;
        const Rect2 r = SpinPrizeArt::cell_rect(c.cell);
        EXPECT_EQ(r.position, Vec2(112.0 * c.column, 112.0 * c.row)) << c.key;
    }
    // A slot's empty choice and an unknown item both give -1, which callers must not use as a
    // cell.
    EXPECT_EQ(SpinPrizeArt::cell_of("hat:none"), -1);
    EXPECT_EQ(SpinPrizeArt::cell_of("hat:unknown"), -1);
    EXPECT_EQ(SpinPrizeArt::sample_cell(), 35);
    ASSERT_TRUE(SpinPrizeArt::atlas());
    EXPECT_EQ(SpinPrizeArt::atlas()->width(), 672);
    EXPECT_EQ(SpinPrizeArt::atlas()->height(), 672);
}

TEST(SpinGlyph, CoinsStackAndTheSquareIsCentred) {
    Rig rig;
    auto* g = rig.tree.root()->add<SpinPrizeArt>();
    g->set_size({200, 100});
    // The square takes the shorter side, 100, and is centred along the longer one: (200 - 100) / 2
    // = 50.
    EXPECT_EQ(g->art_square().position, Vec2(50, 0));
    EXPECT_EQ(g->art_square().size, Vec2(100, 100));
    // The pairs sit on both sides of the step at 50, where a second layer appears; 100 has a
    // third, and 300 gets no more than that.
    for (auto [amount, layers] : std::vector<std::pair<int, size_t>>{{15, 1}, {49, 1}, {50, 2}, {75, 2}, {100, 3}, {300, 3}}) {
        g->show_art("coins", amount);
        EXPECT_EQ(g->coin_layers(), static_cast<int>(layers));
        EXPECT_EQ(textures(g).size(), layers) << amount;
    }
    g->show_art("costume", 0, "wings:phoenix");
    auto drawn = textures(g);
    ASSERT_EQ(drawn.size(), 1u);
    // Cell 24 is row 4, column 0, so its region starts at 4 * 112 = 448. The sample further down
    // is cell 35, the last, at 5 * 112 = 560 both ways.
    EXPECT_EQ(drawn[0].region.position, Vec2(0, 448));
    EXPECT_EQ(drawn[0].rect.position, Vec2(50, 0));
    g->show_art("skin_sample");
    drawn = textures(g);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].region.position, Vec2(560, 560));
    g->show_art("costume", 0, "cape:nothing");  // a key of no row draws nothing
    EXPECT_TRUE(textures(g).empty());
    // An empty key is not treated like an unknown one: it falls back to a general costume picture.
    g->show_art("costume");  // the crown
    EXPECT_EQ(textures(g).size(), 1u);
    g->show_art("");
    EXPECT_TRUE(textures(g).empty());
}

// ---- the card --------------------------------------------------------------------------------------------------

class FakeCache final : public RenderCache {
public:
    // Filling this before a reveal stands for a portrait that has already been rendered.
    std::map<int, TexturePtr> stored;
    std::vector<std::pair<int, std::function<void(TexturePtr)>>> waiting;
    TexturePtr texture(int id) const override {
        auto it = stored.find(id);
        return it == stored.end() ? nullptr : it->second;
    }
    // The callback is kept and not run, so a test can look at the card while it waits and choose
    // when the render ends.
    void render(int id, std::function<void(TexturePtr)> done) override { waiting.emplace_back(id, std::move(done)); }
    void finish(TexturePtr t) {
        // The list is moved out before the calls, so a callback that asks for another render adds
        // to a fresh list and does not disturb this loop. Each waiting request gets the same
        // texture, whatever its id.
        auto w = std::move(waiting);
        waiting.clear();
        for (auto& [id, done] : w) done(t);
    }
};

TexturePtr picture() {
    return Texture::from_image(Image::blank(8, 8, 0xff8040ff));
}

SpinOutcome prize(std::string kind, int index, int64_t amount = 0) {
    SpinOutcome o;
    o.ok = true;
    o.kind = std::move(kind);
    o.index = index;
    o.amount = amount;
    return o;
}

struct CardRig : Rig {
    SpinRewardCard* card = nullptr;
    FakeCache* cache = nullptr;
    std::vector<SkinEntry> skins;
    CardRig() {
        // The tree owns the card and the cache, and ~Rig frees them. By then the skins member has
        // already been destroyed, so nodes must not read it on their way out.
        card = tree.root()->add<SpinRewardCard>();
        // Reveals ask for a portrait just when this says there is a display, so the tests answer
        // yes by hand.
        card->display_check = [] { return true; };
        cache = tree.root()->add<FakeCache>();
        SkinEntry s;
        s.id = 40;
        s.name = "Ruv Samurai";
        s.rarity = "legend";
        skins.push_back(s);
    }
};

TEST(SpinCard, StartsReadyAndIgnoresAFailedSpin) {
    CardRig rig;
    EXPECT_EQ(rig.card->title->text(), "Siap berputar");
    EXPECT_EQ(rig.card->message->text(), "Hadiah tersimpan saat roda mulai berputar.");
    EXPECT_FALSE(rig.card->tag->is_visible());
    // The generation must stay the same too: a failed spin is ignored outright and does not count
    // as a new reveal.
    const int gen = rig.card->generation();
    SpinOutcome failed = prize("coins", 1, 50);
    failed.ok = false;
    rig.card->reveal(failed, rig.skins, rig.cache, true);
    EXPECT_EQ(rig.card->title->text(), "Siap berputar");
    EXPECT_EQ(rig.card->generation(), gen);
}

TEST(SpinCard, EntranceByPrizeTierAndEffects) {
    struct Case {
        SpinOutcome reward;
        int tier;
        bool effects;
        double scale;
        int glints;
        Color tint;
    };
    SpinOutcome costume = prize("costume", 5);
    costume.item_id = "hat:crown";
    // The small entrance starts at 0.96 without glints, the large one at 0.88 with 4 glints at
    // tier 1 and 6 at tier 2. Effects off removes the glints but not the larger scale.
    const std::vector<Case> cases = {
        {prize("coins", 6, 75), 1, true, 0.96, 0, SpinRewardCard::GOLD},
        {prize("coins", 3, 300), 2, true, 0.88, 6, SpinRewardCard::GOLD},
        {prize("coins", 7, 250), 1, true, 0.88, 4, SpinRewardCard::GOLD},
        {prize("coins", 3, 300), 2, false, 0.88, 0, SpinRewardCard::GOLD},
        {costume, 0, true, 0.96, 0, SpinRewardCard::VIOLET},
        {costume, 2, true, 0.88, 6, SpinRewardCard::VIOLET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward.kind + std::to_string(c.reward.amount) + " tier " + std::to_string(c.tier));
        CardRig rig;
        rig.card->tier = c.tier;
        rig.card->set_decorative_effects(c.effects);
        rig.card->reveal(c.reward, rig.skins, rig.cache, true);
        EXPECT_DOUBLE_EQ(rig.card->entrance_scale, c.scale);
        EXPECT_EQ(rig.card->glints->count, c.glints);
        EXPECT_EQ(rig.card->tint(), c.tint);
        // Read before any frame has passed, this is the opacity the entrance starts from. The 40
        // frames that follow, about 0.67 s, are enough to bring it to 1.
        EXPECT_NEAR(rig.card->content->alpha(), 0.83, 1e-6);
        rig.frames(40);
        EXPECT_FALSE(rig.card->animating());
        EXPECT_DOUBLE_EQ(rig.card->content->alpha(), 1.0);
        EXPECT_DOUBLE_EQ(rig.card->glints->progress(), 1.0);
    }
    CardRig still;
    // The last argument turns the animation off. The card is then finished at once, with no glints
    // even for 300 coins.
    still.card->reveal(prize("coins", 3, 300), still.skins, still.cache, false);
    EXPECT_FALSE(still.card->animating());
    EXPECT_EQ(still.card->glints->count, 0);
}

TEST(SpinCard, WhatEachPrizeReads) {
    struct Case {
        SpinOutcome reward;
        std::string title, message;
    };
    SpinOutcome item = prize("costume", 5);
    item.item_id = "wings:phoenix";
    SpinOutcome old_item = prize("costume", 5);
    old_item.item_id = "cape:gone";
    SpinOutcome skin = prize("skin", 7);
    skin.skin_id = 40;
    skin.rarity = "legend";
    SpinOutcome unknown = prize("skin", 7);
    unknown.skin_id = 12;
    unknown.rarity = "klasik";
    // Coins from segment 5 or 7 are worded as a fallback, coins from segment 1 are not. An item
    // missing from the catalogue shows its raw key, and a skin id missing from the list gets a
    // general title.
    const std::vector<Case> cases = {
        {prize("coins", 1, 50), "+50 coin", "Tersimpan di dompet."},
        {prize("coins", 5, 60), "+60 coin", "Bonus coin. Semua kostum sudah dimiliki."},
        {prize("coins", 7, 250), "+250 coin", "Bonus coin. Semua skin sudah dimiliki."},
        {item, "Phoenix Flame Wings", "Kostum baru · Ruang Ganti"},
        {old_item, "cape:gone", "Kostum baru · Ruang Ganti"},
        {skin, "Ruv Samurai", "Skin baru · Legend"},
        {unknown, "Skin karakter", "Skin baru · Klasik"},
    };
    for (const Case& c : cases) {
        CardRig rig;
        // There is no cache here, so reveal must cope with null. A skin hides the glyph even when
        // no portrait can take its place.
        rig.card->reveal(c.reward, rig.skins, nullptr, false);
        EXPECT_EQ(rig.card->title->text(), c.title);
        EXPECT_EQ(rig.card->message->text(), c.message);
        EXPECT_EQ(rig.card->tag->text(), "HADIAH TERSIMPAN");
        EXPECT_TRUE(rig.card->tag->is_visible());
        EXPECT_EQ(rig.card->glyph->is_visible(), c.reward.kind != "skin");
    }
    CardRig rig;
    rig.card->reveal(old_item, rig.skins, nullptr, false);
    EXPECT_EQ(rig.card->glyph->shown_cell(), -1);
}

TEST(SpinCard, PortraitsStoredRenderedMissingAndLate) {
    SpinOutcome skin = prize("skin", 7);
    skin.skin_id = 40;
    skin.rarity = "legend";
    {  // stored: at once, no note
        CardRig rig;
        rig.cache->stored[40] = picture();
        rig.card->reveal(skin, rig.skins, rig.cache, true);
        EXPECT_TRUE(rig.card->portrait_showing());
        EXPECT_FALSE(rig.card->note->is_visible());
        EXPECT_FALSE(rig.card->glyph->is_visible());
    }
    {  // rendered later
        CardRig rig;
        rig.card->reveal(skin, rig.skins, rig.cache, true);
        EXPECT_TRUE(rig.card->note->is_visible());
        EXPECT_EQ(rig.card->note->text(), "Memuat potret…");
        // The single request stays open until finish(), and the note stands in for the picture
        // meanwhile.
        ASSERT_EQ(rig.cache->waiting.size(), 1u);
        rig.cache->finish(picture());
        EXPECT_TRUE(rig.card->portrait_showing());
        EXPECT_FALSE(rig.card->note->is_visible());
    }
    {  // the render yields nothing
        CardRig rig;
        rig.card->reveal(skin, rig.skins, rig.cache, false);
        rig.cache->finish(nullptr);
        EXPECT_EQ(rig.card->note->text(), "Potret belum tersedia");
        EXPECT_TRUE(rig.card->note->is_visible());
        EXPECT_FALSE(rig.card->glyph->is_visible());
    }
    {  // a status while it loads keeps the status
        CardRig rig;
        rig.card->reveal(skin, rig.skins, rig.cache, false);
        // The status replaces the reveal while its render is still pending. When the picture
        // arrives, it belongs to a prize no longer shown and must not bring the portrait back.
        rig.card->show_status("Roda berputar…", "Hadiah sudah tersimpan.");
        rig.cache->finish(picture());
        EXPECT_FALSE(rig.card->portrait->is_visible());
        EXPECT_EQ(rig.card->title->text(), "Roda berputar…");
    }
    {  // headless: no portrait is asked for
        CardRig rig;
        rig.card->display_check = [] { return false; };
        rig.card->reveal(skin, rig.skins, rig.cache, false);
        EXPECT_TRUE(rig.cache->waiting.empty());
        EXPECT_FALSE(rig.card->note->is_visible());
    }
}

TEST(SpinCard, AStatusFadesOnlyOverAPortrait) {
    SpinOutcome skin = prize("skin", 7);
    skin.skin_id = 40;
    CardRig rig;
    rig.card->reveal(prize("coins", 1, 50), rig.skins, rig.cache, false);
    // The last argument asks for a fade, but a coin prize has no portrait to fade from, so the
    // text changes at once.
    rig.card->show_status("Roda berputar…", "Hadiah sudah tersimpan.", true);
    EXPECT_FALSE(rig.card->animating());
    EXPECT_EQ(rig.card->title->text(), "Roda berputar…");
    EXPECT_EQ(rig.card->tint(), SpinRewardCard::NEUTRAL);

    rig.cache->stored[40] = picture();
    rig.card->reveal(skin, rig.skins, rig.cache, false);
    ASSERT_TRUE(rig.card->portrait_showing());
    rig.card->show_status("Roda berputar…", "Hadiah sudah tersimpan.", true);
    EXPECT_TRUE(rig.card->animating());
    EXPECT_EQ(rig.card->title->text(), "Ruv Samurai");  // still fading out
    // The old text stays until the portrait has faded out, 9 frames in. The next 12 frames, 0.2 s,
    // bring the new content up to full opacity.
    rig.frames(9);                                      // 0.15 s
    EXPECT_EQ(rig.card->title->text(), "Roda berputar…");
    EXPECT_FALSE(rig.card->portrait->is_visible());
    rig.frames(12);
    EXPECT_FALSE(rig.card->animating());
    EXPECT_DOUBLE_EQ(rig.card->content->alpha(), 1.0);
}

}  // namespace
}  // namespace pz
