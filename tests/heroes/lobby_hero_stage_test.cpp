// The lobby hero stage without a display: where the podium meets the
// followed preview's feet, the quality table, the aura's clock and its
// swell, and what the podium and the aura draw.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/view3d/view_server.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/lobby_hero_stage.hpp"

namespace pz {
namespace {

struct StageRig {
    SceneTree tree;
    ViewServer server;
    LobbyHeroStage* stage = nullptr;
    explicit StageRig(Vec2 area = {600, 500}) {
        server.attach(tree);
        stage = tree.root()->add<LobbyHeroStage>();
        stage->set_size(area);
    }
    ~StageRig() {
        tree.root()->free_children();
        server.detach();
    }
    // A preview filling the stage, as the lobby lays it over the stage.
    CosmeticPreview* preview(double top_overflow) {
        auto* p = tree.root()->add<CosmeticPreview>();
        p->top_overflow = top_overflow;
        p->set_size(stage->size());
        return p;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60);
    }
    // The shared ellipse is a circle drawn under a vertical squash: read each
    // back as its centre and radii in the layer's own space.
    std::vector<draw::Ellipse> ellipses(CanvasItem* item) {
        item->queue_redraw();
        item->update_draw_list();
        std::vector<draw::Ellipse> out;
        Transform2D t;
        for (const DrawCommand& c : item->draw_list().commands()) {
            if (auto* s = std::get_if<draw::SetTransform>(&c)) t = s->transform;
            if (auto* e = std::get_if<draw::Ellipse>(&c)) out.push_back(*e);
            if (auto* d = std::get_if<draw::Circle>(&c)) {
                draw::Ellipse e;
                e.center = t.xform(d->center);
                e.radii = {t.x.length() * d->radius, t.y.length() * d->radius};
                e.color = d->color;
                out.push_back(e);
            }
        }
        return out;
    }
};

TEST(LobbyHeroStage, ThePreviewsFrameFitsItsControl) {
    const Rect2 a = LobbyHeroStage::preview_picture({400, 400}, 1.25, 0);
    EXPECT_NEAR(a.position.x, 48, 1e-9);
    EXPECT_NEAR(a.position.y, 0, 1e-9);
    EXPECT_NEAR(a.size.x, 304, 1e-9);
    EXPECT_NEAR(a.end().y, 380, 1e-9);
    const Rect2 b = LobbyHeroStage::preview_picture({400, 400}, 1.25, 0.55);
    EXPECT_NEAR(b.size.x, 380 / 1.1125, 1e-9);
    EXPECT_NEAR(b.position.y, -0.1375 * b.size.x, 1e-9) << "the headroom's allowed share rises above the top";
    // A narrow area: the width caps the frame and its feet sit where a square frame's would.
    const Rect2 n = LobbyHeroStage::preview_picture({200, 400}, 1.25, 0);
    EXPECT_NEAR(n.size.x, 176, 1e-9);
    EXPECT_NEAR(n.end().y, (400 - 176) * 0.4 + 176, 1e-9);
    // A square frame (a plain control) fits as the square it is.
    const Rect2 sq = LobbyHeroStage::preview_picture({500, 400}, 1, 0);
    EXPECT_NEAR(sq.size.x, 380, 1e-9);
    EXPECT_NEAR(sq.end().y, 20 * 0.4 + 380, 1e-9);
}

TEST(LobbyHeroStage, TheContactMeetsThePreviewsFeetForEveryAreaShape) {
    for (double overflow : {0.0, 0.55}) {
        for (double aspect = 0.6; aspect <= 1.6001; aspect += 0.1) {
            StageRig rig({500 * aspect, 500});
            CosmeticPreview* p = rig.preview(overflow);
            rig.frames(1);
            rig.stage->follow(p);
            const Rect2 pic = LobbyHeroStage::preview_picture(p->size(), 1.25, overflow);
            const double feet = std::clamp(pic.end().y - 0.1 * pic.size.x, 250.0, 0.97 * 500);
            EXPECT_NEAR(rig.stage->contact.y, feet, 1.0) << "aspect " << aspect << " overflow " << overflow;
            EXPECT_DOUBLE_EQ(rig.stage->contact.x, 250 * aspect);
            EXPECT_DOUBLE_EQ(rig.stage->radius, std::min(0.33 * 500 * aspect, 0.42 * 500));
        }
    }
    // Where the fit moves nothing (a square frame) the contact is the plain formula.
    StageRig rig({700, 500});
    auto* plain = rig.tree.root()->add<Control>();
    plain->set_size({700, 500});
    rig.stage->follow(plain);
    const double side = std::min(0.95 * 500, 0.88 * 700);
    EXPECT_NEAR(rig.stage->contact.y, (500 - side) * 0.4 + 0.9 * side, 1e-9);
    EXPECT_NEAR(rig.stage->centre.y, rig.stage->contact.y - 0.47 * side, 1e-9);
}

TEST(LobbyHeroStage, ThePodiumFollowsTheHerosSizeAtOnceWithinItsBand) {
    StageRig rig({600, 500});
    CosmeticPreview* p = rig.preview(0.55);
    rig.frames(1);
    rig.stage->follow(p);
    const Vec2 before = rig.stage->contact;
    // The layout pass that gives the preview its new size moves the stage too, before drawing.
    p->set_size({600, 380});
    rig.frames(1);
    EXPECT_NE(rig.stage->contact.y, before.y);
    EXPECT_EQ(rig.stage->aura()->position(), rig.stage->centre);
    // A tiny hero at the top: the top never rises above half the stage.
    p->set_size({100, 60});
    rig.frames(1);
    EXPECT_DOUBLE_EQ(rig.stage->contact.y, 250);
    // A hero hanging below the stage: it never sinks below 97 %.
    p->set_position({0, 400});
    p->set_size({600, 500});
    rig.frames(1);
    EXPECT_DOUBLE_EQ(rig.stage->contact.y, 0.97 * 500);
    // A preview not set up yet (not in the tree) lays nothing out.
    StageRig fresh;
    CosmeticPreview loose;
    loose.set_size({600, 500});
    fresh.stage->follow(&loose);
    EXPECT_EQ(fresh.stage->contact, Vec2{});
}

TEST(LobbyHeroStage, QualityAndEffectsPickTheTierAndTheAura) {
    struct Case { int quality, effects; int tier; bool aura; double rate; };
    for (Case c : {Case{0, 2, 0, false, 16}, Case{2, 0, 0, false, 16}, Case{1, 2, 1, true, 16},
                   Case{2, 1, 1, true, 16}, Case{2, 2, 2, true, 24}, Case{9, 7, 2, true, 24},
                   Case{-4, 2, 0, false, 16}}) {
        StageRig rig;
        rig.stage->configure(c.quality, c.effects, true, true, false);
        EXPECT_EQ(rig.stage->tier, c.tier) << c.quality << "," << c.effects;
        EXPECT_EQ(rig.stage->aura_visible, c.aura);
        EXPECT_EQ(rig.stage->aura()->is_visible(), c.aura);
        EXPECT_EQ(rig.stage->update_rate(), c.rate);
        EXPECT_EQ(rig.stage->animating(), c.aura);
    }
    // Without motion, or covered by a dialog, the aura stands at rest.
    for (bool motion : {false, true}) {
        StageRig rig;
        rig.stage->configure(2, 2, true, motion, !motion ? false : true);
        EXPECT_FALSE(rig.stage->animating());
        rig.frames(30);
        EXPECT_EQ(rig.stage->elapsed, 0);
        EXPECT_EQ(rig.stage->aura()->scale(), (Vec2{1, 1}));
    }
}

TEST(LobbyHeroStage, TheAuraChangesFifteenOrTwentyTimesASecondAtSixtyFrames) {
    for (auto [quality, per_second] : {std::pair{1, 15}, std::pair{2, 20}}) {
        StageRig rig;
        rig.stage->configure(quality, 2, true, true, false);
        int updates = 0;
        Vec2 last = rig.stage->aura()->scale();
        for (int i = 0; i < 60; ++i) {
            rig.frames(1);
            if (rig.stage->update_clock() == 0) ++updates;
            last = rig.stage->aura()->scale();
        }
        EXPECT_EQ(updates, per_second) << quality;
        EXPECT_NEAR(rig.stage->elapsed, 1.0, 1e-9);
        (void)last;
    }
}

TEST(LobbyHeroStage, AReactionSwellsTheAuraOnlyWhileItRuns) {
    StageRig rig;
    rig.stage->configure(1, 1, true, true, true);  // covered: stopped
    rig.stage->react();
    EXPECT_EQ(rig.stage->response, 0);

    StageRig calm, swell;
    for (StageRig* r : {&calm, &swell}) r->stage->configure(2, 2, true, true, false);
    swell.stage->react();
    EXPECT_EQ(swell.stage->response, 1);
    calm.frames(3);
    swell.frames(3);
    const double k = std::exp(-3.5 * 0.05);
    EXPECT_NEAR(swell.stage->response, k, 1e-9);
    EXPECT_NEAR(swell.stage->aura()->scale().x - calm.stage->aura()->scale().x, 0.035 * k, 1e-9);
    EXPECT_NEAR(swell.stage->aura()->modulate().a - calm.stage->aura()->modulate().a, 0.035 * k, 1e-6);
    // About 0.29 s later it has faded to a third.
    swell.frames(18);
    EXPECT_NEAR(swell.stage->response, std::exp(-3.5 * 0.35), 1e-9);
    // Switching motion off drops the swell and rests the aura.
    swell.stage->configure(2, 2, true, false, false);
    EXPECT_EQ(swell.stage->response, 0);
    EXPECT_EQ(swell.stage->aura()->scale(), (Vec2{1, 1}));
    EXPECT_EQ(swell.stage->aura()->modulate().a, 1.0f);
}

TEST(LobbyHeroStage, ThePodiumAndTheAuraDrawTheirLayers) {
    StageRig rig({600, 500});
    auto* plain = rig.tree.root()->add<Control>();
    plain->set_size({600, 500});
    rig.stage->follow(plain);
    for (auto [shadows, count] : {std::pair{true, 7}, std::pair{false, 4}}) {
        rig.stage->configure(0, 0, shadows, true, false);
        auto e = rig.ellipses(rig.stage->podium());
        ASSERT_EQ(int(e.size()), count) << shadows;
        const auto& top_light = e[shadows ? 4 : 3];
        EXPECT_EQ(top_light.center, (rig.stage->contact - Vec2{0, 1}));
        EXPECT_NEAR(top_light.radii.x, 0.87 * rig.stage->radius, 1e-9);
        EXPECT_EQ(top_light.color.to_hex(), "f4efdc");
        EXPECT_EQ(e[shadows ? 1 : 0].color.to_hex(), LobbyHeroStage::STONE.darkened(0.30f).to_hex());
    }
    EXPECT_TRUE(rig.ellipses(rig.stage->aura()).empty()) << "no aura at tier 0";
    for (auto [quality, layers] : {std::pair{1, 3}, std::pair{2, 6}}) {
        rig.stage->configure(quality, 2, true, false, false);
        auto a = rig.ellipses(rig.stage->aura());
        ASSERT_EQ(int(a.size()), layers);
        EXPECT_NEAR(a[0].radii.x, 1.18 * rig.stage->radius, 1e-9);
        EXPECT_NEAR(a[0].radii.y, 1.1 * 1.18 * rig.stage->radius, 1e-9);
        EXPECT_NEAR(a.back().radii.x, 1.18 * rig.stage->radius * (1 - 0.62 * (layers - 1) / layers), 1e-9);
        EXPECT_NEAR(a[0].color.a, layers == 6 ? 0.057 : 0.058, 1e-6);
    }
    // A stage too short to show draws no podium.
    rig.stage->set_size({600, 0.5});
    EXPECT_TRUE(rig.ellipses(rig.stage->podium()).empty());
}

}  // namespace
}  // namespace pz
