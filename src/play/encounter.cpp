#include "play/encounter.hpp"

#include "engine/core/log.hpp"

namespace pz {

Encounter::Form Encounter::form_for(const std::string& kind) {
    if (kind == "pursuer") return Form::Pursuer;
    if (kind == "pendulum") return Form::Pendulum;
    if (kind == "geyser") return Form::Geyser;
    log::warn_once("encounter kind \"" + kind.substr(0, 60) + "\" is unknown: it stands as an idle vent");
    return Form::Vent;
}

void Encounter::configure(const Json& data, Game* owner) {
    info = data.is_object() ? data : Json::object();
    game = owner;
    kind = json_str(info, "kind");
    form = form_for(kind);
    origin = {json_num(info, "x"), json_num(info, "y")};
    set_position(origin);
}

void Encounter::reset() {
    set_position(origin);
    t = phase = 0.0;
    armed = spent = warning = hot = false;
    bob = {0, ROPE};
    set_modulate(Color::white());
    queue_redraw();
}

Rect2 Encounter::rect() const {
    const Vec2 p = position();
    switch (form) {
        case Form::Pursuer: return {p - Vec2{24, 23}, {48, 46}};
        case Form::Pendulum: return {p + bob - Vec2{27, 27}, {54, 54}};
        case Form::Geyser: return {p - Vec2{25, 145}, {50, 145}};
        case Form::Vent: break;
    }
    return {p - Vec2{37, 5}, {74, 20}};
}

void Encounter::_draw() {
    switch (form) {
        case Form::Pursuer:
            if (!spent) draw_ellipse({0, 29}, {26, 5}, Color(0.03f, 0.08f, 0.12f, 0.3f));
            if (warning) draw_circle({0, -49}, 17, Color::hex("ffd28a"));
            break;
        case Form::Pendulum:
            draw_line({0, 0}, bob, Color::hex("bac4b8"), 7);
            draw_circle({0, 0}, 14, Color::hex("263b4b"));
            draw_circle(bob, 27, Color::hex("b47b63"));
            break;
        case Form::Geyser:
        case Form::Vent:
            draw_rect({{-37, -5}, {74, 20}}, Color::hex("263b4b"));
            draw_circle({-43, 5}, 6, Color::hex(warning || hot ? "ef9970" : "9acbaf"));
            break;
    }
}

}  // namespace pz
