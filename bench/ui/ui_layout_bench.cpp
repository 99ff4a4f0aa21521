// Building and laying out a menu page of about 500 controls (a header of
// labels and buttons over a scroll container holding a grid of cards), and
// laying it out again after the window changed size. Headless: layout only.
#include <benchmark/benchmark.h>

#include <thread>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/ui.hpp"

namespace {

using namespace pz;

StyleBoxFlat card_style() {
    StyleBoxFlat s(Color::hex("fff8ec"));
    s.set_border_width_all(3);
    s.set_border_color(Color(1, 1, 1, 1));
    s.set_corner_radius_all(26);
    s.set_content_margin(SIDE_LEFT, 18);
    s.set_content_margin(SIDE_RIGHT, 18);
    s.set_content_margin(SIDE_TOP, 12);
    s.set_content_margin(SIDE_BOTTOM, 12);
    s.set_shadow_size(10);
    s.set_shadow_offset({0, 6});
    return s;
}

// Returns the page and the number of controls in it.
std::pair<Control*, int> build_page(Node* parent) {
    int n = 0;
    // Counts each control and hands its pointer back with its own type, so setters can be chained
    // on the result.
    auto count = [&](auto* c) { ++n; return c; };
    auto* page = count(parent->add<MarginContainer>());
    page->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    page->set_margins(48, 36, 48, 36);
    auto* stack = count(page->add<VBoxContainer>(16.0));
    auto* header = count(stack->add<HBoxContainer>(18.0));
    count(header->add<Button>("<"))->set_custom_minimum_size({96, 96});
    auto* title = count(header->add<Label>("Koleksi Kostum"));
    title->set_font_size(44);
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    for (const char* v : {"12 480", "35", "4"}) count(header->add<Label>(v))->set_font_size(28);
    auto* scroll = count(stack->add<ScrollContainer>());
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    scroll->set_panel_style(card_style());
    auto* grid = count(scroll->add<GridContainer>(3));
    grid->set_separation(16, 16);
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    StyleBoxFlat face = card_style();
    int i = 0;
    // Ten controls exist before the first card (page, stack, header, one button, four labels,
    // scroll, grid) and each card adds five, so the loop ends at exactly 500 after 98 cards: 33
    // rows of three columns, the last holding two.
    while (n < 500) {
        auto* cell = count(grid->add<PanelContainer>());
        cell->set_panel_style(face);
        cell->set_h_size_flags(SIZE_EXPAND_FILL);
        auto* col = count(cell->add<VBoxContainer>(8.0));
        auto* name = count(col->add<Label>("Kucing Oranye " + std::to_string(i)));
        name->set_font_size(22);
        auto* note = count(col->add<Label>("Milikmu sejak hari pertama petualangan"));
        // With wrapping on, the note's height depends on the width its card gets, so a resize can
        // change row heights too.
        note->set_autowrap(true);
        note->set_font_size(17);
        auto* b = count(col->add<Button>(i % 2 ? "PAKAI" : "BELI 250"));
        b->set_custom_minimum_size({0, 64});
        ++i;
    }
    return {page, n};
}

void BM_BuildAndLayOutPage(benchmark::State& state) {
    SceneTree tree;
    int controls = 0;
    for (auto _ : state) {
        auto [page, n] = build_page(tree.root());
        // The size is read inside the timed part, as no tree step runs here; DoNotOptimize keeps
        // the compiler from dropping the read.
        benchmark::DoNotOptimize(page->size());
        controls = n;
        // Freeing is left out of the time but must happen each round, or pages would pile up under
        // the root and later rounds would measure a larger tree.
        state.PauseTiming();
        page->free_now();
        state.ResumeTiming();
    }
    state.counters["controls"] = controls;
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_BuildAndLayOutPage)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterResize(benchmark::State& state) {
    SceneTree tree;
    auto [page, n] = build_page(tree.root());
    // Built and read once before the loop, so the timed part holds only the resizes.
    benchmark::DoNotOptimize(page->size());
    bool wide = false;
    for (auto _ : state) {
        // Flipped before use, so the rounds set 320, 0, 320 and so on: each differs from the one
        // before.
        wide = !wide;
        // The page fills the viewport; a wider window gives it 320 more units.
        page->set_offset(SIDE_RIGHT, wide ? 320 : 0);
        benchmark::DoNotOptimize(page->size());
    }
    state.counters["controls"] = n;
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_RelayoutAfterResize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
