// A live preview keeps its own cadence whatever the display's frame rate: at
// 45 renders a second on 60 Hz frames it renders 45 times a second, not on
// nearly every frame (the rest it carries must not count twice).
#include <gtest/gtest.h>

#include <string>

#include "heroes/cosmetic_preview.hpp"
#include "interface/interface.hpp"
#include "interface/page_rig.hpp"

namespace pz {
namespace {

TEST(PreviewClock, ARunningPreviewRendersAtItsCadenceOnFramesOfAnotherRate) {
    struct Case {
        int cadence;
        double hz;
    };
    for (const Case c : {Case{45, 60}, Case{30, 60}, Case{24, 144}, Case{60, 60}}) {
        SCOPED_TRACE(std::to_string(c.cadence) + " renders a second on " + std::to_string(int(c.hz)) + " Hz");
        testing::PageRig rig;
        Interface& ui = rig.ui();
        rig.g().page = "no_such_page";
        ui.rebuild();
        auto* p = dynamic_cast<CosmeticPreview*>(ui.preview(ui.stack, 0, true));
        ASSERT_NE(p, nullptr);
        p->motion_enabled = true;
        p->mode = "run";
        p->apply_render_profile(p->resolution, c.cadence, p->render_shadow, p->render_msaa, p->render_effects);
        const double dt = 1.0 / c.hz;
        rig.run(int(c.hz), dt);
        const int before = p->renders;
        rig.run(int(10 * c.hz), dt);
        EXPECT_NEAR((p->renders - before) / 10.0, c.cadence, 0.3);
    }
}

}  // namespace
}  // namespace pz
