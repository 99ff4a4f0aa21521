#pragma once
// Tween steps for the look of a control: opacity, scale, rotation and the
// colours of one of its faces. Each adds a step to `tween` (usually one the
// control made, so the step stops and dies with the control). A face is
// reached through a function returning the control's own handle of it
// (Button::edit_style, PanelContainer::edit_panel_style, ...): the first
// change of a shared face copies it for that control, so no other control
// that shares the style changes with it.
#include <functional>

#include "engine/core/tween.hpp"
#include "engine/ui/control.hpp"

namespace pz {

enum class StyleColor : uint8_t { Fill, Border, Shadow };

PropertyTweener<double>& tween_alpha(Tween& tween, Control* c, double to, double seconds);
PropertyTweener<Vec2>& tween_scale(Tween& tween, Control* c, Vec2 to, double seconds);
PropertyTweener<double>& tween_rotation(Tween& tween, Control* c, double to, double seconds);
PropertyTweener<Color>& tween_style_color(Tween& tween, Control* c, std::function<StyleBoxFlat&()> face,
                                          StyleColor which, Color to, double seconds);

}  // namespace pz
