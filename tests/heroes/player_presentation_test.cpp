// The player body's presentation without a display: what it makes on
// entering the world, the sprite's size and feet at every render size, the
// render profile, the pacing of poses and frames, the effects and the fade.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/canvas/sprite_2d.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "engine/view3d/view_server.hpp"
#include "hero_fixture.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/cosmetic_fx.hpp"
#include "play/player.hpp"
#include "play/player_presentation.hpp"

namespace pz {
namespace {

// The default step of frames(), one frame at 60 Hz: a cadence of 60 falls due on each such step
// and a cadence of 30 on every second one.
constexpr double DT = 1.0 / 60.0;

// A floor, a body standing on it and a 3D views phase that counts frames.
struct Stage : ::testing::Test {
    // The order of these members matters. The tree is built on the clock, so the clock is declared
    // first and, as members die in reverse, outlives the tree.
    FakeClock clock;
    SceneTree tree{clock};
    ViewServer server;
    ZempPlayer* body = nullptr;

    void SetUp() override { server.attach(tree); }
    // The nodes are freed while the server is still attached, and the server lets go of the tree
    // before either of them is destroyed.
    void TearDown() override {
        tree.root()->free_children();
        server.detach();
    }
    // Skin, outfit and size are set before add_child because entering the tree is what builds the
    // view from them. The tree owns the body and `body` only points to it. Each call adds a new
    // physics world with its floor and moves `body` to the newest hero.
    ZempPlayer* enter(int skin = 30, int size = 192, Outfit outfit = ZempPlayer::default_outfit()) {
        auto* physics = tree.root()->add<PhysicsWorldNode>();
        physics->world().add_static({0, 560, 4000, 200});
        auto p = std::make_unique<ZempPlayer>();
        p->skin_id = skin;
        p->outfit = std::move(outfit);
        p->render_size = size;
        p->reset_at({500, 562});
        body = static_cast<ZempPlayer*>(tree.root()->add_child(std::move(p)));
        return body;
    }
    // The clock moves first and by the same dt as the step, so the time read from the clock and
    // the time handed to the nodes agree.
    void frames(int n, double dt = DT) {
        for (int i = 0; i < n; ++i) {
            clock.advance(dt);
            tree.step(dt);
        }
    }
    // The hero's width in the level and the height of its feet (the bottom of the render).
    double width() const { return body->visual_view->width() * body->visual_sprite->scale().x; }
    // The sprite's position is its centre and y grows downward, so half the scaled height is
    // added. At size 192 that is -44.04 + 240 * 0.46 * 0.5 = 11.16.
    double feet() const {
        return body->visual_sprite->position().y + body->visual_view->height() * body->visual_sprite->scale().y * 0.5;
    }
};

TEST_F(Stage, EnteringMakesTheViewTheSpriteAndTheEffectsInOrder) {
    Outfit outfit = ZempPlayer::default_outfit();
    outfit["trail"] = "stars";
    enter(30, 192, outfit);
    ASSERT_NE(body->visual_view, nullptr);
    ASSERT_NE(body->visual_sprite, nullptr);
    ASSERT_NE(body->cosmetic_fx, nullptr);
    // The order among the children is fixed, not just their presence. The child count at the end
    // of this test then guards against a second set.
    EXPECT_EQ(body->child(0), body->visual_view);
    EXPECT_EQ(body->child(1), body->visual_sprite);
    EXPECT_EQ(body->child(2), body->cosmetic_fx);
    EXPECT_EQ(body->z_index(), 10);

    CatView& view = *body->visual_view;
    EXPECT_EQ(view.width(), 192);
    EXPECT_EQ(view.height(), 240);
    EXPECT_EQ(view.msaa(), 0) << "the in-level hero renders without multisampling";
    // Once means a frame is drawn on request rather than at every tree step. The pacing tests
    // below rely on this when they read draw_count().
    EXPECT_EQ(view.update_mode(), UpdateMode::Once);
    ASSERT_NE(view.cat, nullptr);
    EXPECT_EQ(view.cat->skin_id, 30);
    EXPECT_EQ(view.cat->outfit.at("trail"), "stars");
    EXPECT_EQ(body->visual_sprite->material(), PlayerPresentation::outline_material());
    EXPECT_EQ(body->cosmetic_fx->item("trail"), "stars");
    EXPECT_EQ(body->cosmetic_fx->item("jump_fx"), "none");
    body->outfit["trail"] = "hearts";
    EXPECT_EQ(body->cosmetic_fx->item("trail"), "stars") << "the effects keep their own copy";

    // Leaving and entering again (a reparent) makes nothing twice.
    Node* parent = body->parent();
    body->reparent(tree.root()->add<Node>("Elsewhere"));
    body->reparent(parent);
    EXPECT_EQ(body->child_count(), 3);
}

TEST_F(Stage, TheHeroKeepsItsWidthAndFeetAtEveryRenderSize) {
    enter(30, 192);
    EXPECT_NEAR(body->visual_sprite->scale().x, 0.46, 1e-12);
    EXPECT_NEAR(body->visual_sprite->position().y, -44.04, 1e-9);
    EXPECT_EQ(body->visual_sprite->position().x, 0.0);
    // The reference for the loop, taken from the size the body entered with.
    const double feet_at_192 = feet();
    // The sizes go down and up and end where they began, so an error that builds up from one
    // change to the next would show. At 128 the scale is 0.46 * 192 / 128 = 0.69, and 128 * 0.69
    // is again 88.32.
    for (int size : {128, 256, 320, 160, 64, 192}) {
        SCOPED_TRACE(size);
        body->visual_view->set_update_mode(UpdateMode::Never);
        body->apply_render_profile(size, 60, true, true, true);
        EXPECT_EQ(body->render_size, size);
        EXPECT_EQ(body->visual_view->width(), size);
        EXPECT_EQ(body->visual_view->height(), CatView::height_for(size));
        EXPECT_NEAR(width(), 88.32, 1e-9);
        EXPECT_NEAR(feet(), feet_at_192, 1e-9);
        EXPECT_NEAR(body->visual_sprite->scale().x, 0.46 * 192 / size, 1e-12);
        EXPECT_NEAR(body->visual_sprite->scale().y, body->visual_sprite->scale().x, 1e-12);
    }
    // A new size asks for one frame; the same size again asks for none.
    frames(1);
    // Read only after the frame above has used up the request left by the loop, so that the next
    // difference belongs to the new size alone.
    const uint64_t drawn = body->visual_view->draw_count();
    body->visual_fps = 1;  // no paced frame in the way
    // The profile carries the cadence too, so it has to repeat the 1 set above. A 60 here would
    // bring paced frames back and blur the count.
    body->apply_render_profile(128, 1, true, true, true);
    frames(1);
    EXPECT_EQ(body->visual_view->draw_count(), drawn + 1);
    body->apply_render_profile(128, 1, true, true, true);
    frames(1);
    EXPECT_EQ(body->visual_view->draw_count(), drawn + 1);
    // Sizes no tier asks for are kept within bounds.
    body->apply_render_profile(0, 60, true, true, true);
    // The scale goes with 1 / size, so a size of zero has to be raised before it is used as a
    // divisor.
    EXPECT_EQ(body->render_size, PlayerPresentation::MIN_RENDER_SIZE);
    body->apply_render_profile(100000, 60, true, true, true);
    EXPECT_EQ(body->render_size, PlayerPresentation::MAX_RENDER_SIZE);
    // The width holds at the upper bound as well, which shows that the scale is worked out from
    // the bounded size and not from the 100000 asked for.
    EXPECT_NEAR(width(), 88.32, 1e-9);
}

TEST_F(Stage, OutlineOffAndOnReusesTheOneMaterial) {
    enter();
    // Held for the whole test so that the later checks compare identity: turning the outline on
    // again must give this very object, not an equal one.
    const MaterialPtr shared = PlayerPresentation::outline_material();
    body->apply_render_profile(192, 60, false, true, true);
    EXPECT_EQ(body->visual_sprite->material(), nullptr);
    body->apply_render_profile(192, 60, true, true, true);
    EXPECT_EQ(body->visual_sprite->material(), shared);
    // Every body shares it.
    auto other = std::make_unique<ZempPlayer>();
    // Added directly rather than through enter(), so `body` stays on the first hero and no second
    // floor appears.
    auto* second = static_cast<ZempPlayer*>(tree.root()->add_child(std::move(other)));
    EXPECT_EQ(second->visual_sprite->material(), shared);
    // The shader samples eight neighbours 1.6 texels away and tints by the sprite.
    const std::string& src = shared->source();
    // These checks only search the shader's text. They need no GL, but they also mean that writing
    // a constant another way, such as 1.60 turned into 8.0 / 5.0, fails the test.
    EXPECT_NE(src.find("vec4 shade()"), std::string::npos);
    EXPECT_NE(src.find("1.6"), std::string::npos);
    EXPECT_NE(src.find("0.92"), std::string::npos);
    EXPECT_NE(src.find("pz_color"), std::string::npos);
}

TEST_F(Stage, ARenderProfileBeforeEnteringOnlySetsTheCadenceAndShadow) {
    // This body is not added to the tree, so it has no view, sprite or effects and the profile
    // call has to do without them.
    ZempPlayer loose;
    loose.apply_render_profile(128, 30, false, false, false);
    EXPECT_EQ(loose.visual_fps, 30);
    EXPECT_FALSE(loose.render_shadow);
    EXPECT_EQ(loose.render_size, 192) << "the hub sets the size itself before the body enters";
    EXPECT_EQ(loose.visual_view, nullptr);
    loose._process(DT);  // no presentation yet: nothing to pace
    EXPECT_EQ(loose.visual_clock(), 0.0);
}

TEST_F(Stage, ThePoseAndFrameFollowTheCadence) {
    // One run: the cadence asked for, the length of each tree step, the number of steps and the
    // number of renders expected from them.
    struct Case {
        int fps;
        double frame_dt;
        int frames;
        int renders;
    };
    // Twelve steps at 60 Hz last 0.2 s, so a cadence of 45 gives 9 renders and one of 30 gives 6.
    // In the last case 0.2 s at 60 would be 12, but a step renders at most once, so 6 steps give
    // 6.
    const Case cases[] = {
        {60, DT, 12, 12}, {30, DT, 12, 6}, {45, DT, 12, 9}, {30, 1.0 / 30, 6, 6}, {60, 1.0 / 30, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        // Frees the hero of the previous case, which leaves `body` dangling until enter() on the
        // next line points it at a new one.
        tree.root()->free_children();
        enter();
        body->apply_render_profile(192, c.fps, true, true, true);
        frames(1, c.frame_dt);  // the first frame after setup, and perhaps a paced one
        const uint64_t first = body->visual_view->draw_count();
        const double clock_then = body->visual_clock();
        int renders = 0;
        for (int i = 0; i < c.frames; ++i) {
            const uint64_t before = body->visual_view->draw_count();
            frames(1, c.frame_dt);
            renders += int(body->visual_view->draw_count() - before);
            // The clock keeps only the remainder of a period. Steps longer than the period must
            // not pile up a debt of frames to be caught up later.
            EXPECT_LT(body->visual_clock(), 1.0 / c.fps);
        }
        // One render either way is allowed, because the count may begin anywhere within a period.
        EXPECT_NEAR(renders, c.renders, 1) << "first " << first << " clock " << clock_then;
    }
}

TEST_F(Stage, AtHalfTheFrameRateEachPoseGetsTheTimeSinceTheLast) {
    enter();
    body->apply_render_profile(192, 30, true, true, true);
    AnimalModel* cat = body->visual_view->cat;
    // The figure turns toward the body's facing (+1) by 1 - e^(-10 dt) per pose.
    frames(1);
    EXPECT_EQ(cat->turn, 0.0) << "half a period: not posed yet";
    frames(1);
    // The pose on the second frame gets both frames' time, 1/30 s, which gives about 0.283.
    // Passing only the last 1/60 s would give about 0.154 and the figure would turn too slowly.
    const double once = 1.0 - std::exp(-10.0 / 30.0);
    EXPECT_NEAR(cat->turn, once, 1e-6);
    frames(1);
    EXPECT_NEAR(cat->turn, once, 1e-6) << "posed on every second frame only";
    frames(1);
    // The second pose covers the same share of what is left: 0.283 + 0.717 * 0.283 is about 0.487.
    EXPECT_NEAR(cat->turn, once + (1 - once) * once, 1e-6);
}

TEST_F(Stage, TheJumpCrouchesTheFigureAndALandingSquashesIt) {
    enter();
    // A few steps let the physics find the floor, since the jump is meant to start from the
    // ground.
    frames(3);
    ASSERT_TRUE(body->is_on_floor());
    AnimalModel* cat = body->visual_view->cat;
    body->request_jump();
    frames(1);
    ASSERT_GT(body->launch(), 0.0);
    ASSERT_LT(body->squash(), 0.0) << "the body itself stretches";
    EXPECT_GT(cat->rig->scale().x, 1.0f) << "but the figure is posed compressed (0.55) while the jump launches";
    EXPECT_LT(cat->rig->scale().y, 1.0f);
    // A positive speed of the squash spring means that the compression is still growing on this
    // frame.
    EXPECT_GT(cat->_spv("sq"), 0.0);

    // A fall from high up lands squashed, and the figure shows it.
    body->reset_at({500, 200});
    frames(2);
    ASSERT_FALSE(body->is_on_floor());
    // Capped at 120 steps, two seconds, so a body that misses the floor fails the assertion below
    // instead of looping forever.
    for (int i = 0; i < 120 && !body->is_on_floor(); ++i) frames(1);
    frames(1);  // the first tick on the floor lands
    ASSERT_TRUE(body->is_on_floor());
    ASSERT_GT(body->squash(), 0.5);
    // The figure follows the body's squash through a spring, so it gets two frames to catch up
    // before its scale is measured.
    frames(2);
    EXPECT_GT(cat->rig->scale().x, 1.05f);
    EXPECT_LT(cat->rig->scale().y, 0.95f);
}

TEST_F(Stage, EffectsAnimateOnRenderedFramesOnlyWhileShown) {
    enter();
    Fx* fx = body->cosmetic_fx;
    body->axis = 1.0;  // the hub writes it every tick; it stays as written
    frames(30);
    ASSERT_EQ(body->pose_state(), "run");
    // One less than the 30 frames run, which leaves room for the first frame after entering.
    EXPECT_GE(fx->animations(), 29);
    EXPECT_TRUE(fx->running);
    EXPECT_FALSE(fx->jumping);
    EXPECT_EQ(fx->facing, 1.0);
    EXPECT_NEAR(fx->clock, body->time(), 1e-9);

    body->apply_render_profile(192, 60, true, true, false);
    EXPECT_FALSE(fx->is_visible());
    const int seen = fx->animations();
    frames(10);
    EXPECT_EQ(fx->animations(), seen) << "hidden effects are not animated";
    body->apply_render_profile(192, 30, true, true, true);
    EXPECT_TRUE(fx->is_visible());
    // Ten steps at 60 Hz hold five periods of the 30 cadence, hence five more animations, give or
    // take the one at the edge.
    frames(10);
    EXPECT_NEAR(fx->animations(), seen + 5, 1) << "animated with the figure's cadence";
}

TEST_F(Stage, JumpEffectsOnlyWhileRising) {
    enter();
    frames(3);
    body->request_jump();
    body->jump_held = true;
    frames(2);
    ASSERT_EQ(body->pose_state(), "jump");
    EXPECT_TRUE(body->cosmetic_fx->jumping);
    // The level's y grows downward, so a negative speed is a rise. The extra frame after the loop
    // lets the effects see the state that follows the peak.
    for (int i = 0; i < 60 && body->velocity.y < 0; ++i) frames(1);
    frames(1);
    EXPECT_FALSE(body->cosmetic_fx->jumping);
}

TEST_F(Stage, TheSpriteFadesThroughADeathAndIsWholeAfterTheRespawn) {
    enter();
    frames(2);
    Sprite2D* sprite = body->visual_sprite;
    // The fade shares this colour with the tint, so it may write only the alpha. The red and green
    // checks below would catch it overwriting the rest.
    sprite->set_modulate(Color(1.0f, 0.4f, 0.4f, 1.0f));  // the hub's hit flash
    int reports = 0;
    body->died.connect([&](std::string) {
        ++reports;
        body->reset_at({500, 562});
    });
    body->die("Tertusuk duri!");
    // The alpha falls by 2 per second of death time: 0.09 s gives 0.82, and 0.27 s after the next
    // two frames gives 0.46.
    frames(1, 0.09);
    EXPECT_NEAR(sprite->modulate().a, 1.0 - 2 * 0.09, 1e-6);
    EXPECT_FLOAT_EQ(sprite->modulate().r, 1.0f);
    EXPECT_FLOAT_EQ(sprite->modulate().g, 0.4f) << "the tint stays the hub's";
    frames(2, 0.09);
    EXPECT_NEAR(sprite->modulate().a, 1.0 - 2 * 0.27, 1e-6);
    frames(1, 0.09);  // death time 0.36: reported, and respawned inside the report
    EXPECT_EQ(reports, 1);
    // The alpha has to be worked out after the death is reported. Done before it, this frame would
    // still show the respawned hero at 1 - 2 * 0.36 = 0.28.
    EXPECT_FLOAT_EQ(sprite->modulate().a, 1.0f) << "whole again on the frame of the respawn";
}

TEST_F(Stage, WithoutARespawnTheFadeEndsInvisibleNotBelowZero) {
    enter();
    // Nothing is connected to `died` here, so no respawn ends the fade.
    body->die();
    frames(1, 0.36);
    EXPECT_NEAR(body->visual_sprite->modulate().a, 0.28, 1e-6);
    frames(10, 0.1);
    // By now the straight line would stand at 1 - 2 * 1.36 = -1.72, so an exact zero proves the
    // lower bound.
    EXPECT_EQ(body->visual_sprite->modulate().a, 0.0f);
}

}  // namespace
}  // namespace pz
