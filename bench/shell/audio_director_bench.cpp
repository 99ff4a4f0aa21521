// One frame of the audio director with everything busy: both music slots in
// a crossfade, all ten effect players and all three voices playing, the
// footstep player made. The null device keeps the players as they are.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "shell/audio_director.hpp"

namespace {

void BM_AudioDirectorFrame(benchmark::State& state) {
    if (!std::getenv("PZ_DATA_ROOT")) pz::io::set_data_root(PZ_BUILD_DIR);
    pz::log::set_sink([](pz::log::Level, std::string_view) {});
    pz::AudioServer::main().use_null_device();
    pz::FakeClock clock;
    pz::SceneTree tree{clock};
    pz::ThreadedLoader loader(1);
    auto owned = std::make_unique<pz::AudioDirector>();
    owned->loader = &loader;
    auto* d = static_cast<pz::AudioDirector*>(tree.root()->add_child(std::move(owned)));
    d->_request_music("world0");
    d->set_context("menu");
    for (int i = 0; i < 10 && d->slot_context(0) != "menu"; ++i) {
        loader.wait_all();
        tree.step(0.1);
    }
    loader.wait_all();
    tree.step(0.0);
    d->set_context("world0");
    for (int i = 0; i < pz::AudioDirector::SFX_VOICES; ++i) d->play_sfx("win");
    for (const char* s : {"fox", "bear", "duck"}) d->play_voice(s);
    d->play_step();
    int busy = 0;
    for (pz::AudioPlayer* p : d->effect_players()) busy += p->playing();
    for (pz::AudioPlayer* p : d->voice_players()) busy += p->playing();
    for (auto _ : state) {
        d->step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(busy) + " effect and voice players busy");
    tree.root()->free_children();
    pz::log::set_sink({});
}
BENCHMARK(BM_AudioDirectorFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
