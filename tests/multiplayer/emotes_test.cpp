// The emote and sound tables, the bubble's look over its life, the clips,
// and the hub's routing of an emote to a bubble.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/audio_player.hpp"
#include "engine/io/paths.hpp"
#include "multiplayer/emotes.hpp"
#include "play/player.hpp"
#include "shell/play_fixture.hpp"
#include "shell/progress.hpp"

namespace pz {
namespace {

using testing::PlayRig;

TEST(EmoteTables, RowsAndPricesAgreeWithTheShop) {
    EXPECT_EQ(Emotes::info("hi").label, "Halo!");
    EXPECT_EQ(Emotes::info("boing").label, "Boing");
    const EmoteRow unknown = Emotes::info("wave");
    EXPECT_EQ(unknown.id, "wave");
    EXPECT_EQ(unknown.label, "wave");
    EXPECT_EQ(unknown.tokens + unknown.diamonds, 0);
    EXPECT_TRUE(Emotes::is_sound_id("sirene"));
    EXPECT_FALSE(Emotes::is_sound_id("gg"));
    EXPECT_FALSE(Emotes::is_known_id("pop"));  // a clip, not something to send
    // The store sells by its own price list: both must name the same ids and prices,
    // and no row is priced in both currencies.
    size_t rows = 0;
    for (const auto* table : {&Emotes::EMOTES[0], &Emotes::SOUNDS[0]}) {
        const size_t n = table == &Emotes::EMOTES[0] ? Emotes::EMOTES.size() : Emotes::SOUNDS.size();
        for (size_t i = 0; i < n; ++i, ++rows) {
            const EmoteRow& r = table[i];
            const EmotePrice* p = ProgressStore::emote_price(r.id);
            ASSERT_NE(p, nullptr) << r.id;
            EXPECT_EQ(p->tokens, r.tokens) << r.id;
            EXPECT_EQ(p->diamonds, r.diamonds) << r.id;
            EXPECT_FALSE(r.tokens > 0 && r.diamonds > 0) << r.id;
        }
    }
    EXPECT_EQ(rows, 20u);
}

TEST(EmoteBubble, PopsInFadesAndWaves) {
    struct Case {
        double age, scale, opacity;
    } cases[] = {{0.0, 0.0, 1.0}, {0.09, 0.625, 1.0}, {0.18, 1.0, 1.0}, {1.0, 1.0, 1.0}, {2.225, 1.0, 0.5}, {2.4, 1.0, 0.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(Emotes::pop_scale(c.age), c.scale, 1e-9) << c.age;
        EXPECT_NEAR(Emotes::fade(c.age), c.opacity, 1e-9) << c.age;
    }
    EXPECT_DOUBLE_EQ(Emotes::wave_radius(0, 0), 30);
    EXPECT_DOUBLE_EQ(Emotes::wave_radius(0, 1), 42);
    EXPECT_DOUBLE_EQ(Emotes::wave_radius(0, 2), 54);
    // The waves run outward and start again at 30.
    EXPECT_NEAR(Emotes::wave_radius(0.5, 0), 50, 1e-9);
    EXPECT_NEAR(Emotes::wave_radius(0.9, 0), 30, 1e-9);
}

// A hub playing a flat level, for bubbles and clips in a real world.
struct EmoteRig : PlayRig {
    EmoteRig() : PlayRig(Json::array({flat()})) { start(); }
    static Json flat() {
        Json l = testing::small_level();
        l["traps"] = Json::array();
        return l;
    }
    std::vector<Emotes*> bubbles() const {
        std::vector<Emotes*> out;
        for (const auto& c : g->world->children())
            if (auto* e = dynamic_cast<Emotes*>(c.get())) out.push_back(e);
        return out;
    }
    std::vector<SoundPlayer*> clips() const {
        std::vector<SoundPlayer*> out;
        for (const auto& c : g->children())
            if (auto* s = dynamic_cast<SoundPlayer*>(c.get()); s && s->name().rfind("EmoteClip", 0) == 0) out.push_back(s);
        return out;
    }
};

TEST(EmoteBubble, FollowsItsTargetOnLayer20AndOutlivesIt) {
    EmoteRig r;
    auto* body = r.g->world->add<CanvasItem>("Body");
    body->set_position({400, 500});
    r.g->show_emote(0, "hi");  // over the own hero
    ASSERT_EQ(r.bubbles().size(), 1u);
    Emotes* own = r.bubbles()[0];
    EXPECT_EQ(own->z_index(), Emotes::Z);
    EXPECT_EQ(own->position(), static_cast<CanvasItem&>(r.player()).position() + Vec2(0, -105));

    auto* bubble = r.g->world->add<Emotes>();
    bubble->kind = "gg";
    bubble->follow = NodeRef<CanvasItem>(body);
    r.run(30);
    EXPECT_EQ(bubble->position(), Vec2(400, 395));
    body->queue_free();
    r.run(30);  // 1 s old: its body went, it stays where it was
    ASSERT_EQ(r.bubbles().size(), 2u);
    EXPECT_EQ(bubble->position(), Vec2(400, 395));
    EXPECT_NEAR(bubble->scale().x, 1.0, 1e-9);
    r.run(86);  // 2.4 s: both are gone
    EXPECT_TRUE(r.bubbles().empty());
}

TEST(EmoteClips, VolumesSoundSettingMissingFilesAndTheCap) {
    EmoteRig r;
    // The game's sound switched off does not silence the soundboard.
    r.g->store.data.settings.sound = false;
    r.g->show_emote(0, "honk");
    r.g->show_emote(0, "love");
    auto clips = r.clips();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_DOUBLE_EQ(clips[0]->volume_db(), -2.0);
    EXPECT_EQ(clips[0]->stream() != nullptr, true);
    EXPECT_DOUBLE_EQ(clips[1]->volume_db(), -8.0);  // "pop" for an emote
    EXPECT_TRUE(clips[0]->playing());

    // Only table sounds and the pop are clips: nothing else becomes a file name.
    EXPECT_EQ(Emotes::play(r.g, "../sfx/win"), nullptr);
    EXPECT_EQ(Emotes::play(r.g, "hi"), nullptr);
    // At most eight at once.
    for (int i = 0; i < 10; ++i) Emotes::play(r.g, "airhorn");
    EXPECT_EQ(Emotes::clips_playing(), Emotes::MAX_CLIPS);
    EXPECT_EQ(r.clips().size(), static_cast<size_t>(Emotes::MAX_CLIPS));
    r.run_seconds(6);  // every clip has ended and freed itself
    EXPECT_EQ(Emotes::clips_playing(), 0);
    EXPECT_TRUE(r.clips().empty());

    // A sound whose clip is missing shows its bubble silently.
    const auto empty = io::user_dir().parent_path() / "no-clips";
    std::filesystem::create_directories(empty);
    const auto packaged = io::data_root();
    io::set_data_root(empty);
    r.g->show_emote(0, "meow");
    io::set_data_root(packaged);
    EXPECT_TRUE(r.clips().empty());
    ASSERT_EQ(r.bubbles().size(), 1u);  // the earlier two have had their 2.4 s
    EXPECT_EQ(r.bubbles()[0]->kind, "meow");
}

TEST(EmoteRouting, OutsideARoomTheOwnHeroShowsItAndStrikesAPose) {
    struct Case {
        const char* id;
        const char* pose;
    } cases[] = {{"gg", "win"}, {"laugh", "win"}, {"love", "win"}, {"boing", "win"},
                 {"hi", "hello"}, {"honk", "hello"}, {"crown", "hello"}};
    for (const Case& c : cases) EXPECT_EQ(Game::emote_pose_for(c.id), c.pose) << c.id;

    EmoteRig r;
    r.g->send_emote("gg");
    r.g->send_emote("hi");  // within 1.2 s: nothing
    ASSERT_EQ(r.bubbles().size(), 1u);
    EXPECT_EQ(r.bubbles()[0]->kind, "gg");
    EXPECT_FALSE(r.bubbles()[0]->is_sound);
    r.run_seconds(1.25);
    r.g->send_emote("wkwk");
    ASSERT_EQ(r.bubbles().size(), 2u);
    EXPECT_TRUE(r.bubbles()[1]->is_sound);
}

}  // namespace
}  // namespace pz
