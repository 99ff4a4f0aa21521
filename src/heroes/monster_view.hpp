#pragma once
// MonsterView: the pursuer's figure, a small winged creature rendered
// off-screen (160 x 160, transparent) with its own world, one light and an
// orthographic camera. The pieces come from the hero model builder's
// primitive toolkit, so they share its meshes and materials; the builder
// itself builds no hero. It is coloured by world, hovers, turns toward the
// player and flaps its wings, slowly asleep and fast awake. The encounter
// decides when it renders.
#include <array>
#include <vector>

#include "engine/view3d/view3d.hpp"

namespace pz {

class AnimalModel;
class Camera3D;
class Pivot;

class MonsterView : public View3D {
public:
    static constexpr int SIZE = 160;
    static constexpr float CAMERA_SIZE = 2.65f;
    static constexpr double HOVER = 0.06, HOVER_RATE = 5.0;
    static constexpr double TURN = 0.3, TURN_EASE = 0.1;  // eased a tenth of the way per pose
    static constexpr double FLAP = 0.55, FLAP_AWAKE = 16.0, FLAP_ASLEEP = 5.0;
    // Body colour by world.
    static constexpr std::array<const char*, 5> BODY_COLORS = {"789d69", "bc855c", "a99bca", "df8660", "a47da9"};

    explicit MonsterView(std::string name = "MonsterView");
    ~MonsterView() override;

    Pivot* rig = nullptr;
    std::vector<Pivot*> wings;  // the left one (side -1) first

    // Builds the figure for world `biome` (clamped to 0-4); one frame is pending.
    void setup(int biome);
    // Sets the figure for one render: `t` the owner's clock, `active` awake,
    // `facing` the player's side (-1, 0 or +1).
    void pose(double t, bool active, double facing);

    AnimalModel* builder() const { return builder_; }
    Camera3D* stage_camera() const { return camera_; }

private:
    AnimalModel* builder_ = nullptr;
    Camera3D* camera_ = nullptr;
};

}  // namespace pz
