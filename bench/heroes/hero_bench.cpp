// One pose of a dressed figure, as every rendered frame of a view pays it: a
// winged hero with its floating effect group, and a sculpted figure with ear
// tips built from an in-memory mesh model. The counters give the draws (mesh
// nodes shown) of each figure after merging.
#include <benchmark/benchmark.h>

#include <functional>

#include "heroes/cat_model.hpp"
#include "physics/bench_level.hpp"

namespace {

using namespace pz;

int draws(const Node* n, bool shown = true) {
    int count = 0;
    for (const auto& c : n->children()) {
        const auto* p = dynamic_cast<const Pivot*>(c.get());
        const bool visible = shown && (!p || p->is_visible());
        if (visible && dynamic_cast<const MeshNode*>(c.get())) ++count;
        count += draws(c.get(), visible);
    }
    return count;
}

Mesh::Ptr part_mesh() {
    MeshArrays a;
    a.positions = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}};
    a.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    return Mesh::create(std::move(a));
}

struct Sculpted : AnimalModel {
    MeshModel model;
    MeshModel _v126_for(const SkinLook& look) override { return look.empty() ? MeshModel{} : model; }
};

void pose_loop(benchmark::State& state, AnimalModel& m) {
    double t = 0;
    const char* states[] = {"idle", "run", "jump", "win"};
    int i = 0;
    for (auto _ : state) {
        m.pose(t, states[(i++ / 120) % 4], 0.0, 1.0, 1.0 / 60);
        t += 1.0 / 60;
    }
    state.counters["draws"] = draws(&m);
}

void BM_PoseWingedHeroWithEffects(benchmark::State& state) {
    AnimalModel m;
    m.build(29, {{"wings", "phoenix"}, {"hat", "crown"}, {"glasses", "round"}, {"backpack", "rocket"}});
    pose_loop(state, m);
}
BENCHMARK(BM_PoseWingedHeroWithEffects);

void BM_PoseSculptedFigureWithEarTips(benchmark::State& state) {
    Sculpted m;
    for (const char* p : {"body", "head", "armL", "armR", "legL", "legR", "shoeL", "shoeR", "soleL", "soleR", "trimL",
                          "trimR", "tail", "earL", "earR", "earTipL", "earTipR", "shirt", "sleeveL", "sleeveR", "shorts"})
        m.model.add(p, part_mesh());
    m.model.anchors = {{"ear_pivot", {0.26, 0.5, -0.04}}, {"ear_rot", 0.16}, {"ear_tip_y", 0.45}};
    m.build(31);
    pose_loop(state, m);
    state.counters["ear_tips"] = double(m.ear_tips.size());
}
BENCHMARK(BM_PoseSculptedFigureWithEarTips);

void BM_BuildDressedFigure(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        AnimalModel m;
        m.build(33, {{"wings", "bat"}});
        n = draws(&m);
        benchmark::DoNotOptimize(n);
    }
    state.counters["draws"] = n;
}
BENCHMARK(BM_BuildDressedFigure);

}  // namespace

int main(int argc, char** argv) { return pz::bench::run_benchmarks(argc, argv); }
