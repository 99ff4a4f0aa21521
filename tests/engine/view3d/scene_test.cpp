/*
 * Checks that a JSON scene description can be parsed, instanced under a View3D and animated, and
 * that malformed input degrades in a controlled way. The fixture tests go through the full path:
 * text to SceneFile, then instance_scene, then seeks or advances of the instance's player, with
 * results read back from nodes, materials and the gathered render list. The SceneAnimation tests
 * drive tracks and the player directly, without a scene file. The SceneFiles tests stay at the
 * parsing stage and inspect the parsed description and its error list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/view3d/scene_file.hpp"
#include "engine/view3d/view3d.hpp"

namespace pz {
namespace {

// A piece that turns a half turn about y and fades out over two seconds.
constexpr const char* TURNING_SCENE = R"({
  "format": "pz-scene-1",
  "environment": {"background": "080d17", "ambient": "ffffff", "ambient_energy": 0.2},
  "camera": {"width": 4, "position": [0, 0, 6], "target": [0, 0, 0], "shift": [0, 0.5, 0]},
  "lights": [{"name": "Key", "pitch_deg": -35, "yaw_deg": -35, "color": "fff0d8", "energy": 1.05}],
  "materials": {"ink": {"albedo": "ff3060", "unshaded": true}},
  "meshes": {"bar": {"box": {"size": [2, 0.5, 0.5]}}},
  "nodes": [{"name": "Logo", "position": [0, 0.5, 0], "children": [
      {"name": "Bar", "mesh": "bar", "material": "ink"},
      {"name": "VioletRim", "mesh": {"torus": {"ring": 1.2, "tube": 0.05}}, "visible": false}]}],
  "animations": {"reveal": {"length": 2.0, "tracks": [
      {"node": "Logo/Bar", "property": "rotation.y", "keys": [[0, 0], [2, 3.14159265]]},
      {"material": "ink", "property": "alpha", "keys": [[0, 1], [2, 0]]},
      {"node": "Logo/VioletRim", "property": "visible", "keys": [[0, 0], [1, 1]]}]}},
  "autoplay": "reveal"
})";

// The view is declared before the instance, so it is destroyed after it; the instance's nodes are
// built under that view.
struct SceneView : ::testing::Test {
    View3D view{"View", 128, 128};
    SceneInstance inst;
    // Returns void because gtest's ASSERT macros need a void function. The parsed scene is a local
    // that ends with this call, so whatever the tests read later has to live in the instance or
    // the view.
    void load(const char* text) {
        auto scene = SceneFile::parse(text);
        ASSERT_TRUE(scene.has_value());
        // The streamed front() is evaluated only when the check fails, which means the list has at
        // least one entry, so an empty list is never dereferenced.
        EXPECT_TRUE(scene->errors.empty()) << scene->errors.front();
        inst = instance_scene(*scene, view, &view);
    }
    // Gives nullptr when no pivot has that name or when the one found is not a MeshNode.
    MeshNode* bar() { return dynamic_cast<MeshNode*>(inst.root->find_pivot("Bar")); }
};

TEST_F(SceneView, SeekAppliesTheTurnAndTheFadeAtOnce) {
    load(TURNING_SCENE);
    ASSERT_NE(bar(), nullptr);
    ASSERT_TRUE(inst.player->is_playing());
    EXPECT_EQ(view.camera(), inst.camera);
    struct Case { double t; float angle, alpha; bool rim; };
    // Expected values follow from linear keys over two seconds: at 0.5 the angle is pi * 0.25 =
    // 0.785398 and alpha is 1 - 0.25 = 0.75. The times run out of order, so seeking backward from
    // 1.5 to 1.0 is covered, and 9.0 must clamp to the last key.
    const Case cases[] = {{0.5, 0.785398f, 0.75f, false}, {1.5, 2.356194f, 0.25f, true}, {1.0, 1.570796f, 0.5f, true},
                          {9.0, 3.141593f, 0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        inst.player->seek(c.t);
        EXPECT_NEAR(bar()->rotation().y, c.angle, 1e-5f);
        // The piece draws the instance's material, which the track changed.
        EXPECT_NEAR(bar()->material()->albedo.a, c.alpha, 1e-5f);
        // Visibility switches at its key instead of blending: still hidden at 0.5, shown from
        // exactly 1.0 on.
        EXPECT_EQ(inst.root->find_pivot("VioletRim")->is_visible(), c.rim);
    }
}

TEST_F(SceneView, PlayingAdvancesInTimeAndStopsAtTheEnd) {
    load(TURNING_SCENE);
    int finished = 0;
    inst.player->animation_finished.connect([&](const std::string& name) {
        EXPECT_EQ(name, "reveal");
        ++finished;
    });
    inst.player->advance(0.5);
    EXPECT_NEAR(bar()->rotation().y, 0.785398f, 1e-5f);
    inst.player->advance(1.0);
    // The steps sum to 2.5, past the length of 2.0, so the position must stop at the end and not
    // overshoot.
    inst.player->advance(1.0);
    EXPECT_FALSE(inst.player->is_playing());
    EXPECT_NEAR(inst.player->position(), 2.0, 1e-9);
    EXPECT_NEAR(bar()->rotation().y, 3.141593f, 1e-5f);
    inst.player->advance(1.0);
    // The extra advance after the end must not emit the signal again.
    EXPECT_EQ(finished, 1);
}

TEST_F(SceneView, TheSceneBuildsItsStageUnderTheView) {
    load(TURNING_SCENE);
    const RenderList rl = view.gather();
    ASSERT_EQ(rl.lights.size(), 1u);
    // With pitch and yaw both at -35 degrees, x is cos(35) * sin(35), about 0.819 * 0.574 = 0.47.
    EXPECT_NEAR(rl.lights[0].direction.x, 0.47f, 0.01f);
    EXPECT_NEAR(rl.environment.ambient_energy, 0.2f, 1e-6f);
    EXPECT_EQ(rl.environment.background, Color::hex("080d17"));
    // The camera was aimed at the origin and then moved up by the shift.
    EXPECT_NEAR(inst.camera->position().y, 0.5f, 1e-5f);
    EXPECT_NEAR(inst.camera->forward().z, -1.0f, 1e-5f);
    // The faded bar is drawn blended; the hidden rim not at all.
    inst.player->seek(0.5);
    const RenderList later = view.gather();
    EXPECT_EQ(later.transparent.size(), 1u);
    EXPECT_TRUE(later.opaque.empty());
}

// Both instances come from one parsed scene, so a material shared between them would show the same
// alpha in both. Seeking one to the end and the other to the start gives 0 and 1 only if each has
// its own copy.
TEST_F(SceneView, TwoInstancesAnimateTheirOwnMaterials) {
    auto scene = SceneFile::parse(TURNING_SCENE);
    ASSERT_TRUE(scene);
    View3D other("Other");
    SceneInstance a = instance_scene(*scene, view, &view);
    SceneInstance b = instance_scene(*scene, other, &other);
    a.player->seek(2.0);
    b.player->seek(0.0);
    EXPECT_FLOAT_EQ(a.materials["ink"]->albedo.a, 0.0f);
    EXPECT_FLOAT_EQ(b.materials["ink"]->albedo.a, 1.0f);
}

TEST(SceneAnimation, StepLoopAndComponentTracks) {
    Track step;
    step.interpolation = Interpolation::Step;
    step.keys = {{0.0, glm::vec4(1)}, {1.0, glm::vec4(2)}};
    // A step track holds the earlier key until the next key's exact time, and a time before the
    // first key gives the first key's value.
    EXPECT_FLOAT_EQ(step.sample(0.99).x, 1.0f);
    EXPECT_FLOAT_EQ(step.sample(1.0).x, 2.0f);
    EXPECT_FLOAT_EQ(step.sample(-5).x, 1.0f);

    // Declared before the player, which is given a pointer to it, so the root outlives the player.
    Pivot root("Root");
    auto* p = root.add_pivot("P");
    p->set_position({7, 8, 9});
    AnimationPlayer3D player;
    player.set_root(&root);
    Animation a;
    a.name = "bob";
    a.length = 2.0;
    a.loop = true;
    Track y;
    // Target paths are relative to the player's root, so the root's own name is left out.
    y.target = "P";
    ASSERT_TRUE(parse_track_property("position.y", false, y.property, y.component));
    // Two units per second: 0.5 gives 1 and 1.5 gives 3, the values expected below.
    y.keys = {{0.0, glm::vec4(0)}, {2.0, glm::vec4(4)}};
    a.tracks.push_back(y);
    player.add_animation(a);
    ASSERT_TRUE(player.play("bob"));
    player.advance(2.5);  // wraps to 0.5
    EXPECT_TRUE(player.is_playing());
    EXPECT_NEAR(p->position().y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p->position().x, 7.0f);  // other components untouched
    player.seek(-0.5);  // wraps backward to 1.5
    EXPECT_NEAR(p->position().y, 3.0f, 1e-5f);
    EXPECT_FALSE(player.play("missing"));
}

TEST(SceneAnimation, PropertyWords) {
    struct Case { const char* text; bool material; bool ok; TrackProperty prop; int comp; };
    // A component of -1 means the whole value; "alpha" is shorthand for component 3 of albedo. In
    // rows with ok false, the last two columns are placeholders that are not compared.
    const Case cases[] = {
        {"rotation", false, true, TrackProperty::Rotation, -1},
        {"scale.z", false, true, TrackProperty::Scale, 2},
        {"visible", false, true, TrackProperty::Visible, -1},
        {"alpha", true, true, TrackProperty::Albedo, 3},
        {"albedo.g", true, true, TrackProperty::Albedo, 1},
        {"emission_energy", true, true, TrackProperty::EmissionEnergy, -1},
        {"position.w", false, false, TrackProperty::Position, -1},
        {"position.", false, false, TrackProperty::Position, -1},
        {"alpha", false, false, TrackProperty::Position, -1},
        {"rotation", true, false, TrackProperty::Position, -1},
        {"roughness.x", true, false, TrackProperty::Position, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Reset for each case, so a result left by an earlier row cannot make a later one pass.
        TrackProperty p = TrackProperty::Position;
        int comp = -1;
        EXPECT_EQ(parse_track_property(c.text, c.material, p, comp), c.ok);
        if (c.ok) {
            EXPECT_EQ(p, c.prop);
            EXPECT_EQ(comp, c.comp);
        }
    }
}

TEST(SceneFiles, NotAScene) {
    // The last text is valid JSON with a known key but lacks the format tag, which is enough to
    // refuse it.
    const char* texts[] = {"", "not json", "[]", R"({"format": "other"})", R"({"nodes": []})"};
    for (const char* t : texts) EXPECT_FALSE(SceneFile::parse(t).has_value()) << t;
}

TEST(SceneFiles, WrongTypesGiveDefaultsAndBadPartsAreSkipped) {
    auto scene = SceneFile::parse(R"({
      "format": "pz-scene-1",
      "camera": {"width": "wide", "position": [0, "up", 5]},
      "materials": {"m": {"albedo": 12, "roughness": "x", "cull": "sideways", "alpha_scissor": 0.4}},
      "nodes": [
        {"name": "a/b", "position": [1, 2], "scale": 2, "mesh": {"teapot": {}}},
        {"name": "Tri", "material": "nope", "mesh": {"arrays": {"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1, 7]}}},
        {"name": "Cw", "mesh": {"arrays": {"positions": [0,0,0, 0,1,0, 1,0,0], "winding": "cw"}}},
        {"name": "Big", "position": [1e30, 0, 0], "mesh": {"sphere": {"segments": 100000, "radius": -1}}},
        "not an object"
      ],
      "animations": {"x": {"tracks": [{"node": "Tri", "property": "colour"}, {"material": "ghost", "property": "alpha"},
                                      {"node": "Tri", "property": "position.x", "keys": [[1, 5], "bad", [3, 6]]}]}}
    })");
    ASSERT_TRUE(scene);
    EXPECT_FLOAT_EQ(scene->camera.width, 2.0f);
    // Just the component of the wrong type falls back here, whereas the two-element position of
    // the first node is dropped as a whole.
    EXPECT_EQ(scene->camera.position, glm::vec3(0, 0, 5));
    const Material& m = scene->materials.at("m");
    EXPECT_EQ(m.albedo, Color::white());
    EXPECT_FLOAT_EQ(m.roughness, 1.0f);
    EXPECT_EQ(m.cull, CullMode::Back);
    // A single number in the file both switches the scissor on and sets its threshold.
    EXPECT_TRUE(m.alpha_scissor);
    EXPECT_FLOAT_EQ(m.alpha_scissor_threshold, 0.4f);
    // Five entries were given; the bare string is skipped, while nodes with a bad mesh are kept
    // without one.
    ASSERT_EQ(scene->nodes.size(), 4u);
    EXPECT_EQ(scene->nodes[0].name, "Node");  // a slash would break node paths
    EXPECT_EQ(scene->nodes[0].position, glm::vec3(0.0f));
    // A lone number is taken as a uniform scale.
    EXPECT_EQ(scene->nodes[0].scale, glm::vec3(2.0f));
    EXPECT_EQ(scene->nodes[0].mesh, nullptr);
    EXPECT_EQ(scene->nodes[1].mesh, nullptr);  // an index past the vertices
    EXPECT_TRUE(scene->nodes[1].material.empty());
    ASSERT_NE(scene->nodes[2].mesh, nullptr);
    // Taken in the listed order the triangle's normal would be (0, 1, 0) x (1, 0, 0) = -z;
    // honouring "cw" turns it to +z.
    EXPECT_NEAR(scene->nodes[2].mesh->arrays().normals[0].z, 1.0f, 1e-6f);
    // A coordinate of 1e30 is refused and the position falls back to zero.
    EXPECT_EQ(scene->nodes[3].position, glm::vec3(0.0f));
    ASSERT_NE(scene->nodes[3].mesh, nullptr);
    // The requested 100000 segments must be capped: at most 257 * 11 = 2827 vertices.
    EXPECT_LE(scene->nodes[3].mesh->vertex_count(), 257u * 11u);
    ASSERT_EQ(scene->animations.size(), 1u);
    // The unknown property and the unknown material each cost their track; the third survives,
    // losing only its "bad" key.
    ASSERT_EQ(scene->animations[0].tracks.size(), 1u);
    EXPECT_EQ(scene->animations[0].tracks[0].keys.size(), 2u);
    EXPECT_DOUBLE_EQ(scene->animations[0].length, 3.0);  // the last key when no length is given
    EXPECT_GE(scene->errors.size(), 5u);
}

TEST(SceneFiles, NestingAndNodeCountsAreBounded) {
    std::string deep = R"({"format": "pz-scene-1", "nodes": [)";
    // Builds 100 nodes, each the sole child of the one before, then closes them in a matching
    // loop.
    for (int i = 0; i < 100; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 100; ++i) deep += "]}";
    deep += "]}";
    auto scene = SceneFile::parse(deep);
    ASSERT_TRUE(scene);
    int depth = 0;
    // Follows the first child down to count levels. Parsing still succeeds on the overly deep
    // file; the levels past the limit are left out.
    for (const SceneFile::NodeDesc* n = &scene->nodes.at(0); n; n = n->children.empty() ? nullptr : &n->children[0]) ++depth;
    EXPECT_EQ(depth, SceneFile::MAX_DEPTH);
}

TEST(SceneFiles, TexturesLoadOnlyFromInsideTheSceneFolder) {
    const char* home = std::getenv("XDG_DATA_HOME");  // the test's own folder
    ASSERT_NE(home, nullptr);
    const auto dir = std::filesystem::path(home) / "scene";
    std::filesystem::create_directories(dir / "tex");
    Image img = Image::blank(2, 2, 0x00ff00ff);
    ASSERT_TRUE(io::save_png(img, dir / "tex" / "green.png"));
    // A valid image outside the scene folder, so a null texture below comes from its location and
    // not from a missing or unreadable file.
    ASSERT_TRUE(io::save_png(img, dir.parent_path() / "outside.png"));
    const std::string text = R"({"format": "pz-scene-1", "materials": {
        "ok": {"texture": "tex/green.png", "uv_scale": [0.5, 0.5], "filter": "nearest", "repeat": false},
        "again": {"texture": "tex/green.png"},
        "up": {"texture": "../outside.png"},
        "abs": {"texture": ")" + (dir.parent_path() / "outside.png").string() + R"("}}})";
    ASSERT_TRUE(io::write_file_synced(dir / "s.json", text));
    auto scene = SceneFile::load(dir / "s.json");
    ASSERT_TRUE(scene);
    const Material& ok = scene->materials.at("ok");
    ASSERT_NE(ok.albedo_texture, nullptr);
    EXPECT_EQ(ok.albedo_texture->pixel(1, 1), 0x00ff00ffu);
    // Compares pointers: two materials naming the same file share one texture.
    EXPECT_EQ(ok.albedo_texture, scene->materials.at("again").albedo_texture);  // loaded once
    EXPECT_EQ(ok.uv_scale, glm::vec2(0.5f));
    EXPECT_EQ(ok.filter, MaterialFilter::Nearest);
    EXPECT_FALSE(ok.texture_repeat);
    EXPECT_EQ(scene->materials.at("up").albedo_texture, nullptr);
    EXPECT_EQ(scene->materials.at("abs").albedo_texture, nullptr);
    // One error for each refused path, the relative climb and the absolute one.
    EXPECT_EQ(scene->errors.size(), 2u);
    EXPECT_FALSE(SceneFile::load(dir / "missing.json").has_value());
}

}  // namespace
}  // namespace pz
