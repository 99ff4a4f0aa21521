// One render of the pursuer's monster (160 x 160, 22 pieces) drawn with GL
// (software GL under Xvfb here), timed up to glFinish. Two pursuers on
// screen ask for 60 of these a second.
#include "view3d/gl_bench.hpp"
#include "heroes/monster_view.hpp"

namespace {

using namespace pz;

void BM_render_monster(benchmark::State& state) {
    bench::GlServer gl;
    MonsterView view;
    view.setup(int(state.range(0)));
    view.set_msaa(0);  // as the pursuer shows it
    bench::time_posed_renders(
        state, gl, view, [] { return true; }, [&view](double t) { view.pose(t, true, 1.0); });
}
BENCHMARK(BM_render_monster)->ArgName("world")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
