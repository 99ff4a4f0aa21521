// The world on the scene tree: its tick ends after every fixed tick.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/kinematic_body.hpp"
#include "engine/physics/physics_world_node.hpp"

namespace pz {
namespace {

// A node whose tick moves a block, as a moving trap would.
class Mover : public Node {
public:
    PhysicsWorld* world = nullptr;
    SolidId block;
    Mover() { set_physics_process(true); }
    void _physics_process(double) override { world->move_by(block, {2, 0}); }
};

TEST(PhysicsWorldNode, EndsTheWorldsTickAfterEveryFixedTick) {
    FakeClock clock;
    SceneTree tree(clock);
    auto* node = tree.root()->add<PhysicsWorldNode>();
    PhysicsWorld& w = node->world();
    auto* mover = tree.root()->add<Mover>();
    mover->world = &w;
    mover->block = w.add_animatable({0, 500, 200, 20});
    KinematicBody rider(&w);
    rider.teleport({100, 502});
    rider.velocity = {0, 1};
    rider.move_and_slide(1.0 / 60);
    ASSERT_TRUE(rider.is_on_floor());
    tree.step(3.0 / 60 + 1e-9);
    EXPECT_EQ(w.tick_count(), tree.tick_count());
    EXPECT_EQ(w.rect(mover->block).position.x, 2.0 * static_cast<double>(tree.tick_count()));
    EXPECT_EQ(rider.position().x, 100 + 2.0 * static_cast<double>(tree.tick_count()));
    double f = node->interpolation_fraction();
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
    tree.set_paused(true);
    uint64_t before = w.tick_count();
    tree.step(2.0 / 60);
    EXPECT_GT(w.tick_count(), before);  // paused ticks end too, so drawing comes to rest
    EXPECT_EQ(rider.draw_position(0.5), rider.position());
}

}  // namespace
}  // namespace pz
