#pragma once
// PhysicsWorldNode: a PhysicsWorld on the scene tree. It ends the world's
// tick after every fixed tick of the tree (paused ticks too, so drawn bodies
// come to rest), and gives the tree's fraction for drawing between ticks.
#include "engine/core/node.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

class PhysicsWorldNode : public Node {
public:
    PhysicsWorldNode();
    explicit PhysicsWorldNode(std::string name);
    ~PhysicsWorldNode() override;

    PhysicsWorld& world() { return world_; }
    const PhysicsWorld& world() const { return world_; }
    // How far the moment lies between the last tick and the next (0 outside a tree).
    double interpolation_fraction() const;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    PhysicsWorld world_;
    Connection tick_;
};

}  // namespace pz
