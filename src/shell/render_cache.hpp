#pragma once
// Portrait cache of the heroes (placeholder until the heroes are built): it
// holds no portrait, so every skin is missing and a render reports failure.
#include <vector>

#include "engine/canvas/texture.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class Game;

class RenderCache : public Node {
public:
    RenderCache() : Node("RenderCache") {}
    Game* game = nullptr;
    // The skins among `ids` without a stored portrait, in the order given.
    std::vector<int> missing(const std::vector<int>& ids) const { return ids; }
    // Renders and stores the portrait of `id`; false when it could not.
    bool render(int id) { ++render_calls; requested.push_back(id); return false; }
    TexturePtr portrait(int id) const { return nullptr; }
    int render_calls = 0;
    std::vector<int> requested;  // every id asked for, in order
    Signal<int> rendered;
};

}  // namespace pz
