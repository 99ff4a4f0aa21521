#include "screens/qvr_intro.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_event.hpp"

namespace pz {

QvrIntro::QvrIntro() : CanvasItem("QvrIntro") { set_process(true); set_process_input(true); }

void QvrIntro::_process(double dt) {
    if (done_) return;
    t_ += dt;
    queue_redraw();
    if (t_ >= DURATION) finish();
}

void QvrIntro::tap() {
    if (skippable && t_ >= SKIP_AFTER) finish();
}

void QvrIntro::finish() {
    if (done_) return;
    done_ = true;
    finished.emit();
}

void QvrIntro::_input(InputEvent& e) {
    if (e.kind == InputEventKind::PointerPress) tap();
}

void QvrIntro::_draw() {
    draw_rect({{0, 0}, size_}, Color::hex(BACKDROP));
    // A small mark that fades in and out over the intro.
    double a = std::clamp(std::min(t_ / 0.5, (DURATION - t_) / 0.5), 0.0, 1.0);
    Vec2 c = size_ * 0.5;
    draw_circle(c, 46, Color::hex("ffc93c").with_alpha(static_cast<float>(a)));
    draw_circle(c + Vec2{-15, -8}, 7, Color::hex("080d17").with_alpha(static_cast<float>(a)));
    draw_circle(c + Vec2{15, -8}, 7, Color::hex("080d17").with_alpha(static_cast<float>(a)));
}

}  // namespace pz
