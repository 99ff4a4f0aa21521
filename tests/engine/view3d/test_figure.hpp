/*
 * Assembles a node tree out of tinted primitives and moves its joints by a time value. build_stage
 * puts the environment, lights and camera into a view, while build_figure hangs spheres, boxes and
 * other meshes on pivots through a FigureKit, which shares materials and counts pieces. The
 * TestFigure it returns carries the pivots that pose_figure turns, so build_figure has to run
 * first. The nodes belong to the tree; the handles are plain pointers that last as long as those
 * nodes do.
 */
#pragma once
// A hero-like figure of 60 primitive pieces on a stage like the character
// view's: three lights, ambient light and the orthographic camera raised by
// a quarter of the width. Used by the figure picture test and the benchmark.
#include <cmath>
#include <map>
#include <string>

#include "engine/view3d/primitives.hpp"
#include "engine/view3d/view3d.hpp"

namespace pz::test {

// Handles to the joints that pose_figure moves. Index 0 of each pair is the side at negative x,
// index 1 the side at positive x. The pointers are null until build_figure fills them, and
// pose_figure uses them unchecked.
struct TestFigure {
    Pivot* rig = nullptr;
    Pivot* head = nullptr;
    Pivot* tail = nullptr;
    Pivot* arms[2] = {};
    Pivot* feet[2] = {};
    Pivot* ears[2] = {};
    int pieces = 0;
};

class FigureKit {
public:
    // The exact colour text is the key: the first request makes the material, and later ones with
    // the same string get the same object back. Pieces of one colour therefore share one material.
    Material::Ptr mat(const std::string& hex) {
        auto& m = mats_[hex];
        if (!m) {
            auto made = Material::make(Color::hex(hex));
            made->roughness = 0.58f;
            made->rim = 0.55f;
            made->rim_tint = 0.7f;
            m = made;
        }
        return m;
    }
    // The shared ball is 1 unit across, so the scale is the size itself: {0.92, 1.03, 0.72} gives
    // a body 0.92 wide, 1.03 high and 0.72 deep.
    MeshNode* sphere(Pivot* parent, glm::vec3 p, glm::vec3 s, const std::string& hex) {
        auto* n = parent->add<MeshNode>("Sphere", ball_, mat(hex));
        n->set_position(p);
        n->set_scale(s);
        ++count;
        return n;
    }
    // Unlike the ball, the size goes into the mesh here, so each box has a mesh of its own and its
    // node keeps scale 1.
    MeshNode* box(Pivot* parent, glm::vec3 p, glm::vec3 size, const std::string& hex) {
        auto* n = parent->add<MeshNode>("Box", mesh::box(size), mat(hex));
        n->set_position(p);
        ++count;
        return n;
    }
    MeshNode* add(Pivot* parent, Mesh::Ptr mesh, glm::vec3 p, const std::string& hex) {
        auto* n = parent->add<MeshNode>("Piece", std::move(mesh), mat(hex));
        n->set_position(p);
        ++count;
        return n;
    }
    // Runs on for the life of the kit. A figure's total is right with a fresh kit; a second figure
    // from the same kit would report 120.
    int count = 0;

private:
    Mesh::Ptr ball_ = mesh::sphere(0.5f, 1.0f, 20, 10);
    std::map<std::string, Material::Ptr> mats_;
};

// Lights, ambient and camera of the character view.
inline void build_stage(View3D& view) {
    view.add<Environment3D>("Environment", Environment{Color::transparent(), Color::hex("f3e6ef"), 0.55f});
    const struct { const char* name; float pitch, yaw; const char* color; float energy; } lights[] = {
        {"Key", -35, -35, "fff0d8", 1.05f}, {"Fill", -15, 145, "a8e8ff", 0.45f}, {"Rim", -12, 172, "ffd9ef", 0.8f}};
    // Pitch and yaw are in degrees here, while set_rotation elsewhere takes radians. Three lights
    // are as many as View3D::gather passes on, so a fourth would not show.
    for (const auto& l : lights) view.add<DirectionalLight>(l.name, Color::hex(l.color), l.energy)->set_angles_degrees(l.pitch, l.yaw);
    auto* cam = view.add<Camera3D>("Camera", 3.25f);
    cam->set_position({0, 1.65f, 6});
    cam->look_at({0, 1.3f, 0});
    view.set_camera(cam);
    // Has to follow look_at, since it moves along the camera's tilted up axis and keeps the aim's
    // direction. The lift is 3.25 * 0.25 * 0.5 = 0.40625, half of what a view 1.25 times as high
    // as wide gains over a square one, so the bottom edge stays where the square view has it.
    cam->translate_local({0, 3.25f * (1.25f - 1.0f) * 0.5f, 0});
}

inline TestFigure build_figure(Node& parent, FigureKit& k) {
    const std::string fur = "eda34f", cream = "fff4dc", dark = "2b2d36";
    TestFigure f;
    f.rig = parent.add<Pivot>("Rig");
    k.sphere(f.rig, {0, 0.78f, 0}, {0.92f, 1.03f, 0.72f}, fur);
    k.sphere(f.rig, {0, 0.68f, 0.31f}, {0.61f, 0.66f, 0.2f}, cream);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        // The pieces below are placed relative to this pivot, so moving the pivot carries the
        // whole foot along.
        f.feet[i] = f.rig->add_pivot("Foot", {side * 0.27f, 0.29f, 0});
        k.sphere(f.feet[i], {0, -0.08f, 0.13f}, {0.38f, 0.38f, 0.52f}, fur);
        k.sphere(f.feet[i], {0, -0.1f, 0.3f}, {0.29f, 0.19f, 0.2f}, cream);
        k.sphere(f.feet[i], {0, -0.2f, 0.16f}, {0.22f, 0.05f, 0.3f}, "f2a9b6");
        f.arms[i] = f.rig->add_pivot("Arm", {side * 0.43f, 0.97f, 0});
        k.sphere(f.arms[i], {side * 0.04f, -0.15f, 0.02f}, {0.28f, 0.43f, 0.31f}, fur);
        k.sphere(f.arms[i], {side * 0.05f, -0.36f, 0.04f}, glm::vec3(0.2f), fur);
    }
    f.tail = f.rig->add_pivot("Tail", {-0.38f, 0.5f, -0.25f});
    for (int i = 0; i <= 8; ++i) {
        const float a = 2.0f * float(i) / 8.0f;
        // The angle runs from 0 to 2 radians, so the tail swings out to x = -0.56 near i = 6 and
        // curls back a little. The balls shrink from 0.23 to 0.158, and the last three are cream.
        k.sphere(f.tail, {-0.56f * std::sin(a), 0.077f * float(i), -0.05f}, glm::vec3(0.23f - 0.009f * float(i)), i < 6 ? fur : cream);
    }
    f.head = f.rig->add_pivot("Head", {0, 1.66f, 0.02f});
    // Scales the offsets of the head's children as well as their sizes: x = 0.24 ends up 0.305
    // from the middle.
    f.head->set_scale(1.27f);
    k.sphere(f.head, {0, 0, 0}, {1.48f, 1.17f, 1.0f}, fur);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        k.sphere(f.head, {side * 0.5f, -0.2f, 0.04f}, {0.52f, 0.44f, 0.52f}, fur);
        for (int t = 0; t < 2; ++t) {
            auto* tuft = k.add(f.head, mesh::cylinder(0.0f, 0.09f, 0.22f), {side * (0.76f + 0.02f * t), -0.2f - 0.13f * t, 0.05f}, fur);
            // Turns the tuft's own +y outward on either side. The first stops 0.25 radians short
            // of horizontal and points slightly up; the second goes 0.1 past it and points
            // slightly down.
            tuft->set_rotation({0, 0, -side * (1.5708f - 0.25f + 0.35f * t)});
        }
        f.ears[i] = f.head->add_pivot("Ear", {side * 0.45f, 0.43f, 0});
        f.ears[i]->set_rotation({0, 0, side * -0.18f});
        k.add(f.ears[i], mesh::prism(0.46f, 0.62f, 0.35f), {0, 0, 0}, fur);
        k.add(f.ears[i], mesh::prism(0.28f, 0.36f, 0.04f), {0, 0.005f, 0.185f}, "e6a299");
        k.sphere(f.head, {side * 0.18f, -0.24f, 0.445f}, {0.45f, 0.32f, 0.16f}, cream);
        k.sphere(f.head, {side * 0.47f, -0.19f, 0.38f}, {0.27f, 0.14f, 0.06f}, "ff9fc0");
        // The four eye layers must each reach further forward than the one before or they would be
        // buried: their fronts lie at z = 0.48, 0.5, 0.51 and 0.53.
        k.sphere(f.head, {side * 0.24f, 0.05f, 0.44f}, {0.2f, 0.26f, 0.08f}, "ffffff");
        k.sphere(f.head, {side * 0.24f, 0.04f, 0.475f}, {0.15f, 0.2f, 0.05f}, "a5662a");
        k.sphere(f.head, {side * 0.24f, 0.04f, 0.495f}, {0.08f, 0.12f, 0.03f}, dark);
        k.sphere(f.head, {side * 0.21f, 0.09f, 0.51f}, glm::vec3(0.04f), "ffffff");
        for (int w = 0; w < 2; ++w) {
            auto* whisker = k.box(f.head, {side * 0.56f, -0.24f - 0.07f * w, 0.41f}, {0.21f, 0.016f, 0.016f}, "a46b40");
            whisker->set_rotation({0, 0, side * (0.1f - 0.22f * w)});
        }
        k.box(f.head, {side * 0.24f, 0.26f, 0.46f}, {0.2f, 0.04f, 0.03f}, dark);
    }
    k.sphere(f.head, {0, -0.205f, 0.55f}, {0.115f, 0.075f, 0.08f}, "a85f66");
    auto* mouth = k.add(f.head, mesh::torus(0.08f, 0.012f), {0, -0.32f, 0.5f}, dark);
    // A quarter turn of pitch brings the ring's own y axis onto +z, toward the camera.
    mouth->set_rotation({1.5708f, 0, 0});
    for (int i = 0; i < 3; ++i) {
        k.sphere(f.head, {(i - 1) * 0.16f, 0.43f, 0.302f}, {0.067f, 0.2f - 0.045f * std::abs(i - 1), 0.025f}, "ba743e");
    }
    k.add(f.rig, mesh::torus(0.365f, 0.075f), {0, 1.15f, 0}, "427e78");
    k.box(f.rig, {-0.25f, 0.94f, 0.33f}, {0.17f, 0.38f, 0.09f}, "427e78")->set_rotation({0, 0, -0.22f});
    for (int i = 0; i < 3; ++i) k.sphere(f.rig, {0, 0.5f + 0.12f * i, 0.45f}, glm::vec3(0.06f), "fbfbf7");
    f.pieces = k.count;
    return f;
}

// A pose of the kind the figure's animation sets every frame it renders.
inline void pose_figure(TestFigure& f, float t) {
    // Each value is computed from t alone and replaces the last one, so nothing accumulates and
    // any t can be posed in any order.
    f.head->set_rotation({0.05f * std::sin(t * 3.0f), 0.2f * std::sin(t), 0.08f * std::sin(t * 2.0f)});
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        f.arms[i]->set_rotation({0.4f * std::sin(t * 4.0f + side), 0, side * 0.1f});
        // Repeats the foot's rest position from build_figure, so the two must change together. The
        // max holds the foot on the ground for half of the cycle and lifts it by up to 0.03 in the
        // other half.
        f.feet[i]->set_position({side * 0.27f, 0.29f + 0.03f * std::max(0.0f, std::sin(t * 4.0f + side)), 0});
        f.ears[i]->set_rotation({0, 0, side * (-0.18f + 0.05f * std::sin(t * 6.0f))});
    }
    f.tail->set_rotation({0, 0.3f * std::sin(t * 2.0f), 0});
    // Width grows by as much as height shrinks, up to 3 percent. The scaling works from the rig's
    // origin, so points at y = 0 stay at that height.
    f.rig->set_scale({1.0f + 0.03f * std::sin(t * 8.0f), 1.0f - 0.03f * std::sin(t * 8.0f), 1.0f});
}

}  // namespace pz::test
