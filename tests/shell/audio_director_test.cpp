// The audio director on the null device, stepped by a fake clock, over the
// generated sounds (linked into a data root of its own so that a test can
// replace or remove one file).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "shell/audio_director.hpp"
#include "shell/progress_record.hpp"
#include "shell/level_fixture.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

using testing::LogCapture;

// Runs AudioDirector instances on the null device in a tree whose time moves only when a test
// steps it, so fades, gates and playback positions can be checked to a hundredth of a second. Each
// test works in a data root made of links to the generated sounds, where it can break or remove a
// file before the director looks for it. The usual path is make, then a request or set_context,
// then run, which lets loads finish and steps frames. The audio server and the data root are
// shared by the whole process, so the destructor resets both.
class Director : public ::testing::Test {
protected:
    Director() : tree(clock), loader(1) {
        AudioServer::main().use_null_device();
        // Bus volumes and mutes outlive a test, since the server is shared, and the first test
        // expects them at their defaults.
        AudioServer::main().reset_buses();
        // Read before set_data_root below, because afterwards data_root would name the new root
        // and no longer lead to the generated files.
        real = io::data_root();
        root = io::user_dir().parent_path() / "audio-root";
        // create_symlink throws when the name exists, so links left by a run that was cut short
        // have to go first.
        fs::remove_all(root);
        for (const char* dir : {"assets/audio_v2", "assets/animal_voices", "assets/sfx_v125"}) {
            fs::create_directories(root / dir);
            for (const auto& e : fs::directory_iterator(real / dir)) fs::create_symlink(e.path(), root / dir / e.path().filename());
        }
        io::set_data_root(root);
    }
    ~Director() override {
        // Members are destroyed in reverse order, the loader before the tree, and a director holds
        // a plain pointer to the loader; so the directors have to go here, while both still exist.
        tree.root()->free_children();
        io::set_data_root({});
        fs::remove_all(root);
        AudioServer::main().use_null_device();
    }

    AudioDirector* make() {
        auto d = std::make_unique<AudioDirector>();
        d->loader = &loader;
        return static_cast<AudioDirector*>(tree.root()->add_child(std::move(d)));
    }
    // Frames of `dt` for `seconds`; finished loads are there before each frame.
    void run(double seconds, double dt = 0.01) {
        // Rounded because a quotient can land just under a whole number: 0.29 / 0.01 is slightly
        // below 29 and a plain cast would give 28 frames.
        const int n = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i) {
            loader.wait_all();
            tree.step(dt);
        }
    }
    void write(const std::string& rel, const std::string& bytes) {
        // The name is usually a link, and writing through it would overwrite the generated file
        // itself.
        fs::remove(root / rel);
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
    // Reads from the generated files, not from the test's root, so the bytes are intact even after
    // a name was replaced; a failed read gives an empty string.
    std::string real_bytes(const std::string& rel) { return io::read_file(real / rel, 64u << 20).value_or(""); }
    static int playing(const std::vector<AudioPlayer*>& pool) {
        int n = 0;
        for (AudioPlayer* p : pool) n += p->playing();
        return n;
    }

    FakeClock clock;
    SceneTree tree;
    ThreadedLoader loader;
    fs::path real, root;
};

TEST_F(Director, PlayersConstantsAndDefaults) {
    AudioDirector* d = make();
    std::vector<std::string> names;
    for (const auto& c : d->children()) names.push_back(c->name());
    std::vector<std::string> want = {"MusicA", "MusicB"};
    for (int i = 0; i < 10; ++i) want.push_back(strf("SFX%02d", i));
    for (int i = 0; i < 3; ++i) want.push_back(strf("Voice%02d", i));
    // Comparing whole lists fixes the order as well as the names, and 2 + 10 + 3 leaves no room
    // for a further child.
    EXPECT_EQ(names, want);
    EXPECT_EQ(d->music_player(0)->bus(), AudioBus::Music);
    EXPECT_EQ(d->music_player(1)->bus(), AudioBus::Music);
    for (AudioPlayer* p : d->effect_players()) EXPECT_EQ(p->bus(), AudioBus::SFX);
    for (AudioPlayer* p : d->voice_players()) EXPECT_EQ(p->bus(), AudioBus::SFX);
    // Without Always the players and the director would stop with a paused tree, and the gate
    // could not close during a pause.
    for (const auto& c : d->children()) EXPECT_EQ(c->process_mode(), ProcessMode::Always) << c->name();
    EXPECT_EQ(d->process_mode(), ProcessMode::Always);

    const Json snap = d->debug_snapshot();
    EXPECT_EQ(snap.size(), 14u);
    for (const char* k : {"voice_active", "voice_db", "context", "slots", "mix", "gate", "paused", "focused", "sfx_active",
                          "sfx_accepted", "music_cache", "sfx_cache", "settings", "music_db"})
        EXPECT_TRUE(snap.contains(k)) << k;
    EXPECT_DOUBLE_EQ(snap["settings"]["master_volume"].get<double>(), 0.85);
    EXPECT_DOUBLE_EQ(snap["settings"]["music_volume"].get<double>(), 0.65);
    EXPECT_DOUBLE_EQ(snap["settings"]["sfx_volume"].get<double>(), 0.9);
    EXPECT_DOUBLE_EQ(snap["settings"]["voice_volume"].get<double>(), 0.9);
    // Volumes are put on the players; the buses stay at 0 dB even though the default music volume
    // is 0.65.
    EXPECT_EQ(AudioServer::main().bus_volume_db(AudioBus::Music), 0.0);
    EXPECT_FALSE(AudioServer::main().is_bus_mute(AudioBus::SFX));
}

TEST_F(Director, AskingForThePlayingOrTheFadingContext) {
    AudioDirector* d = make();
    d->set_context("menu");
    run(1.0);
    ASSERT_EQ(d->slot_context(0), "menu");
    EXPECT_DOUBLE_EQ(d->slot_mix(0), 1.0);
    const double at = d->music_player(0)->position();
    d->set_context("menu");
    run(0.2);
    EXPECT_EQ(d->slot_context(0), "menu");
    EXPECT_NEAR(d->music_player(0)->position(), at + 0.2, 0.02) << "no restart";
    EXPECT_DOUBLE_EQ(d->slot_mix(0), 1.0);

    // world0 fades in on the other slot; asking for menu again fades it back, from where it was.
    d->_request_music("world0");
    // Frames for the load to finish, so the switch to world0 starts its fade at once and does not
    // wait for a file.
    run(0.05);
    d->set_context("world0");
    run(0.2);
    ASSERT_EQ(d->slot_context(1), "world0");
    const double menu_at = d->music_player(0)->position();
    EXPECT_GT(d->slot_mix(0), 0.02);
    d->set_context("menu");
    EXPECT_EQ(d->active_slot(), 0);
    run(0.6);
    EXPECT_EQ(d->slot_context(0), "menu");
    EXPECT_DOUBLE_EQ(d->slot_mix(0), 1.0);
    EXPECT_NEAR(d->music_player(0)->position(), menu_at + 0.6, 0.03) << "faded back, not restarted";
    run(0.05);
    EXPECT_EQ(d->slot_context(1), "") << "the silent slot let its track go";
    EXPECT_FALSE(d->music_player(1)->playing());
}

TEST_F(Director, ASwitchWhileTheOtherSlotIsAudibleWaitsForItToFallSilent) {
    AudioDirector* d = make();
    for (const char* c : {"menu", "world0", "world1"}) d->_request_music(c);
    d->set_context("menu");
    run(1.0);
    d->set_context("world0");
    run(0.2);
    ASSERT_EQ(d->slot_context(1), "world0");
    ASSERT_GT(d->slot_mix(0), 0.02);
    // Slot 1 holds world0 and slot 0 is still fading menu out, so world1 finds no free slot and
    // waits as the pending context.
    d->set_context("world1");
    EXPECT_EQ(d->pending_context(), "world1");
    // A full fade takes 0.6 s, so menu would need about 0.4 s more at the usual rate. With a
    // context waiting it falls silent within these 0.08 s.
    run(0.08);
    EXPECT_EQ(d->slot_context(0), "world1");
    EXPECT_LT(d->slot_mix(0), 0.001);
    EXPECT_NEAR(d->music_player(0)->position(), 0.0, 0.011);
    EXPECT_EQ(d->pending_context(), "");
    run(0.3);
    // The fade is linear: 0.3 s of 0.6 s gives 0.5, and the next 0.3 s completes it.
    EXPECT_NEAR(d->slot_mix(0), 0.5, 1e-6);
    run(0.3);
    EXPECT_NEAR(d->slot_mix(0), 1.0, 1e-9);
    EXPECT_NEAR(d->slot_mix(1), 0.0, 1e-9);
}

TEST_F(Director, OneShotsPlayOnceAndLoopsLoopOverTheirWholeLength) {
    AudioDirector* d = make();
    for (const char* c : AudioDirector::MUSIC_CONTEXTS) {
        // The cache keeps six, so each is checked as it arrives.
        d->_request_music(c);
        run(0.01);
        const auto& s = d->cached_music(c);
        ASSERT_TRUE(s) << c;
        EXPECT_EQ(s->loop(), !AudioDirector::is_one_shot(c)) << c;
        if (s->loop()) {
            EXPECT_EQ(s->loop_begin(), 0) << c;
            EXPECT_EQ(s->loop_end(), s->frames()) << c;
        }
    }
    d->set_context("victory");
    run(0.05);
    ASSERT_EQ(d->slot_context(d->active_slot()), "victory");
    AudioPlayer* p = d->music_player(d->active_slot());
    run(d->cached_music("victory")->duration() + 0.1);
    EXPECT_FALSE(p->playing());
    // Two more seconds show that nothing follows a one-shot: neither a repeat nor an earlier
    // context.
    run(2.0);
    EXPECT_FALSE(d->music_player(0)->playing());
    EXPECT_FALSE(d->music_player(1)->playing());
}

TEST_F(Director, WhatMayPlayUnderEachSetting) {
    struct Case {
        const char* what;
        Json settings;
        bool effects, voices, music;
    };
    // A volume of 0 counts as off: the sound is refused, not played silently. The sound switch
    // covers effects and voices but not music, while mute and a master volume of 0 cover all
    // three.
    const Case cases[] = {
        {"defaults", Json::object(), true, true, true},
        {"effects volume 0", {{"sfx_volume", 0.0}}, false, true, true},
        {"voice volume 0", {{"voice_volume", 0.0}}, true, false, true},
        {"sound off", {{"sound", false}}, false, false, true},
        {"music off", {{"music", false}}, true, true, false},
        {"music volume 0", {{"music_volume", 0.0}}, true, true, false},
        {"mute", {{"mute", true}}, false, false, false},
        {"master 0", {{"master_volume", 0.0}}, false, false, false},
    };
    for (const Case& c : cases) {
        // configure keeps settings it is not given, so every case needs a director of its own.
        AudioDirector* d = make();
        d->configure(c.settings);
        const uint64_t before = d->sfx_accepted();
        d->play_sfx("coin");
        d->play_voice("fox");
        EXPECT_EQ(d->sfx_accepted() - before, c.effects ? 1u : 0u) << c.what;
        EXPECT_EQ(playing(d->effect_players()), c.effects ? 1 : 0) << c.what;
        EXPECT_EQ(playing(d->voice_players()), c.voices ? 1 : 0) << c.what;
        EXPECT_EQ(d->music_allowed(), c.music) << c.what;
        d->free_now();
    }
    // Turning the sound off stops what already plays.
    AudioDirector* d = make();
    d->play_sfx("win");
    d->play_voice("duck");
    // No frame runs between this call and the check, so configure itself has to stop the players.
    d->configure(Json{{"sound", false}});
    EXPECT_EQ(playing(d->effect_players()) + playing(d->voice_players()), 0);
}

TEST_F(Director, FocusAndPauseSilenceEffectsAtOnceAndGateTheMusic) {
    AudioDirector* d = make();
    d->set_context("menu");
    run(1.0);
    d->play_sfx("win");
    d->play_voice("bear");
    AudioPlayer* m = d->music_player(0);
    ASSERT_TRUE(m->playing());
    d->set_focus(false);
    EXPECT_EQ(playing(d->effect_players()) + playing(d->voice_players()), 0);
    // Music is faded by the gate and then paused, not stopped, so its position is kept for the
    // return of focus.
    run(0.08);
    EXPECT_DOUBLE_EQ(d->gate(), 0.0);
    EXPECT_TRUE(m->is_paused());
    const double at = m->position();
    run(0.5);
    EXPECT_DOUBLE_EQ(m->position(), at);
    d->play_sfx("coin");
    EXPECT_EQ(playing(d->effect_players()), 0) << "nothing plays without focus";
    d->set_focus(true);
    EXPECT_FALSE(m->is_paused());
    run(0.18);
    EXPECT_NEAR(d->gate(), 1.0, 1e-9);
    EXPECT_NEAR(m->position(), at + 0.18, 0.011) << "resumed where it paused";

    // The application's own notification reaches the director without the hub.
    Input::main().push_focus(false);
    Input::main().dispatch();
    EXPECT_FALSE(d->is_focused());
    Input::main().push_focus(true);
    Input::main().dispatch();
    EXPECT_TRUE(d->is_focused());

    // The game's pause, and a paused tree, silence the same way.
    d->play_voice("bear");
    d->set_paused(true);
    EXPECT_EQ(playing(d->voice_players()), 0);
    EXPECT_FALSE(d->effects_allowed());
    // Lifted first, so that the refusal below comes from the tree's pause alone.
    d->set_paused(false);
    tree.set_paused(true);
    EXPECT_FALSE(d->voices_allowed());
    run(0.1);
    EXPECT_TRUE(m->is_paused()) << "the director runs in a paused tree and closes its gate";
    tree.set_paused(false);
    run(0.2);
    EXPECT_FALSE(m->is_paused());
}

TEST_F(Director, TheFirstChoiceFileWinsAndDecodesAtOnce) {
    write("assets/music_v12/menu.ogg", real_bytes("assets/audio_v2/music_world2.ogg"));
    AudioDirector* d = make();
    d->set_context("menu");
    ASSERT_TRUE(d->is_cached("menu")) << "read and decoded inside the call";
    EXPECT_FALSE(d->is_loading("menu"));
    EXPECT_EQ(d->cached_music("menu")->name(), "assets/music_v12/menu.ogg");
    tree.step(0.01);  // applied after the step it was asked in
    EXPECT_EQ(d->slot_context(0), "menu");
    EXPECT_TRUE(d->music_player(0)->playing());
    // A broken first choice falls back to the packaged file.
    write("assets/music_v12/race.ogg", "OggS not really");
    // The first choice cannot be decoded, so the packaged file goes to the background loader; the
    // context counts as failed only when that file is bad too.
    d->_request_music("race");
    EXPECT_TRUE(d->is_loading("race"));
    run(0.02);
    EXPECT_TRUE(d->is_cached("race"));
    EXPECT_FALSE(d->has_failed("race"));
}

TEST_F(Director, MusicTheWarmUpKeptIsTakenFromItsTable) {
    std::map<std::string, std::shared_ptr<AudioStream>> kept;
    AudioDirector* d = make();
    d->preloaded = [&](const std::string& path) {
        auto it = kept.find(path);
        return it == kept.end() ? nullptr : it->second;
    };
    // Kept before the director asks: nothing is loaded again.
    const std::string menu = AudioDirector::second_choice_music("menu");
    kept[menu] = AudioStream::from_file(io::packaged(menu));
    d->set_context("menu");
    EXPECT_TRUE(d->is_cached("menu"));
    EXPECT_FALSE(d->is_loading("menu"));
    EXPECT_EQ(loader.status(menu), LoadStatus::Unknown);
    tree.step(0.01);
    EXPECT_EQ(d->slot_context(0), "menu");

    // Asked for while the warm-up's own load of it runs, and the warm-up takes the result first.
    const std::string world0 = AudioDirector::second_choice_music("world0");
    ASSERT_TRUE(loader.request(world0, LoadKind::Sound));
    d->_request_music("world0");
    EXPECT_TRUE(d->is_loading("world0"));
    loader.wait_all();
    // take leaves nothing in the loader for the director, so at the next step it has to look in
    // the table again before it calls the load failed.
    kept[world0] = loader.take(world0)->sound;
    tree.step(0.01);
    EXPECT_TRUE(d->is_cached("world0"));
    EXPECT_FALSE(d->has_failed("world0"));
    EXPECT_FALSE(kept[world0]->loop()) << "the table's stream keeps its own settings";
    // The table's stream does not loop and the director's does, so the director must hold an
    // object of its own.
    EXPECT_TRUE(d->cached_music("world0")->loop());
}

TEST_F(Director, BadMusicFilesFailOnceAndTheMusicGoesOn) {
    std::string ogg = real_bytes("assets/audio_v2/music_race.ogg");
    std::string bad_wav = "RIFF\x24\x00\x00\x00WAVEfmt \x02\x00\x00\x00\x01\x00";
    bad_wav.resize(64, '\0');
    struct Case {
        const char* context;
        std::string bytes;  // empty with `remove` for a missing file
        bool remove;
    };
    const Case cases[] = {
        {"race", ogg.substr(0, ogg.size() / 2), false},
        {"coop", bad_wav, false},
        {"boss", "", false},
        {"danger", "", true},
    };
    for (const Case& c : cases) {
        const std::string rel = AudioDirector::second_choice_music(c.context);
        if (c.remove) fs::remove(root / rel);
        else write(rel, c.bytes);
    }
    AudioDirector* d = make();
    d->set_context("menu");
    run(1.0);
    LogCapture log;
    for (const Case& c : cases) {
        d->set_context(c.context);
        run(0.05);
        EXPECT_TRUE(d->has_failed(c.context)) << c.context;
        EXPECT_FALSE(d->is_cached(c.context)) << c.context;
        EXPECT_EQ(d->slot_context(d->active_slot()), "menu") << c.context;
        EXPECT_TRUE(d->music_player(d->active_slot())->playing()) << c.context;
        // Both ways of asking are tried again; one log line in total shows that a failure is
        // remembered.
        d->set_context(c.context);
        d->_request_music(c.context);
        run(0.05);
        EXPECT_EQ(log.count("music \"" + std::string(c.context) + "\""), 1) << c.context;
        EXPECT_FALSE(d->is_loading(c.context)) << "never tried again: " << c.context;
    }
    // Still at full level after four failures: no fade is begun for music that cannot play.
    EXPECT_NEAR(d->slot_mix(d->active_slot()), 1.0, 1e-9);
}

TEST_F(Director, AWavMusicFileIsCopiedAndLoopsOverItsLength) {
    write(AudioDirector::second_choice_music("coop"), real_bytes("assets/audio_v2/sfx_win.wav"));
    AudioDirector* d = make();
    d->_request_music("coop");
    run(0.02);
    const auto& s = d->cached_music("coop");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->format(), AudioFormat::Wav);
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(s->loop_begin(), 0);
    EXPECT_EQ(s->loop_end(), s->frames());
}

TEST_F(Director, ConfigureKeepsWhatItCannotUse) {
    struct Case {
        const char* what;
        Json settings;
        const char* key;
        Json expect;
    };
    // A value of the wrong type leaves the setting alone, a number out of range is clamped to 0 to
    // 1, and NaN or infinity becomes 0, so infinity is not taken as full volume. Switches take
    // only true or false: 1 does not mute.
    const Case cases[] = {
        {"a text volume", {{"music_volume", "loud"}}, "music_volume", 0.65},
        {"a null volume", {{"master_volume", nullptr}}, "master_volume", 0.85},
        {"not finite", {{"sfx_volume", std::nan("")}}, "sfx_volume", 0.0},
        {"infinite", {{"voice_volume", INFINITY}}, "voice_volume", 0.0},
        {"above 1", {{"music_volume", 3.5}}, "music_volume", 1.0},
        {"below 0", {{"master_volume", -2}}, "master_volume", 0.0},
        {"a number switch", {{"mute", 1}}, "mute", false},
        {"a text switch", {{"sound", "no"}}, "sound", true},
        {"a real switch", {{"music", false}}, "music", false},
        {"not an object", Json::array({1, 2}), "master_volume", 0.85},
    };
    for (const Case& c : cases) {
        AudioDirector* d = make();
        d->configure(c.settings);
        EXPECT_EQ(d->debug_snapshot()["settings"][c.key], c.expect) << c.what;
        d->free_now();
    }
}

TEST_F(Director, MissingEffectsAndVoices) {
    AudioDirector* d = make();
    fs::remove(root / AudioDirector::effect_file("jump"));
    d->play_sfx("jump");
    EXPECT_EQ(d->sfx_accepted(), 0u);
    // A missing effect is not remembered as failed, unlike music, so restoring the link is enough.
    fs::create_symlink(real / AudioDirector::effect_file("jump"), root / AudioDirector::effect_file("jump"));
    d->play_sfx("jump");
    EXPECT_EQ(d->sfx_accepted(), 1u) << "looked up again at its next use";

    fs::remove(root / AudioDirector::voice_file("fox"));
    d->play_voice("fox");
    d->play_voice("");
    // The first entry is the jump that played, so the refused one left none. The other two record
    // the voice asked for, with an empty name taken as cat, though both play the meow file.
    ASSERT_EQ(d->played.size(), 3u);
    EXPECT_EQ(d->played[1].name, "voice:fox");
    EXPECT_EQ(d->played[2].name, "voice:cat");
    for (AudioPlayer* p : d->voice_players())
        if (p->playing()) EXPECT_NE(p->stream()->name().find("sfx_meow"), std::string::npos);
    d->free_now();

    // The meow file is both the cat's voice and the substitute for a missing one, so without it
    // fox and cat both have nothing to play.
    fs::remove(root / AudioDirector::effect_file("meow"));
    d = make();
    d->play_voice("fox");
    d->play_voice("cat");
    EXPECT_EQ(playing(d->voice_players()), 0) << "without the meow file the voice stays silent";
}

TEST_F(Director, PoolsAliasesAndPitches) {
    AudioDirector* d = make();
    d->play_step();
    const size_t players = d->children().size();
    for (int i = 0; i < 11; ++i) d->play_sfx("win");
    // Steps use a player of their own: the one above neither counts as accepted nor takes one of
    // the ten.
    EXPECT_EQ(d->sfx_accepted(), 10u) << "the eleventh is dropped";
    EXPECT_EQ(playing(d->effect_players()), 10);

    for (const char* s : {"bunny", "panda", "fox"}) d->play_voice(s);
    AudioPlayer* oldest = d->voice_players().front();
    ASSERT_NE(oldest->stream()->name().find("bunny"), std::string::npos);
    d->play_voice("bear");
    // The list runs from the oldest voice to the newest, so a reused player moves to the back. A
    // full effect pool drops the new sound; a full voice pool drops the oldest.
    EXPECT_EQ(d->voice_players().back(), oldest) << "the oldest voice is cut off and reused";
    EXPECT_NE(oldest->stream()->name().find("bear"), std::string::npos);
    EXPECT_EQ(playing(d->voice_players()), 3);
    for (const auto& p : d->played)
        if (p.name.rfind("voice:", 0) == 0) {
            EXPECT_GE(p.pitch, 0.96);
            EXPECT_LE(p.pitch, 1.04);
        }
    d->play_voice("duck", 1.5);
    // The spread is 4 % of the pitch asked for: 1.5 gives 1.44 to 1.56.
    EXPECT_NEAR(d->played.back().pitch, 1.5, 1.5 * 0.04 + 1e-9);

    for (int i = 0; i < 30; ++i) d->play_step();
    EXPECT_GE(d->step_player()->pitch(), 0.88);
    EXPECT_LE(d->step_player()->pitch(), 1.12);
    EXPECT_EQ(d->children().size(), players) << "no player is made during play";

    // All ten effect players are busy with win; two seconds let them end, or the next six would be
    // dropped.
    run(2.0);
    d->played.clear();
    for (const char* n : {"death", "death", "death", "death", "victory", "purchase"}) d->play_sfx(n);
    std::vector<std::string> names;
    for (const auto& p : d->played) names.push_back(p.name);
    // death cycles through three sounds, so the fourth use is death0 again; victory and purchase
    // are other names for win and buy.
    EXPECT_EQ(names, (std::vector<std::string>{"death0", "death1", "death2", "death0", "win", "buy"}));

    run(2.0);
    // Holds for one effect only: coin takes 1.14 and jump is back at 1.0.
    d->next_pitch = 1.14;
    d->play_sfx("coin");
    d->play_sfx("jump");
    EXPECT_DOUBLE_EQ(d->effect_players()[0]->pitch(), 1.14);
    EXPECT_DOUBLE_EQ(d->effect_players()[1]->pitch(), 1.0);
    EXPECT_EQ(d->children().size(), players);
}

TEST_F(Director, TheMusicCacheKeepsSixAndNeverWhatIsInUse) {
    AudioDirector* d = make();
    const char* asked[] = {"menu", "world0", "world1", "world2", "world3", "world4", "race", "coop"};
    for (const char* c : asked) {
        d->set_context(c);
        // Shorter than the 0.6 s fade, so slots and a waiting context overlap while the cache is
        // being trimmed.
        run(0.1);
        EXPECT_LE(d->music_cache_size(), AudioDirector::MUSIC_CACHE_LIMIT) << c;
        EXPECT_TRUE(d->is_cached(c)) << c;
        for (int s = 0; s < 2; ++s)
            if (!d->slot_context(s).empty()) EXPECT_TRUE(d->is_cached(d->slot_context(s))) << c;
        if (!d->pending_context().empty()) EXPECT_TRUE(d->is_cached(d->pending_context()));
    }
    // Eight contexts were asked for and six fit; a stream that was dropped does not count as
    // failed.
    EXPECT_FALSE(d->is_cached("menu")) << "the oldest unused stream went first";
    EXPECT_FALSE(d->has_failed("menu"));
}

TEST_F(Director, VolumesFollowTheSettingsEveryFrame) {
    AudioDirector* d = make();
    d->set_context("menu");
    run(1.0);
    EXPECT_NEAR(d->music_player(0)->volume_db(), 20 * std::log10(0.85 * 0.65), 1e-9);
    EXPECT_NEAR(d->music_player(0)->volume_db(), -5.15, 0.01);
    d->configure(Json{{"music_volume", 0.5}, {"sfx_volume", 0.4}, {"voice_volume", 0.3}});
    d->play_step();
    tree.step(0.01);
    EXPECT_NEAR(d->music_player(0)->volume_db(), 20 * std::log10(0.85 * 0.5), 1e-9);
    // Player 3 has played nothing: idle players get the volume too.
    EXPECT_NEAR(d->effect_players()[3]->volume_db(), 20 * std::log10(0.85 * 0.4), 1e-9);
    EXPECT_NEAR(d->voice_players()[2]->volume_db(), 20 * std::log10(0.85 * 0.3), 1e-9);
    // Steps are effects at 0.32 of the level: 0.85 × 0.4 × 0.32 = 0.1088, about -19.3 dB.
    EXPECT_NEAR(d->step_player()->volume_db(), 20 * std::log10(0.85 * 0.4 * 0.32), 1e-9);
    EXPECT_DOUBLE_EQ(d->music_player(1)->volume_db(), AudioDirector::SILENT_DB);
    d->configure(Json{{"master_volume", 0.00005}});
    tree.step(0.01);
    // 0.00005 × 0.4 = 0.00002 would come to about -94 dB; so small a gain is set to SILENT_DB,
    // like an idle music slot.
    EXPECT_DOUBLE_EQ(d->effect_players()[0]->volume_db(), AudioDirector::SILENT_DB);
}

TEST_F(Director, ShutdownStopsEverythingAndIsSafeTwice) {
    AudioDirector* d = make();
    d->set_context("menu");
    d->_request_music("world3");  // still loading, perhaps
    tree.step(0.01);
    d->play_sfx("coin");
    d->play_voice("koala");
    d->play_step();
    d->shutdown();
    d->shutdown();
    for (int s = 0; s < 2; ++s) EXPECT_FALSE(d->music_player(s)->stream()) << s;
    for (AudioPlayer* p : d->effect_players()) EXPECT_FALSE(p->playing() || p->stream());
    for (AudioPlayer* p : d->voice_players()) EXPECT_FALSE(p->playing() || p->stream());
    EXPECT_FALSE(d->step_player()->stream());
    EXPECT_EQ(d->music_cache_size(), 0);
    EXPECT_FALSE(d->is_loading("world3"));
    // After shutdown requests are ignored, and the one accepted effect is the coin from before it.
    d->set_context("world0");
    d->play_sfx("coin");
    run(0.1);
    EXPECT_FALSE(d->music_player(0)->playing());
    EXPECT_EQ(d->sfx_accepted(), 1u);
}

}  // namespace
}  // namespace pz
