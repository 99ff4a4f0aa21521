/*
 * Pins down the sign, order and axis conventions that the 3D nodes share. The rotation tests check
 * basis_from_angles and its inverse on their own; the pivot tests then check how scale, rotation,
 * position and parents combine, and the camera and light tests check what is derived from those
 * transforms. Everything runs on plain objects, with no tree or view.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/view3d/node3d.hpp"
#include "engine/view3d/transform3d.hpp"

namespace pz {
namespace {

constexpr float H = 1.5707963f;  // 90 degrees

// Compares each component by absolute difference. A failure is reported at these lines, so callers
// that loop over cases name the current one with SCOPED_TRACE.
void expect_vec(const glm::vec3& got, const glm::vec3& want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

struct TurnCase {
    const char* what;
    glm::vec3 angles;  // pitch, yaw, roll
    glm::vec3 in, out;
};

TEST(Rotation, AnglesTurnRollThenPitchThenYawAboutTheParentAxes) {
    // Cases with two turns tell the order apart. Roll 90 takes +x to +y and pitch 90 takes that to
    // +z; with pitch first, +x would stay put and then end on +y.
    const TurnCase cases[] = {
        {"positive roll turns +x toward +y", {0, 0, H}, {1, 0, 0}, {0, 1, 0}},
        {"positive pitch turns +y toward +z", {H, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"positive yaw turns +z toward +x", {0, H, 0}, {0, 0, 1}, {1, 0, 0}},
        {"roll 90 then pitch 90", {H, 0, H}, {1, 0, 0}, {0, 0, 1}},
        {"roll, pitch and yaw 90", {H, H, H}, {0, 1, 0}, {0, 0, 1}},
        {"pitch 90 then yaw 90 leave +x on -z", {H, H, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_vec(basis_from_angles(c.angles) * c.in, c.out);
    }
}

TEST(Rotation, BasisEqualsTheProductRyRxRz) {
    const glm::vec3 samples[] = {{0.3f, -1.1f, 2.0f}, {-2.5f, 0.7f, -0.4f}, {1.2f, 3.0f, 0.9f}};
    for (const auto& a : samples) {
        // With column vectors the rightmost factor acts first, so this product rolls, then
        // pitches, then yaws.
        const glm::mat4 want = glm::rotate(glm::mat4(1), a.y, glm::vec3(0, 1, 0)) *
                               glm::rotate(glm::mat4(1), a.x, glm::vec3(1, 0, 0)) *
                               glm::rotate(glm::mat4(1), a.z, glm::vec3(0, 0, 1));
        const glm::mat3 got = basis_from_angles(a);
        for (int c = 0; c < 3; ++c) expect_vec(got[c], glm::vec3(want[c]));
    }
}

TEST(Rotation, AnglesFromBasisRoundTripIncludingStraightUpAndDown) {
    const glm::vec3 samples[] = {{0.3f, -1.1f, 2.0f}, {-1.2f, 2.9f, -3.0f}, {H, 0.4f, 0.0f},
                                 {-H, -2.0f, 0.0f}, {H, 0.4f, 0.3f}, {0, 0, 0}};
    for (const auto& a : samples) {
        const glm::mat3 b = basis_from_angles(a);
        // Compares bases rather than angles because at a pitch of 90 degrees yaw and roll turn
        // about the same axis: yaw 0.4 with roll 0.3 is the same orientation as yaw 0.1 with roll
        // 0.
        const glm::mat3 again = basis_from_angles(angles_from_basis(b));
        for (int c = 0; c < 3; ++c) expect_vec(again[c], b[c], 1e-4f);
    }
}

TEST(PivotTransform, ScaleActsAlongTheOwnAxesBeforeTheRotation) {
    Pivot p;
    p.set_scale(glm::vec3(2, 1, 1));
    p.set_rotation(glm::vec3(0, H, 0));
    // Scale makes the point (2, 0, 0) and the yaw takes +x to -z. Rotating first would give (0, 0,
    // -1), as z is not scaled.
    expect_vec(glm::vec3(p.transform() * glm::vec4(1, 0, 0, 1)), {0, 0, -2});
    p.set_position(glm::vec3(1, 2, 3));
    expect_vec(glm::vec3(p.transform() * glm::vec4(1, 0, 0, 1)), {1, 2, 1});
}

TEST(PivotTransform, GlobalTransformChainsThroughPivotsAndPassesOtherNodes) {
    Pivot top("top");
    top.set_position({0, 1, 0});
    top.set_rotation({0, H, 0});
    // A plain node between the pivots has no transform, so the arm's parent pivot must be found
    // beyond it.
    Node* plain = top.add<Node>("group");
    auto* arm = plain->add_child(std::make_unique<Pivot>("arm"));
    auto* a = static_cast<Pivot*>(arm);
    a->set_position({0, 0, 2});
    a->set_scale(3.0f);
    EXPECT_EQ(a->parent_pivot(), &top);
    // The arm sits 2 along the top's z, which the yaw turned onto +x.
    expect_vec(a->global_position(), {2, 1, 0});
    // The arm's scale makes the local 1 into 3, its offset adds 2, and the top's yaw turns the 5
    // onto x.
    expect_vec(a->to_global({0, 0, 1}), {5, 1, 0});
    EXPECT_EQ(top.find_pivot("arm"), a);
    EXPECT_EQ(top.find_pivot("group"), nullptr);  // a plain node is no pivot
}

TEST(CameraAndLights, LookAtPointsMinusZAtTheTargetWithoutRoll) {
    Camera3D cam("cam", 3.25f);
    cam.set_position({0, 1.65f, 6});
    cam.look_at({0, 1.3f, 0});
    expect_vec(cam.forward(), glm::normalize(glm::vec3(0, 1.3f - 1.65f, -6)));
    const glm::vec3 right = glm::vec3(cam.transform()[0]);
    // A right axis with no y part is level, which is what no roll means.
    EXPECT_NEAR(right.y, 0.0f, 1e-6f);
    // Moving along its own up axis keeps the point aimed at in the same screen row.
    const glm::vec2 before = cam.project_to_pixels({0, 1.3f, 0}, 256, 320);
    // The same lift as in build_stage. Pixel rows count downward, so raising the camera moves the
    // target from the middle row, 160, to row 192.
    cam.translate_local({0, 0.40625f, 0});
    const glm::vec3 up = glm::vec3(cam.transform()[1]);
    expect_vec(cam.position(), glm::vec3(0, 1.65f, 6) + up * 0.40625f);
    const glm::vec2 after = cam.project_to_pixels({0, 1.3f, 0}, 256, 320);
    // 0.40625 units of a 4.0625-unit-high view are 32 of its 320 pixels.
    EXPECT_NEAR(after.y - before.y, 32.0f, 0.01f);
    EXPECT_NEAR(after.x, 128.0f, 0.01f);
}

TEST(CameraAndLights, OrthographicWidthStaysAndHeightFollowsTheAspect) {
    Camera3D cam("cam", 2.0f);
    // The aspect is width over height: 2.0 / 0.5 = 4.0.
    EXPECT_FLOAT_EQ(cam.height_for(0.5f), 4.0f);
    // (1, 2) is the right edge and the top edge of a 100 x 200 view.
    const glm::vec2 p = cam.project_to_pixels({1, 2, -1}, 100, 200);
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    // In a square view the height is 2 again, so (-1, -1) is the bottom left corner.
    const glm::vec2 q = cam.project_to_pixels({-1, -1, -1}, 200, 200);
    EXPECT_NEAR(q.x, 0.0f, 1e-3f);
    EXPECT_NEAR(q.y, 200.0f, 1e-3f);
}

TEST(CameraAndLights, LightAnglesGiveTheStageDirections) {
    struct Case { float pitch, yaw; glm::vec3 dir; };
    const Case cases[] = {
        {-35, -35, {0.47f, -0.57f, -0.67f}},
        {-15, 145, {-0.55f, -0.26f, 0.79f}},
        {-12, 172, {-0.14f, -0.21f, 0.97f}},
    };
    for (const auto& c : cases) {
        DirectionalLight l;
        l.set_angles_degrees(c.pitch, c.yaw);
        // The expected directions are rounded to two decimals, hence the wide tolerance. For the
        // first, y is sin(-35 degrees) = -0.574.
        expect_vec(l.direction(), c.dir, 0.01f);
    }
}

}  // namespace
}  // namespace pz
