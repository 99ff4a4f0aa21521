// Every lesson diagram on one sheet under Xvfb, probed where its shapes are
// projected: the cat's body, the plate's full bar, the door solid and faint.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sfml_backend.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/texture_rect.hpp"
#include "interface/interface.hpp"
#include "play/tutorial_diagram.hpp"
#include "play/tutorials.hpp"
#include "shell/backend_host.hpp"

namespace pz {
namespace {

using testing::pixel_close_to;
using D = TutorialDiagram;

// Each diagram is 400 x 150 in a 420 x 170 cell, three to a row. The third column ends at 10 + 840
// + 400 = 1250 and the fourth row at 10 + 510 + 150 = 670, so twelve lessons fit on the 1280 x 720
// sheet.
constexpr double CELL_W = 420, CELL_H = 170, DIAGRAM_H = 150;
const Color SHEET = Color::hex("2b4a57");

TEST(TutorialDiagramRender, EveryLessonOnOneSheet) {
    SfmlBackend backend(testing::fixed_window(1280, 720));
    ASSERT_TRUE(backend.is_open()) << "no window (is the test running under Xvfb?)";
    SceneTree tree;
    backend.attach(tree);
    auto* sheet = tree.root()->add<ColorRect>(SHEET);
    sheet->set_size({1280, 720});
    std::vector<D*> diagrams;
    for (size_t i = 0; i < Tutorials::LESSONS.size(); ++i) {
        auto* d = sheet->add<D>();
        d->set_position({10 + CELL_W * static_cast<double>(i % 3), 10 + CELL_H * static_cast<double>(i / 3)});
        d->set_size({CELL_W - 20, DIAGRAM_H});
        d->mechanic = Tutorials::LESSONS[i].key;
        d->set_process(false);  // held at the times the probes want
        diagrams.push_back(d);
    }
    // Gives null for a key that no lesson has, and hold writes through the result, so the keys
    // named below must stay in Tutorials::LESSONS.
    auto at = [&](const std::string& key) {
        for (D* d : diagrams)
            if (d->mechanic == key) return d;
        return static_cast<D*>(nullptr);
    };
    // Processing is off, so the redraw has to be queued here for the new clock to reach the
    // screen.
    auto hold = [](D* d, double clock) {
        d->clock = clock;
        d->queue_redraw();
    };
    for (D* d : diagrams) hold(d, 0.0);
    hold(at("objective_1"), 2.34);  // the bar full, "AKTIF!"
    hold(at("timed_door"), 0.7 / D::LOOP_RATE);  // solid

    // The step comes first so that the queued redraws are in the picture read back.
    auto shot = [&] {
        tree.step(1.0 / 60);
        return backend.screenshot();
    };
    Image solid = shot();
    ASSERT_FALSE(solid.empty());
    const double scale = backend.viewport().scale();
    // Turns a point local to a diagram into a window pixel: in the first cell, at (10, 10), local
    // (75, 125) is read at (85, 135) when the scale is 1.
    auto probe = [&](const Image& img, D* d, Vec2 local) {
        const Vec2 p = (d->global_position() + local) * scale;
        return img.pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    };
    const double c = (CELL_W - 20) / 2, y = DIAGRAM_H - 17;

    // The cat's body, below its head, where the walk starts (or where the scene stands it).
    for (D* d : diagrams) {
        const std::string& k = d->mechanic;
        // With c = 200 and y = 133 a walking cat starts with its body centre at (75, 115). The cat
        // of objective_3 stands 4 higher than the others.
        Vec2 body{c - 125, y - 18};
        if (k == "objective_1" || k == "objective_3") body = {c, y - 22 + (k == "objective_3" ? 0 : 4)};
        if (k == "reveal_platform" || k == "timed_door") body = {c - 110, y - 18};
        if (k == "teleport_trap") body = {c - 92, y - 18};
        EXPECT_TRUE(pixel_close_to(probe(solid, d, body + Vec2{0, 10}), D::BODY, 6)) << k;
    }
    EXPECT_TRUE(pixel_close_to(probe(solid, at("objective_1"), {c + 131, y - 46.5}), D::MINT, 6));
    EXPECT_FALSE(pixel_close_to(probe(solid, at("objective_3"), {c + 131, y - 46.5}), D::MINT, 6))
        << "an empty bar at the start of the loop";
    const Vec2 door{c + 43.5, y - 47.5};
    EXPECT_TRUE(pixel_close_to(probe(solid, at("timed_door"), door), D::DANGER, 6));

    std::filesystem::create_directories("test-output");
    io::save_png(solid, "test-output/tutorial_diagrams.png");

    hold(at("timed_door"), 0.2 / D::LOOP_RATE);  // faint
    Image faint = shot();
    // The faint door is blended over the opaque sheet, so each channel is 86% sheet and 14% door
    // colour.
    EXPECT_TRUE(pixel_close_to(probe(faint, at("timed_door"), door), SHEET.lerp(D::DANGER, 0.14f), 6));
    // The tree is declared after the backend and is destroyed first, so the two are parted while
    // both still exist.
    backend.detach();
}

}  // namespace
}  // namespace pz

namespace pz {
namespace {

TEST(TutorialDiagramRender, TheFirstLessonActsOutInItsDialog) {
    testing::WindowedGame rig(std::vector<std::string>{});
    Game& g = *rig.game;
    g.show_menu();  // off the start-up road
    g.start_level(0);
    rig.run(40);
    ASSERT_EQ(g.ui->modal_kind, "tutorial");
    auto* d = dynamic_cast<TutorialDiagram*>(g.ui->find_child("TutorialDiagram", true));
    ASSERT_NE(d, nullptr);
    EXPECT_GE(d->height(), 150);
    // The cat walks inside the dialog: somewhere along its way the body colour shows.
    Image shot = rig.backend.screenshot();
    ASSERT_FALSE(shot.empty());
    const double scale = rig.backend.viewport().scale();
    const Rect2 r = d->global_rect();
    // The clock runs here, so the cat has no fixed place to probe. The whole diagram is sampled
    // once per logical unit instead, and more than 40 hits are needed so that a few stray pixels
    // of a similar colour do not pass.
    int body = 0;
    for (double x = r.position.x; x < r.end().x; x += 1)
        for (double y = r.position.y; y < r.end().y; y += 1)
            body += testing::pixel_close_to(shot.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)),
                                            TutorialDiagram::BODY, 6);
    EXPECT_GT(body, 40);
    std::filesystem::create_directories("test-output");
    io::save_png(shot, "test-output/tutorial_dialog.png");
}

}  // namespace
}  // namespace pz
