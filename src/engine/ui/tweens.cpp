/*
 * Builds tween steps that read and write one property of a control through a pair of small
 * functions. The functions hold the bare Control pointer, so the control must outlive the step.
 */
#include "engine/ui/tweens.hpp"

namespace pz {

PropertyTweener<double>& tween_alpha(Tween& tween, Control* c, double to, double seconds) {
    return tween.tween_property<double>([c](double a) { c->set_alpha(a); }, [c] { return c->alpha(); }, to, seconds);
}

PropertyTweener<Vec2>& tween_scale(Tween& tween, Control* c, Vec2 to, double seconds) {
    return tween.tween_property<Vec2>([c](Vec2 s) { c->set_scale(s); }, [c] { return c->scale(); }, to, seconds);
}

PropertyTweener<double>& tween_rotation(Tween& tween, Control* c, double to, double seconds) {
    return tween.tween_property<double>([c](double r) { c->set_rotation(r); }, [c] { return c->rotation(); }, to,
                                        seconds);
}

PropertyTweener<Color>& tween_style_color(Tween& tween, Control* c, std::function<StyleBoxFlat&()> face,
                                          StyleColor which, Color to, double seconds) {
    // The face is fetched anew on each call rather than kept as a reference, because the control
    // may put a copy in its place at the first edit.
    auto get = [face, which]() -> Color {
        StyleBoxFlat& s = face();
        switch (which) {
            case StyleColor::Fill: return s.bg_color();
            case StyleColor::Border: return s.border_color();
            case StyleColor::Shadow: return s.shadow_color();
        }
        return s.bg_color();
    };
    auto set = [c, face, which](Color col) {
        StyleBoxFlat& s = face();
        switch (which) {
            case StyleColor::Fill: s.set_bg_color(col); break;
            case StyleColor::Border: s.set_border_color(col); break;
            case StyleColor::Shadow: s.set_shadow_color(col); break;
        }
        // The colour is changed on the style itself, past the control's own setters, so the redraw
        // has to be asked for here.
        c->queue_redraw();
    };
    return tween.tween_property<Color>(set, get, to, seconds);
}

}  // namespace pz
