#pragma once
// LazyTexture: a picture box that asks the texture loader for its packaged
// picture only once it is on screen, or within MARGIN of a scrolling list's
// view, so a long list loads only what comes near the screen. Once shown the
// picture stays (the box holds it even after the loader drops it) and the
// box does no more work per frame.
#include <string>

#include "engine/ui/texture_rect.hpp"

namespace pz {

class AssetDepot;

class LazyTexture : public TextureRect {
public:
    static constexpr double MARGIN = 160;  // loads start this far outside a list's view

    LazyTexture();
    LazyTexture(AssetDepot* depot, std::string source);

    AssetDepot* depot = nullptr;
    std::string source;

    void _ready() override;
    void _process(double dt) override;

    // Whether no scrolling list around the box has it well out of view.
    bool near_view() const;
};

}  // namespace pz
