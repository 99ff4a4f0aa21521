/*
 * Assembles a winged creature from spheres, cones and boxes, then animates it by moving a few
 * pivots. setup hangs the body from rig, adds the light and camera and requests one frame. pose
 * afterwards changes only the rig's height and turn and the roll of the two wings, and requests no
 * frame itself. A null rig means setup has not run, and pose then does nothing.
 */
#include "heroes/monster_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {
constexpr const char* BELLY = "e4cda2";
constexpr const char* HORN = "f5d5a0";
constexpr const char* EYE = "fff0cb";
constexpr const char* PUPIL = "283244";
constexpr const char* BROW = "35454e";
constexpr const char* FANG = "fff2ca";
constexpr const char* WING = "536577";

// Replaces the whole rotation, so a piece turned here loses its x and y angles.
void roll(Pivot* piece, double angle) { piece->set_rotation({0.0f, 0.0f, float(angle)}); }
}  // namespace

MonsterView::MonsterView(std::string name) : View3D(std::move(name), SIZE, SIZE) {
    set_transparent_background(true);
    // The figure fills the middle of its frame: four rasteriser tiles share it.
    set_tile_centred(true);
    set_update_mode(UpdateMode::Never);  // nothing to draw before setup
}

MonsterView::~MonsterView() = default;

void MonsterView::setup(int biome) {
    if (rig) {
        log::warn_once("MonsterView: setup called again; the figure stays");
        return;
    }
    // Clamped before the cast, which would make a negative number huge: -1 takes the first colour
    // and 9 the fifth.
    const std::string body = BODY_COLORS[static_cast<size_t>(std::clamp(biome, 0, 4))];
    // 1. The frame.
    set_size(SIZE, SIZE);
    set_transparent_background(true);
    set_update_mode(UpdateMode::Once);
    set_msaa(2);
    // 2. The builder lends its primitives and shared materials only.
    builder_ = add<AnimalModel>("MonsterBuilder");
    AnimalModel& b = *builder_;
    rig = builder_->add_pivot("Rig");
    // 3. The figure, each two-sided row left side first.
    b.sphere(rig, {0, 0, 0}, {1.4f, 1.1f, 0.95f}, body);
    b.sphere(rig, {0, -0.22f, 0.39f}, {0.85f, 0.5f, 0.24f}, BELLY);
    // Multiplying by s mirrors the pair: the left horn rolls by +0.35 and the right by -0.35.
    for (float s : {-1.0f, 1.0f}) roll(b.cone(rig, {0.45f * s, 0.6f, 0}, 0.2, 0.5, HORN, 0.015), -0.35 * s);
    for (float s : {-1.0f, 1.0f}) b.sphere(rig, {0.28f * s, 0.14f, 0.46f}, {0.4f, 0.42f, 0.18f}, EYE);
    for (float s : {-1.0f, 1.0f}) b.sphere(rig, {0.25f * s, 0.11f, 0.56f}, {0.13f, 0.21f, 0.06f}, PUPIL);
    for (float s : {-1.0f, 1.0f}) roll(b.box(rig, {0.29f * s, 0.34f, 0.52f}, {0.39f, 0.09f, 0.08f}, BROW), 0.22 * s);
    for (float s : {-1.0f, 1.0f}) roll(b.cone(rig, {0.2f * s, -0.3f, 0.52f}, 0.08, 0.2, FANG, 0.01), PI);
    for (float s : {-1.0f, 1.0f}) b.sphere(rig, {0.48f * s, -0.51f, 0.03f}, {0.42f, 0.26f, 0.55f}, body);
    wings.clear();
    // Each wing has its own pivot, so one roll in pose swings the membrane and its three cones
    // together. The left must be pushed first, because pose tells the wings apart by index.
    for (float s : {-1.0f, 1.0f}) {
        Pivot* w = rig->add_pivot(s < 0 ? "WingL" : "WingR", {0.55f * s, 0.05f, -0.1f});
        b.sphere(w, {0.34f * s, 0.08f, 0}, {0.78f, 0.32f, 0.15f}, WING);
        for (int i = 0; i < 3; ++i)
            roll(b.cone(w, {s * (0.15f + 0.2f * i), -0.1f - 0.04f * i, 0}, 0.16, 0.32, WING, 0.01), PI);
        wings.push_back(w);
    }
    // 4-5. Soft ambient and one light from the upper left front.
    Environment env;
    env.background = Color::transparent();
    env.ambient = Color::hex("c9dce4");
    env.ambient_energy = 0.5f;
    add<Environment3D>("Environment", env);
    add<DirectionalLight>("Light", Color::white(), 1.1f)->set_angles_degrees(-30.0f, -30.0f);
    // 6. The camera.
    camera_ = add<Camera3D>("Camera", CAMERA_SIZE);
    camera_->set_position({0.0f, 0.3f, 5.0f});
    camera_->look_at({0.0f, 0.0f, 0.0f});
    set_camera(camera_);
}

void MonsterView::pose(double t, bool active, double facing) {
    if (!rig) return;
    // A NaN in facing would never leave the figure, since the turn below starts from the previous
    // angle.
    if (!std::isfinite(t)) t = 0.0;
    if (!std::isfinite(facing)) facing = 0.0;
    glm::vec3 p = rig->position();
    p.y = float(HOVER * std::sin(HOVER_RATE * t));
    rig->set_position(p);
    // Eased per call, so it turns at the same rate per rendered frame.
    glm::vec3 r = rig->rotation();
    // From rest with facing 1, the angle goes 0.03, 0.057 and on towards 0.3.
    r.y = float(r.y + (facing * TURN - r.y) * TURN_EASE);
    rig->set_rotation(r);
    const double flap = FLAP * std::sin((active ? FLAP_AWAKE : FLAP_ASLEEP) * t);
    if (wings.size() == 2) {
        // Opposite signs make the wings rise and fall together.
        roll(wings[0], flap);
        roll(wings[1], -flap);
    }
}

}  // namespace pz
