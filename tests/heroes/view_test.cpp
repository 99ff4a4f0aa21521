// The character view without a display: frame shape, stage, camera and
// lights, the builder class by skin and switches, figure replacement and the
// render cadence (the headless server counts the frames it would draw).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/view3d/view_server.hpp"
#include "hero_fixture.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/dodi_cute_model.hpp"
#include "heroes/dudi_cute_model.hpp"
#include "heroes/ruv_cute_model.hpp"
#include "heroes/viva_cute_model.hpp"
#include "heroes/zuzu_reference_model.hpp"
#include "shell/game_fixture.hpp"

namespace pz {
namespace {

using test::HeroArgs;

// A tree whose 3D views phase counts frames (no GL).
struct ViewTree : ::testing::Test {
    // The tree is declared before the server that is attached to it, so it is also destroyed after
    // it.
    SceneTree tree;
    ViewServer server;
    void SetUp() override { server.attach(tree); }
    void TearDown() override {
        // The views go first, while the server is still attached; only then is the server taken
        // off the tree.
        tree.root()->free_children();
        server.detach();
    }
    CatView* add_view(int id, int resolution = CatView::DEFAULT_RESOLUTION, bool reference = true) {
        auto* v = tree.root()->add<CatView>();
        // This has to be set before setup, which builds the figure and picks its class by this
        // flag.
        v->reference_preview = reference;
        v->setup(id, {}, resolution);
        return v;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60.0);
    }
};

TEST(CatViewShape, HeightIsTheWidthWithItsHeadroom) {
    // The height is 1.25 times the width, rounded to the nearest whole pixel: 7 gives 8.75 and so
    // 9, while 1 gives 1.25 and stays 1.
    const std::pair<int, int> cases[] = {{64, 80},   {112, 140}, {128, 160}, {160, 200}, {192, 240},
                                         {224, 280}, {256, 320}, {320, 400}, {512, 640}, {1, 1},  {7, 9}};
    for (auto [w, h] : cases) {
        EXPECT_EQ(CatView::height_for(w), h) << w;
        CatView v;
        v.set_render_width(w);
        EXPECT_EQ(v.width(), w);
        EXPECT_EQ(v.height(), h);
    }
    // Widths beyond what a view can hold stay within it, headroom kept.
    CatView big;
    // At this width the height would be 125000. The width has to be cut until the height fits as
    // well, since the height is the longer side.
    big.set_render_width(100000);
    EXPECT_LE(big.height(), View3D::MAX_SIDE);
    EXPECT_EQ(big.height(), CatView::height_for(big.width()));
    CatView tiny;
    // A negative width ends up as the smallest one, 1, so the view never has an empty size.
    tiny.set_render_width(-5);
    EXPECT_EQ(tiny.width(), 1);
}

TEST_F(ViewTree, SetupBuildsTheStageInOrder) {
    CatView* v = add_view(24);
    EXPECT_EQ(v->width(), 256);
    EXPECT_EQ(v->height(), 320);
    EXPECT_TRUE(v->transparent_background());
    EXPECT_EQ(v->msaa(), 2);
    EXPECT_EQ(v->update_mode(), UpdateMode::Once);
    ASSERT_TRUE(v->is_set_up());
    Pivot* stage = v->stage();
    // The children are checked by index: environment, three lights, figure, camera. The figure's
    // place is the one that replace_cat fills again later.
    ASSERT_EQ(stage->child_count(), 6);
    EXPECT_NE(dynamic_cast<Environment3D*>(stage->child(0)), nullptr);
    EXPECT_EQ(stage->child(1), v->key_light());
    EXPECT_EQ(stage->child(2), v->fill_light());
    EXPECT_EQ(stage->child(3), v->rim_light());
    EXPECT_EQ(stage->child(4), v->cat);
    EXPECT_EQ(stage->child(5), v->stage_camera());
    ASSERT_NE(v->cat, nullptr);
    EXPECT_TRUE(v->cat->is_built());
    EXPECT_EQ(v->cat->skin_id, 24);

    const Environment& env = v->effective_environment();
    EXPECT_EQ(env.ambient.to_hex(), "f3e6ef");
    EXPECT_FLOAT_EQ(env.ambient_energy, 0.55f);
    EXPECT_EQ(env.background.a, 0.0f);

    // The vector is the way the light travels, not where it comes from. The camera stands at z =
    // 6, so the key light with its negative z shines away from it, while the fill and rim lights
    // shine towards it.
    struct Light {
        DirectionalLight* light;
        const char* color;
        float energy;
        glm::vec3 travel;
    };
    for (const Light& l : {Light{v->key_light(), "fff0d8", 1.05f, {0.47f, -0.57f, -0.67f}},
                           Light{v->fill_light(), "a8e8ff", 0.45f, {-0.55f, -0.26f, 0.79f}},
                           Light{v->rim_light(), "ffd9ef", 0.8f, {-0.14f, -0.21f, 0.97f}}}) {
        SCOPED_TRACE(l.color);
        EXPECT_EQ(l.light->color().to_hex(), l.color);
        EXPECT_FLOAT_EQ(l.light->energy(), l.energy);
        // The expected directions are written with two decimals, so they are compared with a
        // tolerance of 0.02 and not exactly.
        EXPECT_LT(glm::distance(l.light->direction(), l.travel), 0.02f);
    }
}

TEST_F(ViewTree, CameraLooksAtTheFigureWithTheHeadroomAbove) {
    CatView* v = add_view(0);
    Camera3D* cam = v->stage_camera();
    ASSERT_EQ(v->camera(), cam);
    EXPECT_FLOAT_EQ(cam->width(), 3.25f);
    // The width stays fixed and the height follows the picture's shape: 3.25 * 320 / 256 = 4.0625.
    EXPECT_NEAR(cam->height_for(v->aspect()), 4.0625f, 1e-5f);
    // The camera is aimed from (0, 1.65, 6) at (0, 1.3, 0). Raising it afterwards must not change
    // this direction, or the figure would be seen at another angle.
    const glm::vec3 aim = glm::normalize(glm::vec3(0.0f, 1.3f - 1.65f, -6.0f));
    EXPECT_LT(glm::distance(cam->forward(), aim), 1e-5f);
    // Raised along its own up axis by 3.25 * 0.25 * 0.5.
    const glm::vec3 up = glm::normalize(glm::cross(glm::cross(aim, glm::vec3(0, 1, 0)), aim));
    // The picture is 0.8125 units taller than a square one. Half of that, 0.40625, keeps the
    // bottom edge in place and puts all the extra height above the figure.
    EXPECT_LT(glm::distance(cam->position(), glm::vec3(0, 1.65f, 6) + 0.40625f * up), 1e-5f);

    // Against a square render of the same width and an unraised camera, a
    // point keeps its distance from the bottom edge and its scale.
    Camera3D square("Square", 3.25f);
    // The position is set before look_at, which aims from where the camera stands.
    square.set_position({0, 1.65f, 6});
    square.look_at({0, 1.3f, 0});
    for (const glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(0.5f, 0.2f, 0.3f), glm::vec3(-1, 1, 0)}) {
        const glm::vec2 tall = cam->project_to_pixels(p, 256, 320);
        const glm::vec2 flat = square.project_to_pixels(p, 256, 256);
        // Pixel rows count from the top, so the row is taken from the picture's height: row 300 of
        // 320 and row 236 of 256 are both 20 above the bottom.
        EXPECT_NEAR(320 - tall.y, 256 - flat.y, 1e-2f);
        EXPECT_NEAR(tall.x, flat.x, 1e-2f);
    }
}

TEST_F(ViewTree, BuilderClassBySkinAndSwitches) {
    enum Kind { Plain, Zuzu, Dudi, Ruv, Dodi, Viva };
    // Tries each family's class in turn; a model that is none of them counts as Plain.
    auto kind_of = [](const AnimalModel* m) {
        if (dynamic_cast<const ReferenceModel*>(m)) return Zuzu;
        if (dynamic_cast<const DudiModel*>(m)) return Dudi;
        if (dynamic_cast<const RuvModel*>(m)) return Ruv;
        if (dynamic_cast<const DodiModel*>(m)) return Dodi;
        if (dynamic_cast<const VivaModel*>(m)) return Viva;
        return Plain;
    };
    struct Case {
        std::vector<std::string> args;
        bool reference;
        std::vector<std::pair<int, Kind>> ids;
    };
    // With no switches each family covers six ids, and both ends of each range are tried. A --cp
    // switch takes back just its own family, --legacy-models all five, and a false reference flag
    // only Zuzu's, so that 30 remains Dudi.
    const Case cases[] = {
        {{}, true, {{0, Plain}, {23, Plain}, {24, Zuzu}, {29, Zuzu}, {30, Dudi}, {35, Dudi}, {36, Ruv},
                    {41, Ruv}, {42, Dodi}, {47, Dodi}, {48, Viva}, {53, Viva}, {54, Plain}, {-1, Plain}, {99, Plain}}},
        {{}, false, {{24, Plain}, {29, Plain}, {30, Dudi}}},
        {{"--legacy-models"}, true, {{24, Plain}, {30, Plain}, {36, Plain}, {42, Plain}, {48, Plain}}},
        {{"--cp7-dudi"}, true, {{24, Zuzu}, {30, Plain}, {35, Plain}, {36, Ruv}, {42, Dodi}, {48, Viva}}},
        {{"--cp4-zuzu", "--cp8-ruv"}, true, {{24, Plain}, {36, Plain}, {30, Dudi}}},
        {{"--cp9-dodi", "--cp10-viva"}, true, {{42, Plain}, {48, Plain}, {24, Zuzu}}},
    };
    for (const Case& c : cases) {
        // The switches are in place before the view is made, because its constructor reads them
        // too. The flag is then set explicitly, so each row decides it for itself.
        HeroArgs args(c.args);
        CatView view;
        view.reference_preview = c.reference;
        for (auto [id, kind] : c.ids) {
            EXPECT_EQ(kind_of(view._make_model(id).get()), kind) << id << " with " << c.args.size() << " switches";
        }
    }
    {
        HeroArgs args({"--legacy-models"});
        for (bool on : {CatView::approved_zuzu_enabled(), CatView::approved_dudi_enabled(),
                        CatView::approved_ruv_enabled(), CatView::approved_dodi_enabled(),
                        CatView::approved_viva_enabled()})
            EXPECT_FALSE(on);
        EXPECT_FALSE(CatView().reference_preview) << "a view made under rollback starts without Zuzu's figure";
    }
    // This flag is shared by the whole program and turns the families off even without a switch.
    // It is put back at once, so that later tests do not run with it off.
    AnimalModel::v126_enabled = false;
    EXPECT_FALSE(CatView::approved_viva_enabled());
    AnimalModel::v126_enabled = true;
    EXPECT_TRUE(CatView::approved_viva_enabled());
    // The chosen class is what the view builds, and the model clamps what no range took.
    CatView* v = add_view(99);
    // The class is picked from the id as given, and only the model cuts 99 down to 53. The result
    // is a plain figure with skin 53, although asking for 53 itself gives Viva's class.
    EXPECT_EQ(kind_of(v->cat), Plain);
    EXPECT_EQ(v->cat->skin_id, 53);
}

TEST_F(ViewTree, OneFramePerRequest) {
    CatView* v = add_view(30, 192);
    EXPECT_EQ(v->draw_count(), 0u);
    frames(1);
    EXPECT_EQ(v->draw_count(), 1u) << "the first frame after setup";
    // Drawing a frame uses up the request: Once falls back to Never by itself.
    EXPECT_EQ(v->update_mode(), UpdateMode::Never);
    frames(5);
    EXPECT_EQ(v->draw_count(), 1u) << "nothing until asked";
    for (int k = 2; k <= 4; ++k) {
        // Three steps follow each request but only the first one draws, so the count goes 2, 3, 4.
        v->set_update_mode(UpdateMode::Once);
        frames(3);
        EXPECT_EQ(v->draw_count(), uint64_t(k));
    }
    v->set_update_mode(UpdateMode::Always);
    // Always draws on every step, which adds 4 to the 4 frames so far.
    frames(4);
    EXPECT_EQ(v->draw_count(), 8u);
    v->set_update_mode(UpdateMode::Never);
    frames(2);
    EXPECT_EQ(v->draw_count(), 8u);
}

TEST_F(ViewTree, ReplaceCatKeepsTheStageAndDrawsNothingUntilAsked) {
    CatView* v = add_view(0, 192);
    // Differs from the 2 that setup chooses, so the later check can tell a kept value from one
    // that was set again.
    v->set_msaa(0);
    frames(1);
    AnimalModel* old = v->cat;
    // The token tells whether the figure still exists without touching the pointer, which dangles
    // once the frame has ended.
    const auto token = old->alive_token();
    Camera3D* cam = v->stage_camera();
    const glm::vec3 cam_at = cam->position();

    v->replace_cat(42, {{"hat", "crown"}});
    ASSERT_NE(v->cat, old);
    EXPECT_EQ(v->cat->skin_id, 42);
    EXPECT_EQ(v->cat->outfit.at("hat"), "crown");
    EXPECT_TRUE(v->cat->is_built());
    EXPECT_EQ(v->cat->parent(), v->stage());
    EXPECT_FALSE(token.expired()) << "kept until the end of the frame";
    // The old figure may still be read here, since it is freed only when the next frame runs.
    EXPECT_EQ(old->parent(), nullptr) << "but off the stage at once";
    EXPECT_EQ(v->stage()->child_count(), 6);
    frames(1);
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(v->draw_count(), 1u) << "replacing asks for no frame";
    EXPECT_EQ(v->width(), 192);
    EXPECT_EQ(v->height(), 240);
    EXPECT_EQ(v->msaa(), 0);
    EXPECT_EQ(v->stage_camera(), cam);
    EXPECT_EQ(cam->position(), cam_at);
    // Replacing again within one frame frees both old figures.
    AnimalModel* second = v->cat;
    const auto t2 = second->alive_token();
    v->replace_cat(1);
    // The figure with skin 1 is replaced before any frame has run. It must leave the stage like
    // the others, or there would be more than six children at the end.
    v->replace_cat(2);
    EXPECT_EQ(v->cat->skin_id, 2);
    frames(1);
    EXPECT_TRUE(t2.expired());
    EXPECT_EQ(v->stage()->child_count(), 6);
}

TEST_F(ViewTree, ReplaceCatBeforeSetupLogsAndDoesNothing) {
    test::LogLines logs;
    // The view is in the tree, but setup is never called on it, so it has no stage and no figure.
    auto* v = tree.root()->add<CatView>();
    v->replace_cat(5);
    EXPECT_EQ(v->cat, nullptr);
    EXPECT_FALSE(v->is_set_up());
    EXPECT_EQ(v->child_count(), 0);
    EXPECT_EQ(logs.count("replace_cat before setup"), 1);
    frames(2);
    EXPECT_EQ(v->draw_count(), 0u) << "an empty stage is never drawn";
}

TEST_F(ViewTree, TwoViewsHoldTheirOwnWorlds) {
    CatView* a = add_view(20);
    CatView* b = add_view(21);
    const RenderList la = a->gather(), lb = b->gather();
    EXPECT_FALSE(la.opaque.empty());
    // Each drawn item must hang below its own view's figure; an item from the other view would
    // mean that the two share a world.
    for (const RenderItem& item : la.opaque) EXPECT_TRUE(a->cat->is_ancestor_of(item.node));
    for (const RenderItem& item : lb.opaque) EXPECT_TRUE(b->cat->is_ancestor_of(item.node));
    EXPECT_EQ(la.lights.size(), 3u);
    EXPECT_TRUE(la.has_camera);
}

TEST(HubSwitches, TheHubHandsItsCommandLineToFiguresAndViews) {
    struct Case {
        std::vector<std::string> args;
        bool legacy, zuzu, dudi;
    };
    // --test-host alone leaves every family on. The other two rows show that a model switch still
    // gets through when it stands beside it.
    for (const Case& c : {Case{{"--test-host"}, false, true, true},
                          Case{{"--test-host", "--legacy-models"}, true, false, false},
                          Case{{"--test-host", "--cp7-dudi"}, false, true, false}}) {
        testing::GameRig rig(c.args);
        EXPECT_EQ(AnimalModel::legacy_models(), c.legacy);
        EXPECT_EQ(CatView::approved_zuzu_enabled(), c.zuzu);
        EXPECT_EQ(CatView::approved_dudi_enabled(), c.dudi);
    }
    // The arguments are static and outlive the rigs, so the last row's --cp7-dudi is cleared here
    // for whatever runs next. The ids below run past both ends of the skin range, from -2 to 56,
    // so the fallback has to agree too.
    AnimalModel::set_user_arguments({});
    // One species table: the hub's voice lookup is the builder's.
    for (int id = -2; id <= 56; ++id) EXPECT_EQ(Game::species_for_skin(id), AnimalModel::species_for_skin(id)) << id;
}

}  // namespace
}  // namespace pz
