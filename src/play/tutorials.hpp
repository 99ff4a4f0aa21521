#pragma once
// In-level lessons (placeholder: no lesson is ever shown).
#include <string>

#include "engine/core/node.hpp"

namespace pz {

class Game;

class Tutorials : public Node {
public:
    Tutorials() : Node("Tutorials") {}
    Game* game = nullptr;
    bool enabled = true;
    // The lesson shown now; empty when none.
    std::string current_key;
    bool has_current() const { return !current_key.empty(); }
    void acknowledge() { current_key.clear(); }
};

}  // namespace pz
