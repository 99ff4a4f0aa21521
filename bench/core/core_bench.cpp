// The scene tree's frame under load: a big tree of processing nodes, and many
// tweens and waiting tasks at once.
#include <benchmark/benchmark.h>

#include <deque>
#include <thread>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/task.hpp"
#include "engine/core/tween.hpp"

namespace pz {
namespace {

struct Busy : Node {
    double sum = 0;
    Busy() : Node("Busy") {
        set_process(true);
        set_physics_process(true);
    }
    void _process(double dt) override { sum += dt; }
    void _physics_process(double dt) override { sum -= dt; }
};

// `count` nodes below the root, breadth first, no deeper than `depth`.
std::vector<Node*> build_tree(SceneTree& tree, int count, int depth, int branching) {
    std::vector<Node*> all;
    std::deque<std::pair<Node*, int>> open{{tree.root(), 0}};
    while (static_cast<int>(all.size()) < count && !open.empty()) {
        auto [parent, level] = open.front();
        open.pop_front();
        if (level >= depth) continue;
        for (int i = 0; i < branching && static_cast<int>(all.size()) < count; ++i) {
            Node* n = parent->add<Busy>();
            all.push_back(n);
            open.emplace_back(n, level + 1);
        }
    }
    return all;
}

void BM_TickAndFrame10kNodes(benchmark::State& state) {
    SceneTree tree;
    build_tree(tree, 10000, 6, 5);
    tree.step(SceneTree::TICK_SECONDS);  // lists built once, outside the timing
    for (auto _ : state) {
        tree.step(SceneTree::TICK_SECONDS);  // one fixed tick and one frame step
        if (tree.ticks_last_frame() != 1) state.SkipWithError("expected one tick per frame");
    }
    state.counters["nodes"] = tree.node_count();
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_TickAndFrame10kNodes)->Unit(benchmark::kMicrosecond);

// The same tree with one node added and one freed every frame: the lists are rebuilt each time.
void BM_TickAndFrame10kNodesChanging(benchmark::State& state) {
    SceneTree tree;
    std::vector<Node*> nodes = build_tree(tree, 10000, 6, 5);
    Node* host = nodes[nodes.size() / 2];
    for (auto _ : state) {
        host->add<Busy>()->queue_free();
        tree.step(SceneTree::TICK_SECONDS);
    }
}
BENCHMARK(BM_TickAndFrame10kNodesChanging)->Unit(benchmark::kMicrosecond);

Task frame_loop() {
    for (;;) co_await next_frame();
}
Task seconds_loop() {
    for (;;) co_await seconds(SceneTree::TICK_SECONDS);
}
Task long_wait() { co_await seconds(3600.0); }
Task signal_loop(Signal<>* s) {
    for (;;) co_await wait(*s);
}

struct Pulse : Node {
    Signal<> beat;
    Pulse() : Node("Pulse") { set_process(true); }
    void _process(double) override { beat.emit(); }
};

void BM_TweensAndTasksOneFrame(benchmark::State& state) {
    SceneTree tree;
    Pulse* pulse = tree.root()->add<Pulse>();
    std::vector<double> values(1000);
    std::vector<Node*> owners;
    for (int i = 0; i < 100; ++i) owners.push_back(tree.root()->add<Node>("Owner"));
    for (int i = 0; i < 1000; ++i) {
        auto t = owners[i % 100]->create_tween();
        t->set_loops(0);
        double* v = &values[i];
        t->tween_property<double>([v](double x) { *v = x; }, 0.0, 1.0, 1.0).set_trans(Trans::Sine);
    }
    // A mix of waits: every frame, every tick's worth of seconds, a long timer, a signal each frame.
    for (int i = 0; i < 1000; ++i) {
        Node* o = owners[i % 100];
        switch (i % 4) {
            case 0: o->start_task(frame_loop()); break;
            case 1: o->start_task(seconds_loop()); break;
            case 2: o->start_task(long_wait()); break;
            default: o->start_task(signal_loop(&pulse->beat)); break;
        }
    }
    tree.step(SceneTree::TICK_SECONDS);
    for (auto _ : state) tree.step(SceneTree::TICK_SECONDS);
    benchmark::DoNotOptimize(values.data());
    state.counters["tasks"] = tree.tasks().live_count();
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_TweensAndTasksOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pz

BENCHMARK_MAIN();
