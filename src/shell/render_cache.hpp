#pragma once
// Portrait cache of the heroes (placeholder until the heroes are built): it
// holds no portrait, so every skin is missing and a render reports failure.
// The interface uses its lasting contract: `texture(id)` answers at once
// from what is held, a render ends later (on a following frame) with the
// portrait or none, and `rendered(id)` follows every fresh portrait.
#include <functional>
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
    TexturePtr portrait(int id) const { return texture(id); }
    // The portrait held for `id`, or none.
    virtual TexturePtr texture(int id) const { return nullptr; }
    // Renders `id`; `done` gets the portrait or none once the render ends.
    virtual void render(int id, std::function<void(TexturePtr)> done) {
        render(id);
        call_deferred([done = std::move(done)] {
            if (done) done(nullptr);
        });
    }
    int render_calls = 0;
    std::vector<int> requested;  // every id asked for, in order
    Signal<int> rendered;
};

}  // namespace pz
