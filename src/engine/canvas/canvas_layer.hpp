#pragma once
// CanvasLayer: a separate canvas above or below the world. Layers draw in the
// order of `layer` (the world is layer 0 and draws before any CanvasLayer of
// layer 0; equal layers in tree order). A layer has its own transform in
// viewport units and, with follow_viewport, also takes the camera's.
#include "engine/core/math.hpp"
#include "engine/core/node.hpp"

namespace pz {

class CanvasLayer : public Node {
public:
    CanvasLayer();
    explicit CanvasLayer(std::string name, int layer = 1);

    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = l; }
    Vec2 offset() const { return offset_; }
    void set_offset(Vec2 o) { offset_ = o; }
    double rotation() const { return rotation_; }
    void set_rotation(double r) { rotation_ = r; }
    Vec2 scale() const { return scale_; }
    void set_scale(Vec2 s) { scale_ = s; }
    Transform2D transform() const { return Transform2D::make(offset_, rotation_, scale_); }
    bool follow_viewport() const { return follow_viewport_; }
    void set_follow_viewport(bool on) { follow_viewport_ = on; }

    // Canvas of this layer to viewport units (the camera's included when following).
    Transform2D final_transform() const;
    // A layer that is mostly still may keep its picture between frames: a
    // GPU backend then redraws only what changed in it and lays the picture
    // over what is under it (see GlCanvas). Off by default.
    bool retained() const { return retained_; }
    void set_retained(bool on) { retained_ = on; }

private:
    int layer_ = 1;
    Vec2 offset_;
    double rotation_ = 0.0;
    Vec2 scale_{1, 1};
    bool follow_viewport_ = false;
    bool retained_ = false;
};

}  // namespace pz
