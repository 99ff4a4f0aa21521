/*
 * Runs the world's end_tick() on the tree's physics_frame signal for as long as the node is inside
 * a tree.
 */
#include "engine/physics/physics_world_node.hpp"

#include "engine/core/scene_tree.hpp"

namespace pz {

PhysicsWorldNode::PhysicsWorldNode() : Node("PhysicsWorld") {}
PhysicsWorldNode::PhysicsWorldNode(std::string name) : Node(std::move(name)) {}
PhysicsWorldNode::~PhysicsWorldNode() { tick_.disconnect(); }

double PhysicsWorldNode::interpolation_fraction() const {
    return tree() ? tree()->interpolation_fraction() : 0.0;
}

void PhysicsWorldNode::_enter_tree() {
    // Dropping any earlier connection first keeps the world's tick from ending twice per frame.
    tick_.disconnect();
    tick_ = tree()->physics_frame.connect(this, [this] { world_.end_tick(); });
}

void PhysicsWorldNode::_exit_tree() { tick_.disconnect(); }

}  // namespace pz
