// One pose of a dressed figure, as every rendered frame of a view pays it: a
// winged hero with its floating effect group, and a sculpted figure with ear
// tips built from an in-memory mesh model. The counters give the draws (mesh
// nodes shown) of each figure after merging. Also each packaged mesh file read
// from its text (its size, parts and triangles), and each hero's common skin
// built as a dressed mesh figure (the triangles and draws it shows); the
// classic skins' first and later builds.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "heroes/avatar_frame.hpp"
#include "heroes/cat_model.hpp"
#include "heroes/legacy_face.hpp"
#include "heroes/legacy_kitty_face.hpp"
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

size_t triangles(const Node* n, bool shown = true) {
    size_t count = 0;
    for (const auto& c : n->children()) {
        const auto* p = dynamic_cast<const Pivot*>(c.get());
        const bool visible = shown && (!p || p->is_visible());
        if (const auto* m = dynamic_cast<const MeshNode*>(c.get()); visible && m && m->mesh())
            count += m->mesh()->triangle_count();
        count += triangles(c.get(), visible);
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

const char* const MESH_FILES[] = {"zuzu_v126",         "dudi_v126", "ruv_v126", "dodi_v126", "viva_v126",
                                  "zuzu_reference_m1", "dudi_cp8",  "ruv_cp9",  "dodi_cp10", "viva_cp11"};

void BM_ReadMeshFile(benchmark::State& state) {
    const char* name = MESH_FILES[state.range(0)];
    const std::string path = std::string("data/models/") + name + ".json";
    const auto text = io::read_file(io::packaged(path), MESH_FILE_MAX_BYTES);
    if (!text) {
        state.SkipWithError("the packaged file is missing");
        return;
    }
    MeshModel model;
    std::string error;
    for (auto _ : state) {
        MeshModel fresh;
        if (!parse_mesh_model(*text, path, fresh, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        model = std::move(fresh);
    }
    size_t tris = 0;
    for (const auto& [part, mesh] : model.meshes) tris += mesh->triangle_count();
    state.SetLabel(name);
    state.counters["kB"] = double(text->size()) / 1024;
    state.counters["parts"] = double(model.meshes.size());
    state.counters["triangles"] = double(tris);
}
BENCHMARK(BM_ReadMeshFile)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

void BM_BuildMeshHero(benchmark::State& state) {
    const int skin = int(state.range(0));
    const Outfit outfit = {{"hat", "crown"}, {"wings", "bat"}};
    int n = 0;
    for (auto _ : state) {
        AnimalModel m;
        m.build(skin, outfit);
        n = draws(&m);
        benchmark::DoNotOptimize(n);
    }
    AnimalModel m;
    m.build(skin, outfit);
    state.counters["draws"] = n;
    state.counters["triangles"] = double(triangles(&m));
}
BENCHMARK(BM_BuildMeshHero)->ArgName("skin")->Arg(24)->Arg(30)->Arg(36)->Arg(42)->Arg(48)->Unit(benchmark::kMillisecond);

}  // namespace


// ---- classic skins and avatar frames ----------------------------------------------------------

namespace {

// The first figure of a classic skin makes its profile: the sculpts and the
// rasterised images.
struct ProfileMaker : pz::LegacyFace {
    using LegacyFace::make_profile;
};

void BM_ClassicSkinFirstBuild(benchmark::State& state) {
    const pz::Color fur = pz::Color::hex(pz::AnimalModel::fur_of(0)), cream = pz::Color::hex(pz::AnimalModel::cream_of(0));
    for (auto _ : state) benchmark::DoNotOptimize(ProfileMaker::make_profile(0, fur, cream));
}
BENCHMARK(BM_ClassicSkinFirstBuild)->Unit(benchmark::kMillisecond);

// Every later figure of that skin shares the profile and pays for its parts only.
void BM_ClassicSkinLaterBuild(benchmark::State& state) {
    pz::AnimalModel first;
    first.build(0);
    for (auto _ : state) {
        pz::AnimalModel m;
        m.build(0);
        benchmark::DoNotOptimize(m.head);
    }
}
BENCHMARK(BM_ClassicSkinLaterBuild)->Unit(benchmark::kMillisecond);

// The tabby cats' library as the first tabby figure of a run reads it: the
// mesh library's text through the loader's checks, the expression atlas
// rasterised and the coat sheet decoded.
void BM_TabbyLibraryFirstRead(benchmark::State& state) {
    const auto geometry = io::read_file(io::packaged(LegacyKittyFace::GEOMETRY), MESH_FILE_MAX_BYTES).value_or("");
    const auto atlas = io::read_file(io::packaged(LegacyKittyFace::EXPRESSIONS), 1 << 20).value_or("");
    const auto coats = io::read_file(io::packaged(LegacyKittyFace::COATS), 16 << 20).value_or("");
    for (auto _ : state) {
        MeshModel m;
        std::string error;
        benchmark::DoNotOptimize(parse_mesh_model(geometry, LegacyKittyFace::GEOMETRY, m, error));
        benchmark::DoNotOptimize(io::rasterize_svg(atlas, LegacyKittyFace::ATLAS_SIZE, LegacyKittyFace::ATLAS_SIZE));
        benchmark::DoNotOptimize(io::decode_image(coats, "coats"));
    }
}
BENCHMARK(BM_TabbyLibraryFirstRead)->Unit(benchmark::kMillisecond);

// A later tabby figure shares the library and pays for its parts only.
void BM_TabbySkinLaterBuild(benchmark::State& state) {
    pz::AnimalModel first;
    first.build(7);
    for (auto _ : state) {
        pz::AnimalModel m;
        m.build(7);
        benchmark::DoNotOptimize(m.head);
    }
}
BENCHMARK(BM_TabbySkinLaterBuild)->Unit(benchmark::kMillisecond);

// The profile page's ten animated avatar frames: the canvas work of one frame
// in which all of them redraw.
void BM_TenAnimatedAvatarFrames(benchmark::State& state) {
    pz::SceneTree tree;
    std::vector<pz::AvatarFrame*> frames;
    for (int i = 0; i < 10; ++i) {
        auto* f = tree.root()->add<pz::AvatarFrame>();
        f->set_size({96, 96});
        f->set_border(1 + i % 8);
        frames.push_back(f);
    }
    for (auto _ : state) {
        tree.step(1.0 / 20);
        for (pz::AvatarFrame* f : frames) f->update_draw_list();
    }
}
BENCHMARK(BM_TenAnimatedAvatarFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return pz::bench::run_benchmarks(argc, argv); }
