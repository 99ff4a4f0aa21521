// The audio director on a real output device (OpenAL's silent one under
// ALSOFT_DRIVERS=null), stepped by the wall clock over the generated music:
// the device's own time has to agree with the director's.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/loader/loader.hpp"
#include "shell/audio_director.hpp"

namespace pz {
namespace {

using Wall = std::chrono::steady_clock;

class RealDevice : public ::testing::Test {
protected:
    RealDevice() : tree(system_clock()), loader(1) {}
    ~RealDevice() override {
        tree.root()->free_children();
        AudioServer::main().use_null_device();
    }
    void SetUp() override {
        if (!AudioServer::main().open_device()) GTEST_SKIP() << "no audio device on this machine (not even OpenAL's null one)";
    }
    double since(Wall::time_point t) const { return std::chrono::duration<double>(Wall::now() - t).count(); }
    // Steps the tree by the wall clock until `done` or `limit` seconds; the seconds it took.
    double run_until(const std::function<bool()>& done, double limit) {
        const auto start = Wall::now();
        auto last = start;
        while (!done() && since(start) < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Wall::now();
            tree.step(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        return since(start);
    }

    SceneTree tree;
    ThreadedLoader loader;
};

TEST_F(RealDevice, MenuPlaysCrossfadesAndTheVictoryEnds) {
    auto owned = std::make_unique<AudioDirector>();
    owned->loader = &loader;
    AudioDirector* d = static_cast<AudioDirector*>(tree.root()->add_child(std::move(owned)));
    d->_request_music("world0");
    d->_request_music("victory");
    d->set_context("menu");

    // "menu" from its generated file, in time with the wall clock.
    run_until([&] { return d->slot_context(0) == "menu"; }, 5.0);
    ASSERT_EQ(d->slot_context(0), "menu");
    AudioPlayer* menu = d->music_player(0);
    ASSERT_TRUE(menu->playing());
    EXPECT_EQ(menu->stream()->name(), "assets/audio_v2/music_menu.ogg");
    const auto started = Wall::now();
    run_until([] { return false; }, 1.0);
    EXPECT_NEAR(menu->position(), since(started), 0.2);
    EXPECT_NEAR(d->slot_mix(0), 1.0, 1e-9);

    // The crossfade to "world0" is over within 0.7 s.
    run_until([&] { return d->is_cached("world0") && d->is_cached("victory"); }, 5.0);
    d->set_context("world0");
    const double fade = run_until([&] { return d->slot_context(1) == "world0" && d->slot_mix(1) >= 1.0 && d->slot_mix(0) <= 0.0; }, 3.0);
    EXPECT_LE(fade, 0.7);
    EXPECT_TRUE(d->music_player(1)->playing());

    // "victory" plays once, to its end, and its slot stays silent.
    d->set_context("victory");
    run_until([&] { return d->slot_context(d->active_slot()) == "victory"; }, 2.0);
    AudioPlayer* win = d->music_player(d->active_slot());
    ASSERT_TRUE(win->playing());
    const double length = win->stream()->duration();
    const double took = run_until([&] { return !win->playing(); }, length + 2.0);
    EXPECT_FALSE(win->playing());
    EXPECT_NEAR(took, length, 0.3);
    run_until([] { return false; }, 0.5);
    EXPECT_FALSE(d->music_player(0)->playing());
    EXPECT_FALSE(d->music_player(1)->playing());

    d->shutdown();
    std::vector<AudioPlayer*> all{d->music_player(0), d->music_player(1)};
    for (AudioPlayer* p : d->effect_players()) all.push_back(p);
    for (AudioPlayer* p : d->voice_players()) all.push_back(p);
    for (AudioPlayer* p : all) {
        EXPECT_FALSE(p->playing()) << p->name();
        EXPECT_FALSE(p->stream()) << p->name();
    }
}

}  // namespace
}  // namespace pz
