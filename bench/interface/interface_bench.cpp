// The interface layer's costs: a page rebuilt with its header and a 30-card
// scroll grid (aim: under 4 ms), one lobby rebuild as each arrow press makes
// it, headless so without the 3D render (aim: under 5 ms), one per-frame step
// on the HUD (aim: under 0.05 ms), one frame of a spinning prize wheel (aim:
// under 0.2 ms), the statistics page with its chest card (aim: under 6 ms)
// and the longest frame of the staged settings build (aim: under 4 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/core/scene_tree.hpp"
#include "interface/interface_rig.hpp"
#include "screens/premium_spin_wheel.hpp"

namespace pz {
namespace {

using bench::OwnHome;

struct Rig : bench::InterfaceRig {
    Rig() : InterfaceRig("interface") { run(2); }
};

void BM_RebuildHeaderAndGrid(benchmark::State& state) {
    Rig rig;
    Interface& ui = rig.ui();
    rig.game->page = "bench";
    for (auto _ : state) {
        ui.rebuild();
        ui.header("Koleksi");
        GridContainer* grid = ui.scroll_grid();
        for (int i = 0; i < 30; ++i) {
            VBoxContainer* card = ui.panel(grid);
            ui.label("Kartu " + std::to_string(i + 1), card, 24);
            ui.label("KLASIK", card, 16);
            ui.button("BELI  180", card, {});
            ui._rarity(card, 180);
        }
        // The frame that lays it out.
        rig.run(1);
    }
}
BENCHMARK(BM_RebuildHeaderAndGrid)->Unit(benchmark::kMillisecond);

void BM_LobbyRebuild(benchmark::State& state) {
    Rig rig;
    Interface& ui = rig.ui();
    rig.game->show_menu();
    rig.run(2);
    if (!ui.find_child("PlayNow", true)) {
        state.SkipWithError("no lobby was built");
        return;
    }
    for (auto _ : state) {
        ui.rebuild();
        // The frame that lays it out.
        rig.run(1);
    }
}
BENCHMARK(BM_LobbyRebuild)->Unit(benchmark::kMillisecond);

void BM_LoopStepOnTheHud(benchmark::State& state) {
    Rig rig;
    Interface& ui = rig.ui();
    rig.game->level_index = 0;
    rig.game->page = "game";
    ui.rebuild();
    rig.run(2);
    for (auto _ : state) ui._process(1.0 / 60.0);
}
BENCHMARK(BM_LoopStepOnTheHud)->Unit(benchmark::kMicrosecond);

// The wheel turns mechanically (needle, ticks, sweep) and its draw lists are
// brought up to date, as the frame before drawing does.
void BM_SpinningWheelFrame(benchmark::State& state) {
    OwnHome home("interface");
    FakeClock clock;
    SceneTree tree(clock);
    auto* wheel = tree.root()->add<PremiumSpinWheel>();
    wheel->set_size({438, 438});
    wheel->set_tier(2);
    update_draw_lists(tree.root());
    wheel->begin();
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 150 == 0) wheel->begin();
        wheel->advance(wheel->angle + 0.07, true);
        clock.advance(1.0 / 60);
        tree.step(1.0 / 60);
        update_draw_lists(tree.root());
    }
}
BENCHMARK(BM_SpinningWheelFrame)->Unit(benchmark::kMicrosecond);

// As a player sees it: motion on, a chest ready to open (its icon wiggles)
// and a claimable achievement (its button pulses).
void BM_StatisticsPage(benchmark::State& state) {
    Rig rig;
    Interface& ui = rig.ui();
    for (int l = 1; l <= 12; ++l) rig.game->store.data.stars[std::to_string(l)] = 3;
    rig.game->store.data.settings.motion = true;
    rig.game->page = "statistics";
    ui.rebuild();
    rig.run(1);
    auto* open = dynamic_cast<Button*>(ui.find_child("OpenChest", true));
    if (!open || open->is_disabled() || !ui.find_child("Claim", true)) {
        state.SkipWithError("the page lacks a ready chest card or a claim");
        return;
    }
    for (auto _ : state) {
        ui.rebuild();
        rig.run(1);
    }
}
BENCHMARK(BM_StatisticsPage)->Unit(benchmark::kMillisecond);

// Each iteration builds the settings page anew; the time counted is its
// longest frame (the first, with the graphics section, or one of the
// slider frames).
void BM_SettingsLongestStage(benchmark::State& state) {
    Rig rig;
    Interface& ui = rig.ui();
    for (auto _ : state) {
        rig.game->page = "menu";
        ui.rebuild();
        rig.run(1);
        ++rig.game->store.data.coins;  // the kept page no longer fits: a full build
        double longest = 0;
        auto t0 = std::chrono::steady_clock::now();
        rig.game->page = "settings";
        ui.rebuild();
        rig.run(1);
        longest = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int frames = 1;
        while (ui.settings_building) {
            t0 = std::chrono::steady_clock::now();
            rig.run(1);
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            ++frames;
        }
        // A page shown again from the cache takes one frame; the staged build, two sliders a frame, four.
        if (frames < 4) {
            state.SkipWithError("the settings page was not built anew");
            return;
        }
        state.SetIterationTime(longest);
    }
}
BENCHMARK(BM_SettingsLongestStage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pz

BENCHMARK_MAIN();
