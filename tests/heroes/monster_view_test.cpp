// The pursuer's monster view without a display: the figure's pieces in
// table order with their colours, places, sizes and turns; the stage; and
// how a pose hovers, turns and flaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "hero_fixture.hpp"
#include "heroes/cat_model.hpp"
#include "heroes/monster_view.hpp"

namespace pz {
namespace {

// One row of the figure as built: a piece (or a pivot, without a mesh) and
// its parent's name.
struct Row {
    std::string parent, color;  // color empty for a pivot
    glm::vec3 place, size;      // size: the mesh's extent times the scale (x, y of a cone)
    float roll = 0;
};

std::vector<Row> rows_under(const Pivot& p) {
    std::vector<Row> out;
    for (const auto& c : p.children()) {
        auto* piv = dynamic_cast<const Pivot*>(c.get());
        if (!piv) continue;
        Row r{p.name(), "", piv->position(), glm::vec3(0), piv->rotation().z};
        if (auto* m = dynamic_cast<const MeshNode*>(piv)) {
            r.color = test::color_of(m);
            r.size = m->mesh()->bounds().size() * m->scale();
        }
        out.push_back(r);
        if (!dynamic_cast<const MeshNode*>(piv)) {
            auto more = rows_under(*piv);
            out.insert(out.end(), more.begin(), more.end());
        }
    }
    return out;
}

TEST(MonsterView, TheFigureFollowsThePartTableLeftSideFirst) {
    MonsterView v;
    v.setup(2);
    ASSERT_TRUE(v.rig);
    const std::string body = MonsterView::BODY_COLORS[2];
    const float pi = float(PI);
    std::vector<Row> want = {
        {"Rig", body, {0, 0, 0}, {1.4f, 1.1f, 0.95f}},
        {"Rig", "e4cda2", {0, -0.22f, 0.39f}, {0.85f, 0.5f, 0.24f}},
    };
    auto both = [&](const std::string& color, glm::vec3 p, glm::vec3 size, float roll_right, bool mirror_roll) {
        for (float s : {-1.0f, 1.0f})
            want.push_back({"Rig", color, {p.x * s, p.y, p.z}, size, mirror_roll ? roll_right * s : roll_right});
    };
    both("f5d5a0", {0.45f, 0.6f, 0}, {0.4f, 0.5f, 0}, -0.35f, true);
    both("fff0cb", {0.28f, 0.14f, 0.46f}, {0.4f, 0.42f, 0.18f}, 0, false);
    both("283244", {0.25f, 0.11f, 0.56f}, {0.13f, 0.21f, 0.06f}, 0, false);
    both("35454e", {0.29f, 0.34f, 0.52f}, {0.39f, 0.09f, 0.08f}, 0.22f, true);
    both("fff2ca", {0.2f, -0.3f, 0.52f}, {0.16f, 0.2f, 0}, pi, false);
    both(body, {0.48f, -0.51f, 0.03f}, {0.42f, 0.26f, 0.55f}, 0, false);
    for (float s : {-1.0f, 1.0f}) {
        const std::string wing = s < 0 ? "WingL" : "WingR";
        want.push_back({"Rig", "", {0.55f * s, 0.05f, -0.1f}, glm::vec3(0)});
        want.push_back({wing, "536577", {0.34f * s, 0.08f, 0}, {0.78f, 0.32f, 0.15f}});
        for (int i = 0; i < 3; ++i)
            want.push_back({wing, "536577", {s * (0.15f + 0.2f * i), -0.1f - 0.04f * i, 0}, {0.32f, 0.32f, 0}, pi});
    }
    const std::vector<Row> got = rows_under(*v.rig);
    ASSERT_EQ(got.size(), want.size());
    int pieces = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const Row &g = got[i], &w = want[i];
        EXPECT_EQ(g.parent, w.parent) << i;
        EXPECT_EQ(g.color, w.color) << i;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.place[k], w.place[k], 1e-5) << i << " place " << k;
        // Cones: base diameter and height (their depth follows the tessellation).
        const int axes = w.size.z == 0 ? 2 : 3;
        for (int k = 0; k < axes && !w.color.empty(); ++k) EXPECT_NEAR(g.size[k], w.size[k], 1e-4) << i << " size " << k;
        EXPECT_NEAR(g.roll, w.roll, 1e-5) << i;
        pieces += !w.color.empty();
    }
    EXPECT_EQ(pieces, 22);
    ASSERT_EQ(v.wings.size(), 2u);
    EXPECT_EQ(v.wings[0]->name(), "WingL");
    EXPECT_LT(v.wings[0]->position().x, 0);
    EXPECT_EQ(v.wings[1]->name(), "WingR");
    // The builder lends its toolkit and builds no hero; the spheres are its shared mesh.
    ASSERT_TRUE(v.builder());
    EXPECT_FALSE(v.builder()->is_built());
    auto* first = dynamic_cast<const MeshNode*>(v.rig->child(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mesh(), AnimalModel::geometry.at("sphere"));
}

TEST(MonsterView, TheStageIsATransparentSquareWithOneLightAndAnOrthographicCamera) {
    for (int world : {-3, 0, 4, 9}) {
        MonsterView v;
        v.setup(world);
        EXPECT_EQ(v.width(), 160);
        EXPECT_EQ(v.height(), 160);
        EXPECT_TRUE(v.transparent_background());
        EXPECT_EQ(v.msaa(), 2);
        EXPECT_EQ(v.update_mode(), UpdateMode::Once);
        EXPECT_EQ(test::color_of(dynamic_cast<const MeshNode*>(v.rig->child(0))),
                  MonsterView::BODY_COLORS[static_cast<size_t>(std::clamp(world, 0, 4))]);
        const Environment& env = v.effective_environment();
        EXPECT_EQ(env.ambient.to_hex(false), "c9dce4");
        EXPECT_FLOAT_EQ(env.ambient_energy, 0.5f);
        EXPECT_EQ(env.background.a, 0.0f);
        const RenderList list = v.gather();
        ASSERT_EQ(list.lights.size(), 1u);
        EXPECT_FLOAT_EQ(list.lights[0].energy, 1.1f);
        ASSERT_TRUE(v.stage_camera());
        EXPECT_EQ(v.camera(), v.stage_camera());
        EXPECT_FLOAT_EQ(v.stage_camera()->width(), 2.65f);
        EXPECT_NEAR(glm::length(v.stage_camera()->position() - glm::vec3(0, 0.3f, 5)), 0, 1e-6);
        const glm::vec3 f = v.stage_camera()->forward();
        const glm::vec3 to_origin = glm::normalize(-glm::vec3(0, 0.3f, 5));
        EXPECT_NEAR(glm::dot(f, to_origin), 1.0f, 1e-5) << "it looks at the origin";
        EXPECT_EQ(list.opaque.size() + list.transparent.size(), 22u);
    }
}

TEST(MonsterView, APoseHoversEasesTheTurnPerCallAndFlapsInMirrorImage) {
    MonsterView v;
    v.setup(0);
    // Turning toward the player's side, a tenth of the way per call.
    v.pose(0.0, false, 1.0);
    EXPECT_NEAR(v.rig->rotation().y, 0.03, 1e-6);
    for (int i = 0; i < 40; ++i) v.pose(0.1 * i, true, 1.0);
    const float turned = v.rig->rotation().y;
    EXPECT_NEAR(turned, 0.3, 0.01);
    // Back to the camera by 0.9x per call, whatever the time between calls.
    float yaw = turned;
    for (double t : {4.0, 4.001, 7.5, 7.52, 100.0}) {
        v.pose(t, false, 0.0);
        EXPECT_NEAR(v.rig->rotation().y, yaw * 0.9f, 1e-6) << t;
        yaw = v.rig->rotation().y;
    }
    // Hover and flap follow the clock alone; the wings always mirror each other.
    for (const bool active : {false, true}) {
        const double k = active ? 16 : 5;
        for (double t = 0; t < 3; t += 0.037) {
            v.pose(t, active, -1.0);
            EXPECT_NEAR(v.rig->position().y, 0.06 * std::sin(5 * t), 1e-6);
            const float left = v.wings[0]->rotation().z, right = v.wings[1]->rotation().z;
            EXPECT_NEAR(left, 0.55 * std::sin(k * t), 1e-6) << t;
            EXPECT_FLOAT_EQ(right, -left) << t;
        }
    }
}

}  // namespace
}  // namespace pz
