#pragma once
// Theme: the look a control takes when it sets nothing itself: a default
// font and size, and the faces and colours of each kind of widget. A control
// uses the theme of its nearest ancestor that has one, else the engine's
// default theme. Per-control overrides (set on the control) win over both.
#include <memory>

#include "engine/canvas/font.hpp"
#include "engine/core/color.hpp"
#include "engine/ui/style_box.hpp"

namespace pz {

enum class ButtonState : int { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3, Focus = 4, Count = 5 };

struct ButtonLook {
    StyleBoxFlat styles[int(ButtonState::Count)];  // Focus is drawn over the others
    Color font_colors[int(ButtonState::Count)];    // Focus: text colour while focused and otherwise normal
    Color outline_color{0, 0, 0, 1};
    double outline_size = 0;
};

class Theme {
public:
    Theme();
    // The engine's default look: the packaged body font at size 20.
    static std::shared_ptr<Theme> default_theme();

    Font default_font;
    double default_font_size = 20;

    Color label_color{1, 1, 1, 1};
    Color label_outline_color{0, 0, 0, 1};

    StyleBoxFlat panel;
    ButtonLook button;

    StyleBoxFlat line_edit_normal, line_edit_focus, line_edit_disabled;
    Color line_edit_font_color{0.1f, 0.1f, 0.15f, 1};
    Color line_edit_placeholder_color{0.45f, 0.45f, 0.5f, 1};
    Color line_edit_caret_color{0.1f, 0.1f, 0.15f, 1};
    Color line_edit_selection_color{0.4f, 0.6f, 1.0f, 0.4f};

    StyleBoxFlat slider_track, slider_fill, slider_fill_highlight;
    Color slider_knob_color{1, 1, 1, 1};
    Color slider_knob_border{0.3f, 0.3f, 0.35f, 1};
    double slider_knob_radius = 12;

    StyleBoxFlat progress_background, progress_fill;
    Color progress_font_color{1, 1, 1, 1};

    StyleBoxFlat scroll_track, scroll_grabber, scroll_grabber_hover, scroll_grabber_pressed;
    double scroll_bar_width = 10;

    StyleBoxFlat tooltip_panel;
    Color tooltip_font_color{1, 1, 1, 1};
};

using ThemePtr = std::shared_ptr<Theme>;

}  // namespace pz
