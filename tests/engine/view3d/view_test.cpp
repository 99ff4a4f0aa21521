/*
 * Checks which frames a view draws and what it would put into them, without a graphics context.
 * The HeadlessViews tests step a SceneTree with a ViewServer attached, directly or through
 * HeadlessBackend, and read the draw counters, which advance though no pixels are made. The World
 * tests need neither tree nor server: they fill a View3D and inspect the RenderList that gather()
 * returns, covering visibility, lights, cameras, sorting, merging and the choice of coarser
 * meshes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

#include "engine/backend/headless_backend.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/view3d/primitives.hpp"
#include "engine/view3d/view3d.hpp"
#include "engine/view3d/view_server.hpp"
#include "engine/view3d/view_texture.hpp"

namespace pz {
namespace {

// A tree with a view server and no GL: the headless backend's setup.
struct HeadlessTree {
    // Declared before the server, so it is destroyed after it: the views still in the tree outlive
    // their server, a case that AServerThatGoesFirstLeavesItsViewsUsable covers.
    SceneTree tree;
    ViewServer server;
    HeadlessTree() { server.attach(tree); }
    // The tree owns the view; the pointer is good until the view is freed or the tree goes.
    View3D* view(int w = 64, int h = 80) { return tree.root()->add<View3D>("View", w, h); }
    // One step is one frame, and a view draws at most once in it.
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60.0);
    }
};

TEST(HeadlessViews, UpdateModesDecideTheFramesDrawn) {
    struct Case { const char* what; UpdateMode mode; int frames; uint64_t draws; UpdateMode after; };
    const Case cases[] = {
        {"once draws the next frame and then reads never", UpdateMode::Once, 4, 1, UpdateMode::Never},
        {"never draws nothing", UpdateMode::Never, 4, 0, UpdateMode::Never},
        {"always draws every frame", UpdateMode::Always, 5, 5, UpdateMode::Always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case starts the draw counter at zero.
        HeadlessTree t;
        View3D* v = t.view();
        // Set before the first step, so Never also suppresses the single frame that a view draws
        // by default.
        v->set_update_mode(c.mode);
        t.frames(c.frames);
        EXPECT_EQ(v->draw_count(), c.draws);
        EXPECT_EQ(v->update_mode(), c.after);
    }
}

TEST(HeadlessViews, ANewViewDrawsOnceAndThenOnlyWhenAsked) {
    HeadlessTree t;
    View3D* v = t.view();
    t.frames(3);
    EXPECT_EQ(v->draw_count(), 1u);
    // Buys one more draw: two frames pass, but the count goes from 1 to 2.
    v->request_frame();
    t.frames(2);
    EXPECT_EQ(v->draw_count(), 2u);
}

TEST(HeadlessViews, ReadBackIsEmptyAndNothingIsSaved) {
    HeadlessTree t;
    View3D* v = t.view(192, 240);
    v->add<Camera3D>("Camera", 2.0f)->set_position({0, 0, 5});
    v->add<MeshNode>("Ball", mesh::sphere());
    v->set_update_mode(UpdateMode::Always);
    t.frames(2);
    // No context function has been set on this server, so there is nothing to draw with.
    EXPECT_FALSE(t.server.gl_available());
    const Image img = v->read_back();
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_TRUE(img.rgba.empty());
    EXPECT_EQ(v->texture_id(), 0u);
    const char* home = std::getenv("XDG_DATA_HOME");  // the test's own folder
    // Has to stop the test here, because building a path from a null pointer is undefined.
    ASSERT_NE(home, nullptr);
    const auto path = std::filesystem::path(home) / "v.png";
    EXPECT_FALSE(v->save_png(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A context function that fails is the same as none.
    t.server.set_gl_context([] { return false; });
    t.frames(1);
    // Two frames before and one after the failing context function. The count follows the update
    // mode, not whether pixels were made.
    EXPECT_EQ(v->draw_count(), 3u);
    EXPECT_TRUE(v->read_back().empty());
}

TEST(HeadlessViews, TheHeadlessBackendKeepsTheRulesAndShowsNothing) {
    HeadlessBackend backend;
    SceneTree tree;
    backend.attach(tree);
    EXPECT_EQ(ViewServer::of(&tree), &backend.views());
    EXPECT_FALSE(backend.views().gl_available());
    View3D* v = tree.root()->add<View3D>("View", 192, 240);
    v->add<MeshNode>("Ball", mesh::sphere());
    Sprite2D* sprite = add_view_sprite(*tree.root(), *v);
    // The view's sprite blends as premultiplied, which expects colours already multiplied by their
    // alpha.
    EXPECT_EQ(sprite->blend_mode(), BlendMode::Premultiplied);
    EXPECT_EQ(view_texture(*v), sprite->texture());  // one texture a view
    v->set_update_mode(UpdateMode::Always);
    for (int i = 0; i < 3; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(v->draw_count(), 3u);
    EXPECT_TRUE(v->read_back().empty());
    // The sprite has a texture object even without a context, but it has no size and no native
    // handle.
    EXPECT_TRUE(sprite->texture()->empty());
    EXPECT_EQ(sprite->texture()->native(), 0u);
    backend.detach();
    // Detaching also removes the tree's link to the server, so a lookup finds nothing.
    EXPECT_EQ(ViewServer::of(&tree), nullptr);
}

TEST(HeadlessViews, ViewsJoinAndLeaveTheServerWithTheTree) {
    SceneTree tree;
    // Enters the tree before there is a server, so attach has to search the tree for it; the later
    // view covers the other path, joining on entry.
    auto early = std::make_unique<View3D>("Early");
    View3D* e = early.get();
    tree.root()->add_child(std::move(early));
    ViewServer server;
    server.attach(tree);  // picks up views already in the tree
    EXPECT_EQ(e->server(), &server);
    EXPECT_EQ(ViewServer::of(&tree), &server);
    Node* holder = tree.root()->add<Node>("Holder");
    View3D* late = holder->add<View3D>("Late");
    EXPECT_EQ(server.views().size(), 2u);
    // The caller now owns the subtree. The late view is still alive inside it, so its server can
    // be read, and it must have left although only its parent was removed.
    std::unique_ptr<Node> taken = tree.root()->remove_child(holder);
    EXPECT_EQ(late->server(), nullptr);
    EXPECT_EQ(server.views().size(), 1u);
    // Destroys the late view after it has left both tree and server, which must leave the server's
    // list alone.
    taken.reset();
    // Deletes the view at once, so e must not be used after this line.
    e->free_now();
    EXPECT_TRUE(server.views().empty());
    tree.step(1.0 / 60.0);  // nothing dangles
    server.detach();
    EXPECT_EQ(ViewServer::of(&tree), nullptr);
}

// The backend draws one tree at a time (the benchmarks swap in an empty one):
// a view left rendering in the other tree waits there, and goes on when its
// tree is drawn again.
TEST(HeadlessViews, AViewOfATreeNotDrawnWaitsForItsTree) {
    HeadlessBackend backend;
    SceneTree first, other;
    backend.attach(first);
    View3D* v = first.root()->add<View3D>("View");
    v->set_update_mode(UpdateMode::Always);
    first.step(1.0 / 60.0);
    ASSERT_EQ(v->draw_count(), 1u);
    // Switches trees without a detach in between. The first view keeps its mode and its count of 1
    // while the other tree takes three steps.
    backend.attach(other);
    View3D* own = other.root()->add<View3D>("Own");
    own->set_update_mode(UpdateMode::Always);
    for (int i = 0; i < 3; ++i) other.step(1.0 / 60.0);
    EXPECT_EQ(v->draw_count(), 1u);
    EXPECT_EQ(own->draw_count(), 3u);
    backend.attach(first);
    first.step(1.0 / 60.0);
    // One step gives one draw: the frames missed while the other tree was attached are not made
    // up.
    EXPECT_EQ(v->draw_count(), 2u);
    EXPECT_EQ(own->draw_count(), 3u);
}

TEST(HeadlessViews, AServerThatGoesFirstLeavesItsViewsUsable) {
    SceneTree tree;
    View3D* v = tree.root()->add<View3D>("View");
    {
        // The inner scope ends the server's life before the view's. Its destructor has to clear
        // the view's pointer, or the step and the read-back below would go through a dead server.
        ViewServer server;
        server.attach(tree);
        EXPECT_EQ(v->server(), &server);
    }
    EXPECT_EQ(v->server(), nullptr);
    tree.step(1.0 / 60.0);
    EXPECT_TRUE(v->read_back().empty());
}

// A small world: camera, three lights and a fourth, pieces and hidden pieces.
struct World : ::testing::Test {
    // Stands alone, outside any tree and without a server; gather() needs neither. It is 100
    // pixels wide and the camera 4 units, so a unit is 25 pixels.
    View3D view{"View", 100, 100};
    Camera3D* cam = nullptr;
    void SetUp() override {
        cam = view.add<Camera3D>("Camera", 4.0f);
        // An unturned camera looks along -z, so it faces the pieces around the origin from 10
        // units away.
        cam->set_position({0, 0, 10});
    }
};

TEST_F(World, GatherDrawsVisiblePiecesAndAtMostThreeLights) {
    auto red = Material::make(Color::hex("ff0000"));
    view.add<MeshNode>("A", mesh::box(glm::vec3(1)), red);
    auto* hidden = view.add<Pivot>("Hidden");
    hidden->add<MeshNode>("UnderHidden", mesh::box(glm::vec3(1)));
    // Hiding the pivot has to take its child out of the list too, though the child itself is not
    // hidden.
    hidden->hide();
    // A node without a mesh is allowed and is simply left out.
    view.add<MeshNode>("NoMesh");
    auto* inner = view.add<View3D>("Inner");  // a world of its own
    inner->add<MeshNode>("Elsewhere", mesh::box(glm::vec3(1)));
    inner->add<DirectionalLight>("ElsewhereLight");
    // The energies 1 to 4 show which lights were kept: the third entry must be 3. If the inner
    // view's light were gathered as well, it would come first and push the energy 2 into that
    // place.
    for (int i = 0; i < 4; ++i) view.add<DirectionalLight>("L" + std::to_string(i), Color::white(), float(i + 1));
    const RenderList rl = view.gather();
    ASSERT_EQ(rl.opaque.size(), 1u);
    EXPECT_EQ(rl.opaque[0].node->name(), "A");
    EXPECT_EQ(rl.opaque[0].material.get(), red.get());
    ASSERT_EQ(rl.lights.size(), 3u);
    EXPECT_FLOAT_EQ(rl.lights[2].energy, 3.0f);
    EXPECT_TRUE(rl.has_camera);
    hidden->show();
    // The list is built anew by each call, so the piece under the pivot joins A right after
    // show().
    EXPECT_EQ(view.gather().opaque.size(), 2u);
}

TEST_F(World, CameraAndEnvironmentComeFromTheViewOrItsWorld) {
    EXPECT_EQ(view.camera(), cam);
    auto* other = view.add<Camera3D>("Other", 2.0f);
    // Adding a camera does not change the current one; that takes set_camera.
    EXPECT_EQ(view.camera(), cam);  // the first found
    view.set_camera(other);
    EXPECT_EQ(view.camera(), other);
    other->free_now();
    EXPECT_EQ(view.camera(), cam);  // a freed camera is forgotten
    cam->hide();
    // A hidden camera does not count, and with no other left the view has none. gather() still
    // works and reports it through has_camera.
    EXPECT_EQ(view.camera(), nullptr);
    EXPECT_FALSE(view.gather().has_camera);

    view.environment().ambient_energy = 0.3f;
    EXPECT_FLOAT_EQ(view.gather().environment.ambient_energy, 0.3f);
    view.add<Environment3D>("Env", Environment{Color::hex("080d17"), Color::hex("f3e6ef"), 0.55f});
    // An Environment3D node takes precedence over the view's own settings, which apply as long as
    // there is no such node.
    EXPECT_FLOAT_EQ(view.gather().environment.ambient_energy, 0.55f);
}

TEST_F(World, BlendedPiecesAreDrawnFarthestFirst) {
    auto glass = Material::make(Color(1, 1, 1, 0.5f));
    // Added out of order on purpose. From the camera at z = 10 the distances are 9, 13 and 8, so
    // the drawing order must be -3, 1, 2.
    for (float z : {1.0f, -3.0f, 2.0f}) {
        view.add<MeshNode>("G" + std::to_string(int(z)), mesh::box(glm::vec3(1)), glass)->set_position({0, 0, z});
    }
    // A duplicate, because setting the flag on the shared material would move the three glass
    // pieces to the opaque list as well.
    auto scissored = glass->duplicate();
    scissored->alpha_scissor = true;
    view.add<MeshNode>("Cut", mesh::box(glm::vec3(1)), scissored);
    const RenderList rl = view.gather();
    ASSERT_EQ(rl.transparent.size(), 3u);
    EXPECT_EQ(rl.transparent[0].node->name(), "G-3");
    EXPECT_EQ(rl.transparent[1].node->name(), "G1");
    EXPECT_EQ(rl.transparent[2].node->name(), "G2");
    ASSERT_EQ(rl.opaque.size(), 1u);  // cut, not blended
}

// World-space box of everything a view draws.
Aabb drawn_bounds(const View3D& v) {
    // Starts inside out so that the first point sets both corners; with nothing drawn it stays
    // that way.
    Aabb box{glm::vec3(1e9f), glm::vec3(-1e9f)};
    for (const auto& item : v.gather().opaque) {
        for (const auto& p : item.mesh->arrays().positions) {
            const glm::vec3 w = glm::vec3(item.world * glm::vec4(p, 1.0f));
            box.min = glm::min(box.min, w);
            box.max = glm::max(box.max, w);
        }
    }
    return box;
}

TEST_F(World, MergingJoinsPiecesOfOneMaterialAndKeepsTheirPlaces) {
    auto fur = Material::make(Color::hex("eda34f"));
    auto cream = Material::make(Color::hex("fff4dc"));
    const auto ball = mesh::sphere();
    auto* rig = view.add<Pivot>("Rig");
    rig->set_rotation({0.2f, 0.5f, 0.1f});
    auto* body = rig->add<MeshNode>("Body", ball, fur);
    body->set_scale({0.92f, 1.03f, 0.72f});
    rig->add<MeshNode>("Belly", ball, cream)->set_position({0, -0.1f, 0.31f});
    auto* head = rig->add_pivot("Head", {0, 1.55f, 0.02f});
    head->set_scale(1.27f);
    for (int side : {-1, 1}) {
        auto* cheek = head->add<MeshNode>("Cheek", ball, fur);
        cheek->set_position({side * 0.5f, -0.2f, 0.04f});
        // Side 1 gets an x scale of -0.52, a mirror image, and side -1 gets +0.52. Both must keep
        // their place when their scale is worked into the merged mesh.
        cheek->set_scale({-0.52f * side, 0.44f, 0.52f});  // one mirrored
    }
    head->add<MeshNode>("HeadBall", ball, fur)->set_scale({1.48f, 1.17f, 1.0f});
    // A marked piece stays a node of its own although it shares material and parent with the
    // merged ones.
    head->add<MeshNode>("Part", ball, fur)->set_marker("part");
    auto* blink = head->add<MeshNode>("Blink", ball, fur);
    blink->hide();
    auto* eye = head->add<MeshNode>("Eye", ball, fur);
    eye->add<Pivot>("Pupil");  // has children: stays

    // Taken before the merge, which removes the nodes that it joins.
    const Aabb before = drawn_bounds(view);
    const size_t draws_before = view.gather().opaque.size();
    // The result counts the pieces joined, not the meshes made. Pieces are grouped by parent pivot
    // as well as material: Body is fur too, but it hangs on the rig, and the head must stay free
    // to move against it.
    EXPECT_EQ(merge_static_pieces(*rig), 3);  // the two cheeks and the head ball
    // The rig had one fur piece and one cream piece: each a group of one.
    EXPECT_NE(rig->find_child("Body", false), nullptr);
    EXPECT_NE(rig->find_child("Belly", false), nullptr);
    EXPECT_EQ(head->find_child("Cheek", false), nullptr);
    EXPECT_NE(head->find_child("Part", false), nullptr);
    EXPECT_NE(head->find_child("Blink", false), nullptr);
    EXPECT_NE(head->find_child("Eye", false), nullptr);
    // The merged node is added as the last child, which is what index -1 reads.
    auto* merged = dynamic_cast<MeshNode*>(head->child(-1));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->mesh()->vertex_count(), 3 * ball->vertex_count());
    EXPECT_EQ(merged->material().get(), fur.get());
    // Three draws became one. Seven pieces were drawn before and five remain: Body, Belly, Part,
    // Eye and the merged one.
    EXPECT_EQ(view.gather().opaque.size(), draws_before - 2);
    const Aabb after = drawn_bounds(view);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(after.min[i], before.min[i], 1e-4f);
        EXPECT_NEAR(after.max[i], before.max[i], 1e-4f);
    }
    // Merging again finds nothing more to join.
    EXPECT_EQ(merge_static_pieces(*rig, "part"), 0);
}

TEST_F(World, PiecesShownSmallAreDrawnWithTheirCoarserStandIns) {
    // 64 pixels across a camera 4 units wide: 16 pixels a unit.
    view.set_size(64, 64);
    const auto ball = mesh::sphere(0.5f, 1.0f, 20, 10);
    auto* rig = view.add<Pivot>("Rig");
    auto* big = rig->add<MeshNode>("Big", ball);
    big->set_scale(3.0f);                             // 24 pixels round: drawn in full
    auto* small = rig->add<MeshNode>("Small", ball);
    small->set_scale(0.2f);                           // 1.6 pixels round
    auto* flattened = rig->add<MeshNode>("Flattened", ball);
    // Judged by its thin axes it would go coarse and show corners along its 48 pixel length, so
    // the largest scale decides.
    flattened->set_scale({0.2f, 3.0f, 0.2f});         // its long axis counts
    auto* in_scaled = rig->add_pivot("Scaled");
    in_scaled->set_scale(0.25f);
    in_scaled->add<MeshNode>("Inner", ball)->set_scale(12.0f);  // scales multiply: as big as Big
    // Gathers afresh on each call, so it sees the latest size and tolerance. A name that is not
    // drawn gives a null mesh.
    auto drawn = [&](const char* name) {
        for (const RenderItem& item : view.gather().opaque)
            if (item.node->name() == name) return item.mesh;
        return Mesh::Ptr();
    };
    const float px = 16.0f;
    // The tolerance is in pixels and detail_for takes it in mesh units, so it is divided by the
    // pixels that one mesh unit covers: 16 * 3 = 48 here.
    EXPECT_EQ(drawn("Big"), Mesh::detail_for(ball, View3D::DEFAULT_DETAIL_TOLERANCE / (px * 3.0f)));
    EXPECT_EQ(drawn("Big"), ball);
    EXPECT_EQ(drawn("Small"), Mesh::detail_for(ball, View3D::DEFAULT_DETAIL_TOLERANCE / (px * 0.2f)));
    // At 3.2 pixels per mesh unit the ball falls to the last entry of its details, the coarsest.
    EXPECT_EQ(drawn("Small"), ball->details().back().mesh);
    EXPECT_EQ(drawn("Flattened"), drawn("Big"));
    EXPECT_EQ(drawn("Inner"), drawn("Big"));
    // Nodes keep their own meshes; the view's size and its tolerance move the choice.
    EXPECT_EQ(small->mesh(), ball);
    // 256 pixels over 4 units are 64 a unit, four times as many, so the small ball now needs a
    // finer mesh than the last one.
    view.set_size(256, 320);
    EXPECT_EQ(drawn("Small"), Mesh::detail_for(ball, View3D::DEFAULT_DETAIL_TOLERANCE / (4.0f * px * 0.2f)));
    EXPECT_NE(drawn("Small"), ball->details().back().mesh);
    // A tolerance of zero allows no deviation, so even the small ball is drawn in full.
    view.set_detail_tolerance(0.0f);
    EXPECT_EQ(drawn("Small"), ball);
    view.set_detail_tolerance(std::numeric_limits<float>::quiet_NaN());  // read as none
    EXPECT_EQ(view.detail_tolerance(), 0.0f);
    EXPECT_EQ(drawn("Small"), ball);
    // Merged, the small pieces still go coarse and the big one stays whole.
    view.set_size(64, 80);
    view.set_detail_tolerance(View3D::DEFAULT_DETAIL_TOLERANCE);
    // Joins Big, Small and Flattened, which share the rig and the default material. Inner hangs on
    // another pivot and stays out.
    merge_static_pieces(*rig);
    const Mesh::Ptr merged = dynamic_cast<MeshNode*>(rig->child(-1))->mesh();
    ASSERT_FALSE(merged->details().empty());
    // The pieces' scales are now part of the vertices and the merged node has none, so the
    // tolerance is divided by px alone.
    EXPECT_EQ(drawn("Big_merged"), Mesh::detail_for(merged, View3D::DEFAULT_DETAIL_TOLERANCE / px));
    EXPECT_LT(drawn("Big_merged")->triangle_count(), merged->triangle_count());
    // Big and Flattened make up two whole balls, and the coarse Small adds its few triangles on
    // top.
    EXPECT_GT(drawn("Big_merged")->triangle_count(), 2 * ball->triangle_count());
}

TEST_F(World, OnlyShadedOneSidedSurfacesWithTinyFacetsAreLitAtTheirCorners) {
    view.set_size(64, 64);  // 16 pixels a unit
    const auto ball = mesh::sphere(0.5f, 1.0f, 20, 10);
    auto textured = Material::make();
    textured->albedo_texture = std::make_shared<const Image>(Image::blank(2, 2, 0xffffffff));
    auto flat = Material::make();
    flat->unshaded = true;
    auto two_sided = Material::make();
    two_sided->cull = CullMode::None;
    struct Case {
        const char* what;
        float scale;
        Material::Ptr material;
        bool want;
    };
    // The first case sets the baseline; each of the others changes one thing, the size or a single
    // material property, and that must be enough to turn corner lighting off.
    const Case cases[] = {
        {"a small ball", 0.2f, default_material(), true},
        {"a ball 48 pixels round", 3.0f, default_material(), false},
        {"a textured ball", 0.2f, textured, false},
        {"an unshaded ball", 0.2f, flat, false},
        {"a two-sided ball", 0.2f, two_sided, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* n = view.add<MeshNode>("Ball", ball, c.material);
        n->set_scale(c.scale);
        // Set again in each round, because the end of the round before left the tolerance at zero.
        view.set_detail_tolerance(View3D::DEFAULT_DETAIL_TOLERANCE);
        ASSERT_EQ(view.gather().opaque.size(), 1u);
        const RenderItem item = view.gather().opaque[0];
        EXPECT_EQ(item.lit_at_corners, c.want);
        if (item.lit_at_corners) {
            // The mean edge in pixels, from 16 pixels a unit and the node's scale, must lie within
            // the limit that allows corner lighting.
            EXPECT_LE(item.mesh->mean_edge() * 16.0f * c.scale, View3D::CORNER_LIGHT_EDGES * View3D::DEFAULT_DETAIL_TOLERANCE);
        }
        view.set_detail_tolerance(0.0f);
        // Without a tolerance no surface is lit at its corners, whatever its size or material.
        EXPECT_FALSE(view.gather().opaque[0].lit_at_corners);
        // Freed so that the next round again finds exactly one piece in the list.
        n->free_now();
    }
}

}  // namespace
}  // namespace pz
