/*
 * Builds the engine's default look. The Theme constructor fills in the faces through the helper
 * flat(), while the plain colours and sizes keep the defaults given in the class. default_theme()
 * hands out one shared instance.
 */
#include "engine/ui/theme.hpp"

namespace pz {

namespace {

// A border width of 0 leaves the border untouched, and the border colour is then ignored. margin_x
// serves left and right, margin_y top and bottom.
StyleBoxFlat flat(Color fill, double radius, Color border = Color(0, 0, 0, 0), double border_w = 0,
                  double margin_x = 8, double margin_y = 4) {
    StyleBoxFlat s(fill);
    s.set_corner_radius_all(radius);
    if (border_w > 0) {
        s.set_border_width_all(border_w);
        s.set_border_color(border);
    }
    s.set_content_margin(SIDE_LEFT, margin_x);
    s.set_content_margin(SIDE_RIGHT, margin_x);
    s.set_content_margin(SIDE_TOP, margin_y);
    s.set_content_margin(SIDE_BOTTOM, margin_y);
    return s;
}

}  // namespace

Theme::Theme() : default_font(Font::default_font()) {
    const Color base = Color::rgba8(0x3a, 0x3f, 0x5c), light = Color::rgba8(0x55, 0x5c, 0x85);
    // Without the two explicit zeros the panel would get the 8 and 4 content margins that buttons
    // use.
    panel = flat(Color::rgba8(0x26, 0x29, 0x3d), 6, Color(0, 0, 0, 0), 0, 0, 0);

    button.styles[int(ButtonState::Normal)] = flat(base, 6);
    button.styles[int(ButtonState::Hover)] = flat(light, 6);
    button.styles[int(ButtonState::Pressed)] = flat(base.darkened(0.25f), 6);
    button.styles[int(ButtonState::Disabled)] = flat(base.with_alpha(0.5f), 6);
    StyleBoxFlat focus = flat(Color(0, 0, 0, 0), 6, Color(1, 1, 1, 0.75f), 2);
    // The focus face is drawn over the button's other face, so its middle stays undrawn and just
    // the 2 wide border shows.
    focus.set_draw_center(false);
    button.styles[int(ButtonState::Focus)] = focus;
    button.font_colors[int(ButtonState::Normal)] = Color(0.88f, 0.88f, 0.92f, 1);
    button.font_colors[int(ButtonState::Hover)] = Color(1, 1, 1, 1);
    button.font_colors[int(ButtonState::Pressed)] = Color(1, 1, 1, 1);
    button.font_colors[int(ButtonState::Disabled)] = Color(0.88f, 0.88f, 0.92f, 0.5f);
    button.font_colors[int(ButtonState::Focus)] = Color(1, 1, 1, 1);

    line_edit_normal = flat(Color(1, 1, 1, 1), 6, Color::rgba8(0x9a, 0x9a, 0xb0), 2, 10, 6);
    line_edit_focus = flat(Color(1, 1, 1, 1), 6, Color::rgba8(0x3f, 0x8c, 0xff), 2, 10, 6);
    line_edit_disabled = flat(Color(0.85f, 0.85f, 0.88f, 1), 6, Color::rgba8(0xb0, 0xb0, 0xbc), 2, 10, 6);

    // No side margin, but 4 above and below, unlike the progress and scroll faces, which have
    // none.
    slider_track = flat(Color::rgba8(0x30, 0x33, 0x48), 4, Color(0, 0, 0, 0), 0, 0, 4);
    slider_fill = flat(Color::rgba8(0x5b, 0x8c, 0xff), 4, Color(0, 0, 0, 0), 0, 0, 4);
    slider_fill_highlight = flat(Color::rgba8(0x7a, 0xa4, 0xff), 4, Color(0, 0, 0, 0), 0, 0, 4);

    progress_background = flat(Color::rgba8(0x30, 0x33, 0x48), 6, Color(0, 0, 0, 0), 0, 0, 0);
    progress_fill = flat(Color::rgba8(0x5b, 0x8c, 0xff), 6, Color(0, 0, 0, 0), 0, 0, 0);

    scroll_track = flat(Color(1, 1, 1, 0.15f), 4, Color(0, 0, 0, 0), 0, 0, 0);
    scroll_grabber = flat(Color(1, 1, 1, 0.45f), 4, Color(0, 0, 0, 0), 0, 0, 0);
    scroll_grabber_hover = flat(Color(1, 1, 1, 0.6f), 4, Color(0, 0, 0, 0), 0, 0, 0);
    scroll_grabber_pressed = flat(Color(1, 1, 1, 0.75f), 4, Color(0, 0, 0, 0), 0, 0, 0);

    tooltip_panel = flat(Color(0.08f, 0.08f, 0.12f, 0.92f), 6, Color(1, 1, 1, 0.25f), 1, 10, 6);
}

std::shared_ptr<Theme> Theme::default_theme() {
    // Made on the first call and kept until the program ends. Callers share the one object, so a
    // change made through the pointer reaches whoever else holds it.
    static std::shared_ptr<Theme> theme = std::make_shared<Theme>();
    return theme;
}

}  // namespace pz
