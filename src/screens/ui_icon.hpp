#pragma once
// UiIcon: one named icon, drawn as a centred square of the control's smaller
// side. The three currencies are packaged pictures; every other kind is a
// vector drawing on a 32 × 32 grid in `color` (a few use fixed colours of
// their own). A kind it does not know draws nothing. Icons never take the
// pointer, so an icon laid on a button leaves every tap to the button.
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class UiIcon : public Control {
public:
    static inline const Color DEFAULT_COLOR = Color::hex("f5d38a");
    explicit UiIcon(std::string kind = "star", Color color = DEFAULT_COLOR, Vec2 size = {32, 32});

    // Public as the hosts set them; a host that changes either on an icon
    // already shown asks for a redraw (set_kind and set_color do).
    std::string kind;
    Color color;
    void set_kind(std::string k);
    // Redraws only when the colour changes.
    void set_color(Color c);

    // The currency picture of "coin", "diamond" and "token"; null for every other kind.
    static TexturePtr texture_for(std::string_view kind);
    // Every vector kind, in table order.
    static const std::vector<std::string_view>& vector_kinds();
    static bool is_currency(std::string_view kind);

    void _draw() override;
    void _size_changed() override { queue_redraw(); }
};

}  // namespace pz
