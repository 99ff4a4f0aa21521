#pragma once
// HudIcon: a small picture drawn from shapes (no image files), centred in its
// rectangle at the largest square that fits: hearts, stars, the pads' arrows,
// the HUD's buttons, currencies and a few marks. It never takes the pointer.
#include <string>

#include "engine/ui/control.hpp"

namespace pz {

class HudIcon : public Control {
public:
    // Kinds: "heart", "star", "pause", "retry", "left", "right", "jump", "back",
    // "coin", "token", "diamond", "lock", "smile", "clock", "play", "gear",
    // "trophy", "check". Any other kind draws a dot.
    explicit HudIcon(std::string kind = "star", Color color = Color::white(), Vec2 size = {32, 32});

    const std::string& kind() const { return kind_; }
    void set_kind(std::string k);
    Color color() const { return color_; }
    // Redraws only when the colour changes.
    void set_color(Color c);

    void _draw() override;

private:
    std::string kind_;
    Color color_;
};

}  // namespace pz
