#pragma once
// Showing an off-screen view in 2D: the canvas texture that names the view's
// GL texture and follows it through resizes, multisampling changes and the
// view's end. Without GL it stays empty (0 x 0), like the view's read-back.
// The view's colour is premultiplied by alpha: whatever shows the texture
// draws it with BlendMode::Premultiplied, or edges get a dark fringe.
#include <string>

#include "engine/canvas/sprite_2d.hpp"
#include "engine/canvas/texture.hpp"

namespace pz {

class View3D;

// The same texture on every call for one view.
TexturePtr view_texture(View3D& view);
// A centred sprite under `parent` showing `view`, blending premultiplied;
// it redraws itself when the view's size changes.
Sprite2D* add_view_sprite(Node& parent, View3D& view, std::string name = "ViewSprite");

}  // namespace pz
